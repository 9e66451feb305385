// A recorder's journal: made at a run's first sample, appended per counted sample, synced by
// the interval's promise, removed at the run's end.
#include "recorder_journal.h"
#include "bit_recorder.h"
#include "clock.h"
#include "system_error_text.h"
#include "xy_recorder.h"
#include "yt_recorder.h"

#include <QDir>
#include <cerrno>
#include <unistd.h>

QString JournalFolder() {
    // The XDG base directories ignore a relative path.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tessaro");
}

RecorderJournal::RecorderJournal(RecorderHost& host, const QString& folder, QString prefix)
    : m_host(host), m_folder(folder), m_prefix(std::move(prefix)) {
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &RecorderJournal::syncNow);
}

namespace {
template <typename Recorder>
JournalHead timedHead(const Recorder& r, JournalRecorder kind, int channel, double k) {
    JournalHead h;
    h.recorder = kind;
    h.start = r.samples().front().wall;
    h.intervalMs = r.timer()->interval();
    h.duration = r.duration();
    h.channel = channel;
    h.continuous = r.continuous();
    h.countsPerVolt = k;
    return h;
}
} // namespace

void RecorderJournal::watchTimed(TimedRecorder& r, std::function<JournalHead()> head,
                                 std::function<QByteArray(int)> record) {
    m_head = std::move(head);
    m_intervalMs = [&r] { return r.timer()->interval(); };
    connect(&r, &TimedRecorder::runStarting, this, &RecorderJournal::runStarting);
    connect(&r, &TimedRecorder::sampleCounted, this,
            [this, record = std::move(record)](int i) { sampleCounted(i, record(i)); });
    connect(&r, &TimedRecorder::runFinished, this, &RecorderJournal::runEnded);
    connect(&r, &TimedRecorder::runningChanged, this, [this](bool running) {
        if (!running) runEnded();
    });
}

RecorderJournal::RecorderJournal(YtRecorder& r, RecorderHost& host, const QString& folder)
    : RecorderJournal(host, folder, QStringLiteral("TY")) {
    watchTimed(
        r,
        [&r, &host] {
            return timedHead(r, JournalRecorder::Yt, r.channel(), host.countsPerVolt());
        },
        [&r](int i) { return JournalRecord(r.samples()[static_cast<std::size_t>(i)]); });
}

RecorderJournal::RecorderJournal(BitRecorder& r, RecorderHost& host, const QString& folder)
    : RecorderJournal(host, folder, QStringLiteral("DD")) {
    watchTimed(
        r, [&r, &host] { return timedHead(r, JournalRecorder::Bit, 0, host.countsPerVolt()); },
        [&r](int i) { return JournalRecord(r.samples()[static_cast<std::size_t>(i)]); });
}

RecorderJournal::RecorderJournal(XyRecorder& r, RecorderHost& host, const QString& folder)
    : RecorderJournal(host, folder, QStringLiteral("XY")) {
    m_head = [&r, &host] {
        JournalHead h;
        h.recorder = JournalRecorder::Xy;
        h.start = r.points().front().wall;
        h.intervalMs = r.timer()->interval();
        h.channel = r.xQuantity();
        h.yQuantity = r.yQuantity();
        h.countsPerVolt = host.countsPerVolt();
        return h;
    };
    m_intervalMs = [&r] { return r.timer()->interval(); };
    m_note = [&r](const QString& note) { r.setStatusNote(note); };
    connect(&r, &XyRecorder::recordingStarting, this, &RecorderJournal::runStarting);
    connect(&r, &XyRecorder::pointCounted, this, [this, &r](int count) {
        sampleCounted(count - 1, JournalRecord(r.points()[static_cast<std::size_t>(count - 1)]));
    });
    connect(&r, &XyRecorder::recordingChanged, this, [this](bool recording) {
        if (!recording) runEnded();
    });
}

RecorderJournal::~RecorderJournal() {
    if (!m_file) return;
    if (m_running) {
        // The program ends in the middle of a run: what it recorded waits for the next start.
        if (!m_stopped) m_file->sync();
        m_file->close();
    } else {
        m_file->remove();
    }
}

void RecorderJournal::adopt(std::unique_ptr<JournalFile> file) {
    if (m_running) return;
    if (m_file) m_file->remove();
    m_file = std::move(file);
}

QString RecorderJournal::stoppedText(const QString& reason) {
    return QStringLiteral(" Journal gestoppt: %1. Die Messung läuft im Speicher weiter.")
        .arg(reason);
}

void RecorderJournal::runStarting() {
    // A recovered run the recorder showed until now gives way to the new one.
    if (m_file) m_file->remove();
    m_file.reset();
    m_syncTimer.stop();
    m_running = true;
    m_stopped = false;
    m_written = 0;
    m_synced = 0;
    m_policy.synced();
    if (m_note) m_note(QString());
}

void RecorderJournal::sampleCounted(int index, const QByteArray& record) {
    if (m_stopped || !m_running) return;
    if (index == 0) {
        // The first sample goes with the head, so that no journal holds a run without one.
        const QString name =
            QStringLiteral("%1-%2-%3")
                .arg(m_prefix, m_host.wallClock().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")))
                .arg(::getpid());
        m_file = std::make_unique<JournalFile>();
        const QByteArray start = JournalStart(m_head()) + record;
        bool made = false;
        // Continuous runs of a second follow each other within the same second.
        for (int n = 1; !made && n < 100; ++n) {
            const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
            made = m_file->create(m_folder, name + suffix + QStringLiteral(".journal"), start);
            if (!made && m_file->error() != EEXIST) break;
        }
        if (!made) {
            const int error = m_file->error();
            m_file.reset();
            stop(GermanErrorReason(error));
            return;
        }
        m_written = m_synced = 1;
        return;
    }
    if (!m_file) return;
    if (!m_file->linked()) {
        stop(QStringLiteral("Die Journaldatei wurde gelöscht"));
        return;
    }
    if (!m_file->append(record)) {
        stop(GermanErrorReason(m_file->error()));
        return;
    }
    ++m_written;
    // A slow run syncs every sample; a faster one before its unsynced samples span a second,
    // or when it has waited that long for the next sample.
    const std::uint32_t now = interfacebox::MillisecondTick();
    if (m_policy.appended(now, m_intervalMs()))
        syncNow();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(m_policy.dueInMs(now, m_intervalMs()));
}

void RecorderJournal::syncNow() {
    m_syncTimer.stop();
    if (!m_file || m_stopped || m_synced == m_written) return;
    if (!m_file->sync()) {
        stop(GermanErrorReason(m_file->error()));
        return;
    }
    m_synced = m_written;
    m_policy.synced();
}

void RecorderJournal::runEnded() {
    m_running = false;
    m_syncTimer.stop();
    if (m_file) m_file->remove();
    m_file.reset();
}

void RecorderJournal::stop(const QString& reason) {
    m_stopped = true;
    m_syncTimer.stop();
    // The journal keeps what it holds, and the file stays locked until the run ends.
    const QString text = stoppedText(reason);
    if (m_note) m_note(QStringLiteral(" (Journal gestoppt)"));
    // After the handler that met the failure: a start text it writes must not hide this one.
    QTimer::singleShot(0, this, [this, text] { m_host.showStatus(text); });
}
