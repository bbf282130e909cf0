#include "render/cancel.h"

#include <csignal>

namespace zarnet {
namespace {

std::atomic<bool> CANCEL{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onInterrupt(int) { CANCEL.store(true); }

}  // namespace

const std::atomic<bool>& cancelFlag() { return CANCEL; }

bool cancelRequested() { return CANCEL.load(); }

void cancelOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a write in progress finishes; the handler is
    // reset after the first signal, so a second Ctrl-C ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace zarnet
