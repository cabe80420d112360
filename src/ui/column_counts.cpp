/*
 * Shows two column counts in the panel's form: the count passed to show_column_count, and the
 * working model's kept count, refreshed by show_state.
 */
#include "ui/column_counts.h"

#include "filters/working_model.h"
#include "ui_column_counts.h"

namespace tabulome::ui {

ColumnCounts::ColumnCounts(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::ColumnCounts>()) {
    set_up_form(*ui_);
}

ColumnCounts::~ColumnCounts() = default;

// Counts only: nothing here takes the focus or starts a step.
QStringList ColumnCounts::tab_order() const { return {}; }

void ColumnCounts::connect_controls() {}

void ColumnCounts::show_column_count(std::size_t columns) {
    ui_->NumOfColsLabel->setText(QString::number(columns));
    ui_->NumOfColsLabel->adjustSize();
}

void ColumnCounts::show_state() {
    const auto kept = context().model.kept_column_count();
    // An absent kept count empties the label rather than showing zero.
    ui_->numOfColsPreview_label->setText(kept ? QString::number(*kept) : QString());
}

}  // namespace tabulome::ui
