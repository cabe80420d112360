/*
 * Builds the output preview: the matrix in a table whose grid row 0 and column 0 are drawn by
 * PreviewHeader, with the group column beside it and an outer scroll bar driving both.
 * connect_controls() sets up both views, their models and headers, and routes background colours
 * through header_fill() and sample_fill(). It also counts painted cells so that painting progress
 * is reported after the table's paint has finished. Mouse moves over the preview put a header's
 * full text in the window title and tooltip. Leaving the group column hands its text to the model
 * as a greyed step.
 */
#include "ui/preview_pane.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "filters/working_model.h"
#include "output/group_colours.h"
#include "ui/corner_label.h"
#include "ui/grid_model.h"
#include "ui/group_column_model.h"
#include "ui/guide_frame.h"
#include "ui/preview_painting.h"
#include "ui/tooltip_style.h"
#include "ui/widget_helpers.h"
#include "ui/window_constants.h"
#include "ui_preview_pane.h"

namespace tabulome::ui {

namespace {

// The fill of a column marked for deleting, whatever the palette.
const QColor kDoomedHeader(255, 0, 0);

}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : Panel(parent), ui_(std::make_unique<Ui::PreviewPane>()) {
    set_up_form(*ui_);
}

PreviewPane::~PreviewPane() = default;

QStringList PreviewPane::tab_order() const { return {"Replicate_groups", "output_list"}; }

void PreviewPane::connect_controls() {
    WorkingModel& model = context().model;
    QTableView* groups = ui_->Replicate_groups;
    set_up_grid_view(groups);
    // The group column never scrolls on its own: scroll_rows() keeps it on the preview's first
    // row.
    groups->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups->verticalHeader()->hide();
    groups->horizontalHeader()->setStretchLastSection(true);
    // "Repl. group" must fit the narrow column.
    groups->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    groups->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Every edit trigger opens a cell editor; its text reaches the model only when the focus
    // leaves the column.
    groups->setEditTriggers(QAbstractItemView::AllEditTriggers);
    group_model_ = new GroupColumnModel(model.group_column(), this);
    groups->setModel(group_model_);

    QTableView* preview = ui_->output_list;
    set_up_grid_view(preview);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    output_model_ = new GridModel(&model.matrix(), GridModel::Layout::fixed_header, this);
    preview->setCornerButtonEnabled(false);
    // The corner text comes from grid cell (0, 0) of the model's current matrix.
    show_corner_text(preview, [this] {
        const std::string_view corner = context().model.matrix().cell(0, 0);
        return QString::fromUtf8(corner.data(), static_cast<qsizetype>(corner.size()));
    });

    // A single-shot timer with zero interval: however many cells one pass paints,
    // report_painting() runs once, after control returns to the event loop.
    paint_report_.setSingleShot(true);
    paint_report_.setInterval(0);
    connect(&paint_report_, &QTimer::timeout, this, &PreviewPane::report_painting);
    // Header section i is grid column i + 1 (or grid row i + 1). For example, horizontal section 0
    // asks header_fill(1) and counts as cell (1, 0).
    auto* columns = new PreviewHeader(
        Qt::Horizontal, [this](int section) { return header_fill(section + 1); },
        [this](int section) { cell_painted(section + 1, 0); }, preview);
    auto* rows = new PreviewHeader(
        Qt::Vertical, [this](int section) -> std::optional<QColor> { return sample_fill(section + 1); },
        [this](int section) { cell_painted(0, section + 1); }, preview);
    // The headers are put in before the model, so that each takes it over.
    preview->setHorizontalHeader(columns);
    preview->setVerticalHeader(rows);
    preview->setModel(output_model_);
    // fit_scroll_bar() and cell_painted() divide the viewport by these default section sizes, so
    // changing them changes the scroll range and the progress maximum.
    columns->setDefaultSectionSize(120);
    columns->setMinimumSectionSize(8);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    rows->setDefaultSectionSize(24);
    rows->setMinimumSectionSize(8);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setFixedWidth(120);
    rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setHighlightSections(false);
    preview->setItemDelegate(new CountingDelegate(
        [this](const QModelIndex& index) {
            // Inner cells are counted in grid coordinates, which the model converts from the
            // view's index.
            cell_painted(output_model_->grid_column(index.column()), output_model_->grid_row(index.row()));
        },
        preview));
    // Backgrounds for the fixed cells: a marked column's header is red, and a sample name takes
    // its group colour only while the replicate filter is on. Every other role and cell gets the
    // default.
    output_model_->set_role_provider([this](int column, int row, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        if (row == 0 && column > 0) {
            if (const auto fill = header_fill(column)) return *fill;
        }
        if (column == 0 && row > 0 && context().model.controls().use_replicate) return sample_fill(row);
        return {};
    });
    // A header's mouse moves go to its viewport, not to the header itself.
    for (QWidget* w : {preview->viewport(), columns->viewport(), rows->viewport()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    columns->setMouseTracking(true);
    rows->setMouseTracking(true);
    set_hint(preview, QStringLiteral("output preview"));

    // One scroll bar moves the preview's rows and the group column's.
    connect(ui_->MainScrollBar, &QScrollBar::valueChanged, this, &PreviewPane::scroll_rows);
    // The preview's first visible row r shows on the outer bar as r + 1, since that bar counts
    // grid rows including the fixed one. scroll_rows() only sets a bar whose value differs, so the
    // echo ends there.
    connect(preview->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int first) { ui_->MainScrollBar->setValue(first + 1); });

    // The group column is left when the focus goes from it, or from its cell
    // editor, to anything else; the editor has then handed its text over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) {
            return w && (w == ui_->Replicate_groups || ui_->Replicate_groups->isAncestorOf(w));
        };
        // A zero-delay timer defers the take, so the focus change finishes first.
        if (inside(old) && !inside(now)) QTimer::singleShot(0, this, &PreviewPane::take_group_column);
    });
}

void PreviewPane::set_controls_enabled(bool enabled) {
    ui_->output_list->setEnabled(enabled);
    // The group column is enabled again only while the replicate filter is on; greying always
    // disables it.
    if (context().model.controls().use_replicate) ui_->Replicate_groups->setEnabled(enabled);
    if (!enabled) ui_->Replicate_groups->setEnabled(false);
}

void PreviewPane::reload() {
    output_model_->reload();
    group_model_->reload();
}

void PreviewPane::fit_scroll_bar() {
    const int rows = static_cast<int>(context().model.matrix().row_count());
    QTableView* preview = ui_->output_list;
    // At least one row counts as visible, so a viewport shorter than one row does not divide to 0.
    const int visible = std::max(1, preview->viewport()->height() / preview->verticalHeader()->defaultSectionSize());
    // Example: 100 grid rows and a viewport 240 px high show 10 rows, so the bar runs from 1 to
    // 92. With fewer rows than fit, the maximum is still at least 1.
    ui_->MainScrollBar->setRange(1, std::max(1, rows - visible + 1 + 1));
    // A new matrix starts at its ID column, not where the last one was left.
    preview->horizontalScrollBar()->setValue(0);
    ui_->MainScrollBar->setValue(1);
    // Called directly as well, because setValue(1) emits nothing when the bar already stood at 1.
    scroll_rows(1);
}

// The only state this panel redraws is the marker that manual replicate groups are in use.
void PreviewPane::show_state() { ui_->manual_repl_list_active->setVisible(context().model.manual_groups_active()); }

std::optional<QColor> PreviewPane::header_fill(int column) const {
    const auto& marks = context().model.marks().delete_marks;
    // Columns outside the mark list, negative ones included, keep the standard drawing.
    if (column >= 0 && static_cast<std::size_t>(column) < marks.size() && marks[static_cast<std::size_t>(column)])
        return kDoomedHeader;
    return std::nullopt;
}

QColor PreviewPane::sample_fill(int row) const {
    const auto& replicates = context().model.replicates();
    // Rows outside the replicate list, and every row while the filter is off, get the palette's
    // Button colour.
    if (context().model.controls().use_replicate && row >= 0 && static_cast<std::size_t>(row) < replicates.size()) {
        // The colour depends on the number of replicates as well as on the row's group index.
        const Rgb c = group_colour(replicates.size(), replicates[static_cast<std::size_t>(row)].group_index);
        return QColor(c.red, c.green, c.blue);
    }
    return ui_->output_list->palette().color(QPalette::Button);
}

void PreviewPane::cell_painted(int column, int row) {
    // Every cell painted counts; a full round of the visible cells brings the
    // count back to 0. The status line and bar are written once the table's
    // painting is over: a widget must not be repainted inside another's.
    QTableView* preview = ui_->output_list;
    // The progress maximum assumes two passes over the cells that default-sized sections fill. For
    // example, 600×240 px gives 5 columns × 10 rows, so the maximum is 100.
    const int columns = std::max(1, preview->viewport()->width() / preview->horizontalHeader()->defaultSectionSize());
    const int rows = std::max(1, preview->viewport()->height() / preview->verticalHeader()->defaultSectionSize());
    paint_maximum_ = 2 * columns * rows;
    paint_status_ = QStringLiteral("Repainting cells...") + QString::number(row) + QLatin1Char(',') +
                    QString::number(column) + QStringLiteral(" pos:") + QString::number(paint_position_);
    // Reaching the maximum resets the count and turns the status to idle, naming the last cell
    // painted.
    if (++paint_position_ >= paint_maximum_) {
        paint_status_ =
            QStringLiteral("status: idle_R:") + QString::number(row) + QStringLiteral(" C:") + QString::number(column);
        paint_position_ = 0;
    }
    // The timer starts only when not already pending, so a burst of paints gets one report.
    if (!paint_report_.isActive()) paint_report_.start();
}

void PreviewPane::report_painting() {
    // A step that lets the window paint keeps its own status and progress.
    if (context().host.step_running()) return;
    context().host.show_operation_progress(paint_position_, paint_maximum_);
    context().host.set_status(paint_status_);
}

void PreviewPane::scroll_rows(int position) {
    QScrollBar* rows = ui_->output_list->verticalScrollBar();
    // The bar counts grid rows; the views count the rows below the fixed one.
    if (rows->value() != position - 1) rows->setValue(position - 1);
    // Where the preview cannot go further, the group column stops with it.
    const int first = rows->value();
    QScrollBar* groups = ui_->Replicate_groups->verticalScrollBar();
    if (groups->value() != first) groups->setValue(first);
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
    QTableView* preview = ui_->output_list;
    if (event->type() == QEvent::MouseMove &&
        (watched == preview->viewport() || watched == preview->horizontalHeader()->viewport() ||
         watched == preview->verticalHeader()->viewport()))
        preview_hover(watched, static_cast<QMouseEvent*>(event)->position().toPoint());
    // Leaving the headers, the title no longer names what was under the mouse.
    if (event->type() == QEvent::Leave &&
        (watched == preview->horizontalHeader()->viewport() || watched == preview->verticalHeader()->viewport()))
        window()->setWindowTitle(window_title());
    // The event is not consumed, so the views still get their mouse moves.
    return QWidget::eventFilter(watched, event);
}

void PreviewPane::preview_hover(QObject* source, const QPoint& position) {
    QTableView* preview = ui_->output_list;
    int column = -1;
    int row = -1;
    if (source == preview->horizontalHeader()->viewport()) {
        column = preview->horizontalHeader()->logicalIndexAt(position);
        // A header's section maps to row or column 0 of the grid, converted to grid coordinates. A
        // point outside every section gives -1 for both.
        row = column >= 0 ? 0 : -1;
        if (column >= 0) column = output_model_->grid_column(column);
    } else if (source == preview->verticalHeader()->viewport()) {
        row = preview->verticalHeader()->logicalIndexAt(position);
        column = row >= 0 ? 0 : -1;
        if (row >= 0) row = output_model_->grid_row(row);
    }
    // Only a header cell puts its full text in the title and tooltip. A move over the inner cells
    // leaves column and row at -1 and restores the window title.
    if (column == 0 || row == 0) {
        const QString text =
            from_utf8(context().model.matrix().cell(static_cast<std::size_t>(column), static_cast<std::size_t>(row)));
        window()->setWindowTitle(text);
        set_hint(preview, text);
    } else {
        window()->setWindowTitle(window_title());
    }
}

void PreviewPane::take_group_column() {
    if (context().model.matrix().row_count() == 0) return;  // nothing converted yet
    // Run greyed, so no second step can start while the model takes the column; afterwards every
    // control is enabled again.
    context().host.run_greyed([&] { context().model.leave_group_column(); });
}

}  // namespace tabulome::ui
