// Puts one port into the overview's list and selects it, as the port scan would for a port
// it can see (pseudo-terminals have no driver, so the scan never lists them); and the status
// text of a box with the interface firmware connected on a port.
#pragma once

#include "overview_page.h"

inline void selectPort(OverviewPage* p, const QString& port) {
    p->TimerCOM->stop();
    p->ListBoxCOM->clear();
    p->ListBoxCOM->addItem(port);
    p->ListBoxCOM->setCurrentRow(0);
}

inline QString identifiedFirmware(const QString& port) {
    return QStringLiteral(" Hardware an ") + port +
           QStringLiteral(" verhält sich wie ein Arduino oder PiPico 2040 mit Quintor-Script");
}
