#pragma once
// State that lives as long as the loaded module: the AEGP plug-in id and the
// next instance id. Plain variables: the host sends global and sequence
// set-up, which write them, on its main thread one at a time; render threads
// read only the plug-in id, set before any render.

#include <cstdint>

#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

struct ModuleState {
    AEGP_PluginID aegpPluginId = 0;  // 0: no AEGP call is made
    int64_t nextInstanceId = 1;
};

ModuleState& moduleState();

}  // namespace zarnet
