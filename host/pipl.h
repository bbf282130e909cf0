#pragma once
// The module's property list (PiPL) in its little-endian Windows resource
// form, built from the same constants as the module itself.

#include <cstdint>
#include <vector>

namespace zarnet {

inline constexpr int32_t PIPL_RESOURCE_ID = 16000;
inline constexpr int32_t PIPL_PROPERTY_COUNT = 12;

std::vector<uint8_t> buildPipl();

}  // namespace zarnet
