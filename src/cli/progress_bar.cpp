#include "cli/progress_bar.h"

#include <cstdio>
#include <string>

namespace tabulome::cli {

ProgressBar::ProgressBar(bool enabled) : enabled_(enabled) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(std::size_t position, std::size_t maximum) {
    if (!enabled_ || maximum == 0) return;
    const int permille = static_cast<int>(position * 1000 / maximum);
    if (permille == last_permille_) return;  // redraw only when the bar moves
    last_permille_ = permille;
    constexpr int kWidth = 40;
    const int filled = permille * kWidth / 1000;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\rconverting [%s] %zu/%zu", bar.c_str(), position, maximum);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressBar::clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
    last_permille_ = -1;
}

}  // namespace tabulome::cli
