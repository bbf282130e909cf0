#pragma once
// Ctrl-C (SIGINT), kill (SIGTERM), a closed terminal (SIGHUP) and a closed
// pipe (SIGPIPE): the handler only notes the signal.
// The host's abort reads the note, so a frame being rendered stops within a
// simulation step and is not written; the program stops at its next safe
// point (before a frame, after a frame's file is complete), so no frame is
// left half-written. A second signal while the first is pending ends the
// program at once, as the signal's default does (SIGPIPE excepted).

#include <atomic>
#include <stdexcept>

namespace zarnet {

struct Interrupted : std::runtime_error {
    explicit Interrupted(int signal);
    int signal;
};

void installInterruptHandlers();

// The signal noted so far, or 0.
int pendingInterrupt();

// True once a signal is noted: the user's cancel, for the host's abort.
const std::atomic<bool>& interruptRequested();

// Throws Interrupted when a signal is pending.
void stopIfInterrupted();

// The exit code of a program stopped by that signal: 128 + its number.
int interruptedExitCode(const Interrupted& stop);

}  // namespace zarnet
