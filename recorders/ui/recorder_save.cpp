// The recorders' "Speichern unter ...".
#include "recorder_save.h"
#include "save_file.h"

#include <QDir>
#include <QFileInfo>

// The scene takes the diagram's current axes, which are the zoomed ones while zoomed, together
// with its borders, colours, font and DPI. The curves and legend are moved in; cursors are not
// part of it.
DiagramScene SceneOf(TDiagramm& d, std::vector<DiagramCurve> curves,
                     std::vector<LegendEntry> legend) {
    DiagramScene s;
    s.size = d.size();
    s.borderLeft = d.BorderLeft();
    s.borderRight = d.BorderRight();
    s.borderTop = d.BorderTop();
    s.borderBottom = d.BorderBottom();
    s.axes.xMin = d.Xmin();
    s.axes.xMax = d.Xmax();
    s.axes.xDiv = d.Xdiv();
    s.axes.yMin = d.Ymin();
    s.axes.yMax = d.Ymax();
    s.axes.yDiv = d.Ydiv();
    s.axes.typ = d.Typ();
    s.axes.captionX = d.CaptionX();
    s.axes.captionY = d.CaptionY();
    s.axes.xDecimals = d.TickDecimalsX();
    s.axes.yDecimals = d.TickDecimalsY();
    s.font = d.font();
    s.dpi = d.logicalDpiX();
    s.background = d.Color();
    s.grid = d.ColorGrid();
    s.text = d.ColorText();
    s.curves = std::move(curves);
    s.legend = std::move(legend);
    return s;
}

bool SaveRecorderFile(RecorderHost& host, const QString& path, SaveFormat format,
                      TDiagramm& diagram, const RecorderOverlay& overlay,
                      const RecorderSaveSources& src) {
    // Only the data formats need samples; PNG and SVG are written even with a count of zero.
    const bool data =
        format == SaveFormat::Table || format == SaveFormat::Csv || format == SaveFormat::Vcd;
    // As the text export: nothing recorded, nothing written, no message.
    if (data && src.count <= 0) return false;
    QByteArray bytes;
    switch (format) {
    case SaveFormat::Table:
        bytes = src.table().toUtf8();
        break;
    case SaveFormat::Csv:
        bytes = src.csv().toUtf8();
        break;
    case SaveFormat::Vcd:
        // Without a vcd source the bytes stay empty, which is reported below as a failure.
        if (src.vcd) bytes = src.vcd().toUtf8();
        break;
    case SaveFormat::Png:
        // The picture is combined with the overlay's legend, because the diagram's own image does
        // not contain it.
        bytes = PicturePng(diagram.Picture(), overlay.legend(), diagram.Frame(), diagram.font(),
                           diagram.Color(), diagram.ColorGrid());
        break;
    case SaveFormat::Svg:
        bytes = SceneSvg(SceneOf(diagram, src.curves ? src.curves() : std::vector<DiagramCurve>{},
                                 overlay.legend()),
                         QFileInfo(path).completeBaseName());
        break;
    }
    QString reason;
    // Empty content counts as a failure without calling SaveBytesFile, so `reason` stays empty.
    if (bytes.isEmpty() || !SaveBytesFile(path, bytes, &reason)) {
        host.showStatus(FileErrorStatus(reason));
        // The user asked for this file: the reason goes where they look, not only into the
        // status line.
        host.showError(SaveFailureText(path, reason));
        return false;
    }
    host.showStatus(QStringLiteral(" Gespeichert: ") + QDir::toNativeSeparators(path));
    return true;
}

void SaveRecorderAs(RecorderHost& host, TDiagramm* diagram, const RecorderOverlay* overlay,
                    const RecorderSaveSources& src) {
    if (!diagram || !overlay) return;
    QString filter;
    // The dialog starts at the save directory plus the page's suggestion. `filter` receives the
    // chosen filter, which together with the path picks the format.
    QString path = host.chooseSaveFile(SaveFilterList(src.bitRecorder),
                                       host.saveDirectory() + src.suggestion, filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    const SaveFormat format = ChooseSaveFormat(path, filter, src.bitRecorder);
    SaveRecorderFile(host, path, format, *diagram, *overlay, src);
}
