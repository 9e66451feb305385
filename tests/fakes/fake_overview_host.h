// The overview page's host in window tests: while it lives it stands in for the window's host,
// keeps the texts of the page's two message boxes instead of showing them, lets a test look at
// each status text as it is shown, and passes everything else on to the window, so the page
// still behaves as in the window. Destroyed, it gives the page the window's host back.
#pragma once

#include "overview_page.h"

#include <QPointer>
#include <QStringList>
#include <functional>

namespace fakes {

class FakeOverviewHost : public OverviewHost {
public:
    explicit FakeOverviewHost(OverviewPage& page) : m_page(&page), m_window(page.host()) {
        page.setHost(*this);
    }
    ~FakeOverviewHost() override {
        if (m_page) m_page->setHost(m_window);
    }
    FakeOverviewHost(const FakeOverviewHost&) = delete;
    FakeOverviewHost& operator=(const FakeOverviewHost&) = delete;

    void showStatus(const QString& text) override {
        if (statusShown) statusShown(text);
        m_window.showStatus(text);
    }
    bool ctrlHeld() const override { return m_window.ctrlHeld(); }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }
    void rangeChanged(bool threeVolt) override { m_window.rangeChanged(threeVolt); }
    void boxGone() override { m_window.boxGone(); }
    void boxBack() override { m_window.boxBack(); }
    void readingsTaken(int a, int b, int d) override { m_window.readingsTaken(a, b, d); }

    QStringList messages; // the Ctrl-connect's message box
    QStringList errors;   // why a clicked connect failed
    // Called with each status text before the window shows it; empty: nothing.
    std::function<void(const QString&)> statusShown;

private:
    QPointer<OverviewPage> m_page;
    OverviewHost& m_window;
};

} // namespace fakes
