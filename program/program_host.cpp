// Recorder names and the host's default display, which is the device layer's display.
#include "program_host.h"

#include "interfacebox.h"

const char* RecorderCaption(RecorderKind kind) {
    switch (kind) {
    case RecorderKind::Yt:
        return "TY-Schreiber";
    case RecorderKind::Xy:
        return "XY-Schreiber";
    case RecorderKind::Bit:
        return "Bit-Schreiber";
    }
    return "";
}

void ProgramHost::displayWrite(int column, int row, const std::string& text) {
    interfacebox::LcdWriteAt(column, row, text);
}

void ProgramHost::displayClear() {
    interfacebox::LcdClear();
}

void ProgramHost::displayBacklight(bool on) {
    interfacebox::LcdBacklight(on);
}
