// Ctrl held on the window's one source of held keys reaches every page with a Ctrl effect:
// a recorder's start button chooses the save directory instead of starting, "Bis Tastendruck"
// ends a program's loop, and the overview's connect announces the Quintor line settings.
#include "fake_system_tree.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "select_port.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

using namespace interfacebox;

namespace {
enum class Place { TyRecorder, XyRecorder, BitRecorder, Program, Overview };

// Closes every modal dialog as it opens and notes what it was: the class, and a message
// box's text.
class DialogCloser {
public:
    DialogCloser() {
        m_timer.callOnTimeout([this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            QString seen = QString::fromLatin1(dialog->metaObject()->className());
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) seen += ": " + box->text();
            shown << seen;
            dialog->reject();
        });
        m_timer.start(10);
    }
    QStringList shown;

private:
    QTimer m_timer;
};
} // namespace

Q_DECLARE_METATYPE(Place)

class TstHeldKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ctrlOnTheWindowReachesEveryPage_data();
    void ctrlOnTheWindowReachesEveryPage();

private:
    // Clicks the recorder's start button on its page; what the click showed, then the caption.
    QStringList clickStart(int pageIndex, QPushButton* start);
    // Runs a loop that ends on "Bis Tastendruck" for a few steps: "ended" or "running".
    QStringList runUntilKeyPressed();
    // Connects to a port that cannot be opened: what the click showed, then the status text.
    QStringList connectToMissingPort();

    std::unique_ptr<TForm1> form;
};

void TstHeldKeys::init() {
    form = std::make_unique<TForm1>(QStringList{QStringLiteral("tessaro")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TstHeldKeys::cleanup() {
    form.reset();
    CloseSerialPort();
}

QStringList TstHeldKeys::clickStart(int pageIndex, QPushButton* start) {
    form->PageControl1->setCurrentIndex(pageIndex);
    DialogCloser closer;
    QTest::mouseClick(start, Qt::LeftButton);
    QStringList seen = closer.shown << start->text();
    if (start->text() == QStringLiteral("&Stop")) QTest::mouseClick(start, Qt::LeftButton);
    return seen;
}

QStringList TstHeldKeys::runUntilKeyPressed() {
    ProgramPage* page = form->programPage;
    page->ListBox1real.lines = {"PROGRAMM", " Wiederhole", " \tZahl + 1", " Bis Tastendruck",
                                "ENDE."};
    page->ListBox1realClick();
    page->run->ButtonRUNClick();
    for (int step = 0; step < 20 && page->run->IsRunning(); ++step)
        page->run->TimerRunTimer();
    const bool running = page->run->IsRunning();
    if (running) page->run->ButtonRUNClick();
    return {running ? QStringLiteral("running") : QStringLiteral("ended")};
}

QStringList TstHeldKeys::connectToMissingPort() {
    FakeSystemTree sys; // no serial ports: the explanation reads the same on every machine
    selectPort(form->overview, QStringLiteral("ttyDoesNotExist9"));
    DialogCloser closer;
    QTest::mouseClick(form->overview->Button1, Qt::LeftButton);
    return closer.shown << form->statusText();
}

void TstHeldKeys::ctrlOnTheWindowReachesEveryPage_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QStringList>("seen");
    const QStringList directoryChoice{"QFileDialog", "QMessageBox: ", "&Start"};
    QTest::newRow("TY recorder") << Place::TyRecorder << false << QStringList{"&Stop"};
    QTest::newRow("TY recorder, Ctrl") << Place::TyRecorder << true << directoryChoice;
    QTest::newRow("XY recorder") << Place::XyRecorder << false << QStringList{"&Stop"};
    QTest::newRow("XY recorder, Ctrl") << Place::XyRecorder << true << directoryChoice;
    QTest::newRow("bit recorder") << Place::BitRecorder << false << QStringList{"&Stop"};
    QTest::newRow("bit recorder, Ctrl") << Place::BitRecorder << true << directoryChoice;
    QTest::newRow("program") << Place::Program << false << QStringList{"running"};
    QTest::newRow("program, Ctrl") << Place::Program << true << QStringList{"ended"};
    // The port does not open: the click explains why, the status keeps its short text.
    const QString missing =
        "QMessageBox: Die Schnittstelle /dev/ttyDoesNotExist9 gibt es nicht. Vorhanden: keine "
        "(ist die Box angesteckt?).";
    QTest::newRow("overview") << Place::Overview << false
                              << QStringList{missing, " Keine Verbindung."};
    QTest::newRow("overview, Ctrl")
        << Place::Overview << true
        << QStringList{"QMessageBox: ttyDoesNotExist9:19200,8,N,2", missing, " Keine Verbindung."};
}

void TstHeldKeys::ctrlOnTheWindowReachesEveryPage() {
    QFETCH(Place, place);
    QFETCH(bool, ctrl);
    QFETCH(QStringList, seen);
    form->heldKeys.holdCtrl(ctrl);
    switch (place) {
    case Place::TyRecorder:
        QCOMPARE(clickStart(2, form->ytPage->ButtonYT), seen);
        break;
    case Place::XyRecorder:
        QCOMPARE(clickStart(3, form->xyPage->ButtonXY), seen);
        break;
    case Place::BitRecorder:
        QCOMPARE(clickStart(4, form->bitPage->ButtonDD), seen);
        break;
    case Place::Program:
        QCOMPARE(runUntilKeyPressed(), seen);
        break;
    case Place::Overview:
        QCOMPARE(connectToMissingPort(), seen);
        break;
    }
}

QTEST_MAIN(TstHeldKeys)
#include "tst_held_keys.moc"
