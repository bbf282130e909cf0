#pragma once
// State that lives as long as the loaded module: the AEGP plug-in id, the
// next instance id and the quality fallbacks told. Plain variables where the
// host sends global and sequence set-up, which write them, on its main thread
// one at a time; render threads read only the plug-in id, set before any
// render, and mark what they told in an atomic.

#include <atomic>
#include <cstdint>

#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

struct ModuleState {
    AEGP_PluginID aegpPluginId = 0;  // 0: no AEGP call is made
    int64_t nextInstanceId = 1;
    // One bit per (asked, rendered) pair of qualities already told of.
    std::atomic<uint32_t> toldFallbacks{0};
};

ModuleState& moduleState();

}  // namespace zarnet
