#pragma once
// Keeps the overview window on the matrix as it stands: it opens the window
// (one, raised when already open), computes the figures off the window's
// thread whenever the working model changed while the window is open, and
// hands them to the window when they are ready. Nothing is computed while
// the window is closed.
//
// Why the worker may read the model's matrix and digest where they lie, with
// no copy: they change only inside an operation of the working model, and
// every operation announces itself (state_changing) before it changes
// anything. On that notice the running computation is cancelled and joined;
// the next starts only on state_changed, once the operation is over. Events
// that a long operation lets through meanwhile start nothing. The replicate
// groups and the fields' numbers are copied when a request starts, on the
// window's thread.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/overview_figures.h"
#include "filters/filter_state.h"
#include "filters/study_overview.h"
#include "ui/chart_views.h"

class QWidget;

namespace tabulome {
class WorkingModel;
}

namespace tabulome::ui {

class ModelEvents;
struct HeatMapCells;
class OverviewWindow;
class UserDialogs;

class OverviewController : public QObject {
    Q_OBJECT
public:
    // The window, once opened, is a window of its own that belongs to
    // `owner` and goes with it.
    OverviewController(WorkingModel& model, ModelEvents& events, UserDialogs& dialogs, QWidget* owner);
    // Cancels and joins the running computation: the model outlives it.
    ~OverviewController() override;

    // Opens the window, or raises it when it is open, and computes its figures.
    void open();
    // The window; null until first opened.
    OverviewWindow* window() const;
    // The tables the matrix was converted from, which no chart may overwrite.
    void set_inputs(std::vector<std::string> files);
    // Writes "Save report…"'s page (see OverviewWindow::set_report_writer).
    void set_report_writer(std::function<void(const std::string& path)> writer);
    // Where the curves read the numeric fields: the texts as the window shows
    // them, typed or settled. Unset: the model's settled ones.
    void set_field_reader(std::function<std::optional<long double>(NumericField)> reader);
    // A field's text changed: the curves follow it before it settles.
    void field_typed();

private:
    void model_changing();
    void model_changed();
    // Starts the computation of the figures for the model as it stands.
    void request();
    void cancel();
    void cancel_and_join();
    // Whether an answer belongs to the latest request and the window still shows.
    bool current(std::uint64_t number) const;
    void take_curves(std::uint64_t number, const FilterCurve& threshold, const FilterCurve& replicate,
                     const OverviewSettings& settings, FilterSwitches switches);
    void take_figures(std::uint64_t number, const std::shared_ptr<const OverviewFigures>& figures,
                      const std::shared_ptr<const HeatMapCells>& heat_map);
    void take_failure(std::uint64_t number, const QString& text);

    WorkingModel& model_;
    UserDialogs& dialogs_;
    QWidget* owner_;
    std::function<std::optional<long double>(NumericField)> field_reader_;
    QPointer<OverviewWindow> window_;
    std::vector<std::string> inputs_;
    std::function<void(const std::string& path)> report_writer_;
    bool operation_running_ = false;
    // The figures are asked for this long after the last operation of a burst.
    static constexpr int kRequestDelayMilliseconds = 40;
    QTimer request_timer_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    // Answers to an older request are dropped when they arrive.
    std::uint64_t request_number_ = 0;
    // The figures the window shows and their heat map: figures that would
    // draw alike are not handed over again, so the charts stay as they are.
    std::shared_ptr<const OverviewFigures> shown_figures_;
    std::shared_ptr<const HeatMapCells> shown_heat_map_;
};

}  // namespace tabulome::ui
