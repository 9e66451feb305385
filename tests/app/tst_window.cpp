// How the main window behaves offscreen: a long status text keeps the window's width, Enter
// on the overview page connects, the window is centred, all six page tabs are visible, and a
// file named at start that is no program is refused once the window is open.
#include "fake_overview_host.h"
#include "ltessaro1.h"
#include "program_file.h"
#include "select_port.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Each test calls open to build its own window, and cleanup destroys it. Errors the window would
// show are gathered in a list rather than shown, unless a test replaces showError.
class TstWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm1> form;
    // Texts the window passed to showError since the last open.
    QStringList errors;

    void open(const QStringList& arguments = {QStringLiteral("tessaro")}) {
        errors.clear();
        form = std::make_unique<TForm1>(arguments);
        // Replaced before show, so errors the window raises as it opens are gathered too.
        form->showError = [this](const QString& message) { errors << message; };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void settle() {
        // Posted events are sent first, then the rest are processed, so layout changes from
        // showStatus are done before widths are measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup() { form.reset(); }

    void longStatusKeepsTheWidth() {
        open();
        // 441 is the window's width at start. The status tests check that no status text changes
        // it.
        QCOMPARE(form->width(), 441);
        const QString text =
            QStringLiteral(" Hardware an ttyUSB0 ") + QString(279, QLatin1Char('x'));
        // The prefix has 21 characters and is padded with 279 more, giving 300.
        QCOMPARE(text.size(), 300);
        form->showStatus(text);
        settle();
        QCOMPARE(form->width(), 441);
        // Even with the long text set, the window's hint asks for no more than its starting width.
        QVERIFY(form->minimumSizeHint().width() <= 441);
        QCOMPARE(form->statusText(), text);
        QCOMPARE(form->statusLabel->toolTip(), text);
        // Cut to the line's width, never wider than the window.
        QVERIFY(form->statusLabel->width() < 441);
        form->showStatus(QStringLiteral(" Keine Verbindung."));
        settle();
        QCOMPARE(form->width(), 441);
        // A short text that fits leaves the label without a tooltip.
        QVERIFY(form->statusLabel->toolTip().isEmpty());
    }

    void enterOnTheOverviewConnects_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        // Keypad Enter is pressed with the keypad modifier set (see the key click below), as a
        // real keypad sends it.
        QTest::newRow("port list, Return") << "ListBoxCOM" << int(Qt::Key_Return);
        QTest::newRow("port list, keypad Enter") << "ListBoxCOM" << int(Qt::Key_Enter);
        QTest::newRow("output toggle") << "toggle" << int(Qt::Key_Return);
        QTest::newRow("option box") << "CheckBoxX10" << int(Qt::Key_Enter);
        QTest::newRow("page tabs") << "tabs" << int(Qt::Key_Return);
    }
    void enterOnTheOverviewConnects() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        open();
        OverviewPage* p = form->overview;
        // Picks a port that does not exist. The connect button becomes enabled, but opening the
        // port then fails, which the test can see.
        selectPort(p, QStringLiteral("tessaro-gibt-es-nicht"));
        QVERIFY(p->Button1->isEnabled());
        // The tab bar is the target for the "page tabs" row. The other rows replace it with their
        // widget.
        QWidget* target = form->PageControl1->tabBar();
        if (focus == QLatin1String("ListBoxCOM")) target = p->ListBoxCOM;
        if (focus == QLatin1String("toggle")) target = p->ToggleBoxes[3];
        if (focus == QLatin1String("CheckBoxX10")) target = p->CheckBoxX10;
        target->setFocus();
        QSignalSpy clicked(p->Button1, &QPushButton::clicked);
        fakes::FakeOverviewHost host(*p); // host.errors: what the click explained
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // One click and its outcome: still no connection, one explained error, and the fourth
        // output toggle left unchecked.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(form->statusText(), QStringLiteral(" Keine Verbindung."));
        QCOMPARE(host.errors.size(), 1); // as after a click: why the port did not open
        QVERIFY(!p->ToggleBoxes[3]->isChecked());
    }

    void enterElsewhereDoesNotConnect() {
        open();
        OverviewPage* p = form->overview;
        QSignalSpy clicked(p->Button1, &QPushButton::clicked);
        // Disabled without a port: Enter does nothing.
        p->TimerCOM->stop();
        p->ListBoxCOM->clear();
        QVERIFY(!p->Button1->isEnabled());
        QTest::keyClick(p->ListBoxCOM, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
        // On the program page Enter in an editor list keeps its own meaning: it inserts.
        selectPort(p, QStringLiteral("tessaro-gibt-es-nicht"));
        // Index 5 is the program page, where Enter must not reach the connect button.
        form->PageControl1->setCurrentIndex(5);
        ProgramPage* program = form->programPage;
        program->PageControl2->setCurrentIndex(8); // "Schreibe"
        // Row 1 is selected, so the inserted line appears at index 1, as checked below.
        program->ListBox1p->setCurrentRow(1);
        auto* write = program->findChild<QComboBox*>(QStringLiteral("ComboBox3"));
        write->setFocus();
        const auto before = program->ListBox1real.lines.size();
        QTest::keyClick(write->lineEdit(), Qt::Key_Return);
        // Pressing Enter in the combo box's line edit inserts exactly one line into the program.
        QCOMPARE(program->ListBox1real.lines.size(), before + 1);
        QCOMPARE(program->ListBox1real.lines[1], std::string(" Schreibe Zahl"));
        QCOMPARE(clicked.count(), 0);
    }

    void centredOnItsScreen() {
        open();
        const QPoint screenCentre = form->screen()->availableGeometry().center();
        const QPoint centre = form->frameGeometry().center();
        // A total offset of 2 pixels is allowed for rounding when halving sizes.
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("window centre %1,%2, screen centre %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(screenCentre.x())
                                .arg(screenCentre.y())));
    }

    void allSixPageTabsVisible() {
        open();
        QTabBar* bar = form->PageControl1->tabBar();
        QCOMPARE(bar->count(), 6);
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
        for (QToolButton* scroll : bar->findChildren<QToolButton*>())
            QVERIFY(!scroll->isVisible());
    }

    void fileThatIsNoProgramIsRefusedAfterTheWindowOpens_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("HEX file") << QByteArray(":00000001FF\n") << "Keine Programmdatei";
        // An empty contents value means no file is written, so the path names a file that does not
        // exist.
        QTest::newRow("missing") << QByteArray() << "Datei oder Ordner nicht gefunden";
    }
    void fileThatIsNoProgramIsRefusedAfterTheWindowOpens() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bild.tqx"));
        if (!contents.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        open({QStringLiteral("tessaro"), path});
        // Waits for the refusal, which arrives only after the window is open.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(expected), qPrintable(errors.first()));
        QVERIFY(errors.first().contains(path));
        // For a file that exists, the whole message must equal the standard refusal text.
        if (!contents.isEmpty()) QCOMPARE(errors.first(), RejectedFileText(path));
        QVERIFY(form->isVisible());
        QCOMPARE(form->PageControl1->currentIndex(), 1);
        // Refusing the file leaves page index 1 shown and the default program loaded.
        QCOMPARE(form->programPage->ListBox1real.lines, kDefaultProgram);
    }

    // Explicit file actions that fail end in a message box with the reason: "Öffnen..." of a
    // file that is no program (the refusal a file named at start gets) and a recorder's
    // "Speichern unter ..." into a folder that does not exist.
    void failedFileActionsShowAMessageBox() {
        open();
        // Errors go to a real modal message box here, so answeringDialogs can find it and read its
        // text.
        form->showError = [this](const QString& text) {
            QMessageBox::critical(form.get(), QStringLiteral("Tessaro"), text);
        };
        QTemporaryDir dir;
        const QString hex = dir.filePath(QStringLiteral("bild.hex"));
        QFile file(hex);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(":00000001FF\n");
        file.close();
        ProgramPage* program = form->programPage;
        // The page is given the file name directly, so no file dialog opens for this action.
        program->askOpenFileName = [&] { return hex; };
        form->PageControl1->setCurrentIndex(5);
        QAction* openAction = program->PopupMenu1->actions().at(3);
        QCOMPARE(openAction->text(), QStringLiteral("Öffnen..."));
        QCOMPARE(answeringDialogs([&] { openAction->trigger(); }),
                 QStringList{RejectedFileText(hex)});
        QCOMPARE(program->ListBox1real.lines, kDefaultProgram);

        // The folder "fehlt" is never created, so writing into it must fail.
        const QString target = dir.filePath(QStringLiteral("fehlt/bild.png"));
        form->PageControl1->setCurrentIndex(4);
        QCOMPARE(form->bitPage->ddView.saveAs->text(), QStringLiteral("Speichern unter ..."));
        const QStringList shown =
            answeringDialogs([&] { form->bitPage->ddView.saveAs->trigger(); }, target);
        QCOMPARE(shown, QStringList{QStringLiteral("Die Datei \"%1\" kann nicht geschrieben "
                                                   "werden: Datei oder Ordner nicht gefunden")
                                        .arg(target)});
        QCOMPARE(form->statusText(),
                 QStringLiteral(" Datei-Fehler! Datei oder Ordner nicht gefunden"));
    }

private:
    // Runs the action and answers the modal dialogs it opens: a file dialog with `fileName`,
    // a message box with its button. Returns the texts of the message boxes.
    QStringList answeringDialogs(const std::function<void()>& action,
                                 const QString& fileName = {}) {
        QStringList messages;
        // The timer lives on this stack frame and is destroyed at return. It therefore never fires
        // after the locals it captures by reference are gone.
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            // Every 20 ms, checks which modal widget is active and answers it if it is a message
            // box or a file dialog.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages << box->text();
                // Closing the box ends its modal loop, so the action can go on to its next step or
                // return.
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(fileName);
                // Accepts the dialog with the name typed into its name field, as if the user had
                // typed it and confirmed.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        watcher.start();
        // Each modal dialog the action opens runs its own event loop. The watcher keeps firing
        // inside it, so this call returns once every dialog has been answered.
        action();
        return messages;
    }
};

QTEST_MAIN(TstWindow)
#include "tst_window.moc"
