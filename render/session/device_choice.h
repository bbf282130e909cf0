#pragma once
// Before the effect loads: the device it will use, chosen with --device,
// or the one clear line when there is none.

#include <optional>
#include <string>

namespace zarnet {

struct DeviceCheck {
    bool usable = false;  // false: no device, and transparent frames were not asked for
    std::string line;     // "device: ..." to say before rendering, or why there is no device
};

// Throws RenderError for a --device that names no device. Must run before
// the effect module loads: a choice restricts the ICD loader it will use.
DeviceCheck checkDevice(const std::optional<std::string>& choice, bool allowNoDevice);

}  // namespace zarnet
