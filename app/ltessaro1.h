// TForm1: the main window and composition root. Owns the pages, runs the start-up stages
// and the page-change rules in their fixed order, and wires the few cross-page calls.
// TForm1 is split over three files: ltessaro1.cpp (window, pages, start-up, page changes),
// firmware_setup.cpp (the Arduino Uno set-up button), recovery_offer.cpp (the runs that
// the recorders' journals kept from an earlier start) and measuring_menu.cpp (calibration,
// set-up files, the instruction and the large readout).
#pragma once

#include "bit_page.h"
#include "calibration.h"
#include "calibration_dialog.h"
#include "desktop_held_keys.h"
#include "journal_recovery.h"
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
    QWidget *TabSheet1, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6;
    OverviewPage* overview; // TabSheet2
    QStatusBar* StatusBar1;
    StatusLine* statusLabel;
    QMenu* MenuItem2; // "Programm-&Menü", shown on the program page only
    // Start page.
    QLabel *Label3, *Label11, *LabelVersion, *Label10;
    QPlainTextEdit* dmemo;
    QPushButton* Button3;
    YtPage* ytPage = nullptr;
    XyPage* xyPage = nullptr;
    BitPage* bitPage = nullptr;
    ProgramPage* programPage = nullptr;
    // Each recorder's journal, in the folder JournalFolder() names.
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

private:
    // Start-up, in the order FormCreate runs its stages.
    void FormCreate(const QStringList& arguments);
    void createMetersAndDiagrams();
    void prepareProgramPage();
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
    void buildMeasuringMenu();
    void applyCalibrations();
    // Shows the run in its recorder's page; false when that recorder runs meanwhile.
    bool restoreRun(LeftJournal& journal);
    void buildClassMenu();
    void resumePublishing();

    WindowRecorderHost m_recorderHost{*this};
    WindowProgramHost m_programHost{*this};
    QStringList m_pendingErrors;
    bool m_shownOnce = false;
    QString m_instruction;
};
