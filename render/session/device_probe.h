#pragma once
// The OpenCL devices the ICD loader offers, asked in the render program
// itself. The effect module takes the first platform's first GPU, else that
// platform's first device, and reads no configuration; the program chooses
// another by restricting the loader to one vendor's ICD before the module
// loads. Each question runs in a child process, so this process never loads
// the loader with a configuration the module should not see.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zarnet {

struct ClDevice {
    std::string platform;
    std::string name;
    bool gpu = false;
    std::string vendorFile;  // the .icd file (or library) that offers it; empty for the unrestricted loader
    bool taken = false;      // the one the module takes when the loader offers only this vendor
};

struct DeviceProbe {
    bool loaderFound = false;      // libOpenCL.so.1 could be loaded
    std::vector<ClDevice> devices;
    std::string refusal;           // the first call that offered nothing, and its status ("" if none)
    // The first call that failed for another reason than finding nothing
    // (out of memory, say): no answer that there is no device ("" if none).
    std::string failure;
};

// The ICD files the loader reads under the current environment, in name order.
std::vector<std::string> vendorFiles();
// Every vendor's devices, one vendor at a time.
DeviceProbe listDevices();
// The device the module will take under the current environment, if any.
DeviceProbe deviceInUse();

void printDeviceList(const DeviceProbe& probe, std::ostream& out);
// "N" (from --list-devices) or text found, case aside, in "platform: device"
// or the vendor's file name ("pocl").
// Throws RenderError when nothing or more than one vendor matches, or the
// device is not the one the module would take from its vendor.
const ClDevice& chooseDevice(const DeviceProbe& probe, const std::string& choice);
// Sets the loader's environment so it offers only that device's vendor.
void restrictLoaderTo(const ClDevice& device);

// The one line said when there is no device, or when asking failed,
// without the program's name.
std::string noDeviceMessage(const DeviceProbe& probe);

}  // namespace zarnet
