// Qt's own texts and formats come in German whatever the system's language: the test runs
// under LANG=C and looks at a message box's buttons, a text field's context menu and the file
// dialog with its sizes and dates.
#include "german_qt_texts.h"

#include <QAction>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool germanFormats = false; // what UseGermanFormats() said before the application existed

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}
} // namespace

class TstGermanTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("C"));
        // The environment stays the user's; Qt's formats are German.
        QCOMPARE(qEnvironmentVariable("LC_ALL"), QStringLiteral("C"));
        QVERIFY(germanFormats);
        QCOMPARE(QLocale::system().language(), QLocale::German);
        QVERIFY2(InstallGermanQtTexts(), "qtbase_de.qm not found in Qt's translations folder");
    }

    void messageBoxButtons() {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tessaro"), QStringLiteral("Text"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    }

    void lineEditContextMenu() {
        QLineEdit edit(QStringLiteral("Hallo"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QStringList texts = actionTexts(menu.get());
        QCOMPARE(texts, (QStringList{"&Rückgängig", "Wieder&herstellen", "&Ausschneiden",
                                     "&Kopieren", "Einf&ügen", "Löschen", "Alles auswählen"}));
    }

    void fileDialogLabels() {
        QFileDialog dialog(nullptr, QStringLiteral("Programm laden"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("Suchen in:")), qPrintable(labels.join('|')));
        QVERIFY2(labels.contains(QStringLiteral("Datei&name:")), qPrintable(labels.join('|')));
        QVERIFY(!labels.contains(QStringLiteral("Look in:")));
        QStringList buttons;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            buttons << button->text();
        QVERIFY2(buttons.contains(QStringLiteral("Abbrechen")), qPrintable(buttons.join('|')));
    }

    void fileDialogSizesAndDates_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("size");
        QTest::newRow("bytes") << 65 << "65 Bytes";
        QTest::newRow("kibibytes, decimal comma") << 1536 << "1,50 KiB";
    }
    void fileDialogSizesAndDates() {
        QFETCH(int, bytes);
        QFETCH(QString, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("programm.tqx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        QVERIFY(file.flush()); // written before the time is set, so the write cannot change it
        const QDateTime when(QDate(2023, 12, 15), QTime(10, 0));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        file.close();
        QFileDialog dialog(nullptr, QStringLiteral("Programm laden"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        // The dialog's list reads its rows in the background.
        QTRY_VERIFY(model->index(path).isValid() &&
                    model->fileInfo(model->index(path)).size() == bytes);
        const QModelIndex row = model->index(path);
        QCOMPARE(row.siblingAtColumn(1).data().toString(), size);
        QCOMPARE(row.siblingAtColumn(3).data().toString(), QStringLiteral("15.12.23 10:00"));
    }
};

// The German formats must be chosen before the application object exists, as the program's
// own main does.
int main(int argc, char** argv) {
    germanFormats = UseGermanFormats();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstGermanTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_german_texts.moc"
