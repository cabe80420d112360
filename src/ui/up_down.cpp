#include "ui/up_down.h"

#include <QSignalBlocker>

namespace tabulome::ui {

UpDown::UpDown(QWidget* parent) : QSpinBox(parent) {
    // A typed count counts once it is complete: on Enter or on leaving the field.
    setKeyboardTracking(false);
    setAlignment(Qt::AlignRight);
    connect(this, &QSpinBox::valueChanged, this, &UpDown::clicked);
}

void UpDown::set_position(int position) {
    const QSignalBlocker blocker(this);
    setValue(position);
}

void UpDown::stepBy(int steps) {
    const int before = value();
    QSpinBox::stepBy(steps);
    // A step at a limit changes nothing but is still the user's step.
    if (value() == before) emit clicked();
}

}  // namespace tabulome::ui
