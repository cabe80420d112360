#include "ui/trim_panel.h"

#include "filters/working_model.h"
#include "core/name_trimming.h"
#include "ui/design_properties.h"
#include "ui_trim_panel.h"
#include "ui/up_down.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

TrimPanel::TrimPanel(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TrimPanel>()) {
    ui_->setupUi(this);
    apply_design_properties(this);
    for (UpDown* updown : {ui_->UpDown3, ui_->UpDown4, ui_->col_fupdown, ui_->col_lupdown})
        updown->set_range(0, kMaxTrimCount);
}

TrimPanel::~TrimPanel() = default;

void TrimPanel::attach(const PanelContext& context) {
    context_.emplace(context);
    connect(ui_->trim_sample_name, &QCheckBox::clicked, this, &TrimPanel::trim_sample_nameClick);
    connect(ui_->UpDown3, &UpDown::clicked, this, &TrimPanel::UpDown3Click);
    connect(ui_->UpDown4, &UpDown::clicked, this, &TrimPanel::UpDown4Click);
    connect(ui_->trim_col_head, &QCheckBox::clicked, this, &TrimPanel::trim_col_headClick);
    connect(ui_->col_fupdown, &UpDown::clicked, this, &TrimPanel::col_fupdownClick);
    connect(ui_->col_lupdown, &UpDown::clicked, this, &TrimPanel::col_lupdownClick);
    connect(&context.events, &ModelEvents::state_changed, this, &TrimPanel::show_state);
}

void TrimPanel::set_controls_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->trim_sample_name, ui_->trim_col_head, ui_->UpDown3,
                                                             ui_->UpDown4, ui_->col_fupdown, ui_->col_lupdown})
        control->setEnabled(enabled);
}

void TrimPanel::show_state() {
    struct TrimControls {
        QCheckBox* box;
        const Trimming& state;
        QLabel* first;
        QLabel* last;
        UpDown* front;
        UpDown* back;
        std::initializer_list<QWidget*> shown;
    };
    const WorkingModel& model = context_->model;
    const TrimControls trims[] = {
        {ui_->trim_sample_name, model.sample_trimming(), ui_->firstchars, ui_->lastchars, ui_->UpDown3, ui_->UpDown4,
         {ui_->StaticText2, ui_->StaticText3, ui_->StaticText4, ui_->StaticText5, ui_->StaticText6, ui_->UpDown3,
          ui_->UpDown4, ui_->firstchars, ui_->lastchars}},
        {ui_->trim_col_head, model.header_trimming(), ui_->col_firstchars, ui_->col_lastchars, ui_->col_fupdown,
         ui_->col_lupdown,
         {ui_->StaticText1, ui_->StaticText7, ui_->StaticText8, ui_->StaticText9, ui_->StaticText10, ui_->col_fupdown,
          ui_->col_lupdown, ui_->col_firstchars, ui_->col_lastchars}},
    };
    for (const TrimControls& t : trims) {
        set_checked_quietly(t.box, t.state.on);
        t.first->setText(QString::number(t.state.front_shown));
        t.last->setText(QString::number(t.state.back_shown));
        t.front->set_position(t.state.front);
        t.back->set_position(t.state.back);
        for (QWidget* w : t.shown) w->setVisible(t.state.on);
    }
}

void TrimPanel::trim_sample_nameClick() { context_->model.set_trim_samples(ui_->trim_sample_name->isChecked()); }

void TrimPanel::take_sample_trim_counts() {
    context_->model.set_sample_trim_counts(ui_->UpDown3->position(), ui_->UpDown4->position());
}

void TrimPanel::trim_col_headClick() { context_->model.set_trim_headers(ui_->trim_col_head->isChecked()); }

void TrimPanel::take_header_trim_counts() {
    context_->model.set_header_trim_counts(ui_->col_fupdown->position(), ui_->col_lupdown->position());
}

}  // namespace tabulome::ui
