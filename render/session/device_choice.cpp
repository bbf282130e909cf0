#include "render/session/device_choice.h"

#include "render/session/device_probe.h"

namespace zarnet {

DeviceCheck checkDevice(const std::optional<std::string>& choice, bool allowNoDevice) {
    if (choice) restrictLoaderTo(chooseDevice(listDevices(), *choice));
    const DeviceProbe inUse = deviceInUse();
    if (inUse.devices.empty()) {
        // A failed query is no word that the machine has no device: the effect would fail the same way.
        if (!inUse.failure.empty()) return {false, noDeviceMessage(inUse)};
        if (!allowNoDevice)
            return {false, noDeviceMessage(inUse) + " (or pass --allow-no-device for the effect's transparent frames)"};
        return {true, "device: none; the effect renders transparent frames (--allow-no-device)"};
    }
    const ClDevice& d = inUse.devices.front();
    return {true, "device: " + d.name + " (platform " + d.platform + ")"};
}

}  // namespace zarnet
