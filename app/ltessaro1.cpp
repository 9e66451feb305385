// The main window: pages, status bar, menu, start-up order, page-change rules, shutdown.
// The Arduino Uno set-up of the same class is in firmware_setup.cpp.
#include "ltessaro1.h"
#include "colors.h"
#include "compact_tab_style.h"
#include "interfacebox.h"
#include "page_sheet.h"
#include "startup_trace.h"
#include "window_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSysInfo>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

using namespace interfacebox;

namespace {
QWidget* sheet(QTabWidget* tabs, const QString& caption, std::function<void()> buildContent) {
    auto* w = new PageSheet(std::move(buildContent));
    tabs->addTab(w, caption);
    return w;
}
} // namespace

QString TForm1::homePageUrl() {
    return QStringLiteral("https://tessaro-nexilo.example.org");
}

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral(" Tessaro Nexilo"));
    // The window's base font: sans-serif, 11 pixels high; every control inherits it.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    setAcceptDrops(true);
    resize(437, 475);
    startup_trace::mark("window frame");

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(20);
    statusLabel = new StatusLine(
        QStringLiteral(" Version für simuliertes Quintor: Arduino, Pi Pico RP2040, DigiSpark"));
    StatusBar1->addWidget(statusLabel, 1);
    setStatusBar(StatusBar1);

    // The menu bar holds only this menu, shown on the program page; it is made with that page
    // (buildProgramPage). An empty menu bar takes no height, but making one loads every image
    // format plugin for its overflow button's icon.
    MenuItem2 = new QMenu(QStringLiteral("Programm-&Menü"), this);
    MenuItem2->menuAction()->setVisible(false);

    // The pages, and above them the instruction of a set-up file while there is one.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    instructionLabel = new QLabel;
    instructionLabel->setWordWrap(true);
    instructionLabel->setTextFormat(Qt::RichText);
    instructionLabel->setMargin(6);
    instructionLabel->setAutoFillBackground(true);
    QPalette note = instructionLabel->palette();
    note.setColor(QPalette::Window, QColor(255, 248, 200));
    note.setColor(QPalette::WindowText, QColor(40, 40, 40));
    instructionLabel->setPalette(note);
    instructionLabel->setToolTip(QStringLiteral("Anleitung aus dem Messaufbau"));
    instructionLabel->hide();
    centralLayout->addWidget(instructionLabel);
    PageControl1 = new QTabWidget(this);
    // Tighter tabs fit all six into the start width; should a wide font still not fit, they
    // scroll rather than widen the window.
    UseCompactTabs(PageControl1->tabBar());
    PageControl1->setUsesScrollButtons(true);
    centralLayout->addWidget(PageControl1, 1);
    setCentralWidget(central);
    startup_trace::mark("tab widget");
    // Only the overview, the page the window opens on, is built now; every other page builds
    // itself when first shown or first used.
    // The overview goes in first, since the first page added is shown at once.
    overview = new OverviewPage(m_overviewHost);
    PageControl1->addTab(overview, QStringLiteral("&Ein-/Ausgänge"));
    startup_trace::mark("overview page");
    TabSheet1 = new PageSheet([this] { ensureStartPage(); });
    PageControl1->insertTab(PageIndex(Page::Start), TabSheet1, QStringLiteral("&Tessaro"));
    TabSheet3 = sheet(PageControl1, QStringLiteral("T&Y-Schreiber"), [this] { ytPage.get(); });
    TabSheet4 = sheet(PageControl1, QStringLiteral("&XY-Schreiber"), [this] { xyPage.get(); });
    TabSheet5 = sheet(PageControl1, QStringLiteral("&Bit-Schreiber"), [this] { bitPage.get(); });
    TabSheet6 = sheet(PageControl1, QStringLiteral("&Programm"), [this] { programPage.get(); });
    // "Erweitert" works on every page; its key belongs to the program page's menu, and until
    // that page exists the window answers it.
    m_extendedKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), this);
    connect(m_extendedKey, &QShortcut::activated, this, [this] { MenuItemXClick(); });

    confirm = [this](const QString& text) {
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return QMessageBox::warning(this, QStringLiteral("Tessaro"), shown,
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    showMessage = [this](const QString& text) {
        QMessageBox::information(this, QStringLiteral("Tessaro"), text);
    };
    showError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Tessaro"), text);
    };
    askRecovery = [this](const QString& text) { return recoveryBox(this, text); };
    buildMeasuringMenu();
    const QString journals = JournalFolder();
    ytPage.whenBuilt([this, journals](YtPage& page) {
        ytJournal = std::make_unique<RecorderJournal>(page.recorder(), m_recorderHost, journals);
    });
    xyPage.whenBuilt([this, journals](XyPage& page) {
        xyJournal = std::make_unique<RecorderJournal>(page.recorder(), m_recorderHost, journals);
    });
    bitPage.whenBuilt([this, journals](BitPage& page) {
        bitJournal = std::make_unique<RecorderJournal>(page.recorder(), m_recorderHost, journals);
    });
    buildClassMenu();

    FormCreate(arguments);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { PageControl1Change(index); });
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate(const QStringList& arguments) {
    // The stages build on each other: the meters exist before the poll fills them, a program
    // file named on the command line replaces the default program, the start width is
    // measured on the finished overview, and the hardware settings are read last, just before
    // the first page change starts the poll that uses them. The stages of the pages that are
    // built on first use (the diagrams with their buffers, the editor lists, the default
    // program and its counter, the version text) run, in this same order, when each page is
    // built; the user sees no page before it is built.
    startup_trace::mark("FormCreate");
    overview->CreateMeters();
    overview->SetPortListHint();
    openStartPage(arguments);
    fitStartWidth();
    startup_trace::mark("start page and width");
    LoadHardwareSettings();
    if (!SettingsFileProblem().empty()) std::fprintf(stderr, "%s\n", SettingsFileProblem().c_str());
    startup_trace::mark("hardware settings");
    overview->ShowI2cBusProblem();
    PageControl1Change(PageControl1->currentIndex());
    overview->TimerCOM->start();
    // The class network connects once the window is up.
    afterFirstPaint([this] { resumePublishing(); });
}

void TForm1::openStartPage(const QStringList& arguments) {
    PageControl1->setCurrentIndex(PageIndex(Page::Overview));
    // A set-up file opened from the file manager comes the same way as a program file. Only
    // a named file needs the other pages now.
    if (arguments.size() < 2) return;
    if (LooksLikeSetupFile(arguments.at(1))) {
        OpenSetupFile(arguments.at(1));
        return;
    }
    if (programPage->LoadCommandLineFile(arguments))
        PageControl1->setCurrentIndex(PageIndex(Page::Program));
}

void TForm1::fitStartWidth() {
    // The two input meters side by side; the analog-output column stays outside until the
    // user widens the window or switches it on.
    resize(startWidth(), height());
    update();
}

void TForm1::FormDestroy() {
    // A connect in progress is cancelled first: no port stays half open.
    overview->link->forget();
    CloseSerialPort();
    ShutdownHardware();
}

void TForm1::PageControl1Change(int index) {
    // Both timers that read the box are settled first; the toggles and the menu only show.
    // A page that was never built has nothing running and no menu shown, so its rule only
    // needs to run once it exists.
    const auto page = static_cast<Page>(index);
    overview->ApplyPollRule(page == Page::Overview); // the overview polls only while it is shown
    if (page == Page::Xy || xyPage.isBuilt())
        xyPage->ApplyPageRule(page == Page::Xy); // XY samples while shown or while it records
    overview->ToggleBoxSet(); // outputs a program or a recorder switched meanwhile
    if (page == Page::Program || programPage.isBuilt())
        programPage->ApplyMenuRule(page == Page::Program); // the program menu only on its page
}

int TForm1::startWidth() const {
    const QWidget* p1 = overview->Panel1;
    const QWidget* p2 = overview->Panel2;
    return p2->x() + p2->width() + 3 * p1->x() + 4;
}

int TForm1::extendedWidth() const {
    const QWidget* column = overview->PanelAOUT;
    return 2 * overview->Panel1->x() + column->x() + column->width();
}

void TForm1::MenuItemXClick() {
    QWidget* column = overview->PanelAOUT;
    // What the user sees counts: at start the column exists but lies beyond the window's
    // edge, so the first press shows it. isHidden(), unlike isVisible(), does not depend on
    // which page is shown, so the key toggles from every page.
    const bool seen = !column->isHidden() && width() >= extendedWidth();
    column->setVisible(!seen);
    resize(seen ? startWidth() : extendedWidth(), height());
}

void TForm1::toggleRecorder(RecorderKind kind) {
    switch (kind) {
    case RecorderKind::Yt:
        ytPage->ButtonYTClick();
        break;
    case RecorderKind::Xy:
        xyPage->ButtonXYClick();
        break;
    case RecorderKind::Bit:
        bitPage->ButtonDDClick();
        break;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    if (!files.isEmpty() && LooksLikeSetupFile(files.first()))
        OpenSetupFile(files.first());
    else if (programPage->FormDropFiles(files))
        PageControl1->setCurrentIndex(PageIndex(Page::Program));
    event->acceptProposedAction();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter on the overview page presses "Seriell &verbinden", as a dialog's default button
    // does: whatever has the focus there lets the key pass on to the window.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && PageControl1->currentWidget() == overview && overview->Button1->isEnabled()) {
        overview->Button1->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::centreOnScreen() {
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

void TForm1::reportError(const QString& message) {
    if (isVisible())
        showError(message);
    else
        m_pendingErrors << message;
}

void TForm1::showEvent(QShowEvent* event) {
    // Centred when it first opens, once the window (and, where known, its frame) exists.
    if (!std::exchange(m_shownOnce, true)) centreOnScreen();
    QMainWindow::showEvent(event);
    // Errors from start-up (a file named on the command line) appear over the open window.
    if (m_pendingErrors.isEmpty()) return;
    QTimer::singleShot(0, this, [this] {
        for (const QString& message : std::exchange(m_pendingErrors, {}))
            showError(message);
    });
}

void TForm1::NoHardClick() {
    overview->NoHardClick();
}

void TForm1::showStatus(const QString& text) {
    statusLabel->setText(text);
}
QString TForm1::statusText() const {
    return statusLabel->text();
}

void TForm1::Label10Click() {
    QDesktopServices::openUrl(QUrl(homePageUrl()));
}
