#pragma once
// A one-line progress bar on standard error, drawn only on a terminal.

#include <cstddef>

namespace tabulome::cli {

class ProgressBar {
public:
    explicit ProgressBar(bool enabled);
    ~ProgressBar();
    void update(std::size_t position, std::size_t maximum);
    // Removes the bar so that a message can take the line.
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    int last_permille_ = -1;
};

}  // namespace tabulome::cli
