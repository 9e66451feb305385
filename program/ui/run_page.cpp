// Builds the RUN page.
#include "run_page.h"

#include "program_run.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBlock>

RunPage::RunPage(QWidget* parent) : QWidget(parent) {
    Panel6p = new QFrame;
    Panel6p->setFixedWidth(136);
    LabelProgramm = new QLabel(QStringLiteral("Programm"));
    ButtonRUN = new QPushButton(QStringLiteral("&Start"));
    ButtonRUN->setFixedSize(81, 32);
    CheckBox2p = new QCheckBox(QStringLiteral("Markier&t"));
    CheckBox2p->setChecked(true);
    CheckBoxMenu = new QCheckBox(QStringLiteral("Men&ü"));
    LabelDelay = new QLabel(QStringLiteral("Delay"));
    Slider1 = new QSlider(Qt::Vertical);
    Slider1->setRange(0, static_cast<int>(ProgramRun::DelayTable.size()) - 1);
    Slider1->setValue(ProgramRun::kStartPosition);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(1);
    Slider1->setTickPosition(QSlider::TicksBothSides);
    Slider1->setTickInterval(1);

    auto* panel = new QGridLayout(Panel6p);
    panel->setContentsMargins(2, 2, 2, 2);
    panel->setVerticalSpacing(2);
    panel->addWidget(LabelProgramm, 0, 0);
    panel->addWidget(ButtonRUN, 1, 0);
    panel->addWidget(CheckBox2p, 2, 0);
    panel->addWidget(CheckBoxMenu, 3, 0);
    panel->setRowStretch(4, 1);
    panel->addWidget(LabelDelay, 0, 1, Qt::AlignHCenter);
    panel->addWidget(Slider1, 1, 1, 4, 1, Qt::AlignHCenter);

    Memo1p = new QPlainTextEdit;
    Memo1p->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1p->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // More lines, or a smaller window, lengthen the range: the end stays in view if it was in
    // view before. (The position alone tells; the text edit moves it with its signals blocked
    // on some keys, so no record of the user's scrolling could be kept.)
    QScrollBar* bar = Memo1p->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        const bool atEnd = bar->value() >= m_maximum;
        m_maximum = maximum;
        if (atEnd) bar->setValue(maximum);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(Panel6p);
    layout->addWidget(Memo1p, 1);
}

bool RunPage::followsOutput() const {
    const QScrollBar* bar = Memo1p->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void RunPage::appendOutput(const QString& line) {
    const bool follow = followsOutput();
    Memo1p->appendPlainText(line);
    // The text cursor follows to the start of the newest line: Qt brings the cursor into view
    // when the window is first shown, which would otherwise scroll output written meanwhile
    // back to the top.
    if (follow && !Memo1p->textCursor().hasSelection())
        Memo1p->setTextCursor(QTextCursor(Memo1p->document()->lastBlock()));
}
