#pragma once
// An up-down control: two small arrow buttons that step a position within a
// range, with no text of its own (a label beside it shows the value).

#include <QWidget>

class QToolButton;

namespace tabulome::ui {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, QWidget* parent);
    int position() const { return position_; }
    void set_position(int position);

signals:
    // After a click on an arrow has changed (or, at a limit, kept) the position.
    void clicked();

private:
    void step(int by);

    int minimum_;
    int maximum_;
    int position_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace tabulome::ui
