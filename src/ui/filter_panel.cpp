#include "ui/filter_panel.h"

#include <QMouseEvent>
#include <QTimer>

#include "filters/filter_settings.h"
#include "filters/header_prefix_filter.h"
#include "filters/working_model.h"
#include "ui/guide_frame.h"
#include "ui/tooltip_style.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui_filter_panel.h"

namespace tabulome::ui {

namespace {

int g_settle_milliseconds = 1000;

}  // namespace

int settle_milliseconds() { return g_settle_milliseconds; }
void set_settle_milliseconds(int milliseconds) { g_settle_milliseconds = milliseconds; }

FilterPanel::FilterPanel(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::FilterPanel>()) {
    set_up_form(*ui_);
    // The layout's object names stay for the tests; the code uses names
    // that say what the controls are.
    feature_example_label_ = ui_->Label9;
    // The fields start at the run's defaults.
    const ThresholdSettings threshold;
    ui_->threshold->setText(from_utf8(setting_number_text(threshold.threshold)));
    ui_->th_percentage->setText(from_utf8(setting_number_text(threshold.percentage)));
    const ReplicateSettings replicate;
    const ReplicateRequirement& requirement = replicate.requirement;
    ui_->repThresholdEdit->setText(from_utf8(setting_number_text(requirement.threshold)));
    ui_->replicate_numberOFreps->setText(from_utf8(setting_number_text(requirement.count)));
    ui_->replicate_percOFreps->setText(from_utf8(setting_number_text(requirement.percentage)));
    (requirement.absolute ? ui_->rep_thresh_UseAbsolut : ui_->rep_thresh_UsePercent)->setChecked(true);
    ui_->repl_auto_selection->setChecked(!replicate.feature);
}

FilterPanel::~FilterPanel() = default;

QStringList FilterPanel::tab_order() const {
    return {"use_threshold",
            "threshold",
            "th_percentage",
            "use_ReplThresh",
            "repThresholdEdit",
            "rep_thresh_UseAbsolut",
            "replicate_numberOFreps",
            "rep_thresh_UsePercent",
            "replicate_percOFreps",
            "replicate_ident_select",
            "repl_auto_selection",
            "merge_homologous",
            "drop_prefix",
            "prefix_text",
            "Apply_changes",
            "Reset_all"};
}

void FilterPanel::connect_controls() {
    set_hint(ui_->replicate_percOFreps, with_line_feeds(from_utf8(context().model.percentage_hint())));
    connect(ui_->use_threshold, &QCheckBox::clicked, this, &FilterPanel::switch_threshold);
    connect(ui_->use_ReplThresh, &QCheckBox::clicked, this, &FilterPanel::switch_replicate_threshold);
    connect(ui_->merge_homologous, &QCheckBox::clicked, this, &FilterPanel::switch_merging);
    // A radio button acts when it becomes the checked one.
    connect(ui_->rep_thresh_UseAbsolut, &QRadioButton::toggled, this, [this](bool on) {
        if (on) select_replicate_mode(true);
    });
    connect(ui_->rep_thresh_UsePercent, &QRadioButton::toggled, this, [this](bool on) {
        if (on) select_replicate_mode(false);
    });
    connect(ui_->repl_auto_selection, &QCheckBox::clicked, this, &FilterPanel::switch_auto_selection);
    ui_->replicate_ident_select->installEventFilter(this);
    connect(ui_->Apply_changes, &QPushButton::clicked, this, &FilterPanel::apply_changes);
    connect(ui_->Reset_all, &QPushButton::clicked, this, &FilterPanel::reset_all);
    connect_numeric_fields();
    // The filters of the list that a check box and their fields set: on with
    // the fields as they stand, and again whenever a field has settled.
    const auto listed = [this](FilterId id, QCheckBox* box, QLineEdit* field,
                               std::function<FilterSettings()> settings) {
        const auto switch_filter = [this, id, box, settings] {
            const std::optional<FilterSettings> on = box->isChecked() ? std::optional(settings()) : std::nullopt;
            context().host.run_greyed([&] { context().model.set_listed_filter(id, on); });
        };
        connect(box, &QCheckBox::clicked, this, switch_filter);
        auto* settle = new QTimer(field);
        settle->setSingleShot(true);
        settle->setInterval(settle_milliseconds());
        connect(field, &QLineEdit::textChanged, settle, qOverload<>(&QTimer::start));
        connect(settle, &QTimer::timeout, this, [box, switch_filter] {
            if (box->isChecked()) switch_filter();
        });
    };
    listed(FilterId::header_prefix, ui_->drop_prefix, ui_->prefix_text, [this] {
        FilterSettings settings;
        settings.dropped_prefixes = dropped_prefixes_in(ui_->prefix_text->text().toStdString());
        return settings;
    });
}

void FilterPanel::set_controls_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui_->use_threshold, ui_->threshold, ui_->th_percentage, ui_->use_ReplThresh, ui_->repThresholdEdit,
             ui_->replicate_numberOFreps, ui_->replicate_ident_select, ui_->merge_homologous, ui_->Apply_changes,
             ui_->Reset_all, ui_->repl_auto_selection, ui_->rep_thresh_UsePercent, ui_->replicate_percOFreps,
             ui_->drop_prefix, ui_->prefix_text})
        control->setEnabled(enabled);
}

void FilterPanel::disable_apply_and_reset() {
    ui_->Apply_changes->setEnabled(false);
    ui_->Reset_all->setEnabled(false);
}

void FilterPanel::show_state() {
    const WorkingModel& model = context().model;
    const FilterControls& controls = model.controls();
    set_checked_quietly(ui_->use_threshold, controls.use_threshold);
    set_checked_quietly(ui_->use_ReplThresh, controls.use_replicate);
    set_checked_quietly(ui_->merge_homologous, controls.merge);
    set_checked_quietly(ui_->drop_prefix, model.listed_filter_on(FilterId::header_prefix));
    set_checked_quietly(controls.absolute_mode ? ui_->rep_thresh_UseAbsolut : ui_->rep_thresh_UsePercent, true);
    set_checked_quietly(ui_->repl_auto_selection, controls.auto_selection);
    // A field still being typed keeps its text until the text settles.
    for (std::size_t i = 0; i < kNumericFieldCount; ++i) {
        const NumericEdit& field = numeric_edits_[i];
        if (!field.settle->isActive()) set_text_quietly(field.edit, controls.field(static_cast<NumericField>(i)));
    }
    if (!numeric_edits_[static_cast<std::size_t>(NumericField::replicate_percentage)].settle->isActive())
        set_hint(ui_->replicate_percOFreps, with_line_feeds(from_utf8(model.percentage_hint())));

    set_text_quietly(ui_->replicate_ident_select, model.feature_text());
    const FeatureSelection selection = model.feature_selection();
    if (selection.length > 0)
        ui_->replicate_ident_select->setSelection(static_cast<int>(selection.start),
                                                  static_cast<int>(selection.length));
    else ui_->replicate_ident_select->deselect();
    feature_example_label_->setText(from_utf8(model.example_text()));
    feature_example_label_->adjustSize();
}

void FilterPanel::set_filter_box(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    set_checked_quietly(box, checked);
    if (box == ui_->use_threshold) switch_threshold();
    else if (box == ui_->use_ReplThresh) switch_replicate_threshold();
    else switch_merging();
}

void FilterPanel::uncheck_filter_boxes() {
    set_filter_box(ui_->use_threshold, false);
    set_filter_box(ui_->use_ReplThresh, false);
    set_filter_box(ui_->merge_homologous, false);
    if (ui_->drop_prefix->isChecked()) ui_->drop_prefix->click();
}

void FilterPanel::switch_threshold() {
    const bool on = ui_->use_threshold->isChecked();
    settle_typed_fields();
    context().host.run_greyed([&] { context().model.set_use_threshold(on); });
}

void FilterPanel::switch_replicate_threshold() {
    const bool on = ui_->use_ReplThresh->isChecked();
    settle_typed_fields();
    context().host.run_greyed([&] { context().model.set_use_replicate(on); });
}

void FilterPanel::switch_merging() {
    const bool on = ui_->merge_homologous->isChecked();
    settle_typed_fields();
    context().host.run_greyed([&] { context().model.set_merge(on); });
}

void FilterPanel::connect_numeric_fields() {
    const std::pair<QLineEdit*, NumericField> fields[] = {
        {ui_->threshold, NumericField::threshold},
        {ui_->th_percentage, NumericField::threshold_percentage},
        {ui_->repThresholdEdit, NumericField::replicate_threshold},
        {ui_->replicate_numberOFreps, NumericField::replicate_count},
        {ui_->replicate_percOFreps, NumericField::replicate_percentage},
    };
    for (const auto& [edit, field] : fields) {
        // A burst of typing acts once, on the last text, when it has stood
        // for a second: each change restarts the wait.
        auto* settle = new QTimer(edit);
        settle->setSingleShot(true);
        settle->setInterval(settle_milliseconds());
        numeric_edits_[static_cast<std::size_t>(field)] = {edit, settle};
        const NumericField f = field;
        connect(edit, &QLineEdit::textChanged, this, [this, f, edit, settle](const QString& text) {
            settle->start();
            // The share's hint follows each keystroke, as the curves do.
            if (f == NumericField::replicate_percentage)
                set_hint(edit, with_line_feeds(from_utf8(context().model.percentage_hint_for(text.toStdString()))));
            emit field_typed();
        });
        connect(settle, &QTimer::timeout, this, [this, f, settle] {
            // A step that lets the window paint is no time to start another:
            // the field settles once it is over.
            if (context().host.step_running()) settle->start();
            else settle_field(f);
        });
    }
}

void FilterPanel::settle_field(NumericField field) {
    const NumericEdit& numeric = numeric_edits_[static_cast<std::size_t>(field)];
    numeric.settle->stop();
    const std::string text = numeric.edit->text().toStdString();
    context().host.run_greyed([&] { context().model.settle_field(field, text); });
}

// A step's handler reads its own control before this: the model's answer to
// the settled text shows the state it knows, which the control then gets back.
void FilterPanel::settle_typed_fields() {
    for (std::size_t i = 0; i < kNumericFieldCount; ++i)
        if (numeric_edits_[i].settle->isActive()) settle_field(static_cast<NumericField>(i));
}

std::optional<long double> FilterPanel::typed_number(NumericField field) const {
    return context().model.read_field(numeric_edits_[static_cast<std::size_t>(field)].edit->text().toStdString());
}

void FilterPanel::select_replicate_mode(bool absolute) {
    settle_typed_fields();
    // The switch handler runs only while the filter is on.
    WorkingModel& model = context().model;
    if (ui_->use_ReplThresh->isChecked()) context().host.run_greyed([&] { model.select_replicate_mode(absolute); });
    else model.select_replicate_mode(absolute);
}

void FilterPanel::switch_auto_selection() {
    const bool on = ui_->repl_auto_selection->isChecked();
    settle_typed_fields();
    WorkingModel& model = context().model;
    if (on && ui_->use_ReplThresh->isChecked()) context().host.run_greyed([&] { model.set_auto_selection(true); });
    else model.set_auto_selection(on);
}

bool FilterPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == ui_->replicate_ident_select) {
        // After the field's own handling, so that the selection is complete.
        QTimer::singleShot(0, this, &FilterPanel::take_feature_selection);
    }
    return Panel::eventFilter(watched, event);
}

void FilterPanel::take_feature_selection() {
    QLineEdit* field = ui_->replicate_ident_select;
    if (!field->isEnabled()) return;
    // Qt counts UTF-16 units; the feature is counted in characters.
    const QString text = field->text();
    const int start = std::max(0, field->selectionStart());
    const int length = field->selectionLength();
    const auto characters = [&](int from, int count) {
        return static_cast<std::size_t>(text.mid(from, count).toUcs4().size());
    };
    const FeatureSelection selection{characters(0, start), characters(start, length)};
    context().host.run_greyed([&] { context().model.select_feature(selection); });
}

void FilterPanel::change_matrix(const std::function<void(WorkingModel&)>& change) {
    PanelHost& host = context().host;
    WorkingModel& model = context().model;
    host.run_greyed([&] {
        change(model);
        host.show_column_count(model.matrix().column_count());
        host.reload_views();
    });
}

void FilterPanel::apply_changes() {
    settle_typed_fields();
    PanelHost& host = context().host;
    change_matrix([&](WorkingModel& model) {
        model.apply_changes();
        if (host.debug_mode()) host.list_deletion_states(model.last_deletion_states());
    });
    ui_->Reset_all->setEnabled(true);
    ui_->Apply_changes->setEnabled(false);
    ui_->Image_Apply_changes->setVisible(false);
    host.show_guide("Image_Export_Preview", true);
}

void FilterPanel::reset_all() {
    settle_typed_fields();
    change_matrix([](WorkingModel& model) { model.reset_all(); });
}

}  // namespace tabulome::ui
