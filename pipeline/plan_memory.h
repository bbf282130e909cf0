#pragma once
// Heap blocks of one frame: the render plan and its emitter paths. Allocation
// never throws; a null result is the failure.

#include <cstdint>
#include <memory>

#include "pipeline/render_plan.h"

namespace zarnet {

// A zero-filled plan, or null.
RenderPlan* allocatePlan();
// Frees the paths and the plan; null is allowed.
void freePlan(RenderPlan* plan);
// The same, in the shape of the host's release function for pre-render data.
void deletePlanData(void* preRenderData);

// Zero-filled room for pairs (x, y), or null.
float* allocatePath(int32_t pairs);

struct PlanDeleter {
    void operator()(RenderPlan* plan) const { freePlan(plan); }
};
using PlanPtr = std::unique_ptr<RenderPlan, PlanDeleter>;

}  // namespace zarnet
