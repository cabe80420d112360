#pragma once
// What the window works on after a conversion, and the operations its
// handlers call. The state is kept by concern: the filters' switches, fields,
// marks and applied texts (filter_state.h); which samples are replicates
// (replicate_selection.h); the trimming of names (name_trimmings.h). This
// class holds the matrix and its backup and coordinates the three: the cross
// effects live here (a trimming that moves the positions in the names
// switches the replicate filter off, a reset puts every control back, and so
// on). It knows no widgets: the window shows the state held here and turns
// the observer's calls into message boxes, status texts, guide frames and
// repaints.
//
// A change of a control's state made from here (unchecking the filters after
// applying them, say) runs that control's handler exactly as the user's
// change would; a control already in the wanted state runs nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_deletion.h"
#include "filters/column_digest.h"
#include "filters/column_marks.h"
#include "filters/filter_list.h"
#include "filters/filter_settings.h"
#include "filters/filter_state.h"
#include "filters/name_trimmings.h"
#include "filters/preview_refresh.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_selection.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

class ModelObserver : public ProgressObserver {
public:
    // The preview's cells or marks changed: draw it again.
    virtual void preview_changed() {}
    // A filter's verdict changed and waits to be applied (the red guide frame
    // around "Apply changes").
    virtual void filters_changed() {}
    // A replicate threshold list was built; the window shows the lower page.
    virtual void replicate_list_built() {}
    // Once at the start of every operation of the model, before anything
    // changes: whoever reads the matrix or its digest on another thread stops
    // reading until state_changed().
    virtual void state_changing() {}
    // Once at the end of every operation of the model (however many it ran
    // inside): whoever shows its state shows it again.
    virtual void state_changed() {}
};

class WorkingModel {
public:
    // Without a backup (a caller that never resets: the filter benchmark and
    // the test that compares the model with the pipeline) the matrix is not
    // held twice; "Reset all" is then unavailable.
    enum class Backup { keep, none };

    explicit WorkingModel(ModelObserver& observer, std::string decimal_separator, Backup backup = Backup::keep);

    // --- conversion ---
    // Puts every filter, trimming and replicate control back to its default,
    // running the handlers of those that change, on the current matrix.
    void reset_filter_controls();
    // Takes the converted matrix: backup, untrimmed names, mark arrays, the
    // feature field and the untrimmed sample names shown.
    void take_conversion(OutputMatrix matrix);
    // The numeric fields are read with this separator (the user's), the
    // cells with the conversion's.
    void set_field_separator(std::string separator) { filters_.set_field_separator(std::move(separator)); }

    // --- the filter switches ---
    void set_use_threshold(bool on);
    void set_merge(bool on);
    void set_use_replicate(bool on);
    void select_replicate_mode(bool absolute);
    void set_auto_selection(bool on);

    // --- the numeric fields ---
    // The typing in a field has settled at `text`: a number is taken and
    // acted on; any other text puts the field's default back, with a message.
    // Texts still being typed stay with the window; until they settle, the
    // filters build with the field's last settled number.
    void settle_field(NumericField field, std::string text);
    // A text read by the fields' rule (the user's decimal separator), or nothing.
    std::optional<long double> read_field(std::string_view text) const { return filters_.read_field(text); }
    // The hint table of the replicate share for a text as typed.
    std::string percentage_hint_for(std::string_view text) const;

    // --- replicate groups ---
    // A feature selected with the mouse in the feature field (start and length
    // in characters of the shown first sample name).
    void select_feature(FeatureSelection selection);
    // The group column's cells, rows 0..N+1; the window edits rows 1..N.
    std::vector<std::string>& group_column() { return replicates_.group_column(); }
    const std::vector<std::string>& group_column() const { return replicates_.group_column(); }
    // The group column lost the focus: take over the numbers typed into it.
    void leave_group_column();

    // --- the filters of the list that only a check box and their fields set ---
    // Switches the filter on with these settings (its marks made anew), or
    // off with none.
    void set_listed_filter(FilterId id, std::optional<FilterSettings> settings);
    bool listed_filter_on(FilterId id) const { return listed_filters_[id].has_value(); }

    // --- applying ---
    void apply_changes();
    void reset_all();

    // --- trimming ---
    void set_trim_samples(bool on);
    void set_sample_trim_counts(int front, int back);
    void set_trim_headers(bool on);
    void set_header_trim_counts(int front, int back);

    // --- state ---
    const OutputMatrix& matrix() const { return matrix_; }
    const OutputMatrix& backup() const { return backup_shared_ ? matrix_ : backup_; }
    const ColumnMarks& marks() const { return filters_.marks(); }
    // Each filter's part of the proposed file name, by the filters applied
    // since the last reset.
    const FileNameParts& filter_parameters() const { return filters_.applied_filters(); }
    // The filters applied since the conversion and the trimming that stands,
    // as one run of the filter pipeline applies them to the converted
    // matrix; none when the steps taken have no such form (a filter applied
    // again with other settings, replicate groups typed by hand).
    std::optional<FilterSettings> run_filter_settings() const;
    const FilterControls& controls() const { return filters_.controls(); }
    const std::vector<Replicate>& replicates() const { return replicates_.replicates(); }
    // The untrimmed header of every current column (joined for a merged one).
    const std::vector<std::string>& current_untrimmed_headers() const { return trimmings_.untrimmed_headers(); }
    const std::string& feature_text() const { return replicates_.feature_text(); }
    FeatureSelection feature_selection() const { return replicates_.selection(); }
    const std::string& example_text() const { return replicates_.example_text(); }
    bool manual_groups_active() const { return replicates_.manual(); }
    // The "after filter operations" figure; empty after a conversion.
    std::optional<std::size_t> kept_column_count() const { return filters_.kept_count(); }
    // The trace memo.
    const std::string& trace() const { return trace_; }
    // The mark states of the last column deletion, one per position before it.
    const std::vector<std::string>& last_deletion_states() const { return filters_.deletion_states(); }
    const std::string& percentage_hint() const { return filters_.percentage_hint(); }
    // A numeric field's settled text, read as a number by the filters' rule.
    std::optional<long double> field_number(NumericField field) const { return filters_.field_number(field); }
    const Trimming& sample_trimming() const { return trimmings_.samples(); }
    const Trimming& header_trimming() const { return trimmings_.headers(); }
    const std::string& decimal_separator() const { return filters_.decimal_separator(); }

    // The cells read for the filters, read on first use after a change of
    // the matrix; the window asks for it after a conversion so that the first
    // filter switched on does not wait for it.
    const ColumnDigest& digest();

    bool debug_mode() const { return debug_mode_; }
    void set_debug_mode(bool on) { debug_mode_ = on; }

private:
    friend class StateChange;
    enum class Origin { check_box, radio_button };
    enum class BuildMode { full, keep };

    void refresh_preview();
    // The window follows new delete marks.
    void show_refreshed(const PreviewCounts& counts);
    CheckedFilters checked_filters() const;
    // After applying or resetting: the marks sized to the matrix, nothing
    // marked for deleting, the three filters switched off.
    void restart_filters();
    // Marks through the filter's entry of the list what it would delete,
    // after its check; a refused setting is reported and changes nothing.
    // `replicates`: the groups formed here, for the replicate filter.
    bool mark_filter(FilterId id, const FilterSettings& settings, const std::vector<Replicate>* replicates = nullptr);
    bool build_threshold_list();
    bool build_replicate_threshold_list(BuildMode mode);
    BuildMode current_build_mode() const { return replicates_.manual() ? BuildMode::keep : BuildMode::full; }
    void replicate_switched(Origin origin);
    void auto_select_feature();
    bool require_number(NumericField field, long double& value);
    // The filters about to be applied join those applied since the conversion
    // and add to the file-name parts.
    void note_applied_filters();
    // The first sample name as shown goes into the feature field.
    void show_first_sample_name();
    // The backup becomes a copy of its own, before the matrix changes.
    void separate_backup();
    // The matrix, to show names in, trimmed or not.
    OutputMatrix& names_target(bool trimmed);
    // The digest follows a deletion of the matrix's columns.
    void note_digest_removal(const std::vector<bool>& remove);
    // The columns were replaced: the digest is read again and marks counted
    // again when next needed.
    void forget_column_figures();

    ModelObserver& observer_;
    int operations_running_ = 0;
    bool keep_backup_;
    bool debug_mode_ = false;

    OutputMatrix matrix_;
    // Until the matrix first differs from the conversion (applying the
    // filters, trimming names, cutting columns), the matrix is its own backup
    // and the matrix of a large study is not held twice. Applying then moves
    // it, and its digest, into the backup and gathers the filtered matrix
    // anew; "Reset all" moves them back.
    OutputMatrix backup_;
    bool backup_shared_ = false;
    std::optional<ColumnDigest> digest_;
    std::optional<ColumnDigest> backup_digest_;
    // Columns deleted since the digest was read are dropped from it only when
    // a filter next reads it (after the last apply none may): these are the
    // columns that stay, of digest_ or, while that is empty, of the backup's.
    std::optional<std::vector<std::uint32_t>> digest_kept_;
    // What the replicate marks were counted for. Deleting columns keeps each
    // column's cells, so the marks of the kept columns stay true and need not
    // be counted again while the requirement and the groups are the same.
    struct ReplicateMarksBasis {
        ReplicateRequirement requirement;
        std::vector<std::int32_t> groups;  // by row
        bool operator==(const ReplicateMarksBasis& other) const;
    };
    std::optional<ReplicateMarksBasis> replicate_marks_basis_;
    FilterState filters_;
    PerFilter<std::optional<FilterSettings>> listed_filters_;
    FilterSettings applied_settings_;
    bool applied_as_one_run_ = true;
    ReplicateSelection replicates_;
    NameTrimmings trimmings_;
    std::string trace_;
};

}  // namespace tabulome
