#include "ui/overview_controller.h"

#include <QWidget>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "filters/study_overview.h"
#include "filters/working_model.h"
#include "ui/heat_map_view.h"
#include "ui/overview_window.h"
#include "ui/panel_context.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

namespace {

// The fields as the curves take them: the replicate share is marked only
// while the filter counts a share, not a number of members.
OverviewSettings settings_of(const WorkingModel& model,
                             const std::function<std::optional<long double>(NumericField)>& field) {
    OverviewSettings settings;
    settings.threshold = field(NumericField::threshold);
    settings.threshold_percentage = field(NumericField::threshold_percentage);
    settings.replicate_threshold = field(NumericField::replicate_threshold);
    if (!model.controls().absolute_mode) settings.replicate_percentage = field(NumericField::replicate_percentage);
    return settings;
}

}  // namespace

OverviewController::OverviewController(WorkingModel& model, ModelEvents& events, UserDialogs& dialogs, QWidget* owner)
    : model_(model),
      dialogs_(dialogs),
      owner_(owner),
      field_reader_([&model](NumericField field) { return model.field_number(field); }) {
    request_timer_.setSingleShot(true);
    request_timer_.setInterval(kRequestDelayMilliseconds);
    connect(&request_timer_, &QTimer::timeout, this, &OverviewController::request);
    connect(&events, &ModelEvents::state_changing, this, &OverviewController::model_changing);
    connect(&events, &ModelEvents::state_changed, this, &OverviewController::model_changed);
}

OverviewController::~OverviewController() { cancel_and_join(); }

void OverviewController::open() {
    if (!window_) {
        window_ = new OverviewWindow(dialogs_, owner_);
        shown_figures_.reset();
        shown_heat_map_.reset();
        window_->set_inputs(inputs_);
        window_->set_report_writer(report_writer_);
        connect(window_, &OverviewWindow::closed, this, &OverviewController::cancel);
    }
    const bool was_open = window_->isVisible();
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!was_open) request();
}

OverviewWindow* OverviewController::window() const { return window_; }

void OverviewController::set_report_writer(std::function<void(const std::string& path)> writer) {
    report_writer_ = std::move(writer);
    if (window_) window_->set_report_writer(report_writer_);
}

void OverviewController::set_field_reader(std::function<std::optional<long double>(NumericField)> reader) {
    field_reader_ = std::move(reader);
}

void OverviewController::field_typed() {
    // Keystrokes come in bursts too.
    request_timer_.start();
}

void OverviewController::set_inputs(std::vector<std::string> files) {
    inputs_ = std::move(files);
    if (window_) window_->set_inputs(inputs_);
}

void OverviewController::model_changing() {
    operation_running_ = true;
    request_timer_.stop();
    cancel_and_join();
}

void OverviewController::model_changed() {
    operation_running_ = false;
    // A field edit is a burst of operations, a turn of the event loop or
    // two apart: the figures are asked for once it is over, rather than
    // started and joined at the next operation (for thousands of samples
    // the curves alone take a fifth of a second that cannot be cut short).
    request_timer_.start();
}

void OverviewController::cancel() { cancel_ = true; }

void OverviewController::cancel_and_join() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void OverviewController::request() {
    // Asked for now: a request still waiting for its burst to end is this one.
    request_timer_.stop();
    if (!window_ || !window_->isVisible() || operation_running_) return;
    cancel_and_join();
    if (model_.matrix().row_count() == 0) return;  // nothing converted
    const std::uint64_t number = ++request_number_;
    // Read here, on the window's thread, between operations. The digest is
    // read from the matrix now if an operation dropped it, as the filters
    // would on their next use.
    const OutputMatrix& matrix = model_.matrix();
    const ColumnDigest& digest = model_.digest();
    // Reading it anew is an operation of the model, whose end asks for the
    // figures again: this request is that one.
    request_timer_.stop();
    std::vector<Replicate> replicates = model_.replicates();
    const OverviewSettings settings = settings_of(model_, field_reader_);
    const FilterSwitches switches{model_.controls().use_threshold, model_.controls().use_replicate};
    std::string separator = model_.decimal_separator();
    cancel_ = false;
    window_->set_computing(true);
    worker_ = std::thread([this, number, &matrix, &digest, replicates = std::move(replicates), settings, switches,
                           separator = std::move(separator), shown = shown_figures_, shown_map = shown_heat_map_] {
        // Only the cancel flag and posting to the window's thread touch this
        // object here; the destructor joins before the model goes.
        try {
            // The curves first: they take moments and follow a field as it is typed.
            FilterCurve threshold = threshold_curve(matrix, digest, settings, separator);
            FilterCurve replicate = replicate_curve(matrix, digest, replicates, settings, separator);
            QMetaObject::invokeMethod(
                this,
                [this, number, threshold, replicate, settings, switches] {
                    take_curves(number, threshold, replicate, settings, switches);
                },
                Qt::QueuedConnection);
            if (cancel_) return;
            auto figures = std::make_shared<const OverviewFigures>(
                study_overview(matrix, digest, replicates, settings, separator, &cancel_));
            std::shared_ptr<const HeatMapCells> heat_map;
            if (shown && shown_map && draws_alike(*figures, *shown)) {
                // A field edited, the matrix as it was: the charts stand.
                figures = shown;
                heat_map = shown_map;
            } else {
                // The heat map's cells too: for thousands of samples they take
                // a tenth of a second that the window's thread need not wait.
                heat_map = std::make_shared<const HeatMapCells>(heat_map_cells(*figures));
            }
            QMetaObject::invokeMethod(
                this, [this, number, figures, heat_map] { take_figures(number, figures, heat_map); },
                Qt::QueuedConnection);
        } catch (const OverviewCancelled&) {
        } catch (const std::exception& error) {
            const QString text = from_utf8(error.what());
            QMetaObject::invokeMethod(
                this, [this, number, text] { take_failure(number, text); }, Qt::QueuedConnection);
        }
    });
}

bool OverviewController::current(std::uint64_t number) const {
    return number == request_number_ && window_ && window_->isVisible();
}

void OverviewController::take_curves(std::uint64_t number, const FilterCurve& threshold, const FilterCurve& replicate,
                                     const OverviewSettings& settings, FilterSwitches switches) {
    if (current(number)) window_->show_curves(threshold, replicate, settings, switches);
}

void OverviewController::take_figures(std::uint64_t number, const std::shared_ptr<const OverviewFigures>& figures,
                                      const std::shared_ptr<const HeatMapCells>& heat_map) {
    if (!current(number)) return;
    shown_figures_ = figures;
    shown_heat_map_ = heat_map;
    window_->show_figures(figures, heat_map);
    window_->set_computing(false);
}

void OverviewController::take_failure(std::uint64_t number, const QString& text) {
    if (current(number)) window_->show_failure(text);
}

}  // namespace tabulome::ui
