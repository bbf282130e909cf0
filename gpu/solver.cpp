/*
 * Resets the host's run records whenever the device context starts or ends.
 */
#include "gpu/solver.h"

namespace zarnet {

bool Solver::initialize() {
    history = SimHistory{};
    room = QualityRoom{};
    return context.initialize();
}

void Solver::release() {
    context.release();
    history = SimHistory{};
    room = QualityRoom{};
}

Solver& processSolver() {
    // Built once, on the first call, even if threads race.
    static Solver* const solver = new Solver;
    return *solver;
}

}  // namespace zarnet
