// Shared widget code of the recorder pages.
#include "recorder_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QVBoxLayout>

DesktopRecorderHost::DesktopRecorderHost(const HeldKeys& keys, QWidget* dialogParent)
    : m_keys(keys), m_dialogParent(dialogParent) {}

bool DesktopRecorderHost::ctrlHeld() const {
    return m_keys.ctrl();
}

bool DesktopRecorderHost::rightShiftHeld() const {
    return m_keys.rightShift();
}

QString DesktopRecorderHost::chooseDirectory() {
    return QFileDialog::getExistingDirectory(m_dialogParent);
}

void DesktopRecorderHost::showMessage(const QString& text) {
    QMessageBox::information(m_dialogParent, QApplication::applicationName(), text);
}

void DesktopRecorderHost::showError(const QString& text) {
    QMessageBox::critical(m_dialogParent, QApplication::applicationName(), text);
}

QString DesktopRecorderHost::chooseSaveFile(const QString& filters, const QString& suggestion,
                                            QString& selectedFilter) {
    return QFileDialog::getSaveFileName(m_dialogParent, QStringLiteral("Speichern unter"),
                                        suggestion, filters, &selectedFilter);
}

// The page fills the tab, either in the tab's existing layout or in a new margin-less one. The
// grid waits hidden in cell (0, 0) of the panel, where PlaceDiagram later puts the diagram, so the
// two share one place. The panel takes the stretch above the button bar.
RecorderPageParts BuildRecorderPage(QWidget* page, QWidget* tabSheet) {
    RecorderPageParts parts;
    auto* tabLayout = tabSheet->layout();
    if (!tabLayout) {
        tabLayout = new QVBoxLayout(tabSheet);
        tabLayout->setContentsMargins(0, 0, 0, 0);
    }
    tabLayout->addWidget(page);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(2);
    parts.panel = new QFrame(page);
    auto* panelLayout = new QGridLayout(parts.panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    parts.grid = new QTableWidget(parts.panel);
    parts.grid->horizontalHeader()->hide();
    parts.grid->verticalHeader()->hide();
    parts.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parts.grid->hide();
    panelLayout->addWidget(parts.grid, 0, 0);
    parts.bar = new QFrame(page);
    parts.barLayout = new QGridLayout(parts.bar);
    parts.barLayout->setContentsMargins(4, 2, 4, 2);
    parts.copyButton = new QToolButton(parts.bar);
    parts.copyButton->setIcon(
        QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    parts.copyButton->setToolTip(QStringLiteral("Kopieren als Text\n+Strg Kopieren als Bild"));
    parts.menu = new QMenu(page);
    parts.asText = parts.menu->addAction(QStringLiteral("Kopieren als Text"));
    parts.asBitmap = parts.menu->addAction(QStringLiteral("Kopieren als Bild"));
    pageLayout->addWidget(parts.panel, 1);
    pageLayout->addWidget(parts.bar);
    return parts;
}

void PlaceDiagram(TDiagramm* diagram, QFrame* panel, QMenu* menu) {
    // The panel must still have the QGridLayout made by BuildRecorderPage; the cast does not check
    // this.
    static_cast<QGridLayout*>(panel->layout())->addWidget(diagram, 0, 0);
    diagram->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(diagram, &QWidget::customContextMenuRequested, diagram,
                     [diagram, menu](const QPoint& at) { menu->popup(diagram->mapToGlobal(at)); });
}

QComboBox* FixedList(const QStringList& items, int selected) {
    // The list has no parent until a layout or the caller gives it one.
    auto* list = new QComboBox;
    list->addItems(items);
    list->setCurrentIndex(selected);
    return list;
}

void ChooseSaveDirectory(RecorderHost& host) {
    const QString dir = host.chooseDirectory();
    // A cancelled dialog keeps the old directory, and the message shows whichever directory
    // applies. The slash lets file names be appended directly.
    if (!dir.isEmpty()) host.setSaveDirectory(dir + QLatin1Char('/'));
    host.showMessage(host.saveDirectory());
}

// True when Ctrl turned the action into choosing the directory, so the caller skips its normal
// action.
bool CtrlChoosesDirectory(RecorderHost& host) {
    if (!host.ctrlHeld()) return false;
    ChooseSaveDirectory(host);
    return true;
}

void SetStartCaption(QPushButton* button, bool running) {
    button->setText(running ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
}

// `diagram` is a reference to the page's pointer, so the lambda sees a diagram created or replaced
// later; that pointer must outlive the connections. All three connections have the button as
// context.
void ConnectTimedRecorder(TimedRecorder& recorder, QPushButton* button, TDiagramm* const& diagram,
                          const std::function<void()>& save) {
    QObject::connect(&recorder, &TimedRecorder::runStarting, button, [&diagram] {
        if (diagram) diagram->Invalidate();
    });
    QObject::connect(&recorder, &TimedRecorder::runningChanged, button,
                     [button](bool running) { SetStartCaption(button, running); });
    QObject::connect(&recorder, &TimedRecorder::saveDue, button, save);
}

void CopyDiagramPicture(TDiagramm* diagram) {
    if (diagram) QGuiApplication::clipboard()->setImage(diagram->Picture());
}

namespace {
void fillGrid(QTableWidget* grid, const ExportTable& table) {
    // The column count comes from the first row; shorter rows leave their last cells empty.
    grid->clear();
    grid->setRowCount(static_cast<int>(table.size()));
    grid->setColumnCount(table.isEmpty() ? 0 : static_cast<int>(table.first().size()));
    for (int r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(table[r][c]));
}
} // namespace

void ExportRecorderText(RecorderHost& host, bool toClipboard, int count,
                        const std::function<ExportTable()>& table, const QStringList& header,
                        const QString& fileName, TDiagramm* diagram, QTableWidget* grid) {
    // Ctrl copies the picture instead, even with no samples.
    if (host.ctrlHeld()) {
        CopyDiagramPicture(diagram);
        return;
    }
    // With no samples nothing happens, not even the view toggle.
    if (count <= 0) return;
    const bool toggleView = host.rightShiftHeld();
    const QString directory = host.saveDirectory();
    const bool toFile = !toClipboard && !directory.isEmpty();
    // A slow tick without a save directory and with the table out of sight needs no table.
    const bool showTable = !grid->isHidden() || toggleView;
    // table() is built at most once and shared by the grid, the clipboard and the file.
    if (toClipboard || toFile || showTable) {
        const ExportTable rows = table();
        if (showTable) fillGrid(grid, rows);
        if (toClipboard) {
            // The clipboard takes ownership of the MIME data, which carries both plain text and
            // HTML.
            auto* mime = new QMimeData;
            mime->setText(ClipboardText(rows));
            mime->setHtml(ClipboardHtml(rows, header));
            QGuiApplication::clipboard()->setMimeData(mime);
            host.showStatus(QStringLiteral(" Messdaten in der Zwischenablage"));
        } else if (toFile) {
            QString reason;
            // A failed file save shows only in the status line.
            if (!SaveTextFile(directory + fileName, FileText(rows), &reason))
                host.showStatus(FileErrorStatus(reason));
        }
    }
    if (toggleView) {
        // Right Shift swaps the views: the diagram is visible exactly while the grid is hidden.
        grid->setVisible(grid->isHidden());
        if (diagram) diagram->setVisible(grid->isHidden());
    }
}
