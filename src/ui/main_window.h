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
#include "ui/window_constants.h"
#include "ui/window_observer.h"

class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace Ui {
class MainWindow;
}

namespace tabulome {
class WorkingModel;
}

namespace tabulome::ui {

class GridModel;
class GuideSet;
class OverviewController;
class Panel;
class TooltipStyle;
class UserDialogs;

class MainWindow : public QWidget, public PanelHost, public ObservedWindow {
    Q_OBJECT
public:
    // `dialogs` answers every message box and dialog; `style` (may be null)
    // takes the tooltip delay of the beginner mode.
    MainWindow(UserDialogs& dialogs, TooltipStyle* style, QWidget* parent = nullptr);
    ~MainWindow() override;

    WorkingModel& model() { return *model_; }
    // Searches the folder (its path as the file system's bytes) as if it had
    // been chosen through "open PLGS folder": started with a folder argument.
    void open_folder(const std::string& folder);
    // The vertical scroll position: 0 on the upper page, 768 on the lower.
    int page_position() const;

    // The steps that span panels.
    void set_buttons_enabled(bool enabled) override;
    void restore_buttons() override;
    void set_status(const QString& text) override;
    void show_operation_progress(int position, int maximum) override;
    void show_page(int position) override;
    bool debug_mode() const override;
    bool beginner_mode() const override;
    bool step_running() const override { return step_running_; }
    void show_guide(const char* name, bool visible) override;
    void reload_views() override;
    void show_column_count(std::size_t columns) override;
    void take_conversion(OutputMatrix matrix, std::vector<std::string> files, InputSettings input) override;
    void conversion_failed() override;
    void list_deletion_states(const std::vector<std::string>& states) override;

    // What the model's reports are shown on.
    void show_message(const QString& text) override;
    void show_step_status(const QString& text) override;
    void show_step_progress(int position, int maximum) override;
    void reload_preview() override;
    void show_apply_guide() override;
    void show_lower_page() override;
    ModelEvents& model_events() override { return events_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing while an export is written stops it; the old file stays.
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The panels, in the order the window's greying and Tab visit them.
    std::vector<Panel*> panels() const;
    // Each control of the panels, and whether it was usable, when the last
    // step greyed them.
    std::vector<std::pair<QPointer<QWidget>, bool>> enabled_before_step_;
    // The main window's own controls and the panels' chains, page by page.
    // Throws MissingControl.
    void set_tab_order();
    // Throws MissingControl.
    void set_up_guides();
    // The constructor's steps, in its order: the two pages in their scroll
    // area, the read buffer's and backup's grids, the panels attached (throws
    // MissingControl), the overview, the window's own controls, the first
    // page shown and the idle timers.
    void set_up_pages();
    void set_up_grids();
    void attach_panels();
    void set_up_overview();
    void connect_window_controls();
    void show_first_page();
    void set_up_idle_timers();
    // The overview's report: the batch tool's page for the run as the export
    // would make it, written to `path`.
    void write_report(const std::string& path);
    void show_pending_progress();
    void begin_step();
    void end_step();
    void on_idle();
    void show_trace();
    void switch_beginner_mode();
    void toggle_help(QWidget* memo, QWidget* close_button);
    void set_debug_mode(bool on);
    void go_up();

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
    // The status line while a step runs greyed and reports no text of its own.
    static constexpr const char* kBusyStatus = "busy...";

    GuideSet* guides_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    GridModel* buffer_model_ = nullptr;
    GridModel* backup_model_ = nullptr;
    QPlainTextEdit* trace_memo_ = nullptr;  // debug mode's trace of the model
    // "HELP (part I)" for the upper page, "HELP (part II)" for the lower:
    // each a button, its text and the text's "X".
    QPushButton* upper_help_button_ = nullptr;
    QPlainTextEdit* upper_help_text_ = nullptr;
    QPushButton* upper_help_close_ = nullptr;
    QPushButton* lower_help_button_ = nullptr;
    QPlainTextEdit* lower_help_text_ = nullptr;
    QPushButton* lower_help_close_ = nullptr;
};

}  // namespace tabulome::ui
