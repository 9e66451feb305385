// Qt's own texts come in German whatever the system's language: the test runs under LANG=C
// and looks at a message box's buttons, a text field's context menu and the file dialog.
#include "german_qt_texts.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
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
};

QTEST_MAIN(TstGermanTexts)
#include "tst_german_texts.moc"
