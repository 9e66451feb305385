// The command pages of the editor (pages 0 to 10 of PageControl2) with their condition page
// controls PageControl3 and PageControl4. Every page has an "&OK" button, its command word,
// its selection lists marked by tag 1 and 2, and its help lines.
#pragma once

#include "multi_row_tabs.h"

#include <QComboBox>
#include <QPushButton>
#include <vector>

class EditorPages {
public:
    static constexpr int kLoopPage = 9;
    static constexpr int kBranchPage = 10;

    // Adds the eleven command pages to pageControl2 (the RUN page follows them).
    explicit EditorPages(MultiRowTabWidget* pageControl2);

    // The list with the given tag (1 or 2) directly on the page; nullptr when it has none.
    static QComboBox* TaggedList(QWidget* page, int tag);
    // The command text of command page 0..8, or the condition text of a condition page;
    // empty when a value fails the check.
    static QString CommandText(int commandPage, QWidget* page);
    static QString ConditionText(int conditionPage, QWidget* page);

    // At start-up: the first item of the nineteen lists that start on it.
    void SelectFirstEntries();

    MultiRowTabWidget* PageControl3;
    MultiRowTabWidget* PageControl4;
    std::vector<QPushButton*> okButtons;
    std::vector<QComboBox*> lists;

private:
    QWidget* addPage(MultiRowTabWidget* tabs, int index, bool condition);
};
