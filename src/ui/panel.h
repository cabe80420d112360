#pragma once
// What the window's panels share: their layout set up from their Designer
// file, the context the window hands them, the redraw on the model's one
// change notice, their part of the greying, and their part of the Tab order.

#include <QStringList>
#include <QWidget>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ui/design_properties.h"
#include "ui/panel_context.h"

namespace tabulome::ui {

// A control named in a tab order is not there: the layout and the code
// disagree. Thrown at start-up, with both names in the message.
class MissingControl : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The controls named, in that order, found below `owner`. A control that
// takes no focus itself (an up-down) stands for its children that do.
// Throws MissingControl naming the first control that is not there.
std::vector<QWidget*> find_tab_chain(const QWidget& owner, const QStringList& names);

class Panel : public QWidget {
    Q_OBJECT
public:
    // Keeps the context, connects the controls and redraws on every change
    // of the model's state.
    void attach(const PanelContext& context);
    // Its part of the window's greying; a panel that starts no step has none.
    virtual void set_controls_enabled(bool) {}
    // Its controls in the order Tab walks them. Throws MissingControl.
    std::vector<QWidget*> tab_chain() const { return find_tab_chain(*this, tab_order()); }

protected:
    using QWidget::QWidget;
    // Builds the layout of the panel's Designer file into the panel.
    template <class Form>
    void set_up_form(Form& form) {
        form.setupUi(this);
        apply_design_properties(this);
    }
    const PanelContext& context() const { return *context_; }
    // The object names of its controls in Tab order, as the design has them.
    virtual QStringList tab_order() const = 0;
    virtual void connect_controls() = 0;
    // Redraws the controls from the model, without running their handlers.
    virtual void show_state() {}

private:
    std::optional<PanelContext> context_;
};

}  // namespace tabulome::ui
