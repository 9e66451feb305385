// The tighter tab style.
#include "compact_tab_style.h"

#include <QWidget>

// Both tab paddings become 6 pixels, which TabRows::tabSizeHint adds around a caption; other
// metrics come from the base style.
int CompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    switch (metric) {
    case PM_TabBarTabHSpace:
    case PM_TabBarTabVSpace:
        return 6;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void UseCompactTabs(QWidget* widget) {
    auto* style = new CompactTabStyle;
    // Parenting ties the style's lifetime to the widget's.
    style->setParent(widget);
    widget->setStyle(style);
}
