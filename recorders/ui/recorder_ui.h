// The widget side shared by the three recorder pages: the host with the held keys and dialogs,
// the page frame (diagram panel, hidden table, control bar, copy button and pop-up menu),
// and the export handler steps (picture, clipboard, file, table view).
#pragma once

#include "Diagramm.h"
#include "held_keys.h"
#include "recorder_export.h"
#include "recorder_host.h"
#include "timed_recorder.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

// Reads Ctrl and the right Shift key from the given source of held keys, shows real dialogs
// and keeps the save directory that its recorders share; the window supplies the rest.
class DesktopRecorderHost : public RecorderHost {
public:
    explicit DesktopRecorderHost(const HeldKeys& keys, QWidget* dialogParent = nullptr);
    bool ctrlHeld() const override;
    bool rightShiftHeld() const override;
    QString chooseDirectory() override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    QString chooseSaveFile(const QString& filters, const QString& suggestion,
                           QString& selectedFilter) override;
    QString saveDirectory() const override { return m_saveDirectory; }
    void setSaveDirectory(const QString& directory) override { m_saveDirectory = directory; }

private:
    const HeldKeys& m_keys;
    QWidget* m_dialogParent;
    QString m_saveDirectory; // held in memory only
};

// The parts every recorder page has, named by the page (ytgrid, BitBtnYT, ytmenu, ...).
struct RecorderPageParts {
    QFrame* panel = nullptr; // PanelYT: holds the diagram and the hidden table
    QFrame* bar = nullptr;   // PanelYT2: the control bar
    QGridLayout* barLayout = nullptr;
    QTableWidget* grid = nullptr;      // ytgrid
    QToolButton* copyButton = nullptr; // BitBtnYT
    QMenu* menu = nullptr;             // ytmenu
    QAction* asText = nullptr;         // ytAStext "Kopieren als Text"
    QAction* asBitmap = nullptr;       // ytASbitmap "Kopieren als Bild"
};

// Builds the page's frame into `page` and puts `page` into `tabSheet`.
RecorderPageParts BuildRecorderPage(QWidget* page, QWidget* tabSheet);
// Puts the diagram into the panel (filling it, like the table) and attaches the pop-up menu.
void PlaceDiagram(TDiagramm* diagram, QFrame* panel, QMenu* menu);

// A drop-down list with fixed items.
QComboBox* FixedList(const QStringList& items, int selected);

// The directory choice of a Ctrl-click on a start button.
void ChooseSaveDirectory(RecorderHost& host);
// A start button's click with Ctrl held is the directory choice and nothing else: true then.
bool CtrlChoosesDirectory(RecorderHost& host);
// "&Start" or "&Stop".
void SetStartCaption(QPushButton* button, bool running);
// Wires a timed recorder to its page: a start repaints the diagram (once it exists), the
// caption follows the run, and slow ticks call the page's export with the timer as sender.
void ConnectTimedRecorder(TimedRecorder& recorder, QPushButton* button, TDiagramm* const& diagram,
                          const std::function<void()>& save);

// The steps of a "Kopieren als Text" handler. `toClipboard` is true for the copy button and
// the menu item, false for the timer (save to the run's file). The table of the `count`
// counted samples is built only when something needs it; `header` titles its columns in the
// clipboard's HTML form.
void ExportRecorderText(RecorderHost& host, bool toClipboard, int count,
                        const std::function<ExportTable()>& table, const QStringList& header,
                        const QString& fileName, TDiagramm* diagram, QTableWidget* grid);
// "Kopieren als Bild".
void CopyDiagramPicture(TDiagramm* diagram);
