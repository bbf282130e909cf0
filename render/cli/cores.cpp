/*
 * Picks how many files to encode at once from the cores this process may use.
 */
#include "render/cli/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zarnet {

namespace {
constexpr int MAX_DEFAULT_ENCODE_THREADS = 4;
constexpr int CORES_FOR_THE_RENDER = 2;
}  // namespace

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    // hardware_concurrency may return 0 when it cannot tell.
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

int defaultEncodeThreads(int cores) {
    // 2 cores give 1, 5 give 3, 6 or more give 4.
    return std::clamp(cores - CORES_FOR_THE_RENDER, 1, MAX_DEFAULT_ENCODE_THREADS);
}

}  // namespace zarnet
