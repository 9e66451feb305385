// The program page: program list, file operations, title, and the run with its RUN page.
// The editor of the same class is in program_editor.cpp.
#include "program_page.h"

#include "program_file.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMenu>
#include <QVBoxLayout>

// The run's host on the page: output window, program list, and the window through the
// page's host.
class ProgramPage::EngineHost : public ProgramHost {
public:
    explicit EngineHost(ProgramPage& page) : m_page(page) {}

    // The line goes through RunPage::appendOutput, so the output window keeps showing the newest
    // line unless the user has scrolled up.
    void appendOutputLine(const std::string& text) override {
        m_page.TabSheetRUN->appendOutput(QString::fromStdString(text));
    }
    // Clears the output window directly; its scroll-follow state is then decided anew by the next
    // appended line.
    void clearOutput() override { m_page.TabSheetRUN->Memo1p->clear(); }
    void showStatus(const std::string& text) override {
        m_page.m_host.showStatus(QString::fromStdString(text));
    }
    void toggleRecorder(RecorderKind kind) override { m_page.m_host.toggleRecorder(kind); }
    bool ctrlHeld() const override { return m_page.m_host.ctrlHeld(); }
    void beep() override { QApplication::beep(); }
    // Lines may have been deleted by the editor since they were highlighted.
    void setLineSelected(int line, bool selected) override {
        // QListWidget::item returns null for a row out of range, so a stale line number changes
        // nothing.
        if (QListWidgetItem* item = m_page.ListBox1p->item(line)) item->setSelected(selected);
    }
    void deselectAllLines() override { m_page.ListBox1p->clearSelection(); }
    void showError(const std::string& message) override {
        m_page.m_host.showError(QString::fromStdString(message));
    }
    void readingFailed() override { m_page.m_host.readingFailed(); }

private:
    // The page owns this host through m_engineHost, and the page's destructor deletes the run
    // before that member goes.
    ProgramPage& m_page;
};

namespace {
// Returns an empty string when the dialog is cancelled or yields no file. A typed name without a
// suffix gets ".tqx", and saving over an existing file asks no question.
QString runFileDialog(QFileDialog::AcceptMode mode, const QString& title,
                      const QStringList& filters, const QString& initialName) {
    QFileDialog dialog(QApplication::activeWindow(), title);
    dialog.setAcceptMode(mode);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("tqx"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!initialName.isEmpty()) dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}
} // namespace

ProgramPage::ProgramPage(QWidget* tabSheet6, ProgramPageHost& host)
    : QWidget(tabSheet6), m_host(host), m_engineHost(std::make_unique<EngineHost>(*this)) {
    // The page is the only widget in tabSheet6's zero-margin layout, so it fills the tab sheet.
    auto* outer = new QVBoxLayout(tabSheet6);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);

    ListBox1p = new QListWidget;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    ListBox1p->setFont(fixed);
    ListBox1p->setSelectionMode(QAbstractItemView::ExtendedSelection);

    PageControl2 = new MultiRowTabWidget;
    PageControl2->setFixedHeight(152);
    editor = std::make_unique<EditorPages>(PageControl2);
    TabSheetRUN = new RunPage;
    PageControl2->addTab(TabSheetRUN, QStringLiteral("RUN"));
    PageControl2->setCurrentWidget(TabSheetRUN);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ListBox1p, 1);
    layout->addWidget(PageControl2);

    // The run reads and marks ListBox1real and reports through m_engineHost, so both must outlive
    // it.
    run = new ProgramRun(ListBox1real, *m_engineHost, this);
    connect(run, &ProgramRun::runningChanged, this, [this](bool running) {
        // runningChanged(true) turns the button into "&Stop"; false turns it back into "&Start".
        TabSheetRUN->ButtonRUN->setText(running ? QStringLiteral("&Stop")
                                                : QStringLiteral("&Start"));
    });
    connect(TabSheetRUN->ButtonRUN, &QPushButton::clicked, this, &ProgramPage::ButtonRUNClick);
    connect(TabSheetRUN->Slider1, &QSlider::valueChanged, this, &ProgramPage::Slider1Change);
    connect(TabSheetRUN->CheckBox2p, &QCheckBox::toggled, this, &ProgramPage::CheckBox2pChange);
    connect(TabSheetRUN->CheckBoxMenu, &QCheckBox::toggled, this, &ProgramPage::CheckBoxMenuChange);

    askOpenFileName = [] {
        return runFileDialog(
            QFileDialog::AcceptOpen, QStringLiteral("Programm laden"),
            {QStringLiteral("Programme (*.tqx)"), QStringLiteral("Arduino-Dateien (*.hex)")}, {});
    };
    askSaveFileName = [] {
        return runFileDialog(QFileDialog::AcceptSave, QStringLiteral("Speichern unter"),
                             {QStringLiteral("Programme (*.tqx)")}, QStringLiteral("ohnename"));
    };
    buildEditor();
    buildMenus();
    // Fills the displayed list from the program text as it stands after construction.
    ListBox1realClick();
}

ProgramPage::~ProgramPage() {
    // The run's timer must not tick into a half-destroyed page.
    delete run;
    // Deleting the run removes it from the page's children, so ~QWidget does not delete it a
    // second time. Left to ~QWidget, it would be deleted only after m_engineHost, which it still
    // refers to, was destroyed.
    run = nullptr;
}

// Rebuilds the whole list, one row per entry of ListBox1real.lines in the same order. Row numbers
// therefore equal program line indices, which setLineSelected and focusLine rely on.
void ProgramPage::ListBox1realClick() {
    ListBox1p->clear();
    for (const std::string& line : ListBox1real.lines)
        ListBox1p->addItem(QString::fromStdString(DisplayLine(line)));
}

void ProgramPage::focusLine(int line) {
    ListBox1p->setCurrentRow(line);
    ListBox1p->setFocus();
}

void ProgramPage::setTitle(const QString& fileName) {
    m_currentFile = fileName;
    // Stores the name for currentFile() as well as showing it in the window title.
    m_host.setWindowTitle(QStringLiteral("Tessaro - ") + fileName);
}

void ProgramPage::ShowDefaultProgram() {
    ListBox1real.lines = kDefaultProgram;
    ListBox1realClick();
    ListBox1p->setCurrentRow(1);
}

void ProgramPage::ResetProgramCounter() {
    ListBox1real.ResetProgramCounter();
}

// Read errors are reported here; a rejected file is only flagged through rejected, and callers
// decide whether to report it. The title and the list change only when the status is Loaded.
bool ProgramPage::loadFile(const QString& fileName, bool* rejected) {
    const LoadResult result = LoadProgramFile(fileName, ListBox1real);
    if (rejected) *rejected = result.status == LoadStatus::Rejected;
    if (result.status == LoadStatus::ReadError) m_host.showError(result.error);
    if (result.status != LoadStatus::Loaded) return false;
    setTitle(fileName);
    ListBox1realClick();
    return true;
}

bool ProgramPage::LoadCommandLineFile(const QStringList& arguments) {
    // Only arguments.at(1) is used; any further arguments are ignored.
    if (arguments.size() < 2) return false;
    // A file named on purpose (by the file manager, say) that is no program file is refused
    // with a reason rather than ignored.
    bool rejected = false;
    if (!loadFile(arguments.at(1), &rejected)) {
        if (rejected) m_host.showError(RejectedFileText(arguments.at(1)));
        return false;
    }
    ListBox1p->setCurrentRow(0);
    return true;
}

bool ProgramPage::FormDropFiles(const QStringList& fileNames) {
    // No rejected flag is passed, so a dropped file that is no program is ignored without a
    // message; read errors are still shown by loadFile.
    if (fileNames.isEmpty() || !loadFile(fileNames.first())) return false;
    focusLine(0);
    return true;
}

void ProgramPage::MenuLadenClick() {
    const QString fileName = askOpenFileName();
    if (fileName.isEmpty()) return;
    bool rejected = false;
    if (loadFile(fileName, &rejected))
        focusLine(0);
    else if (!rejected)
        return;
    PageControl2->setCurrentWidget(TabSheetRUN);
    // A file chosen on purpose that is no program: refused as on the command line, not
    // silently ignored.
    if (rejected) m_host.showError(RejectedFileText(fileName));
}

void ProgramPage::MenuSpeichernClick() {
    const QString fileName = askSaveFileName();
    if (fileName.isEmpty()) return;
    // On a write error the title and currentFile() keep the previous name.
    if (const auto error = SaveProgramFile(fileName, ListBox1real.lines)) {
        m_host.showError(*error);
        return;
    }
    setTitle(fileName);
}

void ProgramPage::MenuClearClick() {
    ListBox1real.lines = kEmptyProgram;
    ListBox1realClick();
    focusLine(1);
    ListBox1real.ResetProgramCounter();
    // setTitle is not used here because it would store a file name; the title shows "OhneName"
    // while currentFile() is empty.
    m_currentFile.clear();
    m_host.setWindowTitle(QStringLiteral("Tessaro - OhneName"));
}

void ProgramPage::ButtonRUNClick() {
    run->ButtonRUNClick();
}

void ProgramPage::Slider1Change() {
    // The slider position is an index into ProgramRun::DelayTable; RunPage limits the range to 0
    // through size - 1.
    run->Slider1Change(TabSheetRUN->Slider1->value());
}

void ProgramPage::CheckBox2pChange() {
    run->interpreter.MarkCurrentLine = TabSheetRUN->CheckBox2p->isChecked();
}

void ProgramPage::CheckBoxMenuChange() {
    setMainMenuVisible(TabSheetRUN->CheckBoxMenu->isChecked());
}

void ProgramPage::ApplyMenuRule(bool onProgramPage) {
    // Leaving the program page hides the menu whatever the checkbox says; on the page, the
    // checkbox decides.
    setMainMenuVisible(onProgramPage && TabSheetRUN->CheckBoxMenu->isChecked());
}
