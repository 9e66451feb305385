// The program page's editor: inserting commands and blocks, deleting lines, loading a line
// back into its page, the keys of the program list and the menus of the program page. Part
// of ProgramPage, whose other half is program_page.cpp.
#include "editor_text.h"
#include "program_page.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

namespace {
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A fixed list selects the item equal to the word, ignoring case (none when no item is);
// an editable list shows the word.
void giveWord(QComboBox* list, const std::string& word) {
    const QString text = QString::fromStdString(word);
    if (list->isEditable())
        list->setEditText(text);
    else
        list->setCurrentIndex(list->findText(text, Qt::MatchFixedString));
}
} // namespace

void ProgramPage::buildEditor() {
    for (QPushButton* ok : editor->okButtons)
        connect(ok, &QPushButton::clicked, this, &ProgramPage::Button1pClick);
    for (QComboBox* list : editor->lists) {
        list->installEventFilter(this);
        if (QLineEdit* edit = list->lineEdit()) edit->installEventFilter(this);
    }
    ListBox1p->installEventFilter(this);
    ListBox1p->viewport()->installEventFilter(this);
}

void ProgramPage::buildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Zeile löschen"), this, &ProgramPage::MenuItem1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Öffnen..."), this, &ProgramPage::MenuLadenClick);
    PopupMenu1->addAction(QStringLiteral("Speichern..."), this, &ProgramPage::MenuSpeichernClick);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Alles löschen"), this, &ProgramPage::MenuClearClick);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("START/STOP"), this, &ProgramPage::MenuItemRUNClick);
    ListBox1p->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1p, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1->popup(ListBox1p->viewport()->mapToGlobal(at));
    });

    // "Erweitert" is a hidden entry; its key works on every page of the window.
    auto* extended = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), window());
    connect(extended, &QShortcut::activated, this, &ProgramPage::MenuItemXClick);

    QMenu* menu = m_host.programMenu();
    if (!menu) return;
    auto add = [&](const QString& text, const QKeySequence& key, auto handler) {
        QAction* action = menu->addAction(text, this, handler);
        action->setShortcut(key);
        m_mainMenuActions.push_back(action);
        return action;
    };
    add(QStringLiteral("&Zeile löschen"), QKeySequence(Qt::CTRL | Qt::Key_X),
        &ProgramPage::MenuItem1Click);
    menu->addSeparator();
    add(QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O),
        &ProgramPage::MenuLadenClick);
    add(QStringLiteral("&Speichern..."), QKeySequence(Qt::CTRL | Qt::Key_S),
        &ProgramPage::MenuSpeichernClick);
    menu->addSeparator();
    add(QStringLiteral("Alles löschen   "), QKeySequence(Qt::CTRL | Qt::Key_N),
        &ProgramPage::MenuClearClick);
    menu->addSeparator();
    add(QStringLiteral("START/STOP"), QKeySequence(Qt::Key_F5), &ProgramPage::ButtonRUNClick);
    QAction* hidden =
        menu->addAction(QStringLiteral("Erweitert"), this, &ProgramPage::MenuItemXClick);
    hidden->setVisible(false);
    setMainMenuVisible(false);
}

// The main-menu keys work only while the menu is shown, so that they never change the
// program from another page.
void ProgramPage::setMainMenuVisible(bool visible) {
    QMenu* menu = m_host.programMenu();
    if (!menu) return;
    menu->menuAction()->setVisible(visible);
    for (QAction* action : m_mainMenuActions)
        action->setEnabled(visible);
}

void ProgramPage::SelectFirstEntries() {
    editor->SelectFirstEntries();
}

void ProgramPage::Button1pClick() {
    const int b = PageControl2->currentIndex();
    const int focused = ListBox1p->currentRow();
    std::vector<std::string>& lines = ListBox1real.lines;
    int focus = focused;
    if (b >= 0 && b < EditorPages::kLoopPage) {
        const QString text = EditorPages::CommandText(b, PageControl2->widget(b));
        focus = InsertCommandLine(lines, focused, text.toStdString());
    } else if (b == EditorPages::kLoopPage || b == EditorPages::kBranchPage) {
        const bool loop = b == EditorPages::kLoopPage;
        MultiRowTabWidget* conditions = loop ? editor->PageControl3 : editor->PageControl4;
        const QString text =
            EditorPages::ConditionText(conditions->currentIndex(), conditions->currentWidget());
        focus = InsertCommandBlock(lines, focused, loop ? BlockKind::Loop : BlockKind::Branch,
                                   text.toStdString());
    } else {
        return;
    }
    ListBox1realClick();
    ListBox1p->setCurrentRow(focus);
}

void ProgramPage::DeleteProgramLines() {
    if (ListBox1p->count() == 2) return;
    const int idx = ListBox1p->currentRow();
    if (idx <= 0 || idx >= ListBox1p->count() - 1) return;
    auto& lines = ListBox1real.lines;
    while (idx < ListBox1p->count() && ListBox1p->item(idx)->isSelected()) {
        delete ListBox1p->takeItem(idx);
        if (idx < static_cast<int>(lines.size())) lines.erase(lines.begin() + idx);
    }
    if (idx < ListBox1p->count()) ListBox1p->setCurrentRow(idx, QItemSelectionModel::Select);
}

void ProgramPage::LoadLineIntoEditor() {
    if (ListBox1p->count() == 0) return;
    const int row = std::max(ListBox1p->currentRow(), 0);
    const std::string key = EditorKey(ListBox1p->item(row)->text().toStdString());
    for (int i = 0; i < PageControl2->count(); ++i) {
        if (!key.starts_with(EditorKey(PageControl2->tabText(i).toStdString()))) continue;
        PageControl2->setCurrentIndex(i);
        QWidget* page = PageControl2->widget(i);
        QComboBox* first = EditorPages::TaggedList(page, 1);
        QComboBox* second = EditorPages::TaggedList(page, 2);
        if (first && second) {
            giveWord(first, SecondWord(key));
            giveWord(second, LastWord(key));
        } else if (first) {
            giveWord(first, LastWord(key));
        }
        return;
    }
}

void ProgramPage::MenuItemRUNClick() {
    PageControl2->setCurrentWidget(TabSheetRUN);
    ButtonRUNClick();
}

void ProgramPage::MenuItemXClick() {
    m_host.toggleExtendedView();
}

bool ProgramPage::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere in the list loads its focused line, as the list's own
    // double-click event does.
    if (watched == ListBox1p->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        LoadLineIntoEditor();
        return false;
    }
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ListBox1p) {
        // F5 acts on its release, and only when its press reached the list: a press taken
        // by the menu's F5 shortcut has already started or stopped the run.
        if (key->key() == Qt::Key_F5 && !key->isAutoRepeat()) {
            if (press)
                m_f5Pressed = true;
            else if (std::exchange(m_f5Pressed, false))
                ButtonRUNClick();
        }
        if (release && key->key() == Qt::Key_Delete) DeleteProgramLines();
        return QWidget::eventFilter(watched, event);
    }
    if (press && isEnter(key)) {
        Button1pClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
