// The Y-t recorder page: list choices set the axes, every stored sample adds its segment, and
// every repaint of the diagram redraws the stored curve.
#include "yt_page.h"
#include "recorder_readout.h"
#include "recorder_tables.h"
#include "recorder_view.h"
#include "value_axes.h"

#include <QApplication>

namespace {
QColor curveColor(bool bCurve) {
    // The B curve takes the palette's highlight colour, and the other curve is red.
    return bCurve ? QApplication::palette().color(QPalette::Highlight) : QColor(255, 0, 0);
}

// The B curve is dashed as well, so that the two curves differ without colour too.
Qt::PenStyle curveStyle(bool bCurve) {
    return bCurve ? kSecondCurveStyle : Qt::SolidLine;
}
} // namespace

YtPage::YtPage(QWidget* tabSheet, RecorderHost& host)
    : QWidget(tabSheet), m_host(host), m_recorder(host, this) {
    const RecorderPageParts parts = BuildRecorderPage(this, tabSheet);
    PanelYT = parts.panel;
    PanelYT2 = parts.bar;
    ytgrid = parts.grid;
    BitBtnYT = parts.copyButton;
    ytmenu = parts.menu;
    ytAStext = parts.asText;
    ytASbitmap = parts.asBitmap;
    // The timer belongs to the recorder; ConnectTimedRecorder and the handlers below drive it.
    YTtimer = m_recorder.timer();

    ButtonYT = new QPushButton(QStringLiteral("&Start"));
    // The run length, the channel form and continuous mode are set from these three controls.
    Timeyt = FixedList(DurationTexts(), kDefaultDuration);
    ytchannel = FixedList(YtChannelTexts(), 0);
    ytdauer = new QCheckBox(QStringLiteral("&Dauer"));
    LabelYTA = new QLabel;
    LabelYTB = new QLabel;
    LabelYTC = new QLabel;
    // TriggerControls also adds its entry to ytmenu; its label spans the last two columns of the
    // second row.
    ytTrigger = new TriggerControls(m_recorder, host, this, ytmenu);
    QGridLayout* bar = parts.barLayout;
    bar->addWidget(ButtonYT, 0, 0);
    bar->addWidget(Timeyt, 0, 1);
    bar->addWidget(ytchannel, 0, 2);
    bar->addWidget(ytdauer, 0, 3);
    bar->addWidget(BitBtnYT, 0, 4);
    bar->addWidget(LabelYTA, 1, 0);
    bar->addWidget(LabelYTB, 1, 1);
    bar->addWidget(LabelYTC, 1, 2);
    bar->addWidget(ytTrigger->label, 1, 3, 1, 2);

    // The recorder reads the lists' current state; the handlers run on the user's choice.
    connect(Timeyt, &QComboBox::currentIndexChanged, &m_recorder, &YtRecorder::setDuration);
    // The lists and the check box pass their state to the recorder even when the code sets them,
    // as RestoreRun does.
    connect(ytchannel, &QComboBox::currentIndexChanged, &m_recorder, &YtRecorder::setChannel);
    connect(ytdauer, &QCheckBox::toggled, &m_recorder, &YtRecorder::setContinuous);
    connect(Timeyt, &QComboBox::activated, this, [this] { TimeytChange(); });
    connect(ytchannel, &QComboBox::activated, this, [this] { ytchannelChange(); });
    connect(ButtonYT, &QPushButton::clicked, this, [this] { ButtonYTClick(); });
    // The copy button and the text menu item pass themselves as the sender, which selects the
    // clipboard.
    connect(BitBtnYT, &QToolButton::clicked, this, [this] { KopierenalsText1Click(BitBtnYT); });
    connect(ytAStext, &QAction::triggered, this, [this] { KopierenalsText1Click(ytAStext); });
    connect(ytASbitmap, &QAction::triggered, this, [this] { ytASbitmapClick(); });

    // ytDiagram is passed by reference to the pointer, so the wiring sees the diagram that
    // CreateDiagram creates later; a copy of the pointer would stay null.
    ConnectTimedRecorder(m_recorder, ButtonYT, ytDiagram,
                         [this] { KopierenalsText1Click(YTtimer); });
    // Each stored sample updates the readouts and draws its own new segment, not the whole curve.
    connect(&m_recorder, &TimedRecorder::sampleStored, this, &YtPage::onSampleStored);
    connect(&m_recorder, &TimedRecorder::runStarting, this, [this] {
        if (ytOverlay) ytOverlay->startOver();
    });
    // The kept pre-trigger samples appear all at once: the repaint draws them.
    connect(&m_recorder, &TimedRecorder::triggered, this, [this] {
        if (ytDiagram) ytDiagram->Invalidate();
    });
    connect(ytTrigger, &TriggerControls::triggerChanged, this, [this] {
        // Before CreateDiagram there is no diagram; the axis is set once it exists and the
        // duration is chosen.
        if (ytDiagram) applyTimeAxis();
    });
    connect(ytTrigger, &TriggerControls::bannerChanged, this, [this] {
        // The overlay repaints, so the waiting notice appears or goes away.
        if (ytOverlay) ytOverlay->update();
    });
}

void YtPage::CreateDiagram() {
    ytDiagram = new TDiagramm(PanelYT);
    // OnPainted is set first, so that every repaint from here on redraws the stored curves.
    ytDiagram->OnPainted = [this](TDiagramm* sender) { YTDiagramPainted(sender); };
    ytDiagram->setYmax(5);
    ytDiagram->setYdiv(0);
    ytDiagram->setXmax(10);
    ytDiagram->setXdiv(0);
    ytDiagram->setCaptionX(QStringLiteral("s"));
    ytDiagram->setCaptionY(QStringLiteral("V"));
    PlaceDiagram(ytDiagram, PanelYT, ytmenu);
    YTtimer->stop();
    // The list is set back to the default duration; the recorder follows through
    // currentIndexChanged.
    Timeyt->setCurrentIndex(kDefaultDuration);
    // The overlay is created last, because it needs the placed diagram and the pop-up menu.
    createOverlay();
}

void YtPage::createOverlay() {
    RecorderOverlay::Hooks hooks;
    // Zooming is offered only on a stopped recorder with at least one sample.
    hooks.canZoom = [this] { return !m_recorder.running() && m_recorder.count() > 0; };
    hooks.place = [this](QPointF value, QPointF) -> std::optional<CursorMark> {
        // Samples are searched by time alone, within a tolerance taken from the frame. The cursor
        // sits at the sample's time in seconds, so t = 2500 ms gives 2.5, with y always 0.
        const auto j = NearestSample(m_recorder.samples(), m_recorder.count(), value.x(),
                                     TimeTolerance(ytDiagram->Frame()));
        if (!j) return std::nullopt;
        return CursorMark{m_recorder.samples()[static_cast<std::size_t>(*j)].t / 1000.0, 0, *j};
    };
    auto sample = [this](const CursorMark& m) -> const YtSample* {
        // An index outside the stored count gives null, and the texts are then empty.
        if (m.index < 0 || m.index >= m_recorder.count()) return nullptr;
        return &m_recorder.samples()[static_cast<std::size_t>(m.index)];
    };
    hooks.describe = [this, sample](const CursorMark& m) {
        const YtSample* s = sample(m);
        return s ? YtCursorText(*s, m_recorder.channel(), m_host.countsPerVolt(),
                                m_host.calibrations())
                 : QStringList{};
    };
    hooks.compare = [this, sample](const CursorMark& a, const CursorMark& b) {
        const YtSample* s = sample(a);
        const YtSample* t = sample(b);
        return s && t ? YtDeltaText(*s, *t, m_recorder.channel(), m_host.countsPerVolt(),
                                    m_host.calibrations())
                      : QStringList{};
    };
    hooks.legend = [this] {
        std::vector<LegendEntry> entries;
        for (const CurveName& c :
             YtCurveNames(m_recorder.channel(), m_host.countsPerVolt(), m_host.calibrations()))
            entries.push_back({LegendText(c), curveColor(c.highlight), curveStyle(c.highlight)});
        return entries;
    };
    // The overlay asks for the notice at each repaint; it is empty except while waiting.
    hooks.banner = [this] { return ytTrigger->banner(); };
    ytOverlay = new RecorderOverlay(ytDiagram, RecorderOverlay::Kind::TimeLine, hooks);
    ytView = AddViewActions(ytmenu, ytOverlay, [this] { ytSaveAsClick(); });
}

RecorderSaveSources YtPage::saveSources() {
    RecorderSaveSources src;
    src.count = m_recorder.count();
    src.suggestion = QStringLiteral("TY");
    src.table = [this] { return FileText(m_recorder.exportTable()); };
    src.csv = [this] {
        return YtCsv(m_recorder.samples(), m_recorder.count(), m_recorder.channel(),
                     m_host.countsPerVolt(), m_host.calibrations());
    };
    src.curves = [this] {
        std::vector<DiagramCurve> curves;
        // One exported curve for each name of the channel form, with the same colour, style and
        // calibration as on screen.
        for (const CurveName& c : YtCurveNames(m_recorder.channel()))
            curves.push_back(
                {YtCurvePoints(m_recorder.samples(), m_recorder.count(), m_recorder.channel(),
                               m_host.countsPerVolt(), c.highlight, curveCalibration(c.highlight)),
                 curveColor(c.highlight), curveStyle(c.highlight)});
        return curves;
    };
    return src;
}

void YtPage::ytSaveAsClick() {
    SaveRecorderAs(m_host, ytDiagram, ytOverlay, saveSources());
}

bool YtPage::RestoreRun(const RecoveredRun& run) {
    const JournalHead& h = run.head;
    // restore decides whether the run is taken; the start time comes back from milliseconds since
    // the epoch.
    if (!m_recorder.restore(run.yt, h.channel, h.duration, h.continuous,
                            QDateTime::fromMSecsSinceEpoch(h.start.msSinceEpoch)))
        return false;
    // Setting the lists updates the recorder through the connections above. The change handlers
    // then redo the time and value axes and repaint.
    Timeyt->setCurrentIndex(h.duration);
    ytchannel->setCurrentIndex(h.channel);
    ytOverlay->startOver();
    TimeytChange();
    ytchannelChange();
    return true;
}

void YtPage::ApplyVoltageRange(bool threeVolt) {
    if (!ytDiagram) return;
    ytOverlay->showFullView();
    // The grid step is kept, so that applyValueAxis can bring it back when the axis leaves its
    // calibration.
    m_voltYdiv = threeVolt ? 0.5 : 0;
    // A calibrated axis is recomputed from the calibration; a volts axis gets the range's fixed
    // maximum, 3.5 or 5.
    if (m_calibratedAxis) {
        // The calibrated range follows the input's new full scale.
        applyValueAxis();
    } else {
        ytDiagram->setYmax(threeVolt ? 3.5 : 5);
        ytDiagram->setYdiv(m_voltYdiv);
    }
    ytDiagram->Invalidate();
}

void YtPage::ApplyCalibration() {
    if (!ytDiagram) return;
    ytOverlay->showFullView();
    applyValueAxis();
    ytDiagram->Invalidate();
    ytOverlay->update();
}

std::optional<Calibration> YtPage::curveCalibration(bool bCurve) const {
    return YtCurveCalibration(m_recorder.channel(), bCurve, m_host.countsPerVolt(),
                              m_host.calibrations());
}

void YtPage::applyValueAxis() {
    const int c = m_recorder.channel();
    const auto calibrated = YtCalibratedAxis(c, m_host.countsPerVolt(), m_host.calibrations());
    // std::exchange stores whether the axis is calibrated now and returns whether it was before.
    const bool wasCalibrated = std::exchange(m_calibratedAxis, calibrated.has_value());
    if (calibrated) {
        ytDiagram->setCaptionY(calibrated->caption);
        ytDiagram->setYmin(calibrated->axis.min);
        ytDiagram->setYmax(calibrated->axis.max);
        ytDiagram->setYdiv(calibrated->axis.div);
        ytDiagram->setTickDecimals(ytDiagram->TickDecimalsX(), calibrated->axis.decimals);
        return;
    }
    // Without a calibration, the channel's own range and caption apply.
    const AxisRange range = YtChannelRange(c, m_host.countsPerVolt());
    ytDiagram->setCaptionY(YtChannelCaption(c));
    ytDiagram->setYmin(range.min);
    ytDiagram->setYmax(range.max);
    // The grid step and Y decimals return to the volts values only when the axis leaves a
    // calibration; otherwise the step set by the voltage range stays.
    if (wasCalibrated) {
        ytDiagram->setYdiv(m_voltYdiv);
        ytDiagram->setTickDecimals(ytDiagram->TickDecimalsX(), std::nullopt);
    }
}

void YtPage::applyTimeAxis() {
    // The full view comes first, so the new axis is not hidden behind an old zoom.
    ytOverlay->showFullView();
    ApplyTimeAxis(*ytDiagram, DurationAt(Timeyt->currentIndex()), m_recorder.trigger());
    ytDiagram->Invalidate();
}

void YtPage::ButtonYTClick() {
    // A Ctrl-click only chooses the save directory.
    if (!CtrlChoosesDirectory(m_host)) m_recorder.startStop();
}

void YtPage::YTtimerTimer() {
    m_recorder.tick();
}

void YtPage::TimeytChange() {
    m_recorder.setDuration(Timeyt->currentIndex());
    applyTimeAxis();
}

void YtPage::ytchannelChange() {
    m_recorder.setChannel(ytchannel->currentIndex());
    ytOverlay->showFullView();
    applyValueAxis();
    ytDiagram->Invalidate();
}

void YtPage::drawCurve(bool bCurve, int from, int to) {
    const double k = m_host.countsPerVolt();
    const int c = m_recorder.channel();
    const std::vector<YtSample>& s = m_recorder.samples();
    const std::optional<Calibration> cal = curveCalibration(bCurve);
    const auto value = [&](const YtSample& p) {
        // The B curve plots input B in volts, while the other curve plots the channel form's
        // result. Both pass through their curve's calibration, if there is one.
        return CurveValue(cal, bCurve ? p.B / k : YtResultVolts(c, p.A, p.B, k));
    };
    // Colour and style are set for each call, because the two curves share the diagram's single
    // pen.
    ytDiagram->setColorLine(curveColor(bCurve));
    ytDiagram->setLineStyle(curveStyle(bCurve));
    // A redraw from the start begins the dash pattern anew; a new segment goes on with it.
    ytDiagram->setDashPhase(from <= 1 ? 0 : m_bDashPhase);
    // `from` is raised to 1, because each segment joins sample j - 1 to sample j, with times in
    // seconds.
    for (int j = std::max(from, 1); j <= to; ++j) {
        const YtSample& p = s[static_cast<std::size_t>(j - 1)];
        const YtSample& q = s[static_cast<std::size_t>(j)];
        ytDiagram->DrawLine(p.t / 1000.0, value(p), q.t / 1000.0, value(q));
    }
    // Only the B curve keeps its phase, since the result curve is solid.
    if (bCurve) m_bDashPhase = ytDiagram->dashPhase();
    // Back to a solid line, so that other drawing on the diagram is not dashed.
    ytDiagram->setLineStyle(Qt::SolidLine);
}

void YtPage::onSampleStored(int index) {
    const double k = m_host.countsPerVolt();
    const YtSample& s = m_recorder.samples()[static_cast<std::size_t>(index)];
    // The readouts change with every sample, the first one included.
    LabelYTA->setText(QStringLiteral("A: ") + FormatVolts(s.A / k));
    LabelYTB->setText(QStringLiteral("B: ") + FormatVolts(s.B / k));
    // The first sample has no segment yet, and without a diagram there is nothing to draw on.
    if (index == 0 || !ytDiagram) return;
    const int c = m_recorder.channel();
    // B is drawn before the result, here as in the full redraw, so the result curve lies on top.
    if (YtForm(c).drawsB) drawCurve(true, index, index);
    if (YtForm(c).drawsResult) {
        LabelYTC->setText(QStringLiteral("R: ") + FormatVolts(YtResultVolts(c, s.A, s.B, k)));
        drawCurve(false, index, index);
    }
}

void YtPage::YTDiagramPainted(TDiagramm*) {
    const int c = m_recorder.channel();
    // With fewer than two samples, last is below 1 and drawCurve draws no segment.
    const int last = m_recorder.count() - 1;
    if (YtForm(c).drawsB) drawCurve(true, 1, last);
    if (YtForm(c).drawsResult) drawCurve(false, 1, last);
}

void YtPage::KopierenalsText1Click(QObject* sender) {
    // Any other sender, as the timer's slow tick is, saves the table to the run's file.
    const bool toClipboard = sender == BitBtnYT || sender == ytAStext;
    ExportRecorderText(
        m_host, toClipboard, m_recorder.count(), [this] { return m_recorder.exportTable(); },
        YtTableHeader(m_recorder.channel()), m_recorder.fileName(), ytDiagram, ytgrid);
}

void YtPage::ytASbitmapClick() {
    CopyDiagramPicture(ytDiagram);
}
