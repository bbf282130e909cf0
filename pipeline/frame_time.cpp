/*
 * Turns a host time into a frame number by dividing in double, so that the lowest int32 over -1
 * yields empty instead of overflowing.
 */
#include "pipeline/frame_time.h"

#include <cmath>
#include <limits>

namespace zarnet {

std::optional<int32_t> frameIndexAt(int32_t currentTime, int32_t timeStep) {
    if (timeStep == 0) return std::nullopt;
    const double index = std::trunc(double(currentTime) / double(timeStep));
    if (index < double(std::numeric_limits<int32_t>::min()) || index > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(index);
}

}  // namespace zarnet
