/*
 * Paints the preview's header sections and cells in the standard way, then reports each painted
 * section or cell through a callback. A header section that the fill callback colours is painted
 * over with that colour, and its cut name is redrawn in black or white.
 */
#include "ui/preview_painting.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

#include "output/group_colours.h"

namespace tabulome::ui {

PreviewHeader::PreviewHeader(Qt::Orientation orientation, Fill fill, Painted painted, QWidget* parent)
    : QHeaderView(orientation, parent), fill_(std::move(fill)), painted_(std::move(painted)) {}

QString PreviewHeader::shown_text(int logical_index) const {
    const QString name =
        model() ? model()->headerData(logical_index, orientation(), Qt::DisplayRole).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // A horizontal section is as wide as its own size, and a vertical one as wide as the viewport.
    // Both lose the header margin on either side, and a negative width is clamped to 0 before
    // eliding.
    const int width = (orientation() == Qt::Horizontal ? sectionSize(logical_index) : viewport()->width()) - 2 * margin;
    return fontMetrics().elidedText(name, Qt::ElideRight, std::max(0, width));
}

void PreviewHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const {
    QHeaderView::initStyleOptionForIndex(option, logical_index);
    // The standard painting draws the same cut name that the filled drawing below repeats.
    option->text = shown_text(logical_index);
}

void PreviewHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
    QHeaderView::paintSection(painter, rect, logical_index);
    // The callback runs for every section, filled or not, before the fill is looked up.
    if (painted_) painted_(logical_index);
    const std::optional<QColor> colour = fill_ ? fill_(logical_index) : std::nullopt;
    if (!colour) return;
    painter->save();
    // The clip keeps the fill and a long text from reaching neighbouring sections.
    painter->setClipRect(rect);
    painter->fillRect(rect, *colour);
    // Black or white by the fill's luminance: black on pure blue or violet is hard to read.
    const Rgb text = text_colour_on(Rgb{colour->red(), colour->green(), colour->blue()});
    painter->setPen(QColor(text.red, text.green, text.blue));
    const QString name = shown_text(logical_index);
    // Where the standard drawing puts it, so that the text stays in place
    // when the fill comes or goes.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    painter->drawText(rect.adjusted(margin, 0, -margin, 0), defaultAlignment() | Qt::TextSingleLine, name);
    painter->restore();
}

CountingDelegate::CountingDelegate(Painted painted, QObject* parent)
    : QStyledItemDelegate(parent), painted_(std::move(painted)) {}

void CountingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (painted_) painted_(index);
}

}  // namespace tabulome::ui
