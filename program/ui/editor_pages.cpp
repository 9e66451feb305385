// Builds the editor's command and condition pages from tables, and turns a page's lists
// into the text of its command or condition.
#include "editor_pages.h"

#include "editor_text.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>

namespace {
// Dynamic property holding a list's tag, 1 for a page's first list and 2 for its second;
// TaggedList finds lists by it, not by object name.
const char* const kTagProperty = "tag";

// One selection list: a null name means no list, and addPage then skips it. The start text is used
// only by an editable list; rows and width apply only above zero.
struct ListDef {
    const char* name = nullptr; // no list
    bool editable = false;
    QStringList items;
    const char* startText = nullptr;
    int rows = 0;
    int width = 0;
    bool fixedPitch = false;
};

// One command page: the caption is the tab text, and word, between and after are labels before,
// between and after the lists, each left out when null. The array index is the page's index in
// PageControl2 and the case number in CommandText.
struct PageDef {
    const char* caption;
    const char* word;
    ListDef first;
    const char* between;
    ListDef second;
    const char* after;
    QStringList help;
};

const QStringList kOperators{"=", "+", "-", "/", "*", "&", "|", "~", "!", ">", "<"};
const QStringList kCompare{"=", "<", ">"};
const QStringList kCompareTime{"=", ">", "<"};
const QStringList kZahlCompare{"=", "<", ">", "&", "|", "~"};
const QStringList kReadings{"Zufallswert", "A-Eingang", "B-Eingang", "Eingänge"};
const QStringList kInputs{"Zufallswert", "A-Eingang", "B-Eingang",
                          "C-Eingang",   "D-Eingang", "Eingänge"};
const QStringList kPins{"0", "1", "2", "3", "4", "5", "6", "7"};

// Pages 4 to 7 have no lists; CommandText returns their caption as the whole command.
const std::array<PageDef, 9> kCommandPages{{
    {"Ausgang",
     "Ausgang",
     {"CC0001", false, kPins + QStringList{"Zufallswert"}},
     " = ",
     {"CC0002", false, {"O", "I", "T", "A", "P", "Zahl"}, nullptr, 3, 0, true},
     nullptr,
     {"Schalten eines Digitalausgangs (Pin), z. B.:", "Ausgang 0 = O", "Ausgang Zufallswert = T"}},
    {"Ausgänge",
     "Ausgänge =",
     {"CC0101",
      true,
      {"OIOI", "Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"},
      "OIOI"},
     nullptr,
     {},
     nullptr,
     {"Schalten aller 8 Digitalausgänge (Pins). Beispiele:", "Ausgänge = OIOI ", "Ausgänge = 15",
      "Ausgänge = Zahl"}},
    {"Zahl",
     "Zahl",
     {"CC0301", false, kOperators, nullptr, 5},
     nullptr,
     {"ComboBox2p", true, kReadings, "1"},
     nullptr,
     {"Numerische Berechnung. Beispiele:", "Zahl = 255", "Zahl + 5", "Zahl / 2"}},
    {"Warte",
     "Warte",
     {"ComboBox1p", true, {"1.0", "1.5", "2.0", "2.5", "3.0"}, "2.0"},
     nullptr,
     {},
     "Sekunden",
     {"Programmverzögerung. Beispiele:", "Warte 5 Sekunden", "Warte 2,5 Sekunden"}},
    {"Uhr Start",
     "Uhr Start",
     {},
     nullptr,
     {},
     nullptr,
     {"Startet die Zeitaufnahme (Interner Zeitgeber).", "Abfrage mit Wenn Zeit ...",
      "Ausgabe mit Schreibe Zeit"}},
    {"Uhr Stop",
     "Uhr Stop",
     {},
     nullptr,
     {},
     nullptr,
     {"Stoppt Zeitaufnahme", "Abfrage mit Wenn Zeit ...", "Ausgabe mit Schreibe Zeit"}},
    {"Neues Blatt", "Neues Blatt", {}, nullptr, {}, nullptr, {"Löscht das Ausgabefenster"}},
    {"SignalTon",
     "SignalTon",
     {},
     nullptr,
     {},
     nullptr,
     {"Wiedergabe eines Standard-Signals (Beep)"}},
    {"Schreibe",
     "Schreibe",
     {"ComboBox3",
      true,
      {"Zahl", "Zufallswert", "Eingänge", "A-Eingang", "B-Eingang"},
      "Zahl",
      0,
      303},
     nullptr,
     {},
     nullptr,
     {"Schreibt in das Ausgabefenster, z. B.:", "Schreibe Zeit", "Schreibe A-Eingang",
      "Schreibe Es geht mir sehr gut!"}},
}};

// The condition pages; names and start texts differ between the loop's and the branch's.
struct ConditionNames {
    // Object names of the two lists and the start text of the editable second one; a null first
    // name leaves the page without lists.
    const char* first;
    const char* second;
    const char* startText;
};
// One condition page for both controls: items and editability come from here, while only names and
// start text differ between loop and branch.
struct ConditionDef {
    const char* caption;
    const char* word;
    QStringList firstItems;
    int firstRows;
    const char* between;
    bool secondEditable;
    QStringList secondItems;
    const char* after;
    ConditionNames loop;
    ConditionNames branch; // first == nullptr: the branch has no such page
};

// Only the last entry lacks branch names, so PageControl4's page indices still equal the indices
// here, which ConditionText uses for both controls.
const std::array<ConditionDef, 8> kConditionPages{{
    {"Tastendruck", "Tastendruck (Strg)", {}, 0, nullptr, false, {}, nullptr, {}, {}},
    {"Zahl",
     "Zahl",
     kZahlCompare,
     3,
     nullptr,
     true,
     kReadings,
     nullptr,
     {"cf0101", "ComboBox5", "255"},
     {"CF01", "ComboBox6", "128"}},
    {"A-Eingang",
     "A-Eingang",
     kCompare,
     0,
     nullptr,
     true,
     kInputs,
     nullptr,
     {"CF0201", "ComboBox7", "255"},
     {"CF02", "ComboBox10", "255"}},
    {"B-Eingang",
     "B-Eingang",
     kCompare,
     0,
     nullptr,
     true,
     kInputs,
     nullptr,
     {"CF0301", "ComboBox9", "255"},
     {"CF03", "ComboBox14", "128"}},
    {"Eingänge",
     "Eingänge",
     kCompare,
     0,
     nullptr,
     true,
     kInputs,
     nullptr,
     {"CF0601", "ComboBox15", "255"},
     {"CF06", "ComboBox21", "255"}},
    {"Eingang",
     "Eingang",
     kPins,
     0,
     "=",
     false,
     {"O", "I"},
     nullptr,
     {"CF0701", "CF0702", nullptr},
     {"CF07", "CF11", nullptr}},
    {"Zeit",
     "Zeit",
     kCompareTime,
     0,
     nullptr,
     true,
     {"3", "4", "5"},
     "Sekunden",
     {"CF1001", "CF1002", "2"},
     {"CF10", "ComboBox28", "2"}},
    {"Durchläufe",
     "Durchläufe",
     kCompareTime,
     0,
     nullptr,
     true,
     {"1", "2", "3", "4", "5", "6", "10"},
     nullptr,
     {"CF1101", "ComboBox25", "10"},
     {}},
}};

// The lists that start on their first item when the window opens.
const std::array<const char*, 19> kFirstEntryLists{"CC0001", "CC0002", "CC0301", "cf0101", "CF0201",
                                                   "CF0301", "CF0601", "CF0701", "CF0702", "CF1001",
                                                   "CF1002", "CF1101", "CF01",   "CF02",   "CF03",
                                                   "CF06",   "CF07",   "CF10",   "CF11"};

// Captions hold umlauts, hence UTF-8; the label gets the page as parent once the page's layout
// takes it.
QLabel* label(const char* text) {
    return new QLabel(QString::fromUtf8(text));
}

// Empty when the page has no list with that tag, as on pages without lists.
QString t(QWidget* page, int tag) {
    QComboBox* list = EditorPages::TaggedList(page, tag);
    return list ? list->currentText() : QString();
}

bool valid(const QString& value) {
    return IsValidValueText(value.toStdString());
}

// Starts at index -1, so a fixed list shows nothing until SelectFirstEntries or a pick; an
// editable list shows its start text, or nothing without one. NoInsert keeps typed values out of
// the items.
QComboBox* makeList(const ListDef& def, int tag) {
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(def.name));
    list->setProperty(kTagProperty, tag);
    list->setEditable(def.editable);
    list->addItems(def.items);
    list->setCurrentIndex(-1);
    if (def.editable) {
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setEditText(QString::fromUtf8(def.startText ? def.startText : ""));
    }
    // A fixed list drops down below itself with its own number of rows; by default Qt
    // shows all items over the current one and ignores the row count.
    if (!def.editable) list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    if (def.rows > 0) list->setMaxVisibleItems(def.rows);
    if (def.width > 0) list->setFixedWidth(def.width);
    if (def.fixedPitch) list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}
} // namespace

// Only direct children are searched; a page's lists qualify because its layout makes the page
// their parent. Pages 9 and 10 hold a whole condition control, so this returns nullptr for them.
QComboBox* EditorPages::TaggedList(QWidget* page, int tag) {
    for (QComboBox* list : page->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        if (list->property(kTagProperty).toInt() == tag) return list;
    }
    return nullptr;
}

// Appends the page to tabs, so pages take their index in call order. okButtons and lists collect
// the buttons and lists of every page, condition pages included.
QWidget* EditorPages::addPage(MultiRowTabWidget* tabs, int index, bool condition) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setFixedSize(36, 32);
    okButtons.push_back(ok);
    row->addWidget(ok);

    auto addList = [&](const ListDef& def, int tag) {
        QComboBox* list = makeList(def, tag);
        lists.push_back(list);
        row->addWidget(list);
    };
    auto addLabel = [&](const char* text) {
        if (text) row->addWidget(label(text));
    };

    QString caption;
    QStringList help;
    if (!condition) {
        const PageDef& def = kCommandPages[static_cast<std::size_t>(index)];
        caption = QString::fromUtf8(def.caption);
        help = def.help;
        addLabel(def.word);
        if (def.first.name) addList(def.first, 1);
        addLabel(def.between);
        if (def.second.name) addList(def.second, 2);
        addLabel(def.after);
    } else {
        const ConditionDef& def = kConditionPages[static_cast<std::size_t>(index)];
        // The choice compares against PageControl3, so it must exist before condition pages are
        // added.
        const ConditionNames& names = tabs == PageControl3 ? def.loop : def.branch;
        caption = QString::fromUtf8(def.caption);
        addLabel(def.word);
        if (names.first) {
            // A condition page's first list is always fixed, without start text; rows come from
            // firstRows, 3 only on the Zahl page.
            addList({names.first, false, def.firstItems, nullptr, def.firstRows}, 1);
            addLabel(def.between);
            addList({names.second, def.secondEditable, def.secondItems, names.startText}, 2);
            addLabel(def.after);
        }
    }
    row->addStretch(1);
    column->addLayout(row);
    // Condition pages never set help, so only command pages get the rule and help lines.
    if (!help.isEmpty()) {
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        column->addWidget(rule);
        column->addWidget(new QLabel(help.join(QLatin1Char('\n'))));
    }
    column->addStretch(1);
    tabs->addTab(page, caption);
    return page;
}

// pageControl2 is expected empty: command pages take indices 0 to 8 and the condition blocks 9 and
// 10, the values of kLoopPage and kBranchPage.
EditorPages::EditorPages(MultiRowTabWidget* pageControl2) {
    PageControl3 = new MultiRowTabWidget;
    PageControl4 = new MultiRowTabWidget;
    for (int i = 0; i < static_cast<int>(kCommandPages.size()); ++i)
        addPage(pageControl2, i, false);
    for (int i = 0; i < static_cast<int>(kConditionPages.size()); ++i) {
        addPage(PageControl3, i, true);
        // Entry 0 is added explicitly since its empty branch names would drop it; it has no lists
        // anyway.
        if (kConditionPages[static_cast<std::size_t>(i)].branch.first || i == 0)
            addPage(PageControl4, i, true);
    }
    const std::pair<MultiRowTabWidget*, const char*> blocks[] = {
        {PageControl3, "Wiederhole ... Bis"}, {PageControl4, "Wenn ... Dann"}};
    // Each condition control fills a margin-less page, loop first, matching kLoopPage below
    // kBranchPage.
    for (const auto& [conditions, caption] : blocks) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(conditions);
        pageControl2->addTab(page, QString::fromUtf8(caption));
    }
}

// Exact, case-sensitive name match, so cf0101 must keep its lower case. Unlisted lists keep index
// -1 or their start text; the editable CF1002 is listed, so item 0 replaces its start text.
void EditorPages::SelectFirstEntries() {
    for (QComboBox* list : lists) {
        const QByteArray name = list->objectName().toLatin1();
        for (const char* first : kFirstEntryLists) {
            if (name == first) list->setCurrentIndex(0);
        }
    }
}

QString EditorPages::CommandText(int commandPage, QWidget* page) {
    const QString t1 = t(page, 1);
    const QString t2 = t(page, 2);
    switch (commandPage) {
    case 0:
        return QStringLiteral("Ausgang ") + t1 + QStringLiteral(" = ") + t2;
    case 1:
        return valid(t1) ? QStringLiteral("Ausgänge = ") + t1 : QString();
    case 2:
        return valid(t2) ? QStringLiteral("Zahl ") + t1 + QLatin1Char(' ') + t2 : QString();
    case 3:
        // 2,5 gives Warte 2.5 Sekunden; the copy is needed because t1 is const.
        return QStringLiteral("Warte ") + QString(t1).replace(QLatin1Char(','), QLatin1Char('.')) +
               QStringLiteral(" Sekunden");
    case 8:
        return QStringLiteral("Schreibe ") + t1;
    default:
        // Any other index, such as the condition blocks 9 and 10, gives an empty text.
        if (commandPage >= 4 && commandPage <= 7)
            return QString::fromUtf8(kCommandPages[static_cast<std::size_t>(commandPage)].caption);
        return {};
    }
}

// Example on page 6 with > and 4: Zeit > 4 Sekunden.
QString EditorPages::ConditionText(int conditionPage, QWidget* page) {
    const QString t1 = t(page, 1);
    const QString t2 = t(page, 2);
    switch (conditionPage) {
    case 0:
        return QStringLiteral("Tastendruck");
    case 5:
        return QStringLiteral("Eingang ") + t1 + QStringLiteral(" = ") + t2;
    case 6:
        return QStringLiteral("Zeit ") + t1 + QLatin1Char(' ') + t2 + QStringLiteral(" Sekunden");
    default:
        // Pages 1 to 4 and 7 join caption and both lists, e.g. A-Eingang = 255, but only when the
        // second value passes IsValidValueText.
        if (conditionPage < 1 || conditionPage >= static_cast<int>(kConditionPages.size()))
            return {};
        if (!valid(t2)) return {};
        return QString::fromUtf8(kConditionPages[static_cast<std::size_t>(conditionPage)].caption) +
               QLatin1Char(' ') + t1 + QLatin1Char(' ') + t2;
    }
}
