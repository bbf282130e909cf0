#pragma once
// The host may render several frames at once, each on its own thread, and
// they all share the one solver context. Whatever touches the context's
// queue or buffers holds this lock: a frame's whole GPU work (map uploads,
// simulation, shading, read-back) is one critical section, since the buffers
// carry the frame from its first step to its read-back.

#include <mutex>

namespace zarnet {

inline std::mutex& solverMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace zarnet
