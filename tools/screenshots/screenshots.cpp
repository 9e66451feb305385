// Saves a picture of every page of the main window at its start width, of switched-on
// outputs, of a bit recording with two cursors, of the program editor's pages and condition
// pages, of a long status text, of an open drop-down list, of the class view and of the
// tools for measuring in class (measuring_shots.cpp), as a user would see them.
// Usage: tessaro-screenshots OUTPUT_FOLDER (QT_SCALE_FACTOR=2 for a doubled display)
#include "class_view.h"
#include "counts_per_volt.h"
#include "diagram_grid.h"
#include "german_qt_texts.h"
#include "interfacebox.h"
#include "ltessaro1.h"
#include "measuring_shots.h"
#include "publish_dialog.h"
#include "shots.h"
#include "window_page.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <cmath>

namespace {
// The teacher's view with stations in each state, fed straight into its model (the broker
// address leads nowhere), one tile large, and the station's settings dialog.
bool saveClassPictures(const QDir& dir) {
    BrokerUrl nowhere;
    nowhere.host = QStringLiteral("127.0.0.1");
    nowhere.port = 1;
    nowhere.className = QStringLiteral("7b");
    ClassView view(nowhere, {}, {});
    view.resize(1100, 640);
    view.show();
    auto live = [](double a, double b, int in, bool box) {
        LiveValues v;
        v.aVolts = a;
        v.bVolts = b;
        v.aRaw = int(a * interfacebox::kCountsPerVolt5V);
        v.bRaw = int(b * interfacebox::kCountsPerVolt5V);
        v.inputs = in;
        v.outputs = 0x0f;
        v.box = box;
        return v;
    };
    const QString names[] = {QStringLiteral("Tisch 1"), QStringLiteral("Tisch 2"),
                             QStringLiteral("Tisch 3"), QStringLiteral("Gruppe Anna & Ben")};
    for (int step = 0; step < 120; ++step) {
        for (int n = 0; n < 4; ++n) {
            const double a = 2.5 + 2.0 * std::sin(step / (8.0 + n * 3));
            const double b = 1.0 + n * 0.6 + 0.5 * std::cos(step / 5.0);
            view.model().handleMessage(
                StationTopic(QStringLiteral("7b"), names[n], "live"),
                LivePayload(QStringLiteral("s%1").arg(n), step, 0, live(a, b, step & 0xff, n == 0)),
                false);
        }
        settle(20);
    }
    RecordedSample sample;
    sample.run = 2;
    for (int i = 0; i < 250; ++i) {
        sample.index = i;
        view.model().handleMessage(
            StationTopic(QStringLiteral("7b"), names[0], "samples"),
            SamplePayload(QStringLiteral("s0"), i + (i > 100 ? 3 : 0), 0, sample), false);
    }
    view.model().handleMessage(StationTopic(QStringLiteral("7b"), names[1], "status"),
                               StatusPayload(QStringLiteral("s1"), false, 0), false);
    view.model().handleMessage(StationTopic(QStringLiteral("7b"), names[2], "live"), "{kaputt",
                               false);
    view.model().handleMessage(StationTopic(QStringLiteral("7b"), names[3], "live"),
                               LivePayload(QStringLiteral("zz"), 0, 0, live(1, 1, 0, false)),
                               false);
    settle();
    bool ok = save(view.grab(), dir, QStringLiteral("klasse"));
    view.showLarge(view.model().keys().first());
    settle();
    ok &= save(view.largeView()->grab(), dir, QStringLiteral("klasse-gross"));
    PublishDialog dialog({true, QStringLiteral("mqtt://schule.lan"), QStringLiteral("7b"),
                          QStringLiteral("Tisch+3")});
    dialog.show();
    dialog.accept();
    settle();
    ok &= save(dialog.grab(), dir, QStringLiteral("klasse-senden"));
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    UseGermanFormats();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tessaro-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) return 1;
    InstallGermanQtTexts();
    TForm1 window({QStringLiteral("tessaro")});
    window.show();
    settle(800);
    bool ok = true;
    const char* const pages[] = {"tessaro",      "ein-ausgaenge", "ty-schreiber",
                                 "xy-schreiber", "bit-schreiber", "programm"};
    for (int i = 0; i < window.PageControl1->count(); ++i) {
        window.PageControl1->setCurrentIndex(i);
        settle();
        ok &= save(window.grab(), dir, QStringLiteral("page%1-%2").arg(i).arg(pages[i]));
    }
    // Outputs switched on, as a program or a click leaves them.
    window.PageControl1->setCurrentIndex(PageIndex(Page::Overview));
    interfacebox::WriteDigitalOutputs(0xA5);
    window.overview->ToggleBoxSet();
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("overview-outputs-on"));
    interfacebox::WriteDigitalOutputs(0);
    window.overview->ToggleBoxSet();
    // A one-second bit recording of the simulated inputs with two cursors close together.
    BitPage* bits = window.bitPage;
    window.PageControl1->setCurrentIndex(PageIndex(Page::Bit));
    bits->ddtime->setCurrentIndex(0);
    bits->ddtimeChange();
    bits->ButtonDDClick();
    settle(1500);
    const DiagramFrame& frame = bits->ddDiagram->Frame();
    bits->ddOverlay->click(QPoint(MapX(frame, 0.40), MapY(frame, 4)), false);
    bits->ddOverlay->click(QPoint(MapX(frame, 0.44), MapY(frame, 4)), true);
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("bit-cursors"));
    window.PageControl1->setCurrentIndex(PageIndex(Page::Program));
    ProgramPage* program = window.programPage;
    for (int b = 0; b < program->PageControl2->count(); ++b) {
        program->PageControl2->setCurrentIndex(b);
        settle(100);
        ok &= save(window.grab(), dir, QStringLiteral("editor%1").arg(b, 2, 10, QLatin1Char('0')));
    }
    program->PageControl2->setCurrentIndex(EditorPages::kLoopPage);
    for (int c = 0; c < program->editor->PageControl3->count(); ++c) {
        program->editor->PageControl3->setCurrentIndex(c);
        settle(100);
        ok &= save(window.grab(), dir, QStringLiteral("loop-condition%1").arg(c));
    }
    // An open drop-down list is a window of its own: take the screen.
    program->PageControl2->setCurrentIndex(0);
    settle(100);
    auto* pinLevel = window.findChild<QComboBox*>(QStringLiteral("CC0002"));
    pinLevel->showPopup();
    settle();
    const QRect area = window.frameGeometry().united(pinLevel->view()->window()->frameGeometry());
    ok &= save(window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()), dir,
               QStringLiteral("dropdown-CC0002"));
    pinLevel->hidePopup();
    window.PageControl1->setCurrentIndex(PageIndex(Page::Overview));
    window.showStatus(QStringLiteral(" Hardware an ttyUSB0 verhält sich wie ein ") +
                      QStringLiteral("sehr langer Statustext, ").repeated(12));
    settle();
    ok &= save(window.grab(), dir, QStringLiteral("long-status"));
    ok &= SaveMeasuringShots(window, dir);
    ok &= saveClassPictures(dir);
    return ok ? 0 : 1;
}
