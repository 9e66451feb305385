// A page of the window that is built the first time something needs it: when its tab is
// first shown (through its PageSheet) or when any code reaches it through this handle. A
// start that only shows the overview thus builds no other page, which keeps the time to the
// first window and the memory of an idle window down.
//
// The handle reads like the page pointer it replaces (`ytPage->recorder()`, `YtPage* p =
// ytPage`), and each such use builds the page first. Code that only has something to tell a
// page that may not exist yet uses ifBuilt(); code that must attach to a page whenever it
// comes to exist (signals of its recorder, say) uses whenBuilt().
#pragma once

#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

template <typename Page> class LazyPage {
public:
    // `build` creates the page and runs its start-up stages; it is called at most once.
    explicit LazyPage(std::function<Page*()> build) : m_build(std::move(build)) {}
    LazyPage(const LazyPage&) = delete;
    LazyPage& operator=(const LazyPage&) = delete;

    // Const like a `Page* const` member: building the page does not change what the handle
    // stands for.
    Page* get() const {
        if (!m_page) {
            Q_ASSERT_X(m_build, "LazyPage", "the page was reached while it was being built");
            auto build = std::exchange(m_build, {});
            m_page = build();
            for (auto& hook : std::exchange(m_hooks, {}))
                hook(*m_page);
        }
        return m_page;
    }
    Page* operator->() const { return get(); }
    operator Page*() const { return get(); }

    bool isBuilt() const { return m_page != nullptr; }
    // The page if it exists, without building it.
    Page* ifBuilt() const { return m_page; }
    // Runs `hook` on the page once it is built; at once if it already is.
    void whenBuilt(std::function<void(Page&)> hook) {
        if (m_page)
            hook(*m_page);
        else
            m_hooks.push_back(std::move(hook));
    }

private:
    mutable std::function<Page*()> m_build;
    mutable Page* m_page = nullptr;
    mutable std::vector<std::function<void(Page&)>> m_hooks;
};
