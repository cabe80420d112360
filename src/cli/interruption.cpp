#include "cli/interruption.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "output/atomic_file.h"

namespace tabulome::cli {

namespace {

// "a", "a and b", "a, b and c"
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

void catch_interruptions(void (*print_error)(const std::string&)) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    // A signal is taken by sigwait on an ordinary thread rather than by a
    // handler: that thread may take locks and print as any other.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals, print_error] {
        int signal = 0;
        while (::sigwait(&signals, &signal) != 0) {}
        const std::vector<std::string> unfinished = abandon_unfinished_outputs();
        print_error(unfinished.empty() ? std::string("interrupted")
                                       : "interrupted; " + joined(unfinished) + " left unchanged");
        std::fflush(stderr);
        ::_exit(128 + signal);
    }).detach();
}

}  // namespace tabulome::cli
