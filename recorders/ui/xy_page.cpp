// The XY recorder page: a cursor marker drawn and erased in exclusive-or mode, recorded
// segments in copy mode, the ink bar, and the redraw of all segments after a repaint.
#include "xy_page.h"
#include "recorder_readout.h"
#include "recorder_tables.h"
#include "recorder_view.h"
#include "value_axes.h"

XyPage::XyPage(QWidget* tabSheet, RecorderHost& host)
    : QWidget(tabSheet), m_host(host), m_recorder(host, this) {
    // The shared frame is built first, and its parts are kept under the page's own names.
    const RecorderPageParts parts = BuildRecorderPage(this, tabSheet);
    PanelXY = parts.panel;
    PanelXY2 = parts.bar;
    xygrid = parts.grid;
    BitBtnXY = parts.copyButton;
    xymenu = parts.menu;
    xyAStext = parts.asText;
    xyASbitmap = parts.asBitmap;
    // The timer belongs to the recorder; the page only starts and stops it (see ApplyPageRule and
    // ButtonXYClick).
    xytimer = m_recorder.timer();

    ButtonXY = new QPushButton(QStringLiteral("&Start"));
    Label48 = new QLabel(QStringLiteral("X"));
    Label49 = new QLabel(QStringLiteral("Y"));
    Label50 = new QLabel(QStringLiteral("Messfolge:"));
    Label51 = new QLabel(QStringLiteral("Tinte:"));
    // X starts on the first quantity and Y on the second, so the two axes begin with different
    // inputs.
    ComboBoxXYX = FixedList(XyQuantityTexts(), 0);
    ComboBoxXYY = FixedList(XyQuantityTexts(), 1);
    ComboBoxXYY->setMaxVisibleItems(4);
    LabelX = new QLabel;
    LabelY = new QLabel;
    LabelX->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelY->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    xytime = FixedList(XyRateTexts(), kDefaultXyRate);
    xytime->setToolTip(QStringLiteral("Messfolge"));
    xybar = new QProgressBar;
    xybar->setTextVisible(false);
    // The bar starts full at kBarMaximum; setBarMoving later switches it between busy and position
    // display.
    xybar->setRange(0, XyRecorder::kBarMaximum);
    xybar->setValue(XyRecorder::kBarMaximum);
    QGridLayout* bar = parts.barLayout;
    // There are three rows: start button, both quantity lists and the copy button; then the X and
    // Y readouts and the rate list; then the ink bar across columns 1 to 5.
    bar->addWidget(ButtonXY, 0, 0);
    bar->addWidget(Label48, 0, 1);
    bar->addWidget(ComboBoxXYX, 0, 2);
    bar->addWidget(Label49, 0, 3);
    bar->addWidget(ComboBoxXYY, 0, 4);
    bar->addWidget(BitBtnXY, 0, 5);
    bar->addWidget(LabelX, 1, 0);
    bar->addWidget(LabelY, 1, 2);
    bar->addWidget(Label50, 1, 3);
    bar->addWidget(xytime, 1, 4);
    bar->addWidget(Label51, 2, 0);
    bar->addWidget(xybar, 2, 1, 1, 5);

    // currentIndexChanged keeps the recorder in step even when the code sets the lists, as
    // RestoreRun does. activated fires only on a user choice and runs the handlers that also redo
    // the axes.
    connect(ComboBoxXYX, &QComboBox::currentIndexChanged, &m_recorder, &XyRecorder::setXQuantity);
    connect(ComboBoxXYY, &QComboBox::currentIndexChanged, &m_recorder, &XyRecorder::setYQuantity);
    connect(ComboBoxXYX, &QComboBox::activated, this, [this] { ComboBoxXYXChange(); });
    connect(ComboBoxXYY, &QComboBox::activated, this, [this] { ComboBoxXYYChange(); });
    connect(xytime, &QComboBox::activated, this, [this] { xytimeChange(); });
    connect(ButtonXY, &QPushButton::clicked, this, [this] { ButtonXYClick(); });
    // The sender decides the export's target: the copy button and the text menu item copy to the
    // clipboard, while the timer saves to a file.
    connect(BitBtnXY, &QToolButton::clicked, this, [this] { Label51Click(BitBtnXY); });
    connect(xyAStext, &QAction::triggered, this, [this] { Label51Click(xyAStext); });
    connect(xyASbitmap, &QAction::triggered, this, [this] { xyASbitmapClick(); });

    connect(&m_recorder, &XyRecorder::recordingStarting, this, [this] {
        // The bar first: it repaints at once, and the diagram's repaint must stay pending
        // until after the start tick.
        setBarMoving(false);
        // The overlay starts over for the new run; the diagram is only invalidated, so it repaints
        // after the start tick, as the comment above requires.
        if (xyOverlay) xyOverlay->startOver();
        if (xyDiagram) xyDiagram->Invalidate();
    });
    connect(&m_recorder, &XyRecorder::recordingChanged, this,
            [this](bool running) { SetStartCaption(ButtonXY, running); });
    connect(&m_recorder, &XyRecorder::valuesRead, this, [this](double x, double y) {
        LabelX->setText(FormatVolts(x));
        LabelY->setText(FormatVolts(y));
    });
    connect(&m_recorder, &XyRecorder::cursorMoved, this, &XyPage::drawCursor);
    connect(&m_recorder, &XyRecorder::barChanged, xybar, &QProgressBar::setValue);
    // The timer is passed as the sender, so Label51Click takes the file branch instead of the
    // clipboard.
    connect(&m_recorder, &XyRecorder::saveDue, this, [this] { Label51Click(xytimer); });
    // A lost box ends the recording as a click on "&Stop" would.
    connect(&m_recorder, &XyRecorder::recordingLost, this, [this] { setBarMoving(true); });
}

void XyPage::CreateDiagram() {
    // Until this runs, xyDiagram and xyOverlay are null; drawCursor, ApplyVoltageRange and
    // ApplyCalibration return early in that case.
    xyDiagram = new TDiagramm(PanelXY);
    xyDiagram->setYmax(5);
    xyDiagram->setYdiv(0);
    xyDiagram->setXmax(5);
    xyDiagram->setXdiv(0);
    xytime->setCurrentIndex(kDefaultXyRate);
    // Called directly because setCurrentIndex emits no signal when the list already shows the
    // default rate, and the recorder must still get it.
    xytimeChange();
    // After each repaint, XYDiagramPainted draws the recorded segments again on the fresh grid.
    xyDiagram->OnPainted = [this](TDiagramm* sender) { XYDiagramPainted(sender); };
    xybar->setRange(0, XyRecorder::kBarMaximum);
    xybar->setValue(XyRecorder::kBarMaximum);
    setBarMoving(true);
    xyDiagram->setPenWidth(1);
    xyDiagram->setCaptionX(QStringLiteral("V"));
    xyDiagram->setCaptionY(QStringLiteral("V"));
    // The overlay is created last, because it needs the placed diagram and the pop-up menu.
    PlaceDiagram(xyDiagram, PanelXY, xymenu);
    createOverlay();
}

void XyPage::createOverlay() {
    RecorderOverlay::Hooks hooks;
    // Zooming is offered only on a stopped recorder that holds at least one point.
    hooks.canZoom = [this] { return !m_recorder.recording() && m_recorder.count() > 0; };
    hooks.place = [this](QPointF, QPointF pixel) -> std::optional<CursorMark> {
        const auto toValue = [this](const XyPoint& p) { return shown(p); };
        // The search compares points where they are drawn, which is in calibrated values on
        // calibrated axes. The cursor is then placed exactly on the found point and keeps that
        // point's index.
        const auto j = NearestXyPoint(m_recorder.points(), m_recorder.count(), toValue,
                                      xyDiagram->Frame(), pixel);
        if (!j) return std::nullopt;
        const QPointF at = shown(m_recorder.points()[static_cast<std::size_t>(*j)]);
        return CursorMark{at.x(), at.y(), *j};
    };
    auto point = [this](const CursorMark& m) -> const XyPoint* {
        // An index outside the stored count gives null, and describe and compare then return empty
        // lists instead of reading past the points.
        if (m.index < 0 || m.index >= m_recorder.count()) return nullptr;
        return &m_recorder.points()[static_cast<std::size_t>(m.index)];
    };
    hooks.describe = [this, point](const CursorMark& m) {
        const XyPoint* p = point(m);
        return p ? XyPointText(m.index, *p, m_host.countsPerVolt(), axesInfo()) : QStringList{};
    };
    hooks.compare = [this, point](const CursorMark& a, const CursorMark& b) {
        const XyPoint* p = point(a);
        const XyPoint* q = point(b);
        return p && q ? XyDeltaText(*p, *q, m_host.countsPerVolt(), axesInfo()) : QStringList{};
    };
    hooks.legend = [this] {
        const CurveName c = XyCurveName(m_recorder.xQuantity(), m_recorder.yQuantity(),
                                        m_host.countsPerVolt(), m_host.calibrations());
        // A single legend entry, in the diagram's line colour, which names the pair of quantities.
        return std::vector<LegendEntry>{{LegendText(c), xyDiagram->ColorLine()}};
    };
    xyOverlay = new RecorderOverlay(xyDiagram, RecorderOverlay::Kind::Point, hooks);
    xyView = AddViewActions(xymenu, xyOverlay, [this] { xySaveAsClick(); });
}

RecorderSaveSources XyPage::saveSources() {
    RecorderSaveSources src;
    // The count is taken now, but the lambdas read the recorder and the cached calibrations only
    // when the save calls them.
    src.count = m_recorder.count();
    src.suggestion = QStringLiteral("XY");
    src.table = [this] { return FileText(m_recorder.exportTable()); };
    src.csv = [this] {
        return XyCsv(m_recorder.points(), m_recorder.count(), m_host.countsPerVolt(),
                     m_recorder.xQuantity(), m_recorder.yQuantity(), m_host.calibrations());
    };
    src.curves = [this] {
        return std::vector<DiagramCurve>{
            {XyCurvePoints(m_recorder.points(), m_recorder.count(), m_host.countsPerVolt(),
                           m_xCalibration, m_yCalibration),
             xyDiagram->ColorLine()}};
    };
    return src;
}

void XyPage::xySaveAsClick() {
    SaveRecorderAs(m_host, xyDiagram, xyOverlay, saveSources());
}

bool XyPage::RestoreRun(const RecoveredRun& run) {
    // restore decides whether the run is taken; false means nothing on the page changed.
    if (!m_recorder.restore(run.xy, run.head.channel, run.head.yQuantity)) return false;
    // Setting the lists passes the quantities on to the recorder through currentIndexChanged. The
    // change handlers then redo the calibrations and both axes.
    ComboBoxXYX->setCurrentIndex(run.head.channel);
    ComboBoxXYY->setCurrentIndex(run.head.yQuantity);
    xyOverlay->startOver();
    ComboBoxXYXChange();
    ComboBoxXYYChange();
    // A restored run shows no live count, so the ink bar goes back to moving.
    setBarMoving(true);
    xyDiagram->Invalidate();
    return true;
}

void XyPage::ApplyVoltageRange(bool threeVolt) {
    // Before CreateDiagram there is no diagram or overlay to adjust.
    if (!xyDiagram) return;
    xyOverlay->showFullView();
    // The grid steps are kept, so that applyAxis can bring them back when an axis leaves its
    // calibration later.
    m_voltXdiv = 0.5;
    m_voltYdiv = threeVolt ? 0.5 : 0;
    // The calibrations are refreshed before the branches, because each branch tests whether its
    // axis is calibrated.
    refreshCalibrations();
    // A calibrated axis follows the input's new full scale instead.
    if (m_xCalibration) {
        applyAxis(true);
    } else {
        // For example, the 3 V range gives an X axis up to 3.5 with grid step 0.5; otherwise the
        // axis goes up to 5 with step 0.
        xyDiagram->setXmax(threeVolt ? 3.5 : 5);
        xyDiagram->setXdiv(m_voltXdiv);
    }
    if (m_yCalibration) {
        applyAxis(false);
    } else {
        xyDiagram->setYmax(threeVolt ? 3.5 : 5);
        xyDiagram->setYdiv(m_voltYdiv);
    }
}

void XyPage::ApplyCalibration() {
    if (!xyDiagram) return;
    xyOverlay->showFullView();
    // Both axes are redone, because a calibration may have been added to or removed from either
    // quantity.
    refreshCalibrations();
    applyAxis(true);
    applyAxis(false);
    xyDiagram->Invalidate();
    xyOverlay->update();
}

void XyPage::refreshCalibrations() {
    const double k = m_host.countsPerVolt();
    // Cached here and on every quantity change; shown() uses these for each point it draws.
    m_xCalibration = XyQuantityCalibration(m_recorder.xQuantity(), k, m_host.calibrations());
    m_yCalibration = XyQuantityCalibration(m_recorder.yQuantity(), k, m_host.calibrations());
}

XyAxesInfo XyPage::axesInfo() const {
    return {m_recorder.xQuantity(), m_recorder.yQuantity(), m_host.calibrations()};
}

QPointF XyPage::shown(QPointF volts) const {
    return {CurveValue(m_xCalibration, volts.x()), CurveValue(m_yCalibration, volts.y())};
}

QPointF XyPage::shown(const XyPoint& raw) const {
    const double k = m_host.countsPerVolt();
    // Raw values are counts; with k = 51, X = 102 counts is 2.0 V before any calibration.
    return shown(QPointF(raw.X / k, raw.Y / k));
}

void XyPage::applyAxis(bool xAxis) {
    const int q = xAxis ? m_recorder.xQuantity() : m_recorder.yQuantity();
    const double k = m_host.countsPerVolt();
    TDiagramm& d = *xyDiagram;
    // If the quantity has a calibrated axis, this gives its range, grid step, decimals and
    // caption; otherwise the volts range below applies.
    const auto calibrated = XyCalibratedAxis(q, k, m_host.calibrations());
    bool& flag = xAxis ? m_xAxisCalibrated : m_yAxisCalibrated;
    // std::exchange stores whether this axis is calibrated now and returns whether it was before.
    const bool wasCalibrated = std::exchange(flag, calibrated.has_value());
    const AxisRange volts = XyQuantityRange(q, k);
    const double min = calibrated ? calibrated->axis.min : volts.min;
    const double max = calibrated ? calibrated->axis.max : volts.max;
    const QString caption = calibrated ? calibrated->caption : QStringLiteral("V");
    std::optional<int> decimals;
    if (calibrated) decimals = calibrated->axis.decimals;
    if (xAxis) {
        d.setXmin(min);
        d.setXmax(max);
        d.setCaptionX(caption);
        // A volts axis gets its voltage grid step back only when it leaves a calibration;
        // otherwise it keeps the step that ApplyVoltageRange set.
        if (calibrated)
            d.setXdiv(calibrated->axis.div);
        else if (wasCalibrated)
            d.setXdiv(m_voltXdiv);
        // Decimals are empty on a volts axis; the other axis's decimals are passed through
        // unchanged.
        d.setTickDecimals(decimals, d.TickDecimalsY());
    } else {
        d.setYmin(min);
        d.setYmax(max);
        d.setCaptionY(caption);
        if (calibrated)
            d.setYdiv(calibrated->axis.div);
        else if (wasCalibrated)
            d.setYdiv(m_voltYdiv);
        d.setTickDecimals(d.TickDecimalsX(), decimals);
    }
}

void XyPage::ApplyPageRule(bool onXyPage) {
    if (m_recorder.recording() || onXyPage) {
        // Checked first, because QTimer::start restarts a timer that is already running.
        if (!xytimer->isActive()) xytimer->start();
    } else {
        xytimer->stop();
    }
}

void XyPage::ButtonXYClick() {
    // A Ctrl-click only chooses the save directory and leaves the recording as it is.
    if (CtrlChoosesDirectory(m_host)) return;
    m_recorder.startStop();
    // Read after startStop, so true here means the click has just started a recording.
    if (m_recorder.recording()) {
        // A recording started from another page (by a program line) must sample as well.
        if (!xytimer->isActive()) xytimer->start();
    } else {
        setBarMoving(true);
    }
}

void XyPage::xytimerTimer() {
    m_recorder.tick();
}

void XyPage::xytimeChange() {
    // The rate is the list's index itself.
    m_recorder.setRate(xytime->currentIndex());
}

void XyPage::ComboBoxXYXChange() {
    m_recorder.setXQuantity(ComboBoxXYX->currentIndex());
    xyOverlay->showFullView();
    refreshCalibrations();
    applyAxis(true);
}

void XyPage::ComboBoxXYYChange() {
    m_recorder.setYQuantity(ComboBoxXYY->currentIndex());
    xyOverlay->showFullView();
    refreshCalibrations();
    applyAxis(false);
}

void XyPage::setBarMoving(bool moving) {
    // A busy indicator is Qt's moving style; the position comes back with the normal style.
    if (moving) {
        // A range of 0 to 0 makes QProgressBar show a busy indicator; barMoving() tests for this
        // by looking for a maximum of 0.
        xybar->setRange(0, 0);
    } else {
        xybar->setRange(0, XyRecorder::kBarMaximum);
        // The position comes from the recorder, so the bar shows where the run stands instead of
        // its old value.
        xybar->setValue(m_recorder.barPosition());
    }
}

void XyPage::drawSegment(int to) {
    // `to` must be at least 1 and below the count; the segment joins point to - 1 and point to.
    const QPointF p = shown(m_recorder.points()[static_cast<std::size_t>(to - 1)]);
    const QPointF q = shown(m_recorder.points()[static_cast<std::size_t>(to)]);
    xyDiagram->DrawLine(p.x(), p.y(), q.x(), q.y());
}

void XyPage::drawCursor(QPointF oldCursor, int segment, QPointF newCursor) {
    if (!xyDiagram) return;
    // In exclusive-or mode, drawing the same point twice restores the pixels, so drawing the old
    // cursor again erases it.
    xyDiagram->setPenMode(TDiagramm::PenMode::Xor);
    // kNoCursor in x means that no marker is on screen, so there is nothing to erase.
    if (oldCursor.x() != XyRecorder::kNoCursor) {
        const QPointF old = shown(oldCursor);
        xyDiagram->DrawPoint(old.x(), old.y());
    }
    if (segment > 0) {
        // The new segment is drawn in copy mode, so that the recorded line is lasting ink and not
        // toggled.
        xyDiagram->setPenMode(TDiagramm::PenMode::Copy);
        drawSegment(segment);
        xyDiagram->setPenMode(TDiagramm::PenMode::Xor);
    }
    const QPointF now = shown(newCursor);
    xyDiagram->DrawPoint(now.x(), now.y());
    // The mode ends as copy mode, so that other drawing on the diagram is not XORed.
    xyDiagram->setPenMode(TDiagramm::PenMode::Copy);
}

void XyPage::XYDiagramPainted(TDiagramm*) {
    // Starts at 1 because each segment needs the point before it; a count of 0 or 1 draws nothing.
    for (int j = 1; j < m_recorder.count(); ++j)
        drawSegment(j);
    // The repaint wiped the XOR marker, so the recorder forgets it; otherwise the next drawCursor
    // would draw a stray marker at the old position instead of erasing one.
    m_recorder.forgetCursor();
}

void XyPage::Label51Click(QObject* sender) {
    // Any other sender, as the timer's saveDue is, saves the table to the run's file.
    const bool toClipboard = sender == BitBtnXY || sender == xyAStext;
    ExportRecorderText(
        m_host, toClipboard, m_recorder.count(), [this] { return m_recorder.exportTable(); },
        XyTableHeader(m_recorder.xQuantity(), m_recorder.yQuantity()), m_recorder.fileName(),
        xyDiagram, xygrid);
}

void XyPage::xyASbitmapClick() {
    CopyDiagramPicture(xyDiagram);
}
