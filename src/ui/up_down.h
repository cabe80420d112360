#pragma once
// A count the user steps with two arrows or types: a spin box whose arrows
// repeat, while held, at the platform's rate (the style's spin box hints).

#include <QSpinBox>

namespace tabulome::ui {

class UpDown : public QSpinBox {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    void set_range(int minimum, int maximum) { setRange(minimum, maximum); }
    int position() const { return value(); }
    // Shows a count the model holds, without the user's signal.
    void set_position(int position);

signals:
    // The user stepped (or, at a limit, tried to step) or typed a count.
    void clicked();

protected:
    void stepBy(int steps) override;
};

}  // namespace tabulome::ui
