#include "ui/design_properties.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include "ui/tooltip_style.h"

namespace tabulome::ui {

namespace {

void apply_font(QWidget* widget) {
    const QVariant pixels = widget->property("fontPixelSize");
    if (!pixels.isValid()) return;
    QFont font = widget->font();
    const QStringList families =
        widget->property("fontFamilies").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        if (installed.contains(family) || &family == &families.back()) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(pixels.toInt());
    font.setBold(widget->property("fontBold").toBool());
    widget->setFont(font);
}

}  // namespace

void apply_design_properties(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) apply_font(widget);
    for (QWidget* widget : widgets) {
        if (!widget->toolTip().isEmpty()) set_hint(widget, widget->toolTip());
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->property("autoSize").toBool()) {
            const QPoint place = label->pos();
            label->adjustSize();
            label->move(place);
        }
    }
}

}  // namespace tabulome::ui
