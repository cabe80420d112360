/*
 * Turns a panel's declared Tab order into widgets and wires a panel to its context. attach()
 * stores the context before connect_controls() runs, because the controls reach the model through
 * context().
 */
#include "ui/panel.h"

namespace tabulome::ui {

std::vector<QWidget*> find_tab_chain(const QWidget& owner, const QStringList& names) {
    std::vector<QWidget*> chain;
    for (const QString& name : names) {
        QWidget* control = owner.findChild<QWidget*>(name);
        if (!control)
            throw MissingControl("The tab order of " + owner.objectName().toStdString() + " names \"" +
                                 name.toStdString() + "\", which its layout does not hold.");
        // A control without focus stands in for its direct children, in the order findChildren
        // returns them.
        if (control->focusPolicy() != Qt::NoFocus) chain.push_back(control);
        else
            for (QWidget* part : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                chain.push_back(part);
    }
    return chain;
}

void Panel::attach(const PanelContext& context) {
    context_.emplace(context);
    connect_controls();
    connect(&context.events, &ModelEvents::state_changed, this, [this] { show_state(); });
}

}  // namespace tabulome::ui
