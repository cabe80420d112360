#include "ui/guide_frame.h"

#include <QEvent>
#include <QPainter>

namespace tabulome::ui {

namespace {
// Orders the requests: the guide asked for last is the step the user reached.
std::uint64_t next_request_number() {
    static std::uint64_t number = 0;
    return ++number;
}
}  // namespace

GuideFrame::GuideFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void GuideFrame::set_colour(QColor colour) {
    colour_ = colour;
    update();
}

void GuideFrame::setVisible(bool visible) {
    if (!in_guide_set_) {
        QWidget::setVisible(visible);
        return;
    }
    if (visible) asked_at_ = next_request_number();
    asked_for_ = visible;
    emit request_changed();
}

void GuideFrame::paintEvent(QPaintEvent*) {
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

GuideSet::GuideSet(QObject* parent) : QObject(parent) {}

void GuideSet::add(GuideFrame* frame, QWidget* control, std::vector<QWidget*> markers) {
    frame->asked_for_ = frame->isVisibleTo(frame->parentWidget());
    if (frame->asked_for_) frame->asked_at_ = next_request_number();
    frame->in_guide_set_ = true;
    connect(frame, &GuideFrame::request_changed, this, &GuideSet::update);
    // A control greyed or un-greyed moves the guide at once.
    control->installEventFilter(this);
    Guide guide{frame, control, {}};
    for (QWidget* marker : markers) guide.markers.emplace_back(marker);
    guides_.push_back(std::move(guide));
    update();
}

void GuideSet::set_beginner_mode(bool on) {
    beginner_mode_ = on;
    update();
}

void GuideSet::update() {
    const Guide* due = nullptr;
    if (beginner_mode_) {
        for (const Guide& guide : guides_) {
            if (!guide.frame || !guide.control || !guide.frame->asked_for() || !guide.control->isEnabled()) continue;
            if (!due || guide.frame->asked_at() > due->frame->asked_at()) due = &guide;
        }
    }
    for (const Guide& guide : guides_) {
        const bool shown = &guide == due;
        if (guide.frame && guide.frame->isVisibleTo(guide.frame->parentWidget()) != shown)
            guide.frame->show_as_guide(shown);
        for (const QPointer<QWidget>& marker : guide.markers)
            if (marker) marker->setVisible(shown);
    }
}

bool GuideSet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    return QObject::eventFilter(watched, event);
}

}  // namespace tabulome::ui
