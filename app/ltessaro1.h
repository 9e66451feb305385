// TForm1: the main window and composition root. Owns the pages, runs the start-up stages
// and the page-change rules in their fixed order, and wires the few cross-page calls.
// TForm1 is split over several files: ltessaro1.cpp (window, start-up, page changes),
// window_startup.cpp (pages built on first use, work after the first paint),
// firmware_setup.cpp (the Arduino Uno set-up button), recovery_offer.cpp (the runs that the
// recorders' journals kept from an earlier start), class_menu.cpp (the class network) and
// measuring_menu.cpp (calibration, set-up files, the instruction and the large readout).
#pragma once

#include "bit_page.h"
#include "calibration.h"
#include "calibration_dialog.h"
#include "desktop_held_keys.h"
#include "journal_recovery.h"
#include "lazy_page.h"
#include "measuring_setup.h"
#include "overview_page.h"
#include "program_host.h"
#include "program_page.h"
#include "projector_view.h"
#include "recorder_journal.h"
#include "station_readings.h"
#include "status_line.h"
#include "window_hosts.h"
#include "xy_page.h"
#include "yt_page.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

class StationPublisher;
struct BrokerUrl;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    void PageControl1Change(int index);
    void NoHardClick();
    void showStatus(const QString& text);
    QString statusText() const;
    double CountsPerVolt() const { return overview->CountsPerVolt(); }
    // A program line with a recorder's name clicks that recorder's start button.
    void toggleRecorder(RecorderKind kind);
    // "Erweitert": show or hide the analog-output column and fit the window to it.
    void MenuItemXClick();
    // Sets up an Arduino Uno on the selected port; true after a verified upload.
    bool Button3Click();
    static QString firmwareConfirmationText(const QString& port);
    // Offers the runs of recordings that an earlier start left unfinished (a crash, a power
    // cut, the window closed mid-run), one by one; main() calls it once the window is shown.
    void OfferRecoveredRuns();

    // The keys held at a click or a program step: the one source that the overview and every
    // host read, so a test holds Ctrl here for the whole window.
    DesktopHeldKeys heldKeys;
    // The OK/Cancel warning and a plain message box; replaceable for tests.
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> showMessage;
    // The general error report (an error box); replaceable for tests.
    std::function<void(const QString&)> showError;
    // The question whether to recover an unfinished run; replaceable for tests.
    enum class Recovery { Restore, Discard, Later };
    std::function<Recovery(const QString&)> askRecovery;
    // The question as a message box: "&Wiederherstellen", "&Verwerfen", "&Später fragen".
    static Recovery recoveryBox(QWidget* parent, const QString& text);
    // Reports an error at once, or, before the window is first shown, just after it opens.
    void reportError(const QString& message);

    // Runs `work` from the event loop once the window has painted itself for the first time
    // and that picture went to the screen; works given before then run in the order given.
    // For start-up work that nothing on the first page needs: work done before the first
    // paint keeps the user waiting for the window.
    void afterFirstPaint(std::function<void()> work);
    bool firstPaintDone() const { return m_painted; }

    // The calibrated quantities of inputs A and B; everything that shows them follows it.
    CalibrationModel calibration;
    // Menu "Messaufbau": set-up files, the instruction, calibration and the large readout.
    QMenu* MenuMessaufbau;
    QAction *ActionOpenSetup, *ActionSaveSetup, *ActionInstruction, *ActionCalibration,
        *ActionProjector;
    // A set-up file: read and applied, or refused with a German message (nothing changed).
    bool OpenSetupFile(const QString& path);
    // Applies a set-up read from `path` (its program file is looked for beside it).
    void ApplySetup(const MeasuringSetup& setup, const QString& path);
    // What the window holds now, as a set-up saved at `path` would record it.
    MeasuringSetup CurrentSetup(const QString& path) const;
    void SetupOpenClick();
    void SetupSaveClick();
    void InstructionClick();
    void CalibrationClick();
    // The large readout, full screen, on the overview's poll.
    void ShowProjector();
    ProjectorView* projector = nullptr;
    // The set-up's instruction for the students, shown above the pages; empty: hidden.
    void setInstruction(const QString& text);
    QString instruction() const { return m_instruction; }
    QLabel* instructionLabel;
    // The dialogs of the menu; an empty name means cancelled. Replaceable for tests.
    std::function<QString()> askOpenSetupName;
    std::function<QString()> askSaveSetupName;
    std::function<std::optional<QString>(const QString& current)> askInstruction;
    std::function<bool(CalibrationDialog& dialog)> runCalibrationDialog;

    QTabWidget* PageControl1;
    // The sheets of pages 0 and 2 to 5 build their content when first shown.
    QWidget *TabSheet1, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6;
    OverviewPage* overview; // TabSheet2, built with the window: the page it opens on
    QStatusBar* StatusBar1;
    StatusLine* statusLabel;
    QMenu* MenuItem2; // "Programm-&Menü", shown on the program page only
    // Start page: its controls exist once it was first shown, or after Button3Click
    // (ensureStartPage builds them).
    QLabel *Label3 = nullptr, *Label11 = nullptr, *LabelVersion = nullptr, *Label10 = nullptr;
    QPlainTextEdit* dmemo = nullptr;
    QPushButton* Button3 = nullptr;
    void ensureStartPage();
    // The other pages are built on first use (see LazyPage): when their tab is first shown or
    // when code first reaches them through these handles.
    LazyPage<YtPage> ytPage{[this] { return buildYtPage(); }};
    LazyPage<XyPage> xyPage{[this] { return buildXyPage(); }};
    LazyPage<BitPage> bitPage{[this] { return buildBitPage(); }};
    LazyPage<ProgramPage> programPage{[this] { return buildProgramPage(); }};
    // Each recorder's journal, in the folder JournalFolder() names; made when its page is
    // built, since a recorder records only once its page exists.
    std::unique_ptr<RecorderJournal> ytJournal, xyJournal, bitJournal;

    static QString homePageUrl();

    // The class network (class_menu.cpp): "K&lasse" with the station's settings and the
    // teacher's view; this window as a station of the class.
    QMenu* MenuKlasse = nullptr;
    StationPublisher* station = nullptr;
    StationReadings stationReadings;
    void PublishSettingsClick();
    void ClassViewClick();
    // Starts publishing to `address`; false (with an error box) when the login file is refused.
    bool startPublishing(const BrokerUrl& address);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Start-up, in the order FormCreate runs its stages.
    void FormCreate(const QStringList& arguments);
    // The pages that are built on first use, each with its own start-up stages.
    YtPage* buildYtPage();
    XyPage* buildXyPage();
    BitPage* buildBitPage();
    ProgramPage* buildProgramPage();
    void showVersion();
    // The overview, or the program page when a file named on the command line was loaded.
    void openStartPage(const QStringList& arguments);
    void fitStartWidth();
    void FormDestroy();
    void buildStartPage();
    void Label10Click();
    int startWidth() const;
    // The width that shows the analog-output column ("Erweitert").
    int extendedWidth() const;
    void centreOnScreen();
    void runAfterFirstPaint();
    void buildMeasuringMenu();
    void applyCalibrations();
    // Shows the run in its recorder's page; false when that recorder runs meanwhile.
    bool restoreRun(LeftJournal& journal);
    void buildClassMenu();
    void resumePublishing();

    WindowOverviewHost m_overviewHost{*this};
    WindowRecorderHost m_recorderHost{*this};
    WindowProgramHost m_programHost{*this};
    QStringList m_pendingErrors;
    bool m_shownOnce = false;
    bool m_firstPaintSeen = false;
    bool m_painted = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
    // Stands in for the program page's "Erweitert" key until that page is built.
    QShortcut* m_extendedKey = nullptr;
    QString m_instruction;
};
