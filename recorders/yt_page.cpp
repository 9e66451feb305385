// The Y-t recorder page: list choices set the axes, every stored sample adds its segment, and
// every repaint of the diagram redraws the stored curve.
#include "yt_page.h"
#include "recorder_readout.h"
#include "recorder_tables.h"
#include "recorder_view.h"

#include <QApplication>

namespace {
// The drawn curves, the legend and the saved curves all take their colours from here, so they
// match: B in the palette's highlight colour, the other curve in red.
QColor curveColor(bool bCurve) {
    return bCurve ? QApplication::palette().color(QPalette::Highlight) : QColor(255, 0, 0);
}
} // namespace

YtPage::YtPage(QWidget* tabSheet, RecorderHost& host)
    : QWidget(tabSheet), m_host(host), m_recorder(host, this) {
    // BuildRecorderPage supplies the panel, bar, grid, copy button and menu. The page keeps them
    // under the names of the window design.
    const RecorderPageParts parts = BuildRecorderPage(this, tabSheet);
    PanelYT = parts.panel;
    PanelYT2 = parts.bar;
    ytgrid = parts.grid;
    BitBtnYT = parts.copyButton;
    ytmenu = parts.menu;
    ytAStext = parts.asText;
    ytASbitmap = parts.asBitmap;
    // YTtimer is the recorder's own timer, not a second one.
    YTtimer = m_recorder.timer();

    ButtonYT = new QPushButton(QStringLiteral("&Start"));
    Timeyt = FixedList(DurationTexts(), kDefaultDuration);
    ytchannel = FixedList(YtChannelTexts(), 0);
    ytdauer = new QCheckBox(QStringLiteral("&Dauer"));
    LabelYTA = new QLabel;
    LabelYTB = new QLabel;
    LabelYTC = new QLabel;
    QGridLayout* bar = parts.barLayout;
    bar->addWidget(ButtonYT, 0, 0);
    bar->addWidget(Timeyt, 0, 1);
    bar->addWidget(ytchannel, 0, 2);
    bar->addWidget(ytdauer, 0, 3);
    bar->addWidget(BitBtnYT, 0, 4);
    bar->addWidget(LabelYTA, 1, 0);
    bar->addWidget(LabelYTB, 1, 1);
    bar->addWidget(LabelYTC, 1, 2);

    // The recorder reads the lists' current state; the handlers run on the user's choice.
    connect(Timeyt, &QComboBox::currentIndexChanged, &m_recorder, &YtRecorder::setDuration);
    // currentIndexChanged also fires on setCurrentIndex, so the recorder follows changes made in
    // code. The axis handlers below hang on activated, which only the user's choice fires.
    connect(ytchannel, &QComboBox::currentIndexChanged, &m_recorder, &YtRecorder::setChannel);
    connect(ytdauer, &QCheckBox::toggled, &m_recorder, &YtRecorder::setContinuous);
    connect(Timeyt, &QComboBox::activated, this, [this] { TimeytChange(); });
    connect(ytchannel, &QComboBox::activated, this, [this] { ytchannelChange(); });
    connect(ButtonYT, &QPushButton::clicked, this, [this] { ButtonYTClick(); });
    connect(BitBtnYT, &QToolButton::clicked, this, [this] { KopierenalsText1Click(BitBtnYT); });
    connect(ytAStext, &QAction::triggered, this, [this] { KopierenalsText1Click(ytAStext); });
    connect(ytASbitmap, &QAction::triggered, this, [this] { ytASbitmapClick(); });

    // YTtimer is passed as the sender, which is neither BitBtnYT nor ytAStext, so
    // KopierenalsText1Click writes a file rather than the clipboard.
    ConnectTimedRecorder(m_recorder, ButtonYT, ytDiagram,
                         [this] { KopierenalsText1Click(YTtimer); });
    connect(&m_recorder, &TimedRecorder::sampleStored, this, &YtPage::onSampleStored);
    connect(&m_recorder, &TimedRecorder::runStarting, this, [this] {
        // ytOverlay stays null until CreateDiagram has run.
        if (ytOverlay) ytOverlay->startOver();
    });
}

// Must run before TimeytChange, ytchannelChange, RestoreRun and drawing, which use ytDiagram and
// ytOverlay without a null check.
void YtPage::CreateDiagram() {
    ytDiagram = new TDiagramm(PanelYT);
    ytDiagram->OnPainted = [this](TDiagramm* sender) { YTDiagramPainted(sender); };
    ytDiagram->setYmax(5);
    ytDiagram->setYdiv(0);
    ytDiagram->setXmax(10);
    ytDiagram->setXdiv(0);
    ytDiagram->setCaptionX(QStringLiteral("s"));
    ytDiagram->setCaptionY(QStringLiteral("V"));
    PlaceDiagram(ytDiagram, PanelYT, ytmenu);
    YTtimer->stop();
    // This reaches the recorder through currentIndexChanged, but TimeytChange is not called.
    Timeyt->setCurrentIndex(kDefaultDuration);
    createOverlay();
}

void YtPage::createOverlay() {
    RecorderOverlay::Hooks hooks;
    // Zooming needs a finished run that has samples.
    hooks.canZoom = [this] { return !m_recorder.running() && m_recorder.count() > 0; };
    // The cursor snaps to the nearest stored sample within a tolerance taken from the frame. Its x
    // is the sample time in seconds, and its index is the sample's index. When no sample is close
    // enough, no mark is placed.
    hooks.place = [this](QPointF value, QPointF) -> std::optional<CursorMark> {
        const auto j = NearestSample(m_recorder.samples(), m_recorder.count(), value.x(),
                                     TimeTolerance(ytDiagram->Frame()));
        if (!j) return std::nullopt;
        return CursorMark{m_recorder.samples()[static_cast<std::size_t>(*j)].t / 1000.0, 0, *j};
    };
    // A mark whose index lies outside the stored samples gives no text.
    auto sample = [this](const CursorMark& m) -> const YtSample* {
        if (m.index < 0 || m.index >= m_recorder.count()) return nullptr;
        return &m_recorder.samples()[static_cast<std::size_t>(m.index)];
    };
    hooks.describe = [this, sample](const CursorMark& m) {
        const YtSample* s = sample(m);
        return s ? YtCursorText(*s, m_recorder.channel(), m_host.countsPerVolt()) : QStringList{};
    };
    // The difference text is shown only when both marks point at stored samples.
    hooks.compare = [this, sample](const CursorMark& a, const CursorMark& b) {
        const YtSample* s = sample(a);
        const YtSample* t = sample(b);
        return s && t ? YtDeltaText(*s, *t, m_recorder.channel(), m_host.countsPerVolt())
                      : QStringList{};
    };
    hooks.legend = [this] {
        std::vector<LegendEntry> entries;
        for (const CurveName& c : YtCurveNames(m_recorder.channel()))
            entries.push_back({LegendText(c), curveColor(c.highlight)});
        return entries;
    };
    ytOverlay = new RecorderOverlay(ytDiagram, RecorderOverlay::Kind::TimeLine, hooks);
    ytView = AddViewActions(ytmenu, ytOverlay, [this] { ytSaveAsClick(); });
}

RecorderSaveSources YtPage::saveSources() {
    RecorderSaveSources src;
    src.count = m_recorder.count();
    src.suggestion = QStringLiteral("TY");
    // Each source reads the recorder when it is called, not when saveSources builds it.
    src.table = [this] { return FileText(m_recorder.exportTable()); };
    src.csv = [this] {
        return YtCsv(m_recorder.samples(), m_recorder.count(), m_recorder.channel(),
                     m_host.countsPerVolt());
    };
    src.curves = [this] {
        std::vector<DiagramCurve> curves;
        for (const CurveName& c : YtCurveNames(m_recorder.channel()))
            curves.push_back(
                {YtCurvePoints(m_recorder.samples(), m_recorder.count(), m_recorder.channel(),
                               m_host.countsPerVolt(), c.highlight),
                 curveColor(c.highlight)});
        return curves;
    };
    return src;
}

void YtPage::ytSaveAsClick() {
    SaveRecorderAs(m_host, ytDiagram, ytOverlay, saveSources());
}

bool YtPage::RestoreRun(const RecoveredRun& run) {
    const JournalHead& h = run.head;
    // The restore is refused while a run goes on, and nothing on the page changes.
    if (!m_recorder.restore(run.yt, h.channel, h.duration, h.continuous,
                            QDateTime::fromMSecsSinceEpoch(h.start.msSinceEpoch)))
        return false;
    // setCurrentIndex does not fire activated, so the axis handlers are called below by hand.
    Timeyt->setCurrentIndex(h.duration);
    ytchannel->setCurrentIndex(h.channel);
    ytOverlay->startOver();
    TimeytChange();
    ytchannelChange();
    return true;
}

void YtPage::ApplyVoltageRange(bool threeVolt) {
    if (!ytDiagram) return;
    // The full view is restored before the axis changes, as in the other axis handlers.
    ytOverlay->showFullView();
    ytDiagram->setYmax(threeVolt ? 3.5 : 5);
    ytDiagram->setYdiv(threeVolt ? 0.5 : 0);
    ytDiagram->Invalidate();
}

void YtPage::ButtonYTClick() {
    // A Ctrl click that chooses the directory does not start or stop the run.
    if (!CtrlChoosesDirectory(m_host)) m_recorder.startStop();
}

void YtPage::YTtimerTimer() {
    m_recorder.tick();
}

void YtPage::TimeytChange() {
    m_recorder.setDuration(Timeyt->currentIndex());
    const RecorderDuration& d = DurationAt(Timeyt->currentIndex());
    ytOverlay->showFullView();
    ytDiagram->setXmax(d.xMax());
    ytDiagram->setXdiv(d.gridStep);
    ytDiagram->Invalidate();
}

void YtPage::ytchannelChange() {
    const int c = ytchannel->currentIndex();
    m_recorder.setChannel(c);
    // The channel's range depends on the counts per volt, so it is worked out again on each
    // change.
    const AxisRange range = YtChannelRange(c, m_host.countsPerVolt());
    ytOverlay->showFullView();
    ytDiagram->setCaptionY(YtChannelCaption(c));
    ytDiagram->setYmin(range.min);
    ytDiagram->setYmax(range.max);
    ytDiagram->Invalidate();
}

// Draws the segments from sample j - 1 to sample j for each j from max(from, 1) to to. When to <
// from, nothing is drawn.
void YtPage::drawCurve(bool bCurve, int from, int to) {
    const double k = m_host.countsPerVolt();
    const int c = m_recorder.channel();
    const std::vector<YtSample>& s = m_recorder.samples();
    ytDiagram->setColorLine(curveColor(bCurve));
    for (int j = std::max(from, 1); j <= to; ++j) {
        // Times are in ms and become seconds. B is in counts and becomes volts through k.
        const YtSample& p = s[static_cast<std::size_t>(j - 1)];
        const YtSample& q = s[static_cast<std::size_t>(j)];
        if (bCurve)
            ytDiagram->DrawLine(p.t / 1000.0, p.B / k, q.t / 1000.0, q.B / k);
        else
            ytDiagram->DrawLine(p.t / 1000.0, YtResultVolts(c, p.A, p.B, k), q.t / 1000.0,
                                YtResultVolts(c, q.A, q.B, k));
    }
}

void YtPage::onSampleStored(int index) {
    const double k = m_host.countsPerVolt();
    const YtSample& s = m_recorder.samples()[static_cast<std::size_t>(index)];
    LabelYTA->setText(QStringLiteral("A: ") + FormatLabelVolts(s.A / k));
    LabelYTB->setText(QStringLiteral("B: ") + FormatLabelVolts(s.B / k));
    // The first sample has no segment; it only updates the labels. Before CreateDiagram there is
    // nothing to draw on.
    if (index == 0 || !ytDiagram) return;
    const int c = m_recorder.channel();
    if (YtForm(c).drawsB) drawCurve(true, index, index);
    if (YtForm(c).drawsResult) {
        // LabelYTC is updated only for channels that draw a result curve, and otherwise keeps its
        // last text.
        LabelYTC->setText(QStringLiteral("R: ") + FormatLabelVolts(YtResultVolts(c, s.A, s.B, k)));
        drawCurve(false, index, index);
    }
}

void YtPage::YTDiagramPainted(TDiagramm*) {
    const int c = m_recorder.channel();
    // A count of 0 or 1 makes last smaller than 1, so a repaint draws nothing.
    const int last = m_recorder.count() - 1;
    if (YtForm(c).drawsB) drawCurve(true, 1, last);
    if (YtForm(c).drawsResult) drawCurve(false, 1, last);
}

void YtPage::KopierenalsText1Click(QObject* sender) {
    // The sender alone chooses between clipboard and file: BitBtnYT and ytAStext copy to the
    // clipboard, and any other sender writes a file.
    const bool toClipboard = sender == BitBtnYT || sender == ytAStext;
    ExportRecorderText(
        m_host, toClipboard, m_recorder.count(), [this] { return m_recorder.exportTable(); },
        YtTableHeader(m_recorder.channel()), m_recorder.fileName(), ytDiagram, ytgrid);
}

void YtPage::ytASbitmapClick() {
    CopyDiagramPicture(ytDiagram);
}
