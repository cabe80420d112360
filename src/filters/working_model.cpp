#include "filters/working_model.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "core/column_gather.h"
#include "core/identifier_rule.h"
#include "filters/column_deletion.h"
#include "filters/filter_application.h"
#include "filters/identical_columns.h"
#include "filters/replicate_threshold.h"
#include "filters/threshold_filter.h"

namespace tabulome {

namespace {

std::string not_a_number_message(std::string_view text) {
    return "\"" + std::string(text) + "\" is not a valid number.";
}

}  // namespace

// Held by every operation of the model: the outermost one tells the observer
// when it begins and when it ends. A new operation cannot forget either.
class StateChange {
public:
    explicit StateChange(WorkingModel& model) : model_(model) {
        if (model_.operations_running_++ == 0) model_.observer_.state_changing();
    }
    ~StateChange() {
        if (--model_.operations_running_ == 0) model_.observer_.state_changed();
    }
    StateChange(const StateChange&) = delete;
    StateChange& operator=(const StateChange&) = delete;

private:
    WorkingModel& model_;
};

WorkingModel::WorkingModel(ModelObserver& observer, std::string decimal_separator, Backup backup)
    : observer_(observer), keep_backup_(backup == Backup::keep), filters_(std::move(decimal_separator)) {}

// --- conversion ---

void WorkingModel::reset_filter_controls() {
    const StateChange change(*this);
    auto reset_field = [&](NumericField field) {
        const std::string wanted = numeric_field_default(field);
        if (!same_identifier(controls().field(field), wanted)) settle_field(field, wanted);
    };
    set_use_threshold(false);
    reset_field(NumericField::threshold);
    reset_field(NumericField::threshold_percentage);
    set_use_replicate(false);
    reset_field(NumericField::replicate_threshold);
    select_replicate_mode(false);
    reset_field(NumericField::replicate_percentage);
    reset_field(NumericField::replicate_count);
    set_auto_selection(true);
    set_merge(false);
    for (const FilterEntry& filter : filter_list()) set_listed_filter(filter.id, std::nullopt);
    set_trim_samples(false);
    set_trim_headers(false);
    trimmings_.samples().front_shown = 0;
    replicates_.forget_groups();
}

void WorkingModel::take_conversion(OutputMatrix matrix) {
    const StateChange change(*this);
    matrix_ = std::move(matrix);
    forget_column_figures();
    backup_digest_.reset();
    backup_ = OutputMatrix();
    backup_shared_ = keep_backup_;
    filters_.marks().resize(matrix_.column_count());
    trimmings_.take_names(matrix_);
    // The sample-name trimming runs once with its box unchecked: the
    // untrimmed names are shown and the first goes into the feature field.
    trimmings_.show_sample_names(names_target(trimmings_.samples().on));
    if (matrix_.row_count() > 1) replicates_.show_feature_text(matrix_.cell(kSampleColumn, 1));
    filters_.kept_count().reset();
    replicates_.take_matrix();
    applied_settings_ = FilterSettings{};
    applied_as_one_run_ = true;
}

const ColumnDigest& WorkingModel::digest() {
    if (digest_kept_) {
        if (digest_) digest_->keep_columns(*digest_kept_);
        else digest_ = backup_digest_->with_columns(*digest_kept_);
        digest_kept_.reset();
    }
    if (!digest_) {
        // An operation of its own when none runs: whoever reads the model
        // elsewhere waits while the window paints meanwhile.
        const StateChange change(*this);
        digest_.emplace(matrix_, decimal_separator(), [this] { observer_.keep_alive(); });
    }
    return *digest_;
}

void WorkingModel::note_digest_removal(const std::vector<bool>& remove) {
    if (digest_kept_) {
        std::size_t k = 0;
        for (std::size_t c = 0; c < digest_kept_->size(); ++c)
            if (c >= remove.size() || !remove[c]) (*digest_kept_)[k++] = (*digest_kept_)[c];
        digest_kept_->resize(k);
    } else if (digest_) {
        digest_kept_ = kept_columns(remove, digest_->column_count());
    }
}

void WorkingModel::forget_column_figures() {
    digest_.reset();
    digest_kept_.reset();
    replicate_marks_basis_.reset();
}

bool WorkingModel::ReplicateMarksBasis::operator==(const ReplicateMarksBasis& other) const {
    const ReplicateRequirement& a = requirement;
    const ReplicateRequirement& b = other.requirement;
    return a.threshold == b.threshold && a.absolute == b.absolute && a.count == b.count &&
           a.percentage == b.percentage && groups == other.groups;
}

// --- preview ---

CheckedFilters WorkingModel::checked_filters() const {
    CheckedFilters checked;
    checked[FilterId::threshold] = controls().use_threshold;
    checked[FilterId::replicate] = controls().use_replicate;
    checked[FilterId::merge] = controls().merge;
    for (const FilterEntry& filter : filter_list())
        if (listed_filters_[filter.id]) checked[filter.id] = true;
    return checked;
}

void WorkingModel::refresh_preview() {
    show_refreshed(refresh_delete_marks(filters_.marks(), checked_filters(), observer_));
}

void WorkingModel::show_refreshed(const PreviewCounts& counts) {
    if (debug_mode_) observer_.information(preview_debug_message(counts));
    filters_.kept_count() = counts.kept;
    observer_.status("Repainting table...");
    observer_.preview_changed();
}

// --- absolute threshold ---

bool WorkingModel::require_number(NumericField field, long double& value) {
    const auto number = filters_.field_number(field);
    if (!number) {
        observer_.failure(not_a_number_message(controls().field(field)));
        return false;
    }
    value = *number;
    return true;
}

bool WorkingModel::mark_filter(FilterId id, const FilterSettings& settings, const std::vector<Replicate>* replicates) {
    const FilterEntry& filter = filter_entry(id);
    // Everything is checked before a mark changes.
    if (filter.check) {
        try {
            filter.check(settings, matrix_);
        } catch (const FilterError& error) {
            // The window names the percentage as typed in its field.
            observer_.failure(
                error.setting() == FilterSetting::threshold_percentage
                    ? percentage_out_of_range_message(controls().field(NumericField::threshold_percentage))
                    : std::string(error.what()));
            return false;
        }
    }
    filter.mark(
        settings,
        FilterInputs{matrix_, digest(), decimal_separator(), observer_, &trimmings_.untrimmed_headers(), replicates},
        filters_.marks());
    return true;
}

bool WorkingModel::build_threshold_list() {
    // A settled text that no longer reads as a number (the decimal separator
    // changed since), or an allowed count beyond 32 bits, leaves the list as
    // it was.
    FilterSettings settings;
    ThresholdSettings& threshold = settings.threshold.emplace();
    if (!require_number(NumericField::threshold, threshold.threshold) ||
        !require_number(NumericField::threshold_percentage, threshold.percentage))
        return false;
    return mark_filter(FilterId::threshold, settings);
}

void WorkingModel::set_use_threshold(bool on) {
    const StateChange change(*this);
    if (controls().use_threshold == on) return;
    filters_.controls().use_threshold = on;
    if (on) {
        if (!build_threshold_list()) return;
        observer_.filters_changed();
    }
    refresh_preview();
}

// --- merging ---

void WorkingModel::set_merge(bool on) {
    const StateChange change(*this);
    if (controls().merge == on) return;
    filters_.controls().merge = on;
    if (on) {
        FilterSettings settings;
        settings.merge = true;
        mark_filter(FilterId::merge, settings);
        if (debug_mode_) trace_ += homolog_trace(matrix_, marks().duplicate_links);
        observer_.filters_changed();
    }
    refresh_preview();
}

// --- replicate threshold ---

void WorkingModel::auto_select_feature() {
    observer_.status("status: searching for replicates");
    replicates_.select_automatically(matrix_);
    observer_.status("automatic replicate selection done.");
}

bool WorkingModel::build_replicate_threshold_list(BuildMode mode) {
    ReplicateRequirement requirement;
    requirement.absolute = controls().absolute_mode;
    if (!require_number(NumericField::replicate_threshold, requirement.threshold)) return false;
    if (requirement.absolute ? !require_number(NumericField::replicate_count, requirement.count)
                             : !require_number(NumericField::replicate_percentage, requirement.percentage))
        return false;

    std::int32_t groups = 0;
    if (mode == BuildMode::full) {
        observer_.status("building replicate threshold list...");
        groups = replicates_.regroup(trimmings_.untrimmed_sample_names(), trimmings_.hidden_front());
        if (debug_mode_) observer_.information(replicate_list_text(replicates()));
    } else {
        groups = replicates_.group_count();
    }
    const std::string sizes = group_sizes_text(group_sizes(replicates(), groups));
    if (debug_mode_) observer_.information(sizes);

    ReplicateMarksBasis basis{requirement, {}};
    basis.groups.reserve(replicates().size());
    for (const Replicate& replicate : replicates()) basis.groups.push_back(replicate.group_index);
    if (replicate_marks_basis_ != basis) {
        replicate_marks_basis_.reset();
        // The groups are the ones formed here; the feature is not read again.
        FilterSettings settings;
        settings.replicate = ReplicateSettings{requirement, std::nullopt};
        if (!mark_filter(FilterId::replicate, settings, &replicates())) return false;
        replicate_marks_basis_ = std::move(basis);
    }
    trace_ = replicate_trace(marks().of(FilterId::replicate));
    observer_.status("Replicate threshold list built.");
    observer_.status("Repainting table...");
    observer_.replicate_list_built();
    return true;
}

void WorkingModel::replicate_switched(Origin origin) {
    if (origin == Origin::check_box) {
        if (controls().auto_selection) auto_select_feature();
        replicates_.set_manual(false);
        build_replicate_threshold_list(BuildMode::full);
    } else if (replicates_.manual()) {
        build_replicate_threshold_list(BuildMode::keep);
    } else {
        if (controls().auto_selection) auto_select_feature();
        build_replicate_threshold_list(BuildMode::full);
    }
    observer_.filters_changed();
    refresh_preview();
}

void WorkingModel::set_use_replicate(bool on) {
    const StateChange change(*this);
    if (controls().use_replicate == on) return;
    filters_.controls().use_replicate = on;
    replicate_switched(Origin::check_box);
}

void WorkingModel::select_replicate_mode(bool absolute) {
    const StateChange change(*this);
    if (controls().absolute_mode == absolute) return;
    filters_.controls().absolute_mode = absolute;
    if (controls().use_replicate) replicate_switched(Origin::radio_button);
}

void WorkingModel::set_auto_selection(bool on) {
    const StateChange change(*this);
    if (controls().auto_selection == on) return;
    filters_.controls().auto_selection = on;
    // Switching the filter off and on again selects the feature anew.
    if (on && controls().use_replicate) {
        set_use_replicate(false);
        set_use_replicate(true);
    }
}

void WorkingModel::select_feature(FeatureSelection selection) {
    const StateChange change(*this);
    replicates_.select(selection);
    replicates_.set_manual(false);
    filters_.controls().auto_selection = false;  // unchecking it runs nothing more
    build_replicate_threshold_list(BuildMode::full);
    refresh_preview();
    observer_.filters_changed();
}

void WorkingModel::leave_group_column() {
    const StateChange change(*this);
    const GroupColumnEdit edit = replicates_.take_group_column();
    for (const std::string& message : edit.invalid_messages) observer_.information(message);
    observer_.information(edit.change_list);
    build_replicate_threshold_list(BuildMode::keep);
    refresh_preview();
}

// --- numeric fields ---

void WorkingModel::settle_field(NumericField field, std::string text) {
    const StateChange change(*this);
    const bool is_number = filters_.read_field(text).has_value();
    filters_.set_field_text(field, std::move(text));
    auto put_default_back = [&] {
        // Putting the default back is itself a change of the field, acted on
        // before the message is shown.
        settle_field(field, numeric_field_default(field));
        observer_.information(kOnlyNumbersMessage);
    };
    switch (field) {
    case NumericField::threshold:
    case NumericField::threshold_percentage:
        if (!is_number) {
            put_default_back();
        } else if (controls().use_threshold && build_threshold_list()) {
            refresh_preview();
            observer_.filters_changed();
        }
        break;
    case NumericField::replicate_threshold:
        if (!is_number) {
            put_default_back();
            if (controls().use_replicate) build_replicate_threshold_list(current_build_mode());
        } else if (controls().use_replicate && build_replicate_threshold_list(current_build_mode())) {
            observer_.filters_changed();
        }
        refresh_preview();
        break;
    case NumericField::replicate_count:
    case NumericField::replicate_percentage: {
        const bool mode_in_use = (field == NumericField::replicate_count) == controls().absolute_mode;
        if (!is_number) {
            put_default_back();
        } else if (controls().use_replicate && mode_in_use && build_replicate_threshold_list(current_build_mode())) {
            refresh_preview();
            observer_.filters_changed();
        }
        break;
    }
    }
    if (field == NumericField::replicate_percentage) filters_.refresh_percentage_hint();
}

std::string WorkingModel::percentage_hint_for(std::string_view text) const {
    return percentage_hint_table(text, read_field(text));
}

// --- applying and resetting ---

void WorkingModel::apply_changes() {
    const StateChange change(*this);
    note_applied_filters();
    // Deleting clears every mark; the replicate marks of the kept columns
    // come back, as they still hold (see ReplicateMarksBasis).
    std::vector<char> replicate_marks = marks().of(FilterId::replicate);
    const auto follow_removal = [&](const std::vector<bool>& remove) {
        note_digest_removal(remove);
        std::size_t k = 0;
        for (std::size_t c = 0; c < replicate_marks.size(); ++c)
            if (c >= remove.size() || !remove[c]) replicate_marks[k++] = replicate_marks[c];
        replicate_marks.resize(k);
    };
    FilterApplication how;
    how.columns_alongside = &trimmings_.untrimmed_headers();
    how.debug_mode = debug_mode_;
    how.refreshed = [&](const PreviewCounts& counts) {
        show_refreshed(counts);
        observer_.status("Applying filters...");
    };
    // Joining writes the survivors' headers into the matrix. While it is
    // still the backup, their own headers go back once the filtered matrix
    // has been gathered.
    std::vector<std::pair<std::size_t, std::string>> own_headers;
    if (backup_shared_) {
        how.before_joining = [&](const std::vector<DuplicateLink>& links) {
            std::vector<char> saved(matrix_.column_count(), 0);
            for (std::size_t c = 2; c < links.size() && c < matrix_.column_count(); ++c) {
                if (!links[c].is_duplicate) continue;
                const auto t = static_cast<std::size_t>(links[c].duplicate_of);
                if (t < saved.size() && !saved[t]) {
                    saved[t] = 1;
                    own_headers.emplace_back(t, std::string(matrix_.cell(t, kHeaderRow)));
                }
            }
        };
        how.removal = [&](const std::vector<bool>& remove) {
            OutputMatrix filtered = matrix_.without_columns(remove);
            for (const auto& [column, header] : own_headers) matrix_.set_cell(column, kHeaderRow, header);
            backup_ = std::move(matrix_);
            matrix_ = std::move(filtered);
            // The backup's digest stays the backup's; the filtered matrix's
            // is gathered from it when next read.
            backup_digest_ = std::move(digest_);
            digest_.reset();
            if (backup_digest_) {
                digest_kept_.emplace(backup_digest_->column_count());
                std::iota(digest_kept_->begin(), digest_kept_->end(), std::uint32_t{0});
            }
            follow_removal(remove);
            backup_shared_ = false;
        };
    } else {
        how.removal = [&](const std::vector<bool>& remove) {
            matrix_.remove_columns(remove);
            follow_removal(remove);
        };
    }
    filters_.deletion_states() =
        apply_filters(matrix_, filters_.marks(), checked_filters(), observer_, how).deletion_states;
    // Switching the replicate filter off below counts its marks again only
    // when it was on; otherwise they stay cleared, and count again when next
    // needed.
    if (replicate_marks_basis_ && controls().use_replicate)
        filters_.marks().of(FilterId::replicate) = std::move(replicate_marks);
    else replicate_marks_basis_.reset();
    trace_ = deletion_trace(filters_.deletion_states());
    restart_filters();
}

void WorkingModel::note_applied_filters() {
    // Marks stand only for fields that read as numbers, so these do.
    const auto number = [&](NumericField field) { return field_number(field).value_or(0); };
    FilterSettings step;
    if (controls().use_threshold)
        step.threshold = ThresholdSettings{number(NumericField::threshold), number(NumericField::threshold_percentage)};
    if (controls().use_replicate) {
        if (replicates_.manual()) applied_as_one_run_ = false;
        // The groups came from the feature in the names as shown; the
        // pipeline reads it in the untrimmed names.
        const FeatureSelection shown = replicates_.selection();
        const FeatureSelection untrimmed{shown.start + static_cast<std::size_t>(trimmings_.hidden_front()),
                                         shown.length};
        step.replicate =
            ReplicateSettings{{number(NumericField::replicate_threshold), controls().absolute_mode,
                               number(NumericField::replicate_count), number(NumericField::replicate_percentage)},
                              untrimmed};
    }
    step.merge = controls().merge;
    // The file name shows the settings as typed into the fields.
    const auto text = [&](NumericField field) { return controls().field(field); };
    note_file_name_parts(
        filters_.applied_filters(), step,
        SettingTexts{text(NumericField::threshold), text(NumericField::threshold_percentage),
                     text(NumericField::replicate_threshold), text(NumericField::replicate_count),
                     text(NumericField::replicate_percentage), std::string(replicates_.selected_feature())});
    for (const FilterEntry& filter : filter_list())
        if (const std::optional<FilterSettings>& listed = listed_filters_[filter.id]) filter.join(step, *listed);
    // Each filter keeps a column by its own cells, so filters applied one
    // after another delete what they delete applied together.
    for (const FilterEntry& filter : filter_list())
        if (filter.is_on(step) && !filter.join(applied_settings_, step)) applied_as_one_run_ = false;
}

std::optional<FilterSettings> WorkingModel::run_filter_settings() const {
    if (!applied_as_one_run_) return std::nullopt;
    FilterSettings settings = applied_settings_;
    const auto counts = [](const Trimming& trimming) -> std::optional<TrimCounts> {
        if (!trimming.on) return std::nullopt;
        return TrimCounts{trimming.front_shown, trimming.back_shown};
    };
    settings.sample_trimming = counts(sample_trimming());
    settings.header_trimming = counts(header_trimming());
    return settings;
}

void WorkingModel::separate_backup() {
    if (!backup_shared_) return;
    backup_ = matrix_;
    backup_digest_ = digest_;
    backup_shared_ = false;
}

OutputMatrix& WorkingModel::names_target(bool trimmed) {
    // Untrimmed names are the backup's own: only trimmed ones part the two.
    if (trimmed) separate_backup();
    return matrix_;
}

void WorkingModel::restart_filters() {
    filters_.marks().resize(matrix_.column_count());
    filters_.marks().clear_delete_marks();
    observer_.preview_changed();
    set_use_threshold(false);
    set_use_replicate(false);
    set_merge(false);
    for (const FilterEntry& filter : filter_list()) set_listed_filter(filter.id, std::nullopt);
}

void WorkingModel::set_listed_filter(FilterId id, std::optional<FilterSettings> settings) {
    const StateChange change(*this);
    if (!settings && !listed_filters_[id]) return;
    listed_filters_[id] = std::move(settings);
    if (const std::optional<FilterSettings>& on = listed_filters_[id]) {
        if (mark_filter(id, *on)) observer_.filters_changed();
    }
    refresh_preview();
}

void WorkingModel::reset_all() {
    const StateChange change(*this);
    if (!keep_backup_) throw std::logic_error("reset without a backup");
    filters_.forget_applied_filters();
    applied_settings_ = FilterSettings{};
    applied_as_one_run_ = true;
    if (!backup_shared_) {
        matrix_ = std::move(backup_);
        backup_ = OutputMatrix();
        forget_column_figures();
        digest_ = std::move(backup_digest_);  // none: read again on first use
        backup_digest_.reset();
        backup_shared_ = true;
    }
    trimmings_.restore_headers();
    restart_filters();
    filters_.kept_count() = matrix_.column_count();
    set_trim_samples(false);
    set_trim_headers(false);
}

// --- trimming ---

void WorkingModel::show_first_sample_name() {
    replicates_.show_feature_text(matrix_.row_count() > 1 ? matrix_.cell(kSampleColumn, 1) : std::string_view{});
}

void WorkingModel::set_trim_samples(bool on) {
    const StateChange change(*this);
    if (trimmings_.samples().on == on) return;
    trimmings_.samples().on = on;
    if (on) {
        set_sample_trim_counts(trimmings_.samples().front, trimmings_.samples().back);
    } else {
        trimmings_.show_sample_names(names_target(trimmings_.samples().on));
        // The replicate filter is left alone; new features use no front count.
        if (matrix_.row_count() > 1) show_first_sample_name();
        observer_.preview_changed();
    }
}

void WorkingModel::set_sample_trim_counts(int front, int back) {
    const StateChange change(*this);
    if (!trimmings_.set_sample_counts(front, back)) return;
    trimmings_.show_sample_names(names_target(trimmings_.samples().on));
    // Positions in the shown names have moved: the replicate filter is
    // switched off and the feature must be selected anew.
    if (controls().use_replicate) {
        set_use_replicate(false);
        refresh_preview();
    }
    show_first_sample_name();
    replicates_.clear_example();
    observer_.preview_changed();
}

void WorkingModel::set_trim_headers(bool on) {
    const StateChange change(*this);
    if (trimmings_.headers().on == on) return;
    trimmings_.headers().on = on;
    if (on) {
        set_header_trim_counts(trimmings_.headers().front, trimmings_.headers().back);
    } else {
        trimmings_.show_headers(names_target(trimmings_.headers().on));
        observer_.preview_changed();
    }
}

void WorkingModel::set_header_trim_counts(int front, int back) {
    const StateChange change(*this);
    if (!trimmings_.set_header_counts(front, back)) return;
    trimmings_.show_headers(names_target(trimmings_.headers().on));
    observer_.preview_changed();
}

}  // namespace tabulome
