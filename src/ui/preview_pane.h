#pragma once
// The output preview: the matrix in a table whose fixed row and column are
// its headers (doomed columns' headers in red, sample names in their
// replicate group's colour), the group column beside it, and one scroll bar
// for both. Hovering a header or a sample name shows its whole text in the
// window title. Its layout is preview_pane.ui.

#include <QColor>
#include <QTimer>
#include <memory>
#include <optional>

#include "ui/panel.h"

namespace Ui {
class PreviewPane;
}

namespace tabulome::ui {

class GridModel;
class GroupColumnModel;

class PreviewPane : public Panel {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;
    void set_controls_enabled(bool enabled) override;
    // The matrix's cells or marks changed: draw it again.
    void reload();
    // After a conversion: the scroll bar's range follows the rows, and the
    // new matrix shows from its first row and column.
    void fit_scroll_bar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList tab_order() const override;
    void connect_controls() override;
    void show_state() override;
    std::optional<QColor> header_fill(int column) const;
    QColor sample_fill(int row) const;
    void cell_painted(int column, int row);
    void report_painting();
    void preview_hover(QObject* source, const QPoint& position);
    void scroll_rows(int position);
    void take_group_column();

    std::unique_ptr<Ui::PreviewPane> ui_;
    GridModel* output_model_ = nullptr;
    GroupColumnModel* group_model_ = nullptr;
    QTimer paint_report_;
    int paint_position_ = 0;
    int paint_maximum_ = 1;
    QString paint_status_;
};

}  // namespace tabulome::ui
