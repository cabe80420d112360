#include "ui/guide_frame.h"

#include <QPainter>

namespace tabulome::ui {

GuideFrame::GuideFrame(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GuideFrame::set_opaque(bool opaque) {
    opaque_ = opaque;
    update();
}

void GuideFrame::paintEvent(QPaintEvent*) {
    if (!opaque_) return;
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

MarkerLabel::MarkerLabel(QWidget* parent) : QLabel(parent) {
    // A right-pointing arrow, the marker's symbol, in red.
    setText(QString(QChar(0x2794)));
    QFont font = this->font();
    font.setPixelSize(27);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    setPalette(palette);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MarkerLabel::set_opaque(bool opaque) {
    opaque_ = opaque;
    setAutoFillBackground(opaque);
    update();
}

}  // namespace tabulome::ui
