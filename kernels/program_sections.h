#pragma once
// The kernel program text, as nine sections that the runtime joins in order.

#include <cstddef>

namespace zarnet {

inline constexpr int PROGRAM_SECTION_COUNT = 9;

extern const char* const PROGRAM_SECTIONS[PROGRAM_SECTION_COUNT];
extern const std::size_t PROGRAM_SECTION_LENGTHS[PROGRAM_SECTION_COUNT];

}  // namespace zarnet
