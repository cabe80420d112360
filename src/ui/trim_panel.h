#pragma once
// The trimming of names: the sample names on the left, the column headers on
// the right, each with its check box and two up-down controls for the
// characters hidden at the front and at the back. Its layout is
// trim_panel.ui.

#include <memory>
#include <vector>

#include "ui/panel.h"

class QLabel;

namespace Ui {
class TrimPanel;
}

namespace tabulome::ui {

class UpDown;

class TrimPanel : public Panel {
    Q_OBJECT
public:
    explicit TrimPanel(QWidget* parent = nullptr);
    ~TrimPanel() override;
    void set_controls_enabled(bool enabled) override;

private:
    QStringList tab_order() const override;
    void connect_controls() override;
    void show_state() override;
    void switch_sample_trimming();
    void take_sample_trim_counts();
    void switch_header_trimming();
    void take_header_trim_counts();

    std::unique_ptr<Ui::TrimPanel> ui_;
    // Characters hidden at the front and at the back of the names.
    UpDown* sample_front_trim_ = nullptr;
    UpDown* sample_back_trim_ = nullptr;
    UpDown* header_front_trim_ = nullptr;
    UpDown* header_back_trim_ = nullptr;
    // "delete", "first", "last", "characters": shown while trimming is on.
    std::vector<QLabel*> sample_trim_words_;
    std::vector<QLabel*> header_trim_words_;
};

}  // namespace tabulome::ui
