// Puts one port into the overview's list and selects it, as the port scan would for a port
// it can see (pseudo-terminals have no driver, so the scan never lists them).
#pragma once

#include "overview_page.h"

inline void selectPort(OverviewPage* p, const QString& port) {
    p->TimerCOM->stop();
    p->ListBoxCOM->clear();
    p->ListBoxCOM->addItem(port);
    p->ListBoxCOM->setCurrentRow(0);
}
