#pragma once
// The main window: one scrolling form two pages high. The upper page is the
// files page; the lower page holds the filter panel, the column counts, the
// export panel, the trim panel, the preview pane and the button that opens
// the overview's window. The window composes them (main_window.ui) and holds
// only what spans them: the two pages and their scrolling, the greying, the
// status line and its return to idle, the guide frames and beginner mode,
// the help texts, and debug mode. Every rule
// lives in the core; the panels call it and show what it reports.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ui/panel_context.h"

class QScrollArea;

namespace Ui {
class MainWindow;
}

namespace tabulome {
class WorkingModel;
}

namespace tabulome::ui {

class GridModel;
class OverviewController;
class TooltipStyle;
class UserDialogs;
class WindowObserver;

inline constexpr int kPageHeight = 768;
inline constexpr int kPageWidth = 1007;
inline constexpr const char* kProgramTitle = "Tabulome v1.0";

// How long a numeric field's text must stand before it is acted on: a
// second, unless a test has made it shorter.
int settle_milliseconds();
void set_settle_milliseconds(int milliseconds);

class TForm1 : public QWidget, public PanelHost {
    Q_OBJECT
public:
    // `dialogs` answers every message box and dialog; `style` (may be null)
    // takes the tooltip delay of the beginner mode.
    TForm1(UserDialogs& dialogs, TooltipStyle* style, QWidget* parent = nullptr);
    ~TForm1() override;

    WorkingModel& model() { return *model_; }
    // Searches the folder (its path as the file system's bytes) as if it had
    // been chosen through "open PLGS folder": started with a folder argument.
    void open_folder(const std::string& folder);
    // The vertical scroll position: 0 on the upper page, 768 on the lower.
    int page_position() const;

    // The steps that span panels.
    void set_buttons_enabled(bool enabled) override;
    void set_status(const QString& text) override;
    void show_operation_progress(int position, int maximum) override;
    void show_page(int position) override;
    bool debug_mode() const override;
    bool step_running() const override { return step_running_; }
    void show_guide(const char* name, bool visible) override;
    void reload_views() override;
    void show_column_count(std::size_t columns) override;
    void take_conversion(OutputMatrix matrix, std::vector<std::string> files) override;
    void conversion_failed() override;
    void list_deletion_states(const std::vector<std::string>& states) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while an export is written stops it; the old file stays.
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class WindowObserver;

    void set_tab_order();
    void show_pending_progress();
    void begin_step();
    void end_step();
    void on_idle();
    void show_trace();
    void Beginner_modeClick();
    void toggle_help(QWidget* memo, QWidget* close_button);
    void set_debug_mode(bool on);
    void upButtonClick();

    UserDialogs& dialogs_;
    TooltipStyle* style_;
    ModelEvents events_;
    std::unique_ptr<WindowObserver> observer_;
    std::unique_ptr<WorkingModel> model_;
    std::unique_ptr<Ui::MainWindow> ui_;
    // Goes before the model: its computation reads the model's matrix.
    std::unique_ptr<OverviewController> overview_;
    bool converted_ = false;
    // A step runs from greying to un-greying: the status line keeps the
    // step's text, and the focus goes back where it was afterwards.
    bool step_running_ = false;
    QPointer<QWidget> focus_before_step_;
    QTimer idle_timer_;
    QElapsedTimer progress_painted_;
    QTimer progress_timer_;
    std::string shown_trace_;  // the trace memo's text, as last set
    std::pair<int, int> pending_progress_{0, 100};
    static constexpr int kProgressPaintMilliseconds = 25;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    GridModel* buffer_model_ = nullptr;
    GridModel* backup_model_ = nullptr;
};

}  // namespace tabulome::ui
