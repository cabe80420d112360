#pragma once
// Tooltip timing: the delay before a tooltip shows (0 ms in beginner mode,
// 1000 ms otherwise) is a style hint in Qt; the time a tooltip stays is set
// per control, 500 ms per character of its text.

#include <QProxyStyle>
#include <QString>

class QWidget;

namespace tabulome::ui {

class TooltipStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void set_wake_up_delay(int milliseconds) { wake_up_delay_ = milliseconds; }
    int wake_up_delay() const { return wake_up_delay_; }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;

private:
    int wake_up_delay_ = 0;
};

// Sets the control's tooltip and how long it stays.
void set_hint(QWidget* widget, const QString& text);

inline constexpr int kTooltipMillisecondsPerCharacter = 500;

}  // namespace tabulome::ui
