#pragma once
// Turns what the core reports into the window's status line, progress bars,
// message boxes, guide frames, repaints and the one notice of a changed
// model state that the panels listen to.

#include <QElapsedTimer>
#include <string>
#include <vector>

#include "filters/working_model.h"

namespace tabulome::ui {

class TForm1;

class WindowObserver : public ModelObserver {
public:
    explicit WindowObserver(TForm1& window);
    void information(std::string_view text) override;
    // Gathered while a step runs: a study of many such tables gets one box.
    void warning(std::string_view text) override;
    // Shows the gathered warnings in one box and forgets them.
    void show_warnings();
    void status(std::string_view text) override;
    void progress(std::size_t position, std::size_t maximum) override;
    void preview_changed() override;
    void filters_changed() override;
    void replicate_list_built() override;
    void state_changing() override;
    void state_changed() override;

private:
    TForm1& window_;
    QElapsedTimer paint_clock_;
    std::vector<std::string> warnings_;
};

}  // namespace tabulome::ui
