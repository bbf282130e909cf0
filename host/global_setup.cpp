#include "host/global_setup.h"

#include "gpu/solver.h"
#include "gpu/solver_lock.h"
#include "host/effect_constants.h"
#include "pipeline/suite_access.h"
#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

PF_Err globalSetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state) {
    out_data.my_version = EFFECT_VERSION;
    out_data.out_flags = EFFECT_OUT_FLAGS;
    out_data.out_flags2 = EFFECT_OUT_FLAGS2;

    // The module loads whatever the GPU does: without a runtime, platform or
    // device its frames are transparent; a device that fails to set up makes
    // each frame an error naming the failure. Set-up is not tried again by a
    // frame: a failed build fails the same way each time, and a retry inside a
    // frame would hold every render thread for a build.
    Solver& solver = processSolver();
    try {
        const std::lock_guard<std::mutex> lock(solverMutex());
        // A repeated set-up keeps the context it has rather than leak it.
        if (!solver.context.ready) solver.initialize();
    } catch (...) {
        SolverContext& ctx = solver.context;
        ctx.ready = false;
        ctx.setupFault = SetupFault::failed;
        ctx.setupStep = "setting up the solver";
        ctx.setupStatus = CL_OUT_OF_HOST_MEMORY;
    }
    state.toldFallbacks = 0;

    // An id from an earlier set-up is not this host's: register afresh or use none.
    state.aegpPluginId = 0;
    if (in_data.appl_id == PF_APPL_ID_PREMIERE) return PF_Err_NONE;
    try {
        HostSuite<AEGP_UtilitySuite6> utility(in_data.pica_basicP, kAEGPUtilitySuite,
                                              kAEGPUtilitySuiteVersion6);
        AEGP_PluginID id = 0;
        if (utility->AEGP_RegisterWithAEGP(nullptr, EFFECT_NAME, &id) == A_Err_NONE) state.aegpPluginId = id;
    } catch (...) {
        // Without an AEGP id nothing is hidden and layer placement is not read.
    }
    return PF_Err_NONE;
}

PF_Err globalSetdown() {
    try {
        const std::lock_guard<std::mutex> lock(solverMutex());
        processSolver().release();
    } catch (...) {
    }
    return PF_Err_NONE;
}

}  // namespace zarnet
