#pragma once
// Before rendering: the device the effect will use, chosen with --device
// and said on stderr, or the one clear line when there is none.

#include <iosfwd>
#include <optional>
#include <string>

namespace zarnet {

// False when there is no device and transparent frames were not asked for
// (the reason went to err). Throws RenderError for a --device that names
// no device. Must run before the effect module loads.
bool prepareDevice(const std::optional<std::string>& choice, bool allowNoDevice, bool quiet, std::ostream& err);

}  // namespace zarnet
