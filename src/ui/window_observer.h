#pragma once
// Turns what the core reports into the window's status line, progress bars,
// message boxes, guide frames, repaints and the one notice of a changed
// model state that the panels listen to. It reaches the window only through
// `ObservedWindow`, which the main window implements.

#include <QElapsedTimer>
#include <QString>
#include <string>
#include <vector>

#include "filters/working_model.h"

namespace tabulome::ui {

class ModelEvents;

// What the observer shows its reports on.
class ObservedWindow {
public:
    virtual ~ObservedWindow() = default;
    virtual void show_message(const QString& text) = 0;
    // A step's status text and progress: while converting on the Start
    // button and the bar beside it, otherwise on the status line.
    virtual void show_step_status(const QString& text) = 0;
    virtual void show_step_progress(int position, int maximum) = 0;
    virtual void reload_preview() = 0;
    // A filter's verdict waits: the guide around "Apply changes".
    virtual void show_apply_guide() = 0;
    virtual void show_lower_page() = 0;
    virtual ModelEvents& model_events() = 0;
};

class WindowObserver : public ModelObserver {
public:
    explicit WindowObserver(ObservedWindow& window);
    void information(std::string_view text) override;
    // Gathered while a step runs: a study of many such tables gets one box.
    void warning(std::string_view text) override;
    // Shows the gathered warnings in one box and forgets them.
    void show_warnings();
    void status(std::string_view text) override;
    void progress(std::size_t position, std::size_t maximum) override;
    void keep_alive() override;
    void preview_changed() override;
    void filters_changed() override;
    void replicate_list_built() override;
    void state_changing() override;
    void state_changed() override;

private:
    ObservedWindow& window_;
    QElapsedTimer paint_clock_;
    std::vector<std::string> warnings_;
};

}  // namespace tabulome::ui
