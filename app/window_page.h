// The main window's pages in the order of their tabs (TabSheet1 to TabSheet6): each one's
// index in PageControl1.
#pragma once

enum class Page : int { Start, Overview, Yt, Xy, Bit, Program };

constexpr int PageIndex(Page page) {
    return static_cast<int>(page);
}
