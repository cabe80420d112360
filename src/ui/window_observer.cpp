#include "ui/window_observer.h"

#include <QCoreApplication>
#include <climits>

#include "ui/panel_context.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

WindowObserver::WindowObserver(ObservedWindow& window) : window_(window) {}

void WindowObserver::information(std::string_view text) { window_.show_message(from_utf8(text)); }

void WindowObserver::warning(std::string_view text) { warnings_.emplace_back(text); }

void WindowObserver::show_warnings() {
    if (warnings_.empty()) return;
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < warnings_.size() && i < kShown; ++i) text += (i ? "\n" : "") + warnings_[i];
    if (warnings_.size() > kShown) text += "\n\u2026 and " + std::to_string(warnings_.size() - kShown) + " more.";
    warnings_.clear();
    information(text);
}

void WindowObserver::status(std::string_view text) { window_.show_step_status(from_utf8(text)); }

void WindowObserver::progress(std::size_t position, std::size_t maximum) {
    // A progress bar counts in int: larger counts are shown in proportion.
    const std::size_t scale = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    const int top = static_cast<int>(maximum / scale);
    const int at = static_cast<int>(std::min(position, maximum) / scale);
    window_.show_step_progress(at, top);
    keep_alive();
}

void WindowObserver::keep_alive() {
    // Keep painting while a long step runs, a few times a second; input
    // waits, so that no second step can start on the same data.
    if (!paint_clock_.isValid() || paint_clock_.elapsed() >= 50) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        paint_clock_.restart();
    }
}

void WindowObserver::preview_changed() { window_.reload_preview(); }
void WindowObserver::filters_changed() { window_.show_apply_guide(); }
void WindowObserver::replicate_list_built() { window_.show_lower_page(); }
void WindowObserver::state_changing() { emit window_.model_events().state_changing(); }
void WindowObserver::state_changed() { emit window_.model_events().state_changed(); }

}  // namespace tabulome::ui
