// Tabs a little tighter than the application style's: less room around their captions, so
// that the window's six page tabs fit its start width and the editor's rows stay low.
#pragma once

#include <QProxyStyle>

class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Gives the widget (a tab bar) the tighter style; the style lives as long as the widget.
void UseCompactTabs(QWidget* widget);
