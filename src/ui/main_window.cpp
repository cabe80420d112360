#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/locale_number.h"
#include "filters/working_model.h"
#include "ui/column_counts.h"
#include "ui/design_properties.h"
#include "ui/export_panel.h"
#include "ui/files_page.h"
#include "ui/filter_panel.h"
#include "ui/grid_model.h"
#include "ui/guide_frame.h"
#include "ui/overview_controller.h"
#include "ui/preview_pane.h"
#include "ui/tooltip_style.h"
#include "ui/trim_panel.h"
#include "ui_main_window.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui/window_observer.h"

namespace tabulome::ui {

namespace {

int g_settle_milliseconds = 1000;

// The order in which Tab walks the controls, across the panels: the design's
// order, page by page. When greying disables the focused control, the focus
// moves on along it. An up-down control stands for its two arrow buttons.
constexpr const char* kTabOrder[] = {
    "HelpBtn1", "Beginner_mode", "use_diff_sep", "diff_separator", "sep_tab", "replace_header_commas",
    "Header_comma_replacer", "openPLGS", "PLGS_searchString", "use_standard_folder", "autoselfile", "PLGS_files",
    "CSV_Spalten", "identifier_first", "value_first", "delete_quant_error", "no_quant_error_mess", "startConv",
    "HelpTXT1", "CloseHelp1", "use_threshold", "threshold", "th_percentage", "use_ReplThresh", "repThresholdEdit",
    "rep_thresh_UseAbsolut", "replicate_numberOFreps", "rep_thresh_UsePercent", "replicate_percOFreps",
    "replicate_ident_select", "repl_auto_selection", "merge_homologous", "Apply_changes", "Reset_all", "HelpBtn2",
    "Export_button", "save_as_csv", "save_as_excel", "save_as_excel2007", "CSV_delimiter", "tab_button",
    "overview_button", "trim_sample_name", "UpDown3", "UpDown4", "trim_col_head", "col_fupdown", "col_lupdown", "upButton",
    "Replicate_groups", "output_list", "HelpTXT2", "CloseHelp2", "buffer_grid", "backup_grid", "Ausgabe",
};

// The form scrolls by whole pages: tabbing to a control on the other page
// turns the page instead of scrolling to some position in between. When the
// focus only moves on because its control was hidden or disabled (closing a
// help panel, starting a conversion), the page stays.
class PagedScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override {
        const QWidget* before = QApplication::focusWidget();
        const bool user_moves_on = before && before->isVisible() && before->isEnabled();
        if (!QWidget::focusNextPrevChild(next)) return false;
        if (QWidget* focused = QApplication::focusWidget();
            user_moves_on && focused && widget() && widget()->isAncestorOf(focused)) {
            const int y = focused->mapTo(widget(), QPoint(0, 0)).y();
            verticalScrollBar()->setValue(y >= kPageHeight ? kPageHeight : 0);
        }
        return true;
    }
};

// Tahoma where it is installed; otherwise DejaVu Sans condensed, whose widths
// come closest.
QFont window_font() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    } else {
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(11);
    return font;
}

}  // namespace

int settle_milliseconds() { return g_settle_milliseconds; }
void set_settle_milliseconds(int milliseconds) { g_settle_milliseconds = milliseconds; }

TForm1::TForm1(UserDialogs& dialogs, TooltipStyle* style, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      style_(style),
      observer_(std::make_unique<WindowObserver>(*this)),
      ui_(std::make_unique<Ui::MainWindow>()) {
    setObjectName(QStringLiteral("Form1"));
    setFont(window_font());
    model_ = std::make_unique<WorkingModel>(*observer_, system_decimal_separator());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PagedScrollArea(this);
    scroll_->setObjectName(QStringLiteral("form_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget;
    scroll_->setWidget(content_);
    layout->addWidget(scroll_);
    ui_->setupUi(content_);
    apply_design_properties(content_);
    content_->setFixedSize(kPageWidth, 2 * kPageHeight);
    // One click on an arrow of the window's scroll bar turns a page.
    scroll_->verticalScrollBar()->setSingleStep(kPageHeight);
    scroll_->verticalScrollBar()->setPageStep(kPageHeight);
    content_->installEventFilter(this);

    for (QTableView* grid : {ui_->buffer_grid, ui_->backup_grid}) set_up_grid_view(grid);
    buffer_model_ = new GridModel(&ui_->files_page->read_buffer(), GridModel::Layout::plain, this);
    ui_->buffer_grid->setModel(buffer_model_);
    backup_model_ = new GridModel(&model_->backup(), GridModel::Layout::plain, this);
    ui_->backup_grid->setModel(backup_model_);

    const PanelContext context{*model_, dialogs_, *this, events_, *observer_};
    ui_->files_page->attach(context);
    ui_->filter_panel->attach(context);
    ui_->column_counts->attach(context);
    ui_->export_panel->attach(context);
    ui_->trim_panel->attach(context);
    ui_->preview_pane->attach(context);
    set_tab_order();
    connect(ui_->files_page, &FilesPage::search_started, ui_->filter_panel, &FilterPanel::uncheck_filter_boxes);
    connect(&events_, &ModelEvents::state_changed, this, &TForm1::show_trace);
    overview_ = std::make_unique<OverviewController>(*model_, events_, dialogs_, this);
    connect(ui_->overview_button, &QPushButton::clicked, overview_.get(), &OverviewController::open);

    connect(ui_->Beginner_mode, &QCheckBox::clicked, this, &TForm1::Beginner_modeClick);
    connect(ui_->HelpBtn1, &QPushButton::clicked, this, [this] { toggle_help(ui_->HelpTXT1, ui_->CloseHelp1); });
    connect(ui_->CloseHelp1, &QPushButton::clicked, this, [this] { toggle_help(ui_->HelpTXT1, ui_->CloseHelp1); });
    connect(ui_->HelpBtn2, &QPushButton::clicked, this, [this] { toggle_help(ui_->HelpTXT2, ui_->CloseHelp2); });
    connect(ui_->CloseHelp2, &QPushButton::clicked, this, [this] { toggle_help(ui_->HelpTXT2, ui_->CloseHelp2); });
    connect(ui_->upButton, &QPushButton::clicked, this, &TForm1::upButtonClick);
    // "d" on the folder button turns debug mode on, on the trace memo off.
    findChild<QWidget*>(QStringLiteral("openPLGS"))->installEventFilter(this);
    ui_->Ausgabe->installEventFilter(this);

    // Creation steps.
    if (style_) style_->set_wake_up_delay(0);
    resize(kPageWidth + scroll_->verticalScrollBar()->sizeHint().width(), kPageHeight);
    move(50, 0);
    show_page(0);
    scroll_->horizontalScrollBar()->setValue(0);
    setWindowTitle(QString::fromLatin1(kProgramTitle) + QLatin1Char(' ') + QString::number(QDate::currentDate().year()));

    // The idle handler: a zero-time timer fires once the event queue has been
    // worked off, that is when the application is idle again.
    progress_timer_.setSingleShot(true);
    progress_timer_.setInterval(kProgressPaintMilliseconds);
    connect(&progress_timer_, &QTimer::timeout, this, &TForm1::show_pending_progress);
    idle_timer_.setSingleShot(true);
    idle_timer_.setInterval(0);
    connect(&idle_timer_, &QTimer::timeout, this, &TForm1::on_idle);
}

TForm1::~TForm1() {
    // The controls go first: while they are taken down, views still ask
    // their models, which read the working model.
    delete scroll_;
}

void TForm1::set_tab_order() {
    QList<QWidget*> chain;
    for (const char* name : kTabOrder) {
        QWidget* control = content_->findChild<QWidget*>(QString::fromLatin1(name));
        if (control->focusPolicy() != Qt::NoFocus) chain << control;
        else chain << control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::open_folder(const std::string& folder) { ui_->files_page->search_folder(folder); }

int TForm1::page_position() const { return scroll_->verticalScrollBar()->value(); }

void TForm1::show_page(int position) {
    // The content may not be laid out yet; the range must allow the lower page.
    scroll_->verticalScrollBar()->setRange(0, std::max(scroll_->verticalScrollBar()->maximum(), position));
    scroll_->verticalScrollBar()->setValue(position);
}

bool TForm1::debug_mode() const { return ui_->Ausgabe->isVisibleTo(content_); }

void TForm1::set_status(const QString& text) {
    ui_->operation->setText(text);
    ui_->operation->repaint();
    idle_timer_.start();
}

void TForm1::show_operation_progress(int position, int maximum) {
    // Shown at once, but not more often than the eye can follow: a step over
    // 12,000 columns reports 1,200 times, and painting each report took
    // longer than the step itself. A report held back is shown a moment
    // later, when no newer one has come.
    pending_progress_ = {position, maximum};
    const bool due = !progress_painted_.isValid() || progress_painted_.elapsed() >= kProgressPaintMilliseconds;
    if (!due && position != 0 && position < maximum) {
        if (!progress_timer_.isActive()) progress_timer_.start();
        return;
    }
    show_pending_progress();
}

void TForm1::show_pending_progress() {
    progress_timer_.stop();
    QProgressBar* bar = ui_->operation_progress_bar;
    bar->setMaximum(pending_progress_.second);
    bar->setValue(pending_progress_.first);
    bar->repaint();
    progress_painted_.restart();
}

void TForm1::begin_step() {
    if (step_running_) return;
    step_running_ = true;
    focus_before_step_ = QApplication::focusWidget();
}

void TForm1::end_step() {
    if (!step_running_) return;
    step_running_ = false;
    // Greying moved the focus on from a control it disabled; it comes back,
    // so that typing goes on where it was.
    QWidget* focus = focus_before_step_;
    if (focus && focus != QApplication::focusWidget() && focus->isEnabled() && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
    idle_timer_.start();
}

void TForm1::set_buttons_enabled(bool enabled) {
    if (!enabled) begin_step();
    set_status(QStringLiteral("greying buttons"));
    ui_->filter_panel->set_controls_enabled(enabled);
    ui_->export_panel->set_controls_enabled(enabled);
    ui_->trim_panel->set_controls_enabled(enabled);
    ui_->preview_pane->set_controls_enabled(enabled);
    ui_->overview_button->setEnabled(enabled);
    set_status(QStringLiteral("Buttons_greyed"));
    if (enabled) end_step();
}

void TForm1::show_guide(const char* name, bool visible) {
    findChild<QWidget*>(QString::fromLatin1(name))->setVisible(visible);
}

void TForm1::reload_views() {
    ui_->preview_pane->reload();
    backup_model_->reload();
    buffer_model_->reload();
}

void TForm1::show_column_count(std::size_t columns) { ui_->column_counts->show_column_count(columns); }

void TForm1::take_conversion(OutputMatrix matrix, std::vector<std::string> files) {
    show_column_count(matrix.column_count());
    show_page(kPageHeight);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    model_->take_conversion(std::move(matrix));
    // Read for the filters now, within the conversion's wait, so that the
    // first filter switched on answers at once.
    model_->digest();
    converted_ = true;
    overview_->set_inputs(files);
    ui_->export_panel->set_inputs(std::move(files));
    ui_->files_page->end_converting();
    reload_views();
    set_buttons_enabled(true);
    ui_->filter_panel->disable_apply_and_reset();
    show_guide("Image_Filter_operations", true);
    show_guide("Image_Export_Preview", true);
    ui_->preview_pane->fit_scroll_bar();
}

void TForm1::conversion_failed() {
    buffer_model_->reload();
    set_buttons_enabled(converted_);
    if (converted_) ui_->filter_panel->disable_apply_and_reset();
    end_step();  // with nothing converted the controls stay grey, but no step runs
}

void TForm1::list_deletion_states(const std::vector<std::string>& states) { ui_->files_page->list_lines(states); }

void TForm1::show_trace() {
    // Laying out a trace of thousands of lines is slow: only a new one is set.
    if (model_->trace().empty() || model_->trace() == shown_trace_) return;
    shown_trace_ = model_->trace();
    ui_->Ausgabe->setPlainText(from_utf8(shown_trace_));
}

void TForm1::on_idle() {
    // Events processed inside a running step, to keep painting, are not idleness.
    if (step_running_ || ui_->files_page->converting()) return;
    if (ui_->operation->text().compare(QStringLiteral("status: idle"), Qt::CaseInsensitive) != 0) {
        progress_timer_.stop();
        ui_->operation_progress_bar->setValue(0);
        set_status(QStringLiteral("status: idle"));
    }
}

void TForm1::Beginner_modeClick() {
    const bool on = ui_->Beginner_mode->isChecked();
    if (style_) style_->set_wake_up_delay(on ? 0 : 1000);
    // The red guides; the navy frame of hand-made groups is no guide.
    for (GuideFrame* frame : content_->findChildren<GuideFrame*>())
        if (frame->objectName().startsWith(QLatin1String("Image_"))) frame->set_opaque(on);
    for (MarkerLabel* marker : content_->findChildren<MarkerLabel*>()) marker->set_opaque(on);
}

void TForm1::closeEvent(QCloseEvent* event) {
    ui_->export_panel->cancel_export();
    QWidget::closeEvent(event);
}

void TForm1::toggle_help(QWidget* memo, QWidget* close_button) {
    const bool show = !memo->isVisibleTo(content_);
    memo->setVisible(show);
    close_button->setVisible(show);
}

void TForm1::set_debug_mode(bool on) {
    dialogs_.message(this, on ? QStringLiteral("Debug Mode On") : QStringLiteral("Debug Mode Off"));
    for (QWidget* w : {static_cast<QWidget*>(ui_->Ausgabe), static_cast<QWidget*>(ui_->backup_grid),
                       static_cast<QWidget*>(ui_->buffer_grid)})
        w->setVisible(on);
    // The debug controls lie right of the visible width: the form grows sideways.
    content_->setFixedWidth(on ? ui_->backup_grid->geometry().right() + 8 + 600 : kPageWidth);
    model_->set_debug_mode(on);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_D && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            if (watched == ui_->Ausgabe) {
                if (debug_mode()) {
                    set_debug_mode(false);
                    return true;
                }
            } else if (watched->objectName() == QLatin1String("openPLGS") && !debug_mode()) {
                set_debug_mode(true);
                return true;
            }
        }
    }
    if (watched == content_ && event->type() == QEvent::MouseButtonDblClick) {
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::mouseDoubleClickEvent(QMouseEvent*) {
    if (debug_mode()) dialogs_.message(this, QString::number(page_position()));
}

void TForm1::upButtonClick() {
    show_page(0);
    show_guide("Image_Filter_operations", false);
    show_guide("Image_Export_Preview", false);
}

}  // namespace tabulome::ui
