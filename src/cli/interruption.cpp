#include "cli/interruption.h"

#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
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
    static sigset_t signals;
    static void (*print)(const std::string&) = nullptr;
    print = print_error;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    // A signal is taken by sigwait on an ordinary thread rather than by a
    // handler: that thread may take locks and print as any other.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    auto wait_for_signal = [](void*) -> void* {
        int signal = 0;
        while (::sigwait(&signals, &signal) != 0) {}
        const std::vector<std::string> unfinished = abandon_unfinished_outputs();
        print(unfinished.empty() ? std::string("interrupted")
                                 : "interrupted; " + joined(unfinished) + " left unchanged");
        std::fflush(stderr);
        ::_exit(128 + signal);
    };
    // A small stack: the thread only waits and prints, and under a tight
    // memory limit the default 8 MB could already be too much.
    pthread_attr_t attributes;
    pthread_t thread;
    const bool started = ::pthread_attr_init(&attributes) == 0 &&
                         ::pthread_attr_setstacksize(&attributes, 256 * 1024) == 0 &&
                         ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         ::pthread_create(&thread, &attributes, wait_for_signal, nullptr) == 0;
    ::pthread_attr_destroy(&attributes);
    // Without the thread the signals end the process as they would anyway;
    // only the unnamed temporary files then protect the outputs.
    if (!started) ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace tabulome::cli
