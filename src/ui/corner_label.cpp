/*
 * Draws text into a table view's corner button, where the row and column headers meet.
 * show_corner_text installs an event filter on that button, owned by it, which takes over each of
 * its paint events and draws one header section whose text is fetched anew at every paint.
 */
#include "ui/corner_label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

namespace tabulome::ui {

namespace {

class CornerPainter : public QObject {
public:
    CornerPainter(QAbstractButton* corner, std::function<QString()> text)
        : QObject(corner), corner_(corner), text_(std::move(text)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Other events and other objects pass through; returning true below keeps the button from
        // painting itself.
        if (watched != corner_ || event->type() != QEvent::Paint) return false;
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = text_();
        option.textAlignment = Qt::AlignCenter;
        // The corner button itself stays disabled; its text must not look so.
        option.state |= QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Active);
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }

private:
    QAbstractButton* corner_;
    std::function<QString()> text_;
};

}  // namespace

void show_corner_text(QTableView* view, std::function<QString()> text) {
    // The corner is the view's only direct button child.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Parented to the button, the filter is deleted with it; if the view has no such button,
        // nothing is installed.
        button->installEventFilter(new CornerPainter(button, std::move(text)));
        return;
    }
}

}  // namespace tabulome::ui
