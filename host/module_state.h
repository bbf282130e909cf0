#pragma once
// State that lives as long as the loaded module: the AEGP plug-in id and the
// next instance id. Plain variables: the host calls one command at a time.

#include <cstdint>

#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

struct ModuleState {
    AEGP_PluginID aegpPluginId = 0;  // 0: no AEGP call is made
    int64_t nextInstanceId = 1;
};

ModuleState& moduleState();

}  // namespace zarnet
