// The preview's drawing on top of the standard one (red headers of doomed
// columns, sample names in their replicate group's colour), its painting
// progress, the title on hover, and the scroll bar shared with the group
// column.

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>

#include "output/group_colours.h"
#include "ui/grid_model.h"
#include "ui/main_window.h"
#include "ui/preview_painting.h"
#include "ui/tooltip_style.h"
#include "ui/widget_helpers.h"

namespace tabulome::ui {

namespace {

const QColor kDoomedHeader(255, 0, 0);

}  // namespace

std::optional<QColor> TForm1::header_fill(int column) const {
    const auto& marks = model_->marks().delete_marks;
    if (column >= 0 && static_cast<std::size_t>(column) < marks.size() && marks[static_cast<std::size_t>(column)])
        return kDoomedHeader;
    return std::nullopt;
}

QColor TForm1::sample_fill(int row) const {
    const auto& replicates = model_->replicates();
    if (use_ReplThresh->isChecked() && row >= 0 && static_cast<std::size_t>(row) < replicates.size()) {
        const Rgb c = group_colour(replicates.size(), replicates[static_cast<std::size_t>(row)].group_index);
        return QColor(c.red, c.green, c.blue);
    }
    return output_list->palette().color(QPalette::Button);
}

void TForm1::cell_painted(int column, int row) {
    // Every cell painted counts; a full round of the visible cells brings the
    // count back to 0. The status line and bar are written once the table's
    // painting is over: a widget must not be repainted inside another's.
    const int columns = std::max(1, output_list->viewport()->width() / output_list->horizontalHeader()->defaultSectionSize());
    const int rows = std::max(1, output_list->viewport()->height() / output_list->verticalHeader()->defaultSectionSize());
    paint_maximum_ = 2 * columns * rows;
    paint_status_ = QStringLiteral("Repainting cells...") + QString::number(row) + QLatin1Char(',') + QString::number(column) +
                    QStringLiteral(" pos:") + QString::number(paint_position_);
    if (++paint_position_ >= paint_maximum_) {
        paint_status_ = QStringLiteral("status: idle_R:") + QString::number(row) + QStringLiteral(" C:") + QString::number(column);
        paint_position_ = 0;
    }
    if (!paint_report_.isActive()) paint_report_.start();
}

void TForm1::report_painting() {
    operation_progress_bar->setMaximum(paint_maximum_);
    operation_progress_bar->setValue(paint_position_);
    set_status(paint_status_);
}

void TForm1::set_up_preview() {
    paint_report_.setSingleShot(true);
    paint_report_.setInterval(0);
    connect(&paint_report_, &QTimer::timeout, this, &TForm1::report_painting);
    auto* columns = new PreviewHeader(
        Qt::Horizontal, [this](int section) { return header_fill(section + 1); },
        [this](int section) { cell_painted(section + 1, 0); }, output_list);
    auto* rows = new PreviewHeader(
        Qt::Vertical, [this](int section) -> std::optional<QColor> { return sample_fill(section + 1); },
        [this](int section) { cell_painted(0, section + 1); }, output_list);
    // The headers are put in before the model, so that each takes it over.
    output_list->setModel(nullptr);
    output_list->setHorizontalHeader(columns);
    output_list->setVerticalHeader(rows);
    output_list->setModel(output_model);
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
    output_list->setItemDelegate(new CountingDelegate(
        [this](const QModelIndex& index) {
            cell_painted(output_model->grid_column(index.column()), output_model->grid_row(index.row()));
        },
        output_list));
    output_model->set_role_provider([this](int column, int row, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        if (row == 0 && column > 0) {
            if (const auto fill = header_fill(column)) return *fill;
        }
        if (column == 0 && row > 0 && use_ReplThresh->isChecked()) return sample_fill(row);
        return {};
    });

    for (QWidget* w : {output_list->viewport(), static_cast<QWidget*>(columns), static_cast<QWidget*>(rows)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    set_hint(output_list, QStringLiteral("output preview"));

    // One scroll bar moves the preview's rows and the group column's.
    connect(MainScrollBar, &QScrollBar::valueChanged, this, &TForm1::MainScrollBarScroll);
    connect(output_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int first) { MainScrollBar->setValue(first + 1); });
}

void TForm1::MainScrollBarScroll(int position) {
    // The bar counts grid rows; the views count the rows below the fixed one.
    if (output_list->verticalScrollBar()->value() != position - 1) output_list->verticalScrollBar()->setValue(position - 1);
    // Where the preview cannot go further, the group column stops with it.
    const int first = output_list->verticalScrollBar()->value();
    if (Replicate_groups->verticalScrollBar()->value() != first) Replicate_groups->verticalScrollBar()->setValue(first);
}

void TForm1::preview_hover(QObject* source, const QPoint& position) {
    int column = -1;
    int row = -1;
    if (source == output_list->horizontalHeader()) {
        column = output_list->horizontalHeader()->logicalIndexAt(position);
        row = column >= 0 ? 0 : -1;
        if (column >= 0) column = output_model->grid_column(column);
    } else if (source == output_list->verticalHeader()) {
        row = output_list->verticalHeader()->logicalIndexAt(position);
        column = row >= 0 ? 0 : -1;
        if (row >= 0) row = output_model->grid_row(row);
    }
    if (column == 0 || row == 0) {
        const QString text = from_utf8(model_->matrix().cell(static_cast<std::size_t>(column), static_cast<std::size_t>(row)));
        setWindowTitle(text);
        set_hint(output_list, text);
    } else {
        setWindowTitle(QString::fromLatin1(kProgramTitle));
    }
}

}  // namespace tabulome::ui
