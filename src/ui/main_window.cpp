#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <climits>

#include "core/cell_number.h"
#include "core/locale_number.h"
#include "filters/working_model.h"
#include "run/run_road.h"
#include "ui/column_counts.h"
#include "ui/design_properties.h"
#include "ui/export_panel.h"
#include "ui/files_page.h"
#include "ui/filter_panel.h"
#include "ui/grid_model.h"
#include "ui/guide_frame.h"
#include "ui/overview_controller.h"
#include "ui/panel.h"
#include "ui/preview_pane.h"
#include "ui/tooltip_style.h"
#include "ui/trim_panel.h"
#include "ui/user_dialogs.h"
#include "ui/widget_helpers.h"
#include "ui/window_observer.h"
#include "ui_main_window.h"

namespace tabulome::ui {

namespace {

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
    // The wheel scrolls by lines, as elsewhere on the desktop: a page at a
    // notch left the user nowhere between the pages.
    void wheelEvent(QWheelEvent* event) override {
        const int notches = event->angleDelta().y();
        if (notches == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        const int lines = QApplication::wheelScrollLines() * notches / 120;
        verticalScrollBar()->setValue(verticalScrollBar()->value() - lines * kWheelLinePixels);
        event->accept();
    }

private:
    static constexpr int kWheelLinePixels = 20;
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

template <class Control>
Control* find_control(const QWidget* owner, const char* name) {
    auto* found = owner->findChild<Control*>(QString::fromLatin1(name));
    if (!found) throw MissingControl(std::string("the window has no control ") + name);
    return found;
}

}  // namespace

MainWindow::MainWindow(UserDialogs& dialogs, TooltipStyle* style, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      style_(style),
      observer_(std::make_unique<WindowObserver>(*this)),
      ui_(std::make_unique<Ui::MainWindow>()) {
    setObjectName(QStringLiteral("Form1"));
    setFont(window_font());
    model_ = std::make_unique<WorkingModel>(*observer_, std::string(kMatrixDecimalSeparator));
    // Numbers typed into the fields are written as the user writes them.
    model_->set_field_separator(system_decimal_separator());
    set_up_pages();
    set_up_grids();
    attach_panels();
    set_up_overview();
    connect_window_controls();
    show_first_page();
    set_up_idle_timers();
}

void MainWindow::set_up_pages() {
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
    // The layout's object names stay for the tests; the code uses names
    // that say what the controls are.
    trace_memo_ = ui_->Ausgabe;
    upper_help_button_ = ui_->HelpBtn1;
    upper_help_text_ = ui_->HelpTXT1;
    upper_help_close_ = ui_->CloseHelp1;
    lower_help_button_ = ui_->HelpBtn2;
    lower_help_text_ = ui_->HelpTXT2;
    lower_help_close_ = ui_->CloseHelp2;
    content_->setFixedSize(kPageWidth, 2 * kPageHeight);
    // One click on an arrow of the window's scroll bar turns a page.
    scroll_->verticalScrollBar()->setSingleStep(kPageHeight);
    scroll_->verticalScrollBar()->setPageStep(kPageHeight);
    content_->installEventFilter(this);
}

void MainWindow::set_up_grids() {
    for (QTableView* grid : {ui_->buffer_grid, ui_->backup_grid}) set_up_grid_view(grid);
    buffer_model_ = new GridModel(&ui_->files_page->read_buffer(), GridModel::Layout::plain, this);
    ui_->buffer_grid->setModel(buffer_model_);
    backup_model_ = new GridModel(&model_->backup(), GridModel::Layout::plain, this);
    ui_->backup_grid->setModel(backup_model_);
}

void MainWindow::attach_panels() {
    const PanelContext context{*model_, dialogs_, *this, events_, *observer_};
    for (Panel* panel : panels()) panel->attach(context);
    try {
        set_tab_order();
        set_up_guides();
    } catch (const MissingControl&) {
        delete scroll_;  // as the destructor does, which a throwing constructor skips
        throw;
    }
    connect(ui_->files_page, &FilesPage::search_started, ui_->filter_panel, &FilterPanel::uncheck_filter_boxes);
    connect(&events_, &ModelEvents::state_changed, this, &MainWindow::show_trace);
}

void MainWindow::set_up_overview() {
    overview_ = std::make_unique<OverviewController>(*model_, events_, dialogs_, this);
    connect(ui_->overview_button, &QPushButton::clicked, overview_.get(), &OverviewController::open);
    overview_->set_field_reader([panel = ui_->filter_panel](NumericField field) { return panel->typed_number(field); });
    connect(ui_->filter_panel, &FilterPanel::field_typed, overview_.get(), &OverviewController::field_typed);
    overview_->set_report_writer([this](const std::string& path) { write_report(path); });
}

void MainWindow::write_report(const std::string& path) {
    std::optional<RunSettings> settings = ui_->export_panel->run_settings();
    if (!settings) throw std::runtime_error(std::string(kNoCommandMessage));
    settings->output.report = path;
    // The tables are read again: on a large study that takes a while, with
    // the bar showing how far it got, the windows painting and input
    // waiting, so that no step changes what the page describes.
    set_buttons_enabled(false);
    set_status(QStringLiteral("Writing the report..."));
    QElapsedTimer since_paint;
    since_paint.start();
    const auto progress = [&](std::size_t position, std::size_t maximum) {
        show_operation_progress(static_cast<int>(std::min<std::size_t>(position, INT_MAX)),
                                static_cast<int>(std::min<std::size_t>(maximum, INT_MAX)));
        if (since_paint.elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            since_paint.restart();
        }
    };
    try {
        run::write_run_report(*settings, progress);
    } catch (...) {
        restore_buttons();
        set_status(QStringLiteral("status: idle"));
        throw;
    }
    restore_buttons();
    set_status(QStringLiteral("status: idle"));
}

void MainWindow::connect_window_controls() {
    connect(ui_->Beginner_mode, &QCheckBox::clicked, this, &MainWindow::switch_beginner_mode);
    // Each help text opens and closes by its button and closes by its "X".
    for (QPushButton* button : {upper_help_button_, upper_help_close_})
        connect(button, &QPushButton::clicked, this, [this] { toggle_help(upper_help_text_, upper_help_close_); });
    for (QPushButton* button : {lower_help_button_, lower_help_close_})
        connect(button, &QPushButton::clicked, this, [this] { toggle_help(lower_help_text_, lower_help_close_); });
    connect(ui_->upButton, &QPushButton::clicked, this, &MainWindow::go_up);
    // "d" on the folder button turns debug mode on, on the trace memo off.
    findChild<QWidget*>(QStringLiteral("openPLGS"))->installEventFilter(this);
    trace_memo_->installEventFilter(this);
}

// The creation steps: the window placed, its first page shown.
void MainWindow::show_first_page() {
    if (style_) style_->set_wake_up_delay(0);
    resize(kPageWidth + scroll_->verticalScrollBar()->sizeHint().width(), kPageHeight);
    move(50, 0);
    show_page(0);
    scroll_->horizontalScrollBar()->setValue(0);
    setWindowTitle(window_title());
}

// The idle handler: a zero-time timer fires once the event queue has been
// worked off, that is when the application is idle again.
void MainWindow::set_up_idle_timers() {
    progress_timer_.setSingleShot(true);
    progress_timer_.setInterval(kProgressPaintMilliseconds);
    connect(&progress_timer_, &QTimer::timeout, this, &MainWindow::show_pending_progress);
    idle_timer_.setSingleShot(true);
    idle_timer_.setInterval(0);
    connect(&idle_timer_, &QTimer::timeout, this, &MainWindow::on_idle);
}

MainWindow::~MainWindow() {
    // The controls go first: while they are taken down, views still ask
    // their models, which read the working model.
    delete scroll_;
}

std::vector<Panel*> MainWindow::panels() const {
    return {ui_->files_page,   ui_->filter_panel, ui_->column_counts,
            ui_->export_panel, ui_->trim_panel,   ui_->preview_pane};
}

void MainWindow::set_tab_order() {
    // The design's order, page by page; the window's own controls lie
    // between the panels. When greying disables the focused control, the
    // focus moves on along it.
    const std::vector<std::vector<QWidget*>> parts = {
        {upper_help_button_, ui_->Beginner_mode},
        ui_->files_page->tab_chain(),
        {upper_help_text_, upper_help_close_},
        ui_->filter_panel->tab_chain(),
        ui_->column_counts->tab_chain(),
        {lower_help_button_},
        ui_->export_panel->tab_chain(),
        {ui_->overview_button},
        ui_->trim_panel->tab_chain(),
        {ui_->upButton},
        ui_->preview_pane->tab_chain(),
        {lower_help_text_, lower_help_close_, ui_->buffer_grid, ui_->backup_grid, trace_memo_},
    };
    QWidget* previous = nullptr;
    for (const std::vector<QWidget*>& part : parts) {
        for (QWidget* control : part) {
            if (previous) setTabOrder(previous, control);
            previous = control;
        }
    }
}

void MainWindow::set_up_guides() {
    // Each frame and the control it guides, in the order of the road; at
    // start the frames the layout shows count as asked for in this order.
    const struct {
        const char* frame;
        const char* control;
        std::vector<const char*> markers;
    } guides[] = {
        {"Image_search_string", "PLGS_searchString", {}},
        {"Image_openPLGS", "openPLGS", {}},
        {"Image_CSV_Spalten1", "CSV_Spalten", {"Image_CSV_Spalten2", "Image_CSV_Spalten3"}},
        {"Image_Start_converting", "startConv", {}},
        {"Image_Filter_operations", "use_threshold", {}},
        {"Image_Export_Preview", "Export_button", {}},
        {"Image_Apply_changes", "Apply_changes", {}},
    };
    guides_ = new GuideSet(this);
    for (const auto& guide : guides) {
        std::vector<QWidget*> markers;
        for (const char* marker : guide.markers) markers.push_back(find_control<QWidget>(content_, marker));
        guides_->add(find_control<GuideFrame>(content_, guide.frame), find_control<QWidget>(content_, guide.control),
                     std::move(markers));
    }
    guides_->set_beginner_mode(beginner_mode());
}

void MainWindow::open_folder(const std::string& folder) { ui_->files_page->search_folder(folder); }

int MainWindow::page_position() const { return scroll_->verticalScrollBar()->value(); }

void MainWindow::show_page(int position) {
    // The content may not be laid out yet; the range must allow the lower page.
    scroll_->verticalScrollBar()->setRange(0, std::max(scroll_->verticalScrollBar()->maximum(), position));
    scroll_->verticalScrollBar()->setValue(position);
}

bool MainWindow::debug_mode() const { return trace_memo_->isVisibleTo(content_); }

bool MainWindow::beginner_mode() const { return ui_->Beginner_mode->isChecked(); }

void MainWindow::set_status(const QString& text) {
    // The core ends each part of a step with "status: idle", while the step
    // (an Apply on a large study) still runs with everything greyed: the
    // line says busy until the step is over.
    if (step_running_ && text.startsWith(QLatin1String("status: idle"), Qt::CaseInsensitive)) {
        ui_->operation->setText(QString::fromLatin1(kBusyStatus));
        ui_->operation->repaint();
        return;
    }
    ui_->operation->setText(text);
    ui_->operation->repaint();
    idle_timer_.start();
}

void MainWindow::show_operation_progress(int position, int maximum) {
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

void MainWindow::show_pending_progress() {
    progress_timer_.stop();
    QProgressBar* bar = ui_->operation_progress_bar;
    bar->setMaximum(pending_progress_.second);
    bar->setValue(pending_progress_.first);
    bar->repaint();
    progress_painted_.restart();
}

void MainWindow::begin_step() {
    if (step_running_) return;
    step_running_ = true;
    focus_before_step_ = QApplication::focusWidget();
}

void MainWindow::end_step() {
    if (!step_running_) return;
    step_running_ = false;
    // Greying moved the focus on from a control it disabled; it comes back,
    // so that typing goes on where it was.
    QWidget* focus = focus_before_step_;
    if (focus && focus != QApplication::focusWidget() && focus->isEnabled() && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
    idle_timer_.start();
}

void MainWindow::set_buttons_enabled(bool enabled) {
    if (!enabled) {
        begin_step();
        enabled_before_step_.clear();
        for (Panel* panel : panels())
            for (QWidget* control : panel->findChildren<QWidget*>())
                enabled_before_step_.emplace_back(control, !control->testAttribute(Qt::WA_Disabled));
        enabled_before_step_.emplace_back(ui_->overview_button, !ui_->overview_button->testAttribute(Qt::WA_Disabled));
    }
    set_status(QStringLiteral("greying buttons"));
    for (Panel* panel : panels()) panel->set_controls_enabled(enabled);
    ui_->overview_button->setEnabled(enabled);
    set_status(enabled ? QStringLiteral("Buttons_greyed") : QString::fromLatin1(kBusyStatus));
    if (enabled) end_step();
}

void MainWindow::restore_buttons() {
    for (const auto& [control, enabled] : enabled_before_step_)
        if (control) control->setEnabled(enabled);
    enabled_before_step_.clear();
    end_step();
}

void MainWindow::show_guide(const char* name, bool visible) {
    findChild<QWidget*>(QString::fromLatin1(name))->setVisible(visible);
}

void MainWindow::reload_views() {
    ui_->preview_pane->reload();
    backup_model_->reload();
    buffer_model_->reload();
}

void MainWindow::show_column_count(std::size_t columns) { ui_->column_counts->show_column_count(columns); }

void MainWindow::take_conversion(OutputMatrix matrix, std::vector<std::string> files, InputSettings input) {
    show_column_count(matrix.column_count());
    show_page(kPageHeight);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    model_->take_conversion(std::move(matrix));
    // Read for the filters now, within the conversion's wait, so that the
    // first filter switched on answers at once.
    model_->digest();
    converted_ = true;
    overview_->set_inputs(files);
    ui_->export_panel->set_inputs(std::move(files), std::move(input));
    ui_->files_page->end_converting();
    reload_views();
    set_buttons_enabled(true);
    ui_->filter_panel->disable_apply_and_reset();
    // Both wait; the filters come first on the road, so they are asked for last.
    show_guide("Image_Export_Preview", true);
    show_guide("Image_Filter_operations", true);
    ui_->preview_pane->fit_scroll_bar();
}

void MainWindow::conversion_failed() {
    buffer_model_->reload();
    set_buttons_enabled(converted_);
    if (converted_) ui_->filter_panel->disable_apply_and_reset();
    end_step();  // with nothing converted the controls stay grey, but no step runs
}

void MainWindow::list_deletion_states(const std::vector<std::string>& states) { ui_->files_page->list_lines(states); }

void MainWindow::show_message(const QString& text) { dialogs_.message(this, text); }

void MainWindow::show_step_status(const QString& text) {
    if (ui_->files_page->converting()) ui_->files_page->show_conversion_status(text);
    else set_status(text);
}

void MainWindow::show_step_progress(int position, int maximum) {
    if (ui_->files_page->converting()) ui_->files_page->show_conversion_progress(position, maximum);
    else show_operation_progress(position, maximum);
}

void MainWindow::reload_preview() { ui_->preview_pane->reload(); }

void MainWindow::show_apply_guide() { show_guide("Image_Apply_changes", true); }

void MainWindow::show_lower_page() { show_page(kPageHeight); }

void MainWindow::show_trace() {
    // Laying out a trace of thousands of lines is slow: only a new one is set.
    if (model_->trace().empty() || model_->trace() == shown_trace_) return;
    shown_trace_ = model_->trace();
    trace_memo_->setPlainText(from_utf8(shown_trace_));
}

void MainWindow::on_idle() {
    // Events processed inside a running step, to keep painting, are not idleness.
    if (step_running_ || ui_->files_page->converting()) return;
    if (ui_->operation->text().compare(QStringLiteral("status: idle"), Qt::CaseInsensitive) != 0) {
        progress_timer_.stop();
        ui_->operation_progress_bar->setValue(0);
        set_status(QStringLiteral("status: idle"));
    }
}

void MainWindow::switch_beginner_mode() {
    const bool on = beginner_mode();
    if (style_) style_->set_wake_up_delay(on ? 0 : 1000);
    guides_->set_beginner_mode(on);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    ui_->export_panel->cancel_export();
    QWidget::closeEvent(event);
}

void MainWindow::toggle_help(QWidget* memo, QWidget* close_button) {
    const bool show = !memo->isVisibleTo(content_);
    memo->setVisible(show);
    close_button->setVisible(show);
}

void MainWindow::set_debug_mode(bool on) {
    dialogs_.message(this, on ? QStringLiteral("Debug Mode On") : QStringLiteral("Debug Mode Off"));
    for (QWidget* w : {static_cast<QWidget*>(trace_memo_), static_cast<QWidget*>(ui_->backup_grid),
                       static_cast<QWidget*>(ui_->buffer_grid)})
        w->setVisible(on);
    // The debug controls lie right of the visible width: the form grows sideways.
    content_->setFixedWidth(on ? ui_->backup_grid->geometry().right() + 8 + 600 : kPageWidth);
    model_->set_debug_mode(on);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_D && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            if (watched == trace_memo_) {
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

void MainWindow::mouseDoubleClickEvent(QMouseEvent*) {
    if (debug_mode()) dialogs_.message(this, QString::number(page_position()));
}

void MainWindow::go_up() {
    show_page(0);
    show_guide("Image_Filter_operations", false);
    show_guide("Image_Export_Preview", false);
}

}  // namespace tabulome::ui
