#pragma once
// Names the render program accepts besides the host's, for controls whose
// host name is not unique even with its group: both Physics sliders are
// "Speed" in the host, and projects keep that name; the descriptions call
// them launch speed and simulation speed.

#include <cstdint>
#include <string_view>

namespace zarnet {

// The other name of the control with this ID, or empty.
std::string_view aliasOf(int32_t id);

}  // namespace zarnet
