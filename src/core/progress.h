#pragma once
// How long steps report to whoever runs them: the window shows message boxes,
// a status caption and a progress bar; the batch tool writes to standard error.

#include <cstddef>
#include <string_view>

namespace tabulome {

class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    // Something the user must know; the step went on (the window shows it in
    // a box, the batch tool as a warning).
    virtual void information(std::string_view /*text*/) {}
    // A step could not do its work (a field that is not a number, say): the
    // window shows it in a box, a batch run ends with it.
    virtual void failure(std::string_view text) { information(text); }
    // A note on input that was taken, but not as it stood (a table read as
    // Windows-1252). Front ends may gather these; by default they are messages.
    virtual void warning(std::string_view text) { information(text); }
    // The caption that names the running stage.
    virtual void status(std::string_view /*text*/) {}
    virtual void progress(std::size_t /*position*/, std::size_t /*maximum*/) {}
    // A long stretch that counts nothing of its own goes on (the matrix being
    // built, the cells read for the filters): a window may paint meanwhile.
    // Called often, from the thread that runs the step.
    virtual void keep_alive() {}
};

}  // namespace tabulome
