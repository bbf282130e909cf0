#pragma once
// Every handle of a solver context by name, to check that none survives.

#include <string>
#include <utility>
#include <vector>

#include "gpu/solver_context.h"

namespace zarnet::test {

inline std::vector<std::pair<std::string, const void*>> contextHandles(const SolverContext& c) {
    return {
        {"context", c.context}, {"queue", c.queue}, {"device", c.device}, {"program", c.program},
        {"zarnet_inject", c.zarnet_inject}, {"zarnet_advect", c.zarnet_advect},
        {"zarnet_divergence", c.zarnet_divergence}, {"zarnet_pressure", c.zarnet_pressure},
        {"zarnet_gradient_sub", c.zarnet_gradient_sub}, {"zarnet_render", c.zarnet_render},
        {"zarnet_curl", c.zarnet_curl}, {"zarnet_vorticity", c.zarnet_vorticity},
        {"zarnet_turbulence", c.zarnet_turbulence}, {"zarnet_advect_dye", c.zarnet_advect_dye},
        {"zarnet_advect_age", c.zarnet_advect_age}, {"zarnet_blur_age", c.zarnet_blur_age},
        {"zarnet_reset_age_at_source", c.zarnet_reset_age_at_source},
        {"zarnet_inject_hires", c.zarnet_inject_hires}, {"bloom_extract_h_blur", c.bloom_extract_h_blur},
        {"bloom_v_blur", c.bloom_v_blur},
        {"vel", c.vel}, {"velOut", c.velOut}, {"dye", c.dye}, {"dyeOut", c.dyeOut}, {"dyeHi", c.dyeHi},
        {"dyeHiOut", c.dyeHiOut}, {"age", c.age}, {"ageOut", c.ageOut}, {"pres", c.pres}, {"div", c.div},
        {"curl", c.curl}, {"edgeMap", c.edgeMap}, {"colorMap", c.colorMap}, {"collider", c.collider},
        {"bloomTmp", c.bloomTmp}, {"bloomBuf", c.bloomBuf}, {"emit_buf", c.emit_buf},
    };
}

// Names of the handles that are set; empty when all are null.
inline std::string liveHandles(const SolverContext& c) {
    std::string live;
    for (const auto& [name, handle] : contextHandles(c)) {
        if (handle) live += name + " ";
    }
    return live;
}

// The record as after release: not ready, every handle null, sizes zero.
inline bool isEmptyRecord(const SolverContext& c) {
    return !c.ready && !c.buffersReady && liveHandles(c).empty() && c.gridN == 0 && c.dyeN == 0;
}

}  // namespace zarnet::test
