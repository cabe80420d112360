#pragma once
// Turns what the core reports into the window's status line, progress bars,
// message boxes, guide frames and repaints.

#include <QElapsedTimer>

#include "filters/working_model.h"

namespace tabulome::ui {

class TForm1;

class WindowObserver : public ModelObserver {
public:
    explicit WindowObserver(TForm1& window);
    void message(std::string_view text) override;
    void status(std::string_view text) override;
    void progress(std::size_t position, std::size_t maximum) override;
    void preview_changed() override;
    void filters_changed() override;
    void replicate_list_built() override;

private:
    TForm1& window_;
    QElapsedTimer paint_clock_;
};

}  // namespace tabulome::ui
