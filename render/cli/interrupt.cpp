#include "render/cli/interrupt.h"

#include <csignal>
#include <string>

namespace zarnet {
namespace {

// Atomics, not volatile sig_atomic_t: the handler runs on whichever thread
// took the signal, and the render and encoding threads read the note.
std::atomic<int> pendingSignal{0};
std::atomic<bool> requested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "stored from a signal handler");

// Async-signal-safe: lock-free atomics only. The first signal noted is the one reported.
void noteSignal(int signal) {
    int none = 0;
    pendingSignal.compare_exchange_strong(none, signal);
    requested.store(true);
}

struct StopSignal {
    int number;
    const char* name;
    // A second one ends the program at once, as the signal's default does.
    // Not for SIGPIPE: once the reader of stderr is gone every message raises
    // it again, and the run must still get to its clean-up.
    bool secondEndsAtOnce;
};

// The signals that stop a render with its clean-up: Ctrl-C, kill, a closed
// terminal, a closed pipe.
constexpr StopSignal STOP_SIGNALS[] = {
    {SIGINT, "SIGINT", true},
    {SIGTERM, "SIGTERM", true},
    {SIGHUP, "SIGHUP", true},
    {SIGPIPE, "SIGPIPE", false},
};

const char* signalName(int signal) {
    for (const auto& s : STOP_SIGNALS)
        if (s.number == signal) return s.name;
    return "a signal";
}

}  // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + signalName(signal) +
                         "; the frames written so far are complete"),
      signal(signal) {}

void installInterruptHandlers() {
    for (const auto& s : STOP_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | (s.secondEndsAtOnce ? SA_RESETHAND : 0);
        sigaction(s.number, &action, nullptr);
    }
}

int pendingInterrupt() { return pendingSignal; }

const std::atomic<bool>& interruptRequested() { return requested; }

void stopIfInterrupted() {
    if (const int signal = pendingInterrupt()) throw Interrupted(signal);
}

int interruptedExitCode(const Interrupted& stop) { return 128 + stop.signal; }

}  // namespace zarnet
