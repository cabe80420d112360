// The lower page's filter controls: each hands its change to the working
// model, greyed around the step, and shows the state that comes back.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include "ui/guide_frame.h"
#include "ui/main_window.h"
#include "ui/up_down.h"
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

namespace tabulome::ui {

void TForm1::run_greyed(const std::function<void()>& step) {
    set_buttons_enabled(false);
    step();
    mirror_filter_controls();
    set_buttons_enabled(true);
}

void TForm1::connect_lower_page() {
    for (QCheckBox* box : {use_threshold, use_ReplThresh, merge_homologous})
        connect(box, &QCheckBox::clicked, this, [this, box] { filter_box_clicked(box); });
    connect(rep_thresh_UseAbsolut, &QRadioButton::toggled, this, [this](bool on) {
        if (on) radio_clicked(true);
    });
    connect(rep_thresh_UsePercent, &QRadioButton::toggled, this, [this](bool on) {
        if (on) radio_clicked(false);
    });
    connect(repl_auto_selection, &QCheckBox::clicked, this, &TForm1::repl_auto_selectionClick);
    replicate_ident_select->installEventFilter(this);
    // The group column is left when the focus goes from it, or from its cell
    // editor, to anything else; the editor has then handed its text over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == Replicate_groups || Replicate_groups->isAncestorOf(w)); };
        if (inside(old) && !inside(now)) QTimer::singleShot(0, this, &TForm1::Replicate_groupsExit);
    });
    connect(Apply_changes, &QPushButton::clicked, this, &TForm1::apply_filters);
    connect(Reset_all, &QPushButton::clicked, this, &TForm1::reset_filters);
    connect(trim_sample_name, &QCheckBox::clicked, this, &TForm1::trim_sample_nameClick);
    connect(UpDown3, &UpDown::clicked, this, &TForm1::sample_updown_clicked);
    connect(UpDown4, &UpDown::clicked, this, &TForm1::sample_updown_clicked);
    connect(trim_col_head, &QCheckBox::clicked, this, &TForm1::trim_col_headClick);
    connect(col_fupdown, &UpDown::clicked, this, &TForm1::header_updown_clicked);
    connect(col_lupdown, &UpDown::clicked, this, &TForm1::header_updown_clicked);
    connect(Export_button, &QPushButton::clicked, this, &TForm1::Export_buttonClick);
    connect(tab_button, &QPushButton::clicked, this, [this] { CSV_delimiter->setText(QStringLiteral("\t")); });
}

void TForm1::radio_clicked(bool absolute) {
    // The switch handler runs only while the filter is on.
    if (use_ReplThresh->isChecked()) run_greyed([&] { model_->select_replicate_mode(absolute); });
    else model_->select_replicate_mode(absolute);
}

void TForm1::repl_auto_selectionClick() {
    const bool on = repl_auto_selection->isChecked();
    if (on && use_ReplThresh->isChecked()) run_greyed([&] { model_->set_auto_selection(true); });
    else model_->set_auto_selection(on);
    mirror_filter_controls();
}

void TForm1::replicate_ident_selectMouseUp() {
    if (!replicate_ident_select->isEnabled()) return;
    // Qt counts UTF-16 units; the feature is counted in characters.
    const QString text = replicate_ident_select->text();
    const int start = std::max(0, replicate_ident_select->selectionStart());
    const int length = replicate_ident_select->selectionLength();
    const auto characters = [&](int from, int count) { return static_cast<std::size_t>(text.mid(from, count).toUcs4().size()); };
    const FeatureSelection selection{characters(0, start), characters(start, length)};
    run_greyed([&] { model_->select_feature(selection); });
}

void TForm1::Replicate_groupsExit() {
    if (!converted_) return;
    run_greyed([&] { model_->leave_group_column(); });
}

void TForm1::apply_filters() {
    set_buttons_enabled(false);
    model_->apply_changes();
    NumOfColsLabel->setText(QString::number(model_->matrix().column_count()));
    NumOfColsLabel->adjustSize();
    if (debug_mode())
        for (const std::string& state : model_->last_deletion_states()) CSV_Spalten->addItem(from_utf8(state));
    mirror_filter_controls();
    reload_views();
    set_buttons_enabled(true);
    Reset_all->setEnabled(true);
    Apply_changes->setEnabled(false);
    Image_Apply_changes->setVisible(false);
    Image_Export_Preview->setVisible(true);
}

void TForm1::reset_filters() {
    set_buttons_enabled(false);
    model_->reset_all();
    const QString columns = QString::number(model_->matrix().column_count());
    NumOfColsLabel->setText(columns);
    NumOfColsLabel->adjustSize();
    mirror_filter_controls();
    numOfColsPreview_label->setText(columns);
    reload_views();
    set_buttons_enabled(true);
}

void TForm1::trim_sample_nameClick() {
    model_->set_trim_samples(trim_sample_name->isChecked());
    mirror_filter_controls();
}

void TForm1::sample_updown_clicked() {
    model_->set_sample_trim_counts(UpDown3->position(), UpDown4->position());
    mirror_filter_controls();
}

void TForm1::trim_col_headClick() {
    model_->set_trim_headers(trim_col_head->isChecked());
    mirror_filter_controls();
}

void TForm1::header_updown_clicked() {
    model_->set_header_trim_counts(col_fupdown->position(), col_lupdown->position());
    mirror_filter_controls();
}

}  // namespace tabulome::ui
