#pragma once
// Frame numbers from host times.

#include <cstdint>
#include <optional>

namespace zarnet {

// current_time / time_step truncated toward zero, counted from layer time 0.
// Empty when the step is 0 or the quotient does not fit 32 bits: such a time
// names no frame.
std::optional<int32_t> frameIndexAt(int32_t currentTime, int32_t timeStep);

}  // namespace zarnet
