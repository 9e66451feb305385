// The recorder pages' own timers in real time: each drives a run of the shortest duration, one
// second, to its end, the Y-t page while shown, the bit page while hidden. The quick page tests
// step the same runs on a test clock.
#include "bit_page.h"
#include "clock.h"
#include "device_state.h"
#include "fake_i2c_bus.h"
#include "fake_recorder_host.h"
#include "interfacebox.h"
#include "yt_page.h"

#include <QTest>

using namespace interfacebox;

class TstRecorderPageRuns : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ytTimerDrivesARunToItsEnd();
    void bitRunKeepsGoingWhileThePageIsHidden();

private:
    template <class Page> Page* showPage();

    fakes::FakeRecorderHost host;
    std::unique_ptr<QWidget> tab;
};

void TstRecorderPageRuns::init() {
    interfacebox::ResetDeviceLayerState();
    host = fakes::FakeRecorderHost();
    auto bus = std::make_unique<fakes::FakeI2cBus>();
    bus->attach<fakes::Pcf8591Model>(0x48).readBytes = {51, 0, 0, 102}; // 2 V and 1 V
    bus->attach<fakes::Pcf8574Model>(0x25).inputs = 0x81;
    SetI2cBus(std::move(bus));
    I2COpenBus();
    tab = std::make_unique<QWidget>();
    tab->resize(441, 420);
}

void TstRecorderPageRuns::cleanup() {
    tab.reset();
    interfacebox::ResetDeviceLayerState();
}

template <class Page> Page* TstRecorderPageRuns::showPage() {
    auto* page = new Page(tab.get(), host);
    page->CreateDiagram();
    tab->show();
    if (!QTest::qWaitForWindowExposed(tab.get())) return nullptr;
    return page;
}

void TstRecorderPageRuns::ytTimerDrivesARunToItsEnd() {
    YtPage* page = showPage<YtPage>();
    QVERIFY(page);
    page->Timeyt->setCurrentIndex(0);
    page->TimeytChange();
    QTest::mouseClick(page->ButtonYT, Qt::LeftButton);
    QVERIFY(page->YTtimer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(page->ButtonYT->text(), QStringLiteral("&Start"), 5000);
    QCOMPARE(host.status, QStringLiteral(" TY-Schreiber beendet"));
    QVERIFY(page->recorder().count() > 10);
    QVERIFY(page->recorder().count() <= 50);
}

void TstRecorderPageRuns::bitRunKeepsGoingWhileThePageIsHidden() {
    BitPage* page = showPage<BitPage>();
    QVERIFY(page);
    page->ddtime->setCurrentIndex(0);
    page->ddtimeChange();
    tab->hide();
    page->ButtonDDClick();
    QTRY_COMPARE_WITH_TIMEOUT(page->ButtonDD->text(), QStringLiteral("&Start"), 5000);
    QVERIFY(page->recorder().count() > 10);
    QCOMPARE(host.status, QStringLiteral(" Bit-Schreiber beendet"));
}

QTEST_MAIN(TstRecorderPageRuns)
#include "tst_recorder_page_runs.moc"
