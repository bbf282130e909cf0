/*
 * Notes SIGINT and SIGTERM in a handler and leaves the reaction to ordinary code, which polls. The
 * signal number serves stopIfInterrupted and the exit code; the atomic flag is handed out by
 * reference for code that only needs to know whether to stop.
 */
#include "render/interrupt.h"

#include <csignal>
#include <string>

namespace zarnet {
namespace {

volatile std::sig_atomic_t pendingSignal = 0;
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "stored from a signal handler");

// Async-signal-safe: two stores. SA_RESETHAND restores the default, so a
// second signal is not caught.
void noteSignal(int signal) {
    // Stored before the flag, so a thread that sees the flag set finds the number in place.
    pendingSignal = signal;
    requested.store(true);
}

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

}  // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("interrupted by ") + signalName(signal) +
                         "; the frames written so far are complete"),
      signal(signal) {}

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls such as file writes resume where the system
    // supports it.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int pendingInterrupt() { return pendingSignal; }

const std::atomic<bool>& interruptRequested() { return requested; }

void stopIfInterrupted() {
    if (const int signal = pendingInterrupt()) throw Interrupted(signal);
}

// Follows the shell convention: SIGINT (2) gives 130, SIGTERM (15) gives 143.
int interruptedExitCode(const Interrupted& stop) { return 128 + stop.signal; }

}  // namespace zarnet
