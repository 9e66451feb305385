// The journal's promise when samples stop coming: what a Y-t run with ticks 15 ms late left
// unsynced, the journal's own timer syncs within the second, in real time.
#include "clock.h"
#include "device_state.h"
#include "fake_recorder_host.h"
#include "interfacebox.h"
#include "journal_rig.h"

#include <QTemporaryDir>
#include <QTest>

class TstJournalSync : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        interfacebox::SetMillisecondClock({});
        interfacebox::ResetDeviceLayerState();
    }

    void idleJournalSyncsWithinTheSecond() {
        interfacebox::ResetDeviceLayerState();
        std::uint32_t now = 100000;
        interfacebox::SetMillisecondClock([&now] { return now; });
        interfacebox::SetSimulationFactor(200.0);
        fakes::FakeRecorderHost host;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Rig rig(JournalRecorder::Yt, host, dir.path(), 3);
        rig.startStop();
        for (int i = 0; i < 250 && rig.running(); ++i) {
            now += 35;
            rig.tick();
        }
        QVERIFY(rig.running());
        QVERIFY(rig.journal->synced() < rig.journal->written());
        QTRY_COMPARE_WITH_TIMEOUT(rig.journal->synced(), rig.journal->written(), 2000);
    }
};

QTEST_GUILESS_MAIN(TstJournalSync)
#include "tst_journal_sync.moc"
