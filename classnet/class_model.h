// The teacher's view without widgets: one entry per station heard on the class's topics,
// kept up to date from the messages the broker delivers. Stations appear with their first
// valid message, turn offline with their will or goodbye, and vanish a while after; a
// message that breaks the documented shape only marks its station "ungültige Daten".
#pragma once

#include "class_recording.h"
#include "station_messages.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

// One point of a tile's curve: when the view received it, and A and B in volts.
struct CurvePoint {
    qint64 atMs = 0;
    float a = 0;
    float b = 0;
};

struct StationState {
    QString name;
    QString session;
    bool online = false;     // birth seen or data arriving, no will or goodbye since
    bool conflict = false;   // another station of the same name is online at the same time
    qint64 lastHeardMs = -1; // view clock of the last valid message
    qint64 offlineSinceMs = -1;
    qint64 lastInvalidMs = -1; // view clock of the last refused message
    QString invalidReason;
    qint64 invalidCount = 0;
    bool hasLive = false;
    LiveValues live;
    std::deque<CurvePoint> curve; // the last minute of live readings
    qint64 nextLiveSeq = -1;
    qint64 nextSampleSeq = -1;
    qint64 lostLive = 0;    // live messages missing from the sequence
    qint64 lostSamples = 0; // recording samples missing from the sequence
    qint64 samples = 0;     // recording samples received
    int lastRun = 0;
    QString lastRecorder;
};

class ClassModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCurveSpanMs = 60000;
    static constexpr int kCurvePointLimit = 1200; // the minute at 20 readings per second
    static constexpr qint64 kSilentMs = 3000;     // no data for this long: "keine Daten"
    static constexpr qint64 kInvalidShownMs = 10000;
    static constexpr qint64 kOfflineKeptMs = 120000;
    static constexpr int kStationLimit = 256;

    explicit ClassModel(const QString& className, QObject* parent = nullptr);

    const QString& className() const { return m_className; }
    // The view's monotonic clock in milliseconds; replaceable for tests.
    std::function<qint64()> clock;

    void handleMessage(const QByteArray& topic, const QByteArray& payload, bool retained);
    // Ages the stations: silent ones, offline ones to remove. Runs every second by itself.
    void housekeeping();

    // Station keys sorted by name (then session).
    QStringList keys() const;
    const StationState* station(const QString& key) const;
    int count() const { return int(m_stations.size()); }
    bool silent(const StationState& s) const;
    bool showsInvalid(const StationState& s) const;

    ClassRecording& recording() { return m_recording; }
    qint64 refusedMessages() const { return m_refused; }

signals:
    void stationAdded(const QString& key);
    void stationChanged(const QString& key);
    void stationRemoved(const QString& key);
    // Every accepted message, with the view's receive time in milliseconds since 1970.
    void messageAccepted(const StationMessage& message, qint64 receivedEpochMs);

private:
    StationState* stationFor(const QString& name, const QString& session);
    void markInvalid(const QString& name, const QString& reason);
    void apply(StationState& s, const StationMessage& m, bool retained);
    void updateConflicts(const QString& name);
    static QString keyOf(const QString& name, const QString& session);

    QString m_className;
    QHash<QString, StationState> m_stations;
    ClassRecording m_recording;
    QTimer m_housekeeping;
    qint64 m_refused = 0;
};
