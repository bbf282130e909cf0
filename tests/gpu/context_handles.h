#pragma once
// Every handle of a solver context by name, to check that none survives.

#include <string>
#include <utility>
#include <vector>

#include "gpu/solver_context.h"

namespace zarnet::test {

inline std::vector<std::pair<std::string, const void*>> contextHandles(const SolverContext& c) {
    std::vector<std::pair<std::string, const void*>> handles = {
        {"context", c.context}, {"queue", c.queue}, {"device", c.device}, {"program", c.program}};
    for (const KernelField& k : SOLVER_KERNELS) handles.emplace_back(k.name, c.*k.field);
    for (const BufferField& b : SOLVER_BUFFERS) handles.emplace_back(b.name, c.*b.field);
    return handles;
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
    return !c.ready && liveHandles(c).empty() && c.gridN == 0 && c.dyeN == 0;
}

}  // namespace zarnet::test
