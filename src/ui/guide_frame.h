#pragma once
// The red guides of the beginner mode: frames that lie behind the control to
// use next, a few pixels larger so that a red border shows around it, arrow
// markers, and the guide set that decides which of them shows. The panels
// ask for a guide by showing or hiding its frame; the set shows only the
// frame asked for last whose control is usable, with its markers, and none
// outside beginner mode.

#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace tabulome::ui {

class GuideFrame : public QWidget {
    Q_OBJECT
    // Red for the guides, navy for the hand-made replicate groups.
    Q_PROPERTY(QColor colour READ colour WRITE set_colour)
public:
    explicit GuideFrame(QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void set_colour(QColor colour);

    // Once in a guide set, showing or hiding the frame only asks for it;
    // the set shows it (show_as_guide). Other frames show as any widget.
    void setVisible(bool visible) override;
    bool asked_for() const { return asked_for_; }
    std::uint64_t asked_at() const { return asked_at_; }
    void show_as_guide(bool shown) { QWidget::setVisible(shown); }

signals:
    void request_changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class GuideSet;
    QColor colour_{255, 0, 0};
    bool in_guide_set_ = false;
    bool asked_for_ = false;
    std::uint64_t asked_at_ = 0;
};

class MarkerLabel : public QLabel {
    Q_OBJECT
public:
    explicit MarkerLabel(QWidget* parent = nullptr);
};

class GuideSet : public QObject {
    Q_OBJECT
public:
    explicit GuideSet(QObject* parent = nullptr);
    // A frame around `control`, with the markers that point at it. A frame
    // shown when it is added counts as asked for, in the order of adding.
    void add(GuideFrame* frame, QWidget* control, std::vector<QWidget*> markers = {});
    void set_beginner_mode(bool on);
    // Shows the one guide due now and hides the others.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Guide {
        QPointer<GuideFrame> frame;
        QPointer<QWidget> control;
        std::vector<QPointer<QWidget>> markers;
    };
    std::vector<Guide> guides_;
    bool beginner_mode_ = true;
};

}  // namespace tabulome::ui
