/*
 * Applies the device choice, then reports on err which device is in use or why rendering cannot go
 * ahead.
 */
#include "render/device_choice.h"

#include <ostream>

#include "render/device_probe.h"

namespace zarnet {

bool prepareDevice(const std::optional<std::string>& choice, bool allowNoDevice, bool quiet, std::ostream& err) {
    // The restriction comes before deviceInUse, so that the question is asked with the choice
    // already made.
    if (choice) restrictLoaderTo(chooseDevice(listDevices(), *choice));
    const DeviceProbe inUse = deviceInUse();
    if (inUse.devices.empty()) {
        if (!allowNoDevice) {
            // Written even when quiet is set, since the caller gets only false.
            err << "zarnet-render: " << noDeviceMessage(inUse)
                << " (or pass --allow-no-device for the effect's transparent frames)\n";
            return false;
        }
        if (!quiet) err << "device: none; the effect renders transparent frames (--allow-no-device)\n";
        return true;
    }
    const ClDevice& d = inUse.devices.front();
    if (!quiet) err << "device: " << d.name << " (platform " << d.platform << ")\n";
    return true;
}

}  // namespace zarnet
