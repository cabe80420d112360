#pragma once
// The fixed row and column of the preview: drawn as usual (a long name cut
// with "…"), then a header of
// a column marked for deleting is filled pure red, and a sample name is
// filled with its fill colour (its replicate group's colour while the
// replicate filter is on), the text redrawn where the header puts it.

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace tabulome::ui {

class PreviewHeader : public QHeaderView {
    Q_OBJECT
public:
    // The fill of a section, or nothing to keep the standard drawing.
    using Fill = std::function<std::optional<QColor>(int logical_index)>;
    // Called for every section painted (the painting progress).
    using Painted = std::function<void(int logical_index)>;

    PreviewHeader(Qt::Orientation orientation, Fill fill, Painted painted, QWidget* parent);
    // The section's name as drawn: cut with "…" where it does not fit.
    QString shown_text(int logical_index) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const override;

private:
    Fill fill_;
    Painted painted_;
};

// Inner cells keep the standard drawing; each one painted is counted.
class CountingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Painted = std::function<void(const QModelIndex& index)>;
    CountingDelegate(Painted painted, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Painted painted_;
};

}  // namespace tabulome::ui
