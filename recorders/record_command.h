// Recording without a window: "tessaro --record yt|xy|bit ..." runs the recorder models on an
// event loop and prints the export table to standard output when the recording ends.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

struct RecordOptions {
    enum class Kind { Yt, Xy, Bit };
    Kind kind = Kind::Yt;
    int duration = 3; // Y-t and bit: index of the duration list
    int channel = 0;  // Y-t: index of the channel list
    bool continuous = false;
    int rate = 2; // XY: index of the rate list
    int x = 0;    // XY: quantities
    int y = 1;
    int points = 8190;                     // XY: stop after this many counted points
    QString port;                          // empty: no box, the inputs are simulated
    enum class Format { Table, Csv, Vcd }; // what is printed; the VCD only for bit
    Format format = Format::Table;
};

// Parses the arguments after the program name ("--record", "yt", ...); on failure returns
// nothing and sets `error` to the text for the user.
std::optional<RecordOptions> ParseRecordOptions(const QStringList& args, QString& error);

// Runs one recording with the given options; needs a QCoreApplication. Status texts go to
// `err`, the table to `out`. Returns the process exit code.
int RunRecording(const RecordOptions& options, std::FILE* out, std::FILE* err);

// The command-line entry: argv[1] is "--record". Creates the application object if needed.
int RunRecordCommand(int argc, char** argv);
