#include "ui/group_column_model.h"

#include "ui/widget_helpers.h"

namespace tabulome::ui {

GroupColumnModel::GroupColumnModel(std::vector<std::string>& cells, QObject* parent)
    : QAbstractTableModel(parent), cells_(cells) {}

void GroupColumnModel::reload() {
    beginResetModel();
    endResetModel();
}

int GroupColumnModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || cells_.empty() ? 0 : static_cast<int>(cells_.size()) - 1;
}

int GroupColumnModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant GroupColumnModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return from_utf8(cells_[static_cast<std::size_t>(index.row()) + 1]);
}

bool GroupColumnModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    cells_[static_cast<std::size_t>(index.row()) + 1] = value.toString().toStdString();
    emit dataChanged(index, index);
    return true;
}

QVariant GroupColumnModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section != 0 || role != Qt::DisplayRole || cells_.empty()) return {};
    return from_utf8(cells_.front());
}

Qt::ItemFlags GroupColumnModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace tabulome::ui
