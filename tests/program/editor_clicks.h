// Presses "&OK" on an editor page the way the user does: select the page (and the condition
// page of a block page), then click its button.
#pragma once

#include "program_page.h"

#include <QTest>

// Command page b, or condition page c of the block page b.
inline void ClickOk(ProgramPage* page, int b, int c = -1) {
    page->PageControl2->setCurrentIndex(b);
    QWidget* target = page->PageControl2->widget(b);
    if (c >= 0) {
        MultiRowTabWidget* conditions =
            b == EditorPages::kLoopPage ? page->editor->PageControl3 : page->editor->PageControl4;
        conditions->setCurrentIndex(c);
        target = conditions->widget(c);
    }
    QTest::mouseClick(target->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly),
                      Qt::LeftButton);
}
