/*
 * Holds the single ModuleState, constructed on the first call.
 */
#include "host/module_state.h"

namespace zarnet {

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

}  // namespace zarnet
