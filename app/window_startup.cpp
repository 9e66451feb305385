// TForm1's staged start: the pages that the window does not open on are built on first use,
// each with its own start-up stages, and work that nothing on the first page needs runs
// after the first paint. Part of TForm1, whose other half is ltessaro1.cpp.
#include "colors.h"
#include "ltessaro1.h"
#include "startup_trace.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

void TForm1::ensureStartPage() {
    if (Button3) return;
    auto* layout = new QVBoxLayout(TabSheet1);
    Label3 = new QLabel(QStringLiteral("Tessaro"));
    QFont f3(QStringLiteral("Arial"));
    f3.setPixelSize(96);
    f3.setBold(true);
    f3.setItalic(true);
    Label3->setFont(f3);
    Label3->setAlignment(Qt::AlignCenter);
    QPalette highlightText = Label3->palette();
    highlightText.setColor(QPalette::WindowText, colors::highlight());
    Label3->setPalette(highlightText);
    Label11 = new QLabel(QStringLiteral("Nexilo Edition"));
    QFont f11 = font();
    f11.setPixelSize(61);
    f11.setBold(true);
    f11.setItalic(true);
    Label11->setFont(f11);
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setWordWrap(true);
    Label11->setMaximumWidth(420);
    Label11->setPalette(highlightText);
    dmemo = new QPlainTextEdit(QStringLiteral("Debugger Hex-Loader"));
    dmemo->setFont(QFont(QStringLiteral("Monospace")));
    dmemo->hide();
    Button3 = new QPushButton(QStringLiteral("&Arduino Uno R3 einmalig einrichten"));
    LabelVersion = new QLabel;
    LabelVersion->setAlignment(Qt::AlignCenter);
    LabelVersion->setWordWrap(true);
    Label10 = new QLabel(
        QStringLiteral("<a href=\"%1\">tessaro-nexilo.example.org</a>").arg(homePageUrl()));
    Label10->setAlignment(Qt::AlignCenter);
    Label10->setCursor(Qt::PointingHandCursor);
    Label10->setToolTip(QStringLiteral("Zur Homepage von Tessaro"));
    Label10->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label10, &QLabel::linkActivated, this, [this] { Label10Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    layout->addWidget(Label3);
    layout->addWidget(Label11, 0, Qt::AlignHCenter);
    layout->addWidget(dmemo);
    layout->addStretch();
    layout->addWidget(Button3, 0, Qt::AlignHCenter);
    layout->addWidget(LabelVersion);
    layout->addWidget(Label10);
    showVersion();
}

void TForm1::showVersion() {
    LabelVersion->setText(QStringLiteral("Version " TESSARO_VERSION
                                         " (beta) - Multiplattform - © Tessaro-Entwicklerteam\n"
                                         "2022/04/28 - Qt %1 - GCC %2 - OS %3-%4")
                              .arg(QString::fromLatin1(qVersion()), QStringLiteral(__VERSION__),
                                   QSysInfo::currentCpuArchitecture(), QStringLiteral("Linux")));
}

// Each recorder page: the diagram, the default choices and the buffer, as at start-up.
YtPage* TForm1::buildYtPage() {
    auto* page = new YtPage(TabSheet3, m_recorderHost);
    page->CreateDiagram();
    return page;
}

XyPage* TForm1::buildXyPage() {
    auto* page = new XyPage(TabSheet4, m_recorderHost);
    page->CreateDiagram();
    return page;
}

BitPage* TForm1::buildBitPage() {
    auto* page = new BitPage(TabSheet5, m_recorderHost);
    page->CreateDiagram();
    return page;
}

// The editor lists on their first entries, the default program and its counter.
ProgramPage* TForm1::buildProgramPage() {
    // The page brings its own "Erweitert" key; two would make the key ambiguous.
    delete std::exchange(m_extendedKey, nullptr);
    menuBar()->addMenu(MenuItem2);
    auto* page = new ProgramPage(TabSheet6, m_programHost);
    page->SelectFirstEntries();
    page->ShowDefaultProgram();
    page->ResetProgramCounter();
    return page;
}

void TForm1::afterFirstPaint(std::function<void()> work) {
    if (m_painted)
        QTimer::singleShot(0, this, std::move(work));
    else
        m_afterFirstPaint.push_back(std::move(work));
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted && !m_firstPaintSeen) {
        m_firstPaintSeen = true;
        // The window paints itself before its children: the queued call comes once the whole
        // picture has been painted and handed to the window system.
        QMetaObject::invokeMethod(this, &TForm1::runAfterFirstPaint, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TForm1::runAfterFirstPaint() {
    // The picture is sent to the display now rather than when the event loop next waits,
    // which the work below would delay.
    QGuiApplication::sync();
    m_painted = true;
    startup_trace::mark("first paint");
    for (auto& work : std::exchange(m_afterFirstPaint, {}))
        work();
    startup_trace::mark("work after the first paint");
    if (startup_trace::quitWhenStarted()) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
