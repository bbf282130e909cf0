// Initializes and releases the solver context, then reports through the exit
// code: 0 ready, 1 not ready with an empty record, 2 not ready with something
// left behind.
#include "gpu/solver.h"
#include "tests/gpu/context_handles.h"

int main() {
    zarnet::SolverContext& ctx = zarnet::processSolver().context;
    if (ctx.initialize()) {
        ctx.release();
        return 0;
    }
    const bool clean = zarnet::test::isEmptyRecord(ctx);
    ctx.release();
    return clean ? 1 : 2;
}
