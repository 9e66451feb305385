// The bit recorder page: each sample continues the eight traces at their old level up to its
// time and draws an edge there for every input that changed.
#include "bit_page.h"
#include "recorder_readout.h"
#include "recorder_tables.h"
#include "recorder_view.h"

#include <QDateTime>

// Builds the shared page parts, adds the page's own controls to the bar and ties the recorder's
// signals to drawing. DDTimer is the recorder's own timer, not a second one.
BitPage::BitPage(QWidget* tabSheet, RecorderHost& host)
    : QWidget(tabSheet), m_host(host), m_recorder(host, this) {
    const RecorderPageParts parts = BuildRecorderPage(this, tabSheet);
    PanelDD = parts.panel;
    PanelDD2 = parts.bar;
    ddgrid = parts.grid;
    BitBtnDD = parts.copyButton;
    ddmenu = parts.menu;
    ddAStext = parts.asText;
    ddASbitmap = parts.asBitmap;
    DDTimer = m_recorder.timer();

    ButtonDD = new QPushButton(QStringLiteral("&Start"));
    ddtime = FixedList(DurationTexts(), kDefaultDuration);
    bitdauer = new QCheckBox(QStringLiteral("&Dauer"));
    ddTrigger = new TriggerControls(m_recorder, host, this, ddmenu);
    QGridLayout* bar = parts.barLayout;
    bar->addWidget(ButtonDD, 0, 0);
    bar->addWidget(ddtime, 0, 1);
    bar->addWidget(bitdauer, 0, 2);
    bar->addWidget(BitBtnDD, 0, 3);
    bar->addWidget(ddTrigger->label, 0, 4);
    bar->setColumnStretch(5, 1);

    // currentIndexChanged keeps the recorder in step even when the index is set from code, as in
    // CreateDiagram and RestoreRun. activated fires only on a user choice and also resets the time
    // axis through ddtimeChange.
    connect(ddtime, &QComboBox::currentIndexChanged, &m_recorder, &BitRecorder::setDuration);
    connect(bitdauer, &QCheckBox::toggled, &m_recorder, &BitRecorder::setContinuous);
    connect(ddtime, &QComboBox::activated, this, [this] { ddtimeChange(); });
    connect(ButtonDD, &QPushButton::clicked, this, [this] { ButtonDDClick(); });
    connect(BitBtnDD, &QToolButton::clicked, this, [this] { KopierenalsText2Click(BitBtnDD); });
    connect(ddAStext, &QAction::triggered, this, [this] { KopierenalsText2Click(ddAStext); });
    connect(ddASbitmap, &QAction::triggered, this, [this] { ddASbitmapClick(); });
    // The lambda passes DDTimer as sender, which KopierenalsText2Click treats as not the
    // clipboard.
    ConnectTimedRecorder(m_recorder, ButtonDD, ddDiagram,
                         [this] { KopierenalsText2Click(DDTimer); });
    // Sample 0 has nothing before it to join. Each later sample draws only its newest segment, and
    // ddDiagram is null until CreateDiagram.
    connect(&m_recorder, &TimedRecorder::sampleStored, this, [this](int index) {
        if (index > 0 && ddDiagram) drawLanes(index);
    });
    connect(&m_recorder, &TimedRecorder::runStarting, this, [this] {
        if (ddOverlay) ddOverlay->startOver();
    });
    // At the trigger the kept samples are reordered and retimed, so segments drawn while waiting
    // no longer fit. A full repaint redraws them through DDDiagramPainted.
    connect(&m_recorder, &TimedRecorder::triggered, this, [this] {
        if (ddDiagram) ddDiagram->Invalidate();
    });
    connect(ddTrigger, &TriggerControls::triggerChanged, this, [this] {
        if (ddDiagram) applyTimeAxis();
    });
    connect(ddTrigger, &TriggerControls::bannerChanged, this, [this] {
        if (ddOverlay) ddOverlay->update();
    });
}

// Eight lanes on the y axis with one division each. Setting the list index here also reaches the
// recorder through currentIndexChanged.
void BitPage::CreateDiagram() {
    ddDiagram = new TDiagramm(PanelDD);
    ddDiagram->setYmax(8);
    ddDiagram->setYdiv(1);
    ddDiagram->setXmax(10);
    ddDiagram->setXdiv(0);
    ddtime->setCurrentIndex(kDefaultDuration);
    ddDiagram->OnPainted = [this](TDiagramm* sender) { DDDiagramPainted(sender); };
    ddDiagram->setCaptionX(QStringLiteral("s"));
    ddDiagram->setCaptionY(QStringLiteral("Bit"));
    PlaceDiagram(ddDiagram, PanelDD, ddmenu);
    createOverlay();
}

void BitPage::createOverlay() {
    RecorderOverlay::Hooks hooks;
    // Zoom is offered only on a finished run that has samples.
    hooks.canZoom = [this] { return !m_recorder.running() && m_recorder.count() > 0; };
    // A logic trace is read along time only.
    hooks.zoomY = false;
    // The value that holds at a time: the sample taken last before it.
    auto held = [this](double seconds) {
        return HeldSample(m_recorder.samples(), m_recorder.count(), seconds,
                          TimeTolerance(ddDiagram->Frame()));
    };
    // A mark is placed only where a sample holds. It is then clamped between the first and last
    // sample times, so it never sits past the run's ends.
    hooks.place = [this, held](QPointF value, QPointF) -> std::optional<CursorMark> {
        if (!held(value.x())) return std::nullopt;
        const double first = m_recorder.samples().front().t / 1000.0;
        const double last =
            m_recorder.samples()[static_cast<std::size_t>(m_recorder.count() - 1)].t / 1000.0;
        return CursorMark{std::clamp(value.x(), first, last), 0, -1};
    };
    // Yields the whole input byte of the sample holding at the mark. describe and compare show
    // nothing when a mark has no such sample.
    auto pattern = [this, held](const CursorMark& m) -> std::optional<std::int32_t> {
        const std::optional<int> j = held(m.x);
        if (!j) return std::nullopt;
        return m_recorder.samples()[static_cast<std::size_t>(*j)].v;
    };
    hooks.describe = [pattern](const CursorMark& m) {
        const auto v = pattern(m);
        return v ? BitCursorText(m.x, *v) : QStringList{};
    };
    hooks.compare = [pattern](const CursorMark& a, const CursorMark& b) {
        const auto v = pattern(a);
        const auto w = pattern(b);
        return v && w ? BitDeltaText(a.x, *v, b.x, *w) : QStringList{};
    };
    hooks.banner = [this] { return ddTrigger->banner(); };
    // The axis counts the lanes 0 to 8; the names say which input each lane shows, level
    // with the middle of its trace.
    for (int b = 0; b < 8; ++b)
        hooks.sideLabels.push_back({b + 0.25, QStringLiteral("E%1").arg(b + 1)});
    ddOverlay = new RecorderOverlay(ddDiagram, RecorderOverlay::Kind::TimeLine, hooks);
    ddView = AddViewActions(ddmenu, ddOverlay, [this] { ddSaveAsClick(); });
}

// The callbacks read the samples only when SaveRecorderAs calls them. So the VCD gets the timer
// interval and the current time as they are at saving.
RecorderSaveSources BitPage::saveSources() {
    RecorderSaveSources src;
    src.bitRecorder = true;
    src.count = m_recorder.count();
    src.suggestion = QStringLiteral("DD");
    src.table = [this] { return FileText(m_recorder.exportTable()); };
    src.csv = [this] { return BitCsv(m_recorder.samples(), m_recorder.count()); };
    src.vcd = [this] {
        return BitVcd(m_recorder.samples(), m_recorder.count(), DDTimer->interval(),
                      QDateTime::currentDateTime());
    };
    src.curves = [this] {
        std::vector<DiagramCurve> lanes;
        lanes.reserve(8);
        // One curve per input, all in the diagram's line colour.
        for (int b = 0; b < 8; ++b)
            lanes.push_back({BitLanePoints(m_recorder.samples(), m_recorder.count(), b),
                             ddDiagram->ColorLine()});
        return lanes;
    };
    return src;
}

void BitPage::ddSaveAsClick() {
    SaveRecorderAs(m_host, ddDiagram, ddOverlay, saveSources());
}

// The recorder refuses while a run goes on, and the page then stays as it is. After success the
// list shows the run's duration, the overlay starts over, ddtimeChange sets the duration and time
// axis, and the repaint draws the restored samples.
bool BitPage::RestoreRun(const RecoveredRun& run) {
    const JournalHead& h = run.head;
    if (!m_recorder.restore(run.bit, h.duration, h.continuous,
                            QDateTime::fromMSecsSinceEpoch(h.start.msSinceEpoch)))
        return false;
    ddtime->setCurrentIndex(h.duration);
    ddOverlay->startOver();
    ddtimeChange();
    ddDiagram->Invalidate();
    return true;
}

void BitPage::ButtonDDClick() {
    // When CtrlChoosesDirectory takes the click, the run neither starts nor stops.
    if (!CtrlChoosesDirectory(m_host)) m_recorder.startStop();
}

void BitPage::DDTimerTimer() {
    m_recorder.tick();
}

void BitPage::ddtimeChange() {
    m_recorder.setDuration(ddtime->currentIndex());
    applyTimeAxis();
}

void BitPage::applyTimeAxis() {
    ddOverlay->showFullView();
    ApplyTimeAxis(*ddDiagram, DurationAt(ddtime->currentIndex()), m_recorder.trigger());
}

// Needs j ≥ 1. Each lane stays at the previous sample's level from prev.t to cur.t, then gets a
// vertical edge at cur.t if its bit changed. E.g. bit 0 going 0 to 1 between 1.0 s and 1.1 s stays
// flat until 1.1 s and steps there.
void BitPage::drawLanes(int j) {
    const BitSample& prev = m_recorder.samples()[static_cast<std::size_t>(j - 1)];
    const BitSample& cur = m_recorder.samples()[static_cast<std::size_t>(j)];
    const double t0 = prev.t / 1000.0;
    const double t1 = cur.t / 1000.0;
    for (int b = 0; b < 8; ++b) {
        const float p = BitLaneLevel(b, prev.v);
        const float q = BitLaneLevel(b, cur.v);
        ddDiagram->DrawLine(t0, p, t1, p);
        if (p != q) ddDiagram->DrawLine(t1, q, t1, p);
    }
}

void BitPage::DDDiagramPainted(TDiagramm*) {
    // Segment j joins samples j − 1 and j, so a run of n samples redraws n − 1 segments, and none
    // for fewer than two.
    for (int j = 1; j < m_recorder.count(); ++j)
        drawLanes(j);
}

void BitPage::KopierenalsText2Click(QObject* sender) {
    // Only the copy button and the text menu entry copy to the clipboard. Any other sender, such
    // as DDTimer, exports with toClipboard false.
    const bool toClipboard = sender == BitBtnDD || sender == ddAStext;
    ExportRecorderText(
        m_host, toClipboard, m_recorder.count(), [this] { return m_recorder.exportTable(); },
        BitTableHeader(), m_recorder.fileName(), ddDiagram, ddgrid);
}

void BitPage::ddASbitmapClick() {
    CopyDiagramPicture(ddDiagram);
}
