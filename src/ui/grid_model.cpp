#include "ui/grid_model.h"

#include <QHeaderView>
#include <QTableView>

namespace tabulome::ui {

GridModel::GridModel(const StringGrid* grid, Layout layout, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), layout_(layout) {}

void GridModel::reload() {
    beginResetModel();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_->row_count()) - offset();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(grid_->column_count()) - offset();
}

QString GridModel::text(std::size_t column, std::size_t row) const {
    const std::string_view cell = grid_->cell(column, row);
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = grid_column(index.column());
    const int row = grid_row(index.row());
    if (role == Qt::DisplayRole) return text(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
    return roles_ ? roles_(column, row, role) : QVariant();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (layout_ == Layout::plain) {
        if (role == Qt::DisplayRole) return section;
        return {};
    }
    const int column = orientation == Qt::Horizontal ? section + 1 : 0;
    const int row = orientation == Qt::Horizontal ? 0 : section + 1;
    if (role == Qt::DisplayRole) return text(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
    return roles_ ? roles_(column, row, role) : QVariant();
}

void set_up_grid_view(QTableView* view) {
    view->horizontalHeader()->setDefaultSectionSize(120);
    view->horizontalHeader()->setMinimumSectionSize(8);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->verticalHeader()->setMinimumSectionSize(8);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setWordWrap(false);
}

}  // namespace tabulome::ui
