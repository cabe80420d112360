#pragma once
// What tabulome-cli does when it is told to stop (SIGINT, SIGTERM, SIGHUP):
// the outputs being written keep their old files and leave no temporary
// file, it says so, and it ends with 128 + the signal's number, as a shell
// reports a process killed by it.

#include <string>

namespace tabulome::cli {

// Blocks the three signals and waits for them on a thread of its own, which
// then removes the unfinished outputs' temporary files, prints
// "interrupted; FILE left unchanged" (or "interrupted" when no output was
// being written) through `print_error` and ends the process. Call it before
// any other thread starts, so that every thread inherits the blocked signals.
void catch_interruptions(void (*print_error)(const std::string&));

}  // namespace tabulome::cli
