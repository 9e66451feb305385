// What a station sends and how the teacher's view reads it: topics and JSON payloads. The
// layout is documented for other tools in docs/class_network.md. The reader treats every
// payload as hostile: anything not exactly of the documented shape is refused.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A calibrated quantity shown next to the volts, e.g. "Temperatur" 21.5 "°C".
struct Quantity {
    QString name;
    QString unit;
    double value = 0;
};

// The live readings of one moment.
struct LiveValues {
    int aRaw = 0;
    int bRaw = 0;
    double aVolts = 0;
    double bVolts = 0;
    int inputs = 0;    // the eight digital inputs, bit k = input k + 1
    int outputs = 0;   // the eight digital outputs
    int analogOut = 0; // the analog output, 0..255
    bool box = false;  // a box answers on a serial line (else I2C or simulation)
    QList<Quantity> quantities;
};

// One sample of a running recording.
struct RecordedSample {
    enum class Recorder { Yt, Bit, Xy };
    Recorder recorder = Recorder::Yt;
    int run = 0;          // counts the station's recordings from 1
    int index = 0;        // the sample's index in its run
    double seconds = 0;   // Y-t and bit: time since the run's first sample
    double aVolts = 0;    // Y-t
    double bVolts = 0;    // Y-t
    int inputs = 0;       // bit
    QString xName, yName; // XY: the quantities ("A", "B", "A-B", ...)
    double x = 0, y = 0;  // XY: their values in volts
};

struct StationMessage {
    enum class Kind { Status, Live, Sample };
    Kind kind = Kind::Live;
    QString station;
    QString session;     // one per station process: tells two stations of the same name apart
    qint64 seq = 0;      // per stream (live, samples) and session, from 0 without gaps
    qint64 time = 0;     // the station's clock: milliseconds since 1970 (UTC)
    bool online = false; // status
    LiveValues live;
    RecordedSample sample;
};

// The largest payload a reader accepts; a station's messages stay far below it.
constexpr int kPayloadLimit = 4096;

QByteArray StationTopic(const QString& className, const QString& station, const char* leaf);
// The patterns the view subscribes for a class.
QList<QByteArray> ClassTopicPatterns(const QString& className);

QByteArray StatusPayload(const QString& session, bool online, qint64 time);
QByteArray LivePayload(const QString& session, qint64 seq, qint64 time, const LiveValues& v);
QByteArray SamplePayload(const QString& session, qint64 seq, qint64 time, const RecordedSample& s);

// The reader's verdict on one message of the class's topics.
struct ReadResult {
    enum class Outcome { Accepted, Invalid, Ignored };
    Outcome outcome = Outcome::Ignored;
    QString station; // the station the topic names (also for an invalid payload), if valid
    StationMessage message;
    QString reason; // why an invalid payload was refused
};

// Reads a message received on `topic` for the view of `className`. Topics outside the
// documented layout are Ignored; payloads that break any rule are Invalid.
ReadResult ReadStationMessage(const QString& className, const QByteArray& topic,
                              const QByteArray& payload);

const char* RecorderName(RecordedSample::Recorder r);
