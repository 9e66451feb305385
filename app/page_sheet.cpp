// Tab pages whose content is built on first show.
#include "page_sheet.h"

#include <utility>

PageSheet::PageSheet(std::function<void()> buildContent, QWidget* parent)
    : QWidget(parent), m_buildContent(std::move(buildContent)) {}

void PageSheet::setVisible(bool visible) {
    // Built while hidden: the children then become visible together with the sheet, as
    // children of a widget being shown do.
    if (visible && m_buildContent) std::exchange(m_buildContent, {})();
    QWidget::setVisible(visible);
}
