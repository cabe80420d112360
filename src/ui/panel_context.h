#pragma once
// What each panel of the window is given when the window composes it: the
// working model, the dialogs, the steps that span panels (held by the main
// window), and the one notice of a changed model state that every panel
// listens to (and the notice before the change, for the overview).

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/output_matrix.h"
#include "run/run_settings.h"

namespace tabulome {
class WorkingModel;
}

namespace tabulome::ui {

class UserDialogs;
class WindowObserver;

// The steps that span panels.
class PanelHost {
public:
    virtual ~PanelHost() = default;
    // Greys (or un-greys) every control that could start a second step.
    virtual void set_buttons_enabled(bool enabled) = 0;
    // Ends a step that changed nothing the controls depend on (an export, a
    // save that failed): each control greyed by set_buttons_enabled(false)
    // gets back the state it had, rather than all of them becoming usable.
    virtual void restore_buttons() = 0;
    // Greys the controls around a step of the model.
    void run_greyed(const std::function<void()>& step) {
        set_buttons_enabled(false);
        step();
        set_buttons_enabled(true);
    }
    // The status line and the progress bar beneath it.
    virtual void set_status(const QString& text) = 0;
    virtual void show_operation_progress(int position, int maximum) = 0;
    virtual void show_page(int position) = 0;
    virtual bool debug_mode() const = 0;
    // "Beginner mode" is checked: the guides' markers show.
    virtual bool beginner_mode() const = 0;
    // Between greying and un-greying: the step's status text stands.
    virtual bool step_running() const = 0;
    // Shows or hides a guide frame of any panel, by its object name.
    virtual void show_guide(const char* name, bool visible) = 0;
    // The preview, the group column and the debug grids show the model anew.
    virtual void reload_views() = 0;
    // "now" in the column counts.
    virtual void show_column_count(std::size_t columns) = 0;
    // A conversion succeeded or failed; the lower page follows. `input`
    // describes the conversion as the batch tool would run it.
    virtual void take_conversion(OutputMatrix matrix, std::vector<std::string> files, InputSettings input) = 0;
    virtual void conversion_failed() = 0;
    // Debug mode: the mark states of the last column deletion.
    virtual void list_deletion_states(const std::vector<std::string>& states) = 0;
};

// Emitted once before and once after every operation of the working model.
class ModelEvents : public QObject {
    Q_OBJECT
signals:
    void state_changing();
    void state_changed();
};

struct PanelContext {
    WorkingModel& model;
    UserDialogs& dialogs;
    PanelHost& host;
    ModelEvents& events;
    WindowObserver& observer;  // for steps of the core that report as they go
};

}  // namespace tabulome::ui
