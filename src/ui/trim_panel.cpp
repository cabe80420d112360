/*
 * Wires the trimming controls for sample names and column headers to the working model. Each
 * checkbox switches its trimming on or off, and either arrow of a pair hands both counts over at
 * once. show_state() redraws the boxes and positions from the model without firing their handlers.
 * It shows the up-downs and their labels only while that trimming is on.
 */
#include "ui/trim_panel.h"

#include "core/name_trimming.h"
#include "filters/working_model.h"
#include "ui/up_down.h"
#include "ui/widget_helpers.h"
#include "ui_trim_panel.h"

namespace tabulome::ui {

TrimPanel::TrimPanel(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::TrimPanel>()) {
    set_up_form(*ui_);
    // The layout's object names stay for the tests; the code uses names
    // that say what the controls are.
    sample_front_trim_ = ui_->UpDown3;
    sample_back_trim_ = ui_->UpDown4;
    header_front_trim_ = ui_->col_fupdown;
    header_back_trim_ = ui_->col_lupdown;
    sample_trim_words_ = {ui_->StaticText2, ui_->StaticText3, ui_->StaticText4, ui_->StaticText5, ui_->StaticText6};
    header_trim_words_ = {ui_->StaticText1, ui_->StaticText7, ui_->StaticText8, ui_->StaticText9, ui_->StaticText10};
    // All four counts share one range, 0 to kMaxTrimCount.
    for (UpDown* updown : {sample_front_trim_, sample_back_trim_, header_front_trim_, header_back_trim_})
        updown->set_range(0, kMaxTrimCount);
}

TrimPanel::~TrimPanel() = default;

QStringList TrimPanel::tab_order() const {
    // The up-downs are listed by their layout object names, which find_tab_chain looks up.
    return {"trim_sample_name", "UpDown3", "UpDown4", "trim_col_head", "col_fupdown", "col_lupdown"};
}

void TrimPanel::connect_controls() {
    // A checkbox emits clicked only on the user's click, so setting it quietly in show_state()
    // does not loop back into the model.
    connect(ui_->trim_sample_name, &QCheckBox::clicked, this, &TrimPanel::switch_sample_trimming);
    // Either arrow of either count hands both counts over.
    for (UpDown* count : {sample_front_trim_, sample_back_trim_})
        connect(count, &UpDown::clicked, this, &TrimPanel::take_sample_trim_counts);
    connect(ui_->trim_col_head, &QCheckBox::clicked, this, &TrimPanel::switch_header_trimming);
    for (UpDown* count : {header_front_trim_, header_back_trim_})
        connect(count, &UpDown::clicked, this, &TrimPanel::take_header_trim_counts);
}

void TrimPanel::set_controls_enabled(bool enabled) {
    // Greying covers both boxes and all four up-downs; the labels are left as they are.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->trim_sample_name, ui_->trim_col_head, sample_front_trim_,
                                         sample_back_trim_, header_front_trim_, header_back_trim_})
        control->setEnabled(enabled);
}

void TrimPanel::show_state() {
    struct TrimControls {
        QCheckBox* box;
        const Trimming& state;
        UpDown* front;
        UpDown* back;
        const std::vector<QLabel*>& words;
    };
    const WorkingModel& model = context().model;
    // One loop redraws both kinds of trimming from a pair of control sets, each bound to its model
    // state.
    const TrimControls trims[] = {
        {ui_->trim_sample_name, model.sample_trimming(), sample_front_trim_, sample_back_trim_, sample_trim_words_},
        {ui_->trim_col_head, model.header_trimming(), header_front_trim_, header_back_trim_, header_trim_words_},
    };
    for (const TrimControls& t : trims) {
        set_checked_quietly(t.box, t.state.on);
        t.front->set_position(t.state.front_shown);
        t.back->set_position(t.state.back_shown);
        // With trimming off, the counts and their words are hidden but keep the positions just
        // set.
        for (QWidget* w : std::initializer_list<QWidget*>{t.front, t.back}) w->setVisible(t.state.on);
        for (QLabel* word : t.words) word->setVisible(t.state.on);
    }
}

// The box's state after the click goes to the model; the redraw follows from the model's change
// notice.
void TrimPanel::switch_sample_trimming() { context().model.set_trim_samples(ui_->trim_sample_name->isChecked()); }

void TrimPanel::take_sample_trim_counts() {
    // Both positions go together, so the model never sees one count updated without the other.
    context().model.set_sample_trim_counts(sample_front_trim_->position(), sample_back_trim_->position());
}

void TrimPanel::switch_header_trimming() { context().model.set_trim_headers(ui_->trim_col_head->isChecked()); }

void TrimPanel::take_header_trim_counts() {
    context().model.set_header_trim_counts(header_front_trim_->position(), header_back_trim_->position());
}

}  // namespace tabulome::ui
