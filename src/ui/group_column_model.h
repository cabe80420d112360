#pragma once
// The group column beside the preview: the working model's cells, row 0 as
// the fixed header row, the others editable in place.

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace tabulome::ui {

class GroupColumnModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GroupColumnModel(std::vector<std::string>& cells, QObject* parent = nullptr);
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<std::string>& cells_;
};

}  // namespace tabulome::ui
