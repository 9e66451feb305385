// Recording without a window: "tessaro --record yt|xy|bit ..." runs the recorder models on an
// event loop and prints the export table to standard output when a run ends, or with
// "--stream" every row as it is taken.
#pragma once

#include "calibration.h"
#include "recorder_kind.h"
#include "trigger.h"

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

struct RecordOptions {
    RecorderKind kind = RecorderKind::Yt;
    int duration = 3; // Y-t and bit: index of the duration list
    int channel = 0;  // Y-t: index of the channel list
    bool continuous = false;
    int rate = 2; // XY: index of the rate list
    int x = 0;    // XY: quantities
    int y = 1;
    int points = 8190;  // XY: stop after this many counted points
    double seconds = 0; // end the recording after this long; 0: no limit (XY: 60 by default)
    QString port;       // empty: no box, the inputs are simulated
    enum class Format { Table, Csv, Vcd }; // what is printed; the VCD only for bit
    Format format = Format::Table;
    TriggerSettings trigger;        // yt and bit: wait for this before the run counts
    InputCalibrations calibrations; // from --setup: calibrated CSV columns
    bool stream = false;            // every row printed and flushed as it is taken
};

// The synopsis of the recording modes, for the usage hint after a bad call.
QString RecordUsage();

// Parses the arguments after the program name ("--record", "yt", ...); on failure returns
// nothing and sets `error` to the text for the user. A set-up file (--setup) gives the
// calibrations, the recorder's settings and its trigger; options beside it win.
std::optional<RecordOptions> ParseRecordOptions(const QStringList& args, QString& error);

class HeadlessHost;
class RecordOutput;
class TimedRecorder;
class XyRecorder;
namespace interfacebox {
class BoxLink;
}

// One recording: connects to the box when a port is named, records, prints the table (in
// continuous mode one table per run, separated by one empty line; one CSV with a run column;
// one dump on one time line) and returns the exit code. A box lost during the recording ends
// it (exit 3); in continuous mode the run so far is printed and the next one starts when the
// same box is back. Needs a QCoreApplication. Status texts go to `err`, tables to `out`.
class RecordSession {
public:
    RecordSession(const RecordOptions& options, std::FILE* out, std::FILE* err);
    ~RecordSession();
    int exec();
    // Called with the recorder model (YtRecorder, BitRecorder or XyRecorder) just before it
    // starts, so that others can follow its samples.
    std::function<void(QObject* recorder)> recorderStarted;
    // Ends the recording now (for SIGINT and SIGTERM): the recorder stops, what it recorded
    // so far is printed, and exec() returns `exitCode`.
    void stop(int exitCode);

private:
    bool connectBox();
    void startTimed();
    void startXy();
    // A reading failed or the link lost the box: the recorders end a run that measured it.
    void boxGone();
    void runLost();
    void finish(int exitCode);

    RecordOptions m_options;
    std::FILE* m_out;
    std::unique_ptr<HeadlessHost> m_host;
    std::unique_ptr<TimedRecorder> m_timed;
    std::unique_ptr<XyRecorder> m_xy;
    std::unique_ptr<RecordOutput> m_output;
    std::unique_ptr<interfacebox::BoxLink> m_link;
    // The first run's time 0: a continuous dump's time line.
    std::optional<std::uint32_t> m_seriesStart;
    QEventLoop m_loop;
    QTimer m_limit;
    bool m_done = false;
    int m_exitCode = 0;
};

// RecordSession(options, out, err).exec().
int RunRecording(const RecordOptions& options, std::FILE* out, std::FILE* err);
