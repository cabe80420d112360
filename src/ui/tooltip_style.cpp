/*
 * Gives tooltips the configured wake-up delay and no fall-asleep delay. Each tooltip stays for a
 * time proportional to its text length.
 */
#include "ui/tooltip_style.h"

#include <QWidget>

namespace tabulome::ui {

int TooltipStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returned) const {
    if (hint == SH_ToolTip_WakeUpDelay) return wake_up_delay_;
    if (hint == SH_ToolTip_FallAsleepDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

void set_hint(QWidget* widget, const QString& text) {
    widget->setToolTip(text);
    // For example, a 20-character text stays 10 000 ms.
    widget->setToolTipDuration(kTooltipMillisecondsPerCharacter * static_cast<int>(text.size()));
}

}  // namespace tabulome::ui
