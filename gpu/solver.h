#pragma once
// The solver as the process keeps it: the device context, and beside it what
// the host keeps about the runs on it (the record of the run and its host
// copies, the qualities the device had no room for). Set-up and set-down
// begin and end all three together.

#include <utility>

#include "gpu/quality_fit.h"
#include "gpu/sim_history.h"
#include "gpu/solver_context.h"

namespace zarnet {

struct Solver {
    Solver() = default;
    // Around a context made elsewhere, with nothing kept about it yet.
    explicit Solver(SolverContext made) : context(std::move(made)) {}

    SolverContext context;
    SimHistory history;
    QualityRoom room;

    // Initializes the context (SolverContext::initialize) with nothing kept
    // from before.
    bool initialize();
    // Releases the context and forgets what was kept about it.
    void release();
};

// The one solver of the process, set up by global set-up and released by
// global set-down. Never destroyed: at process exit the OpenCL runtime may
// already be gone, so nothing is released then that set-down did not release.
Solver& processSolver();

}  // namespace zarnet
