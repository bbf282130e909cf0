#pragma once
// The module's property list (PiPL) in its little-endian Windows resource
// form (resource PiPL 16000 where it is compiled in), built from the same
// constants as the module itself. Here it is written as a file beside the module.

#include <cstdint>
#include <vector>

namespace zarnet {

inline constexpr int32_t PIPL_PROPERTY_COUNT = 12;

std::vector<uint8_t> buildPipl();

}  // namespace zarnet
