#pragma once
// "number of columns": the columns the preview holds now and the columns the
// switched-on filters would leave. Its layout is column_counts.ui.

#include <memory>

#include "ui/panel.h"

namespace Ui {
class ColumnCounts;
}

namespace tabulome::ui {

class ColumnCounts : public Panel {
    Q_OBJECT
public:
    explicit ColumnCounts(QWidget* parent = nullptr);
    ~ColumnCounts() override;
    // "now", set after a conversion, applying and resetting.
    void show_column_count(std::size_t columns);

private:
    QStringList tab_order() const override;
    void connect_controls() override;
    void show_state() override;

    std::unique_ptr<Ui::ColumnCounts> ui_;
};

}  // namespace tabulome::ui
