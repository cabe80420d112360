#pragma once
// The lower page's filter operations: the absolute threshold, the replicate
// threshold with its mode and defining feature, the merging of identical
// columns, "Apply changes" and "Reset all". Each control hands its change to
// the working model, greyed around the step; the panel shows the state that
// comes back. Its layout is filter_panel.ui.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "filters/filter_state.h"
#include "ui/panel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace Ui {
class FilterPanel;
}

namespace tabulome::ui {

// How long a numeric field's text must stand before it is acted on: a
// second, unless a test has made it shorter.
int settle_milliseconds();
void set_settle_milliseconds(int milliseconds);

class FilterPanel : public Panel {
    Q_OBJECT
public:
    explicit FilterPanel(QWidget* parent = nullptr);
    ~FilterPanel() override;

    void set_controls_enabled(bool enabled) override;
    // After a conversion nothing is to apply or reset yet.
    void disable_apply_and_reset();
    // Each box that was checked runs its click handler on the change.
    void uncheck_filter_boxes();
    // A numeric field's text as it stands, typed or settled, read by the
    // fields' rule.
    std::optional<long double> typed_number(NumericField field) const;

signals:
    // A numeric field's text changed; the model hears of it once it settles.
    void field_typed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList tab_order() const override;
    void connect_controls() override;
    void show_state() override;
    void connect_numeric_fields();
    // Hands the texts still waiting to settle to the model now: a step the
    // user starts meanwhile works with what the fields show.
    void settle_typed_fields();
    void settle_field(NumericField field);
    // A filter box set from code runs its handler, as a click would; a box
    // already in that state runs nothing.
    void set_filter_box(QCheckBox* box, bool checked);
    void switch_threshold();
    void switch_replicate_threshold();
    void switch_merging();
    void select_replicate_mode(bool absolute);
    void switch_auto_selection();
    void take_feature_selection();
    // Applying and resetting change the matrix itself: greyed, then the
    // column count and the views follow.
    void change_matrix(const std::function<void(WorkingModel&)>& change);
    void apply_changes();
    void reset_all();

    std::unique_ptr<Ui::FilterPanel> ui_;
    QLabel* feature_example_label_ = nullptr;  // "Example: ..." beside the feature
    // Each numeric field and the wait for its typing to settle. A field whose
    // wait runs holds text the model has not had yet.
    struct NumericEdit {
        QLineEdit* edit = nullptr;
        QTimer* settle = nullptr;
    };
    std::array<NumericEdit, kNumericFieldCount> numeric_edits_{};
};

}  // namespace tabulome::ui
