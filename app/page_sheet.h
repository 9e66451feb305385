// A tab page of the window whose content is built just before it is first shown, while it is
// still hidden, so that the content appears with it in the same paint.
#pragma once

#include <QWidget>
#include <functional>

class PageSheet : public QWidget {
public:
    // `buildContent` runs once, the first time the sheet is about to become visible.
    explicit PageSheet(std::function<void()> buildContent, QWidget* parent = nullptr);
    void setVisible(bool visible) override;

private:
    std::function<void()> m_buildContent;
};
