// "Speichern unter ..." of the recorder pages: the dialog, the format by name or filter, the
// content (table, CSV, PNG, SVG, VCD) and the same atomic save as the recorder files.
#pragma once

#include "diagram_export.h"
#include "export_formats.h"
#include "recorder_host.h"
#include "recorder_overlay.h"

#include <functional>

// What a page hands to the save: its counted samples in each data format, and its curves.
struct RecorderSaveSources {
    bool bitRecorder = false;
    int count = 0;      // counted samples; the data formats need at least one
    QString suggestion; // the dialog's first name, without a suffix
    std::function<QString()> table;
    std::function<QString()> csv;
    std::function<QString()> vcd; // bit recorder only
    std::function<std::vector<DiagramCurve>()> curves;
};

// Everything the diagram shows except the cursors, for the SVG.
DiagramScene SceneOf(TDiagramm& diagram, std::vector<DiagramCurve> curves,
                     std::vector<LegendEntry> legend);

// Writes `path` in `format`; the status bar tells the outcome (" Datei-Fehler!" as for the
// recorder files). False when nothing was written.
bool SaveRecorderFile(RecorderHost& host, const QString& path, SaveFormat format,
                      TDiagramm& diagram, const RecorderOverlay& overlay,
                      const RecorderSaveSources& sources);

// The menu entry: asks for the name, then saves.
void SaveRecorderAs(RecorderHost& host, TDiagramm* diagram, const RecorderOverlay* overlay,
                    const RecorderSaveSources& sources);
