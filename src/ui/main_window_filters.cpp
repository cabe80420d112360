// The lower page's filter controls: each hands its change to the working
// model, greyed around the step, and shows the state that comes back.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

void TForm1::set_filter_box(QCheckBox* box, bool checked) {
    if (box->isChecked() == checked) return;
    set_checked_quietly(box, checked);
    filter_box_clicked(box);
}

void TForm1::filter_box_clicked(QCheckBox* box) {
    set_buttons_enabled(false);
    const bool on = box->isChecked();
    if (box == use_threshold) model_->set_use_threshold(on);
    else if (box == use_ReplThresh) model_->set_use_replicate(on);
    else if (box == merge_homologous) model_->set_merge(on);
    mirror_filter_controls();
    set_buttons_enabled(true);
}

void TForm1::connect_numeric_fields() {
    const std::pair<QLineEdit*, NumericField> fields[] = {
        {threshold, NumericField::threshold},
        {th_percentage, NumericField::threshold_percentage},
        {repThresholdEdit, NumericField::replicate_threshold},
        {replicate_numberOFreps, NumericField::replicate_count},
        {replicate_percOFreps, NumericField::replicate_percentage},
    };
    for (const auto& [edit, field] : fields) {
        // A burst of typing acts once, on the last text, when it has stood
        // for a second: each change restarts the wait.
        auto* settle = new QTimer(edit);
        settle->setSingleShot(true);
        settle->setInterval(kSettleMilliseconds);
        const NumericField f = field;
        connect(edit, &QLineEdit::textChanged, this, [this, f, settle](const QString& text) {
            model_->edit_field(f, text.toStdString());
            if (f == NumericField::replicate_percentage) mirror_filter_controls();  // the hint table follows each change
            settle->start();
        });
        connect(settle, &QTimer::timeout, this, [this, f] {
            set_buttons_enabled(false);
            model_->settle_field(f);
            mirror_filter_controls();
            set_buttons_enabled(true);
        });
    }
}

}  // namespace tabulome::ui
