/*
 * Backs plans and emitter paths with calloc blocks, which must go back through free, not delete.
 */
#include "pipeline/plan_memory.h"

#include <cstdlib>
#include <new>

namespace zarnet {

RenderPlan* allocatePlan() {
    void* block = std::calloc(1, sizeof(RenderPlan));
    if (!block) return nullptr;
    return new (block) RenderPlan{};
}

void freePlan(RenderPlan* plan) {
    if (!plan) return;
    // The plan's buffers go first, while its pointers can still be read; free accepts the null
    // ones.
    std::free(plan->path1);
    std::free(plan->path2);
    std::free(plan->trackWords);
    plan->~RenderPlan();
    std::free(plan);
}

void deletePlanData(void* preRenderData) { freePlan(static_cast<RenderPlan*>(preRenderData)); }

float* allocatePath(int32_t pairs) {
    if (pairs <= 0) return nullptr;
    return static_cast<float*>(std::calloc(std::size_t(pairs) * 2, sizeof(float)));
}

}  // namespace zarnet
