// Shared widget code of the recorder pages.
#include "recorder_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QVBoxLayout>

namespace {
// Qt reports both Shift keys as one modifier; the key events still tell them apart.
class RightShiftWatcher : public QObject {
public:
    static RightShiftWatcher& instance() {
        static auto* watcher = new RightShiftWatcher(qApp);
        return *watcher;
    }
    bool down() const {
        return m_down && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            constexpr quint32 kKeysymShiftR = 0xffe2;
            if (key->key() == Qt::Key_Shift && key->nativeVirtualKey() == kKeysymShiftR)
                m_down = event->type() == QEvent::KeyPress;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit RightShiftWatcher(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }
    bool m_down = false;
};
} // namespace

DesktopRecorderHost::DesktopRecorderHost(QWidget* dialogParent) : m_dialogParent(dialogParent) {
    if (qApp) RightShiftWatcher::instance();
}

bool DesktopRecorderHost::ctrlHeld() const {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool DesktopRecorderHost::rightShiftHeld() const {
    return qApp && RightShiftWatcher::instance().down();
}

QString DesktopRecorderHost::chooseDirectory() {
    return QFileDialog::getExistingDirectory(m_dialogParent);
}

void DesktopRecorderHost::information(const QString& text) {
    QMessageBox::information(m_dialogParent, QApplication::applicationName(), text);
}

QString DesktopRecorderHost::chooseSaveFile(const QString& filters, const QString& suggestion,
                                            QString& selectedFilter) {
    return QFileDialog::getSaveFileName(m_dialogParent, QStringLiteral("Speichern unter"),
                                        suggestion, filters, &selectedFilter);
}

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
    static_cast<QGridLayout*>(panel->layout())->addWidget(diagram, 0, 0);
    diagram->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(diagram, &QWidget::customContextMenuRequested, diagram,
                     [diagram, menu](const QPoint& at) { menu->popup(diagram->mapToGlobal(at)); });
}

QComboBox* FixedList(const QStringList& items, int selected) {
    auto* list = new QComboBox;
    list->addItems(items);
    list->setCurrentIndex(selected);
    return list;
}

void ChooseSaveDirectory(RecorderHost& host) {
    const QString dir = host.chooseDirectory();
    if (!dir.isEmpty()) host.saveDirectory = dir + QLatin1Char('/');
    host.information(host.saveDirectory);
}

bool CtrlChoosesDirectory(RecorderHost& host) {
    if (!host.ctrlHeld()) return false;
    ChooseSaveDirectory(host);
    return true;
}

void SetStartCaption(QPushButton* button, bool running) {
    button->setText(running ? QStringLiteral("&Stop") : QStringLiteral("&Start"));
}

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
    grid->clear();
    grid->setRowCount(static_cast<int>(table.size()));
    grid->setColumnCount(table.isEmpty() ? 0 : static_cast<int>(table.first().size()));
    for (int r = 0; r < table.size(); ++r)
        for (int c = 0; c < table[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(table[r][c]));
}
} // namespace

void ExportRecorderText(RecorderHost& host, bool toClipboard, int count,
                        const std::function<ExportTable()>& table, const QString& fileName,
                        TDiagramm* diagram, QTableWidget* grid) {
    if (host.ctrlHeld()) {
        CopyDiagramPicture(diagram);
        return;
    }
    if (count <= 0) return;
    const bool toggleView = host.rightShiftHeld();
    const bool toFile = !toClipboard && !host.saveDirectory.isEmpty();
    // A slow tick without a save directory and with the table out of sight needs no table.
    const bool showTable = !grid->isHidden() || toggleView;
    if (toClipboard || toFile || showTable) {
        const ExportTable rows = table();
        if (showTable) fillGrid(grid, rows);
        if (toClipboard) {
            auto* mime = new QMimeData;
            mime->setText(ClipboardText(rows));
            mime->setHtml(ClipboardHtml(rows));
            QGuiApplication::clipboard()->setMimeData(mime);
            host.setStatusText(QStringLiteral(" Messdaten in der Zwischenablage"));
        } else if (toFile) {
            QString reason;
            if (!SaveTextFile(host.saveDirectory + fileName, FileText(rows), &reason))
                host.setStatusText(FileErrorStatus(reason));
        }
    }
    if (toggleView) {
        grid->setVisible(grid->isHidden());
        if (diagram) diagram->setVisible(grid->isHidden());
    }
}

QString FormatLabelVolts(double volts) {
    return QString::number(volts, 'f', 2);
}
