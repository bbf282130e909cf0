/*
 * Finds the OpenCL devices by forking a child for each question and reading its answer from a pipe
 * as text. In the child, describeDevices() walks platforms and devices and produces tab-separated
 * lines; in the parent, probe() parses them into a DeviceProbe. listDevices() repeats this per
 * vendor file so that a device is tied to the file that offers it, and chooseDevice() picks from
 * that list. The state shared between calls is the OCL_ICD_VENDORS variable: once
 * restrictLoaderTo() has set it, vendorFiles() and later probes see only that vendor, so the full
 * list has to be taken first.
 */
#include "render/session/device_probe.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

// Must stand before the CL/cl.h include, which reads it to decide which API version to declare.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

constexpr const char* LOADER = "libOpenCL.so.1";
// These three markers are the protocol between child and parent: describeDevices() writes them and
// probe() compares against them.
constexpr const char* NO_LOADER_LINE = "no-loader";
// "refused TAB what failed": a call that found nothing, for the no-device message.
constexpr const char* REFUSED_LINE = "refused";
// "failed TAB what failed": a call that failed otherwise.
constexpr const char* FAILED_LINE = "failed";
// Defined here because CL/cl.h does not declare this status; it belongs to the ICD extension.
constexpr cl_int PLATFORM_NOT_FOUND_KHR = -1001;

// The statuses a loader or vendor gives when it offers nothing.
std::string statusText(cl_int status) {
    const char* name = status == CL_DEVICE_NOT_FOUND         ? "CL_DEVICE_NOT_FOUND"
                       : status == PLATFORM_NOT_FOUND_KHR    ? "CL_PLATFORM_NOT_FOUND_KHR"
                       : status == CL_OUT_OF_HOST_MEMORY     ? "CL_OUT_OF_HOST_MEMORY"
                       : status == CL_OUT_OF_RESOURCES       ? "CL_OUT_OF_RESOURCES"
                       : status == CL_INVALID_VALUE          ? "CL_INVALID_VALUE"
                       : status == CL_SUCCESS                ? "CL_SUCCESS"
                                                             : nullptr;
    // The number is always given, so an unlisted status can still be looked up: -1 gives "-1
    // CL_DEVICE_NOT_FOUND", an unlisted one just its digits.
    return std::to_string(status) + (name ? std::string(" ") + name : "");
}

using GetPlatformIDs = cl_int (*)(cl_uint, cl_platform_id*, cl_uint*);
using GetPlatformInfo = cl_int (*)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
using GetDeviceIDs = cl_int (*)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
using GetDeviceInfo = cl_int (*)(cl_device_id, cl_device_info, size_t, void*, size_t*);

template <typename Info, typename Object, typename Key>
std::string infoText(Info info, Object object, Key key) {
    // Zero-filled and queried with one byte less than its size, so the text stays terminated. A
    // name that does not fit makes the query fail and shows as "?".
    char text[256] = {};
    if (info(object, key, sizeof text - 1, text, nullptr) != CL_SUCCESS) return "?";
    std::string s(text);
    // Tabs separate fields and newlines separate records in the child's output, so a name
    // containing either would break the parsing in probe().
    for (char& c : s)
        if (c == '\t' || c == '\n') c = ' ';
    return std::string(trimmed(s));
}

// In the child: one line per device, "platform TAB device TAB gpu TAB taken".
std::string describeDevices() {
    void* lib = ::dlopen(LOADER, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return std::string(NO_LOADER_LINE) + "\n";
    const auto getPlatforms = reinterpret_cast<GetPlatformIDs>(::dlsym(lib, "clGetPlatformIDs"));
    const auto platformInfo = reinterpret_cast<GetPlatformInfo>(::dlsym(lib, "clGetPlatformInfo"));
    const auto getDevices = reinterpret_cast<GetDeviceIDs>(::dlsym(lib, "clGetDeviceIDs"));
    const auto deviceInfo = reinterpret_cast<GetDeviceInfo>(::dlsym(lib, "clGetDeviceInfo"));
    // A library lacking one of the four entry points is reported like a missing loader, since
    // nothing can be asked of it.
    if (!getPlatforms || !platformInfo || !getDevices || !deviceInfo) return std::string(NO_LOADER_LINE) + "\n";

    const auto refused = [](const std::string& what) { return std::string(REFUSED_LINE) + "\t" + what + "\n"; };
    const auto failed = [](const std::string& what) { return std::string(FAILED_LINE) + "\t" + what + "\n"; };
    // Only "none found" says there is none; any other failing status says nothing of the kind.
    cl_uint platformCount = 0;
    // The first call only asks for the count, which sizes the array for the second. If it fails,
    // the second call is skipped and the status falls through to the failure return.
    cl_int status = getPlatforms(0, nullptr, &platformCount);
    if (status == PLATFORM_NOT_FOUND_KHR || (status == CL_SUCCESS && platformCount == 0))
        return refused("the loader found no platform (clGetPlatformIDs: " + statusText(status) + ")");
    std::vector<cl_platform_id> platforms(platformCount);
    if (status == CL_SUCCESS) status = getPlatforms(platformCount, platforms.data(), nullptr);
    if (status != CL_SUCCESS) return failed("clGetPlatformIDs failed with " + statusText(status));
    std::string lines;
    for (cl_uint p = 0; p < platformCount; ++p) {
        const std::string shown = "the platform \"" + infoText(platformInfo, platforms[p], CL_PLATFORM_NAME) + "\"";
        cl_uint count = 0;
        status = getDevices(platforms[p], CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
        // An empty platform adds a line and the loop goes on, so platforms after it are still
        // listed.
        if (status == CL_DEVICE_NOT_FOUND || (status == CL_SUCCESS && count == 0)) {
            lines += refused(shown + " offers no device (clGetDeviceIDs: " + statusText(status) + ")");
            continue;
        }
        std::vector<cl_device_id> devices(count);
        if (status == CL_SUCCESS) status = getDevices(platforms[p], CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr);
        if (status != CL_SUCCESS) {
            lines += failed("clGetDeviceIDs failed on " + shown + " with " + statusText(status));
            continue;
        }
        // The module's choice, on the first platform only: its first GPU, else its first device.
        std::size_t taken = devices.size();
        // The value devices.size() means "none yet". With a CPU and two GPUs on the first
        // platform, taken goes from 3 to 1 and stays there; with one CPU it stays 1 and is then
        // set to 0. On later platforms this loop does not run, so no index equals taken and their
        // devices are all marked "0".
        for (std::size_t d = 0; d < devices.size() && p == 0; ++d) {
            cl_device_type type = 0;
            deviceInfo(devices[d], CL_DEVICE_TYPE, sizeof type, &type, nullptr);
            if ((type & CL_DEVICE_TYPE_GPU) && taken == devices.size()) taken = d;
        }
        if (p == 0 && taken == devices.size()) taken = 0;
        const std::string platform = infoText(platformInfo, platforms[p], CL_PLATFORM_NAME);
        for (std::size_t d = 0; d < devices.size(); ++d) {
            // Stays 0 if the query fails, which counts the device as not a GPU.
            cl_device_type type = 0;
            deviceInfo(devices[d], CL_DEVICE_TYPE, sizeof type, &type, nullptr);
            lines += platform + "\t" + infoText(deviceInfo, devices[d], CL_DEVICE_NAME) + "\t" +
                     ((type & CL_DEVICE_TYPE_GPU) ? "1" : "0") + "\t" + (d == taken ? "1" : "0") + "\n";
        }
    }
    return lines;
}

// Asks a child process, with OCL_ICD_VENDORS set to vendorFile unless it is empty.
DeviceProbe probe(const std::string& vendorFile) {
    int fds[2];
    if (::pipe(fds) != 0) throw RenderError("cannot ask for the OpenCL devices: no pipe");
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw RenderError("cannot ask for the OpenCL devices: cannot start a process");
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Changes the child's environment only; the parent's stays as it was. It has to come
        // before describeDevices() loads the loader, which reads the variable.
        if (!vendorFile.empty()) ::setenv("OCL_ICD_VENDORS", vendorFile.c_str(), 1);
        const std::string text = describeDevices();
        const char* at = text.data();
        std::size_t left = text.size();
        // A write to a pipe may accept only part of the text, so the rest is sent in further
        // rounds.
        while (left > 0) {
            const ssize_t n = ::write(fds[1], at, left);
            if (n <= 0) break;
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until the child's end of the pipe closes. That works only because the parent has
    // closed its own copy of the write end; otherwise the read would wait forever.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Waiting comes after the pipe is drained: a child with more text than the pipe holds would
    // block in write while the parent waited for it to exit.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    DeviceProbe result;
    result.loaderFound = true;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == NO_LOADER_LINE) {
            result.loaderFound = false;
            continue;
        }
        // The field count tells the records apart: two fields with a marker are a refusal or
        // failure, four are a device, and other lines are skipped.
        const auto fields = splitTrimmed(line, '\t');
        if (fields.size() == 2 && fields[0] == REFUSED_LINE) {
            if (result.refusal.empty()) result.refusal = fields[1];
            continue;
        }
        if (fields.size() == 2 && fields[0] == FAILED_LINE) {
            if (result.failure.empty()) result.failure = fields[1];
            continue;
        }
        if (fields.size() != 4) continue;
        // Records the restriction this probe ran under, which is what restrictLoaderTo() later
        // needs to offer the same device again.
        result.devices.push_back({fields[0], fields[1], fields[2] == "1", vendorFile, fields[3] == "1"});
    }
    return result;
}

std::string label(const ClDevice& d) { return d.platform + ": " + d.name; }

}  // namespace

std::vector<std::string> vendorFiles() {
    namespace fs = std::filesystem;
    // OCL_ICD_VENDORS wins over OPENCL_VENDOR_PATH, which wins over this default; a variable set
    // to empty text counts as unset.
    std::string folder = "/etc/OpenCL/vendors";
    if (const char* path = std::getenv("OPENCL_VENDOR_PATH"); path && *path) folder = path;
    if (const char* vendors = std::getenv("OCL_ICD_VENDORS"); vendors && *vendors) {
        std::error_code ec;
        if (!fs::is_directory(vendors, ec)) return {vendors};  // one .icd file, or the library itself
        folder = vendors;
    }
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".icd") files.push_back(fs::absolute(entry.path()).string());
    // Directory order is unspecified. Sorting keeps device numbers the same between a
    // --list-devices run and the later run that uses one.
    std::sort(files.begin(), files.end());
    return files;
}

DeviceProbe listDevices() {
    DeviceProbe all;
    all.loaderFound = true;
    for (const auto& file : vendorFiles()) {
        DeviceProbe one = probe(file);
        all.loaderFound = all.loaderFound && one.loaderFound;
        if (all.refusal.empty()) all.refusal = one.refusal;
        if (all.failure.empty()) all.failure = one.failure;
        all.devices.insert(all.devices.end(), one.devices.begin(), one.devices.end());
    }
    if (all.devices.empty()) {
        // Asked only for its messages and loader state: with no vendor files the loop above never
        // ran, and loaderFound would still hold its initial true. Devices found here are not
        // added, as they have no vendor file to restrict to.
        const DeviceProbe unrestricted = probe({});
        all.loaderFound = unrestricted.loaderFound;
        if (all.refusal.empty()) all.refusal = unrestricted.refusal;
        if (all.failure.empty()) all.failure = unrestricted.failure;
    }
    return all;
}

DeviceProbe deviceInUse() {
    DeviceProbe p = probe({});
    // Leaves at most one device, because describeDevices() marks one only on the first platform.
    std::erase_if(p.devices, [](const ClDevice& d) { return !d.taken; });
    return p;
}

void printDeviceList(const DeviceProbe& probe, std::ostream& out) {
    if (probe.devices.empty()) {
        out << noDeviceMessage(probe) << "\n";
        return;
    }
    // The index printed here is the number chooseDevice() accepts, so both must use the list in
    // the same order.
    for (std::size_t i = 0; i < probe.devices.size(); ++i) {
        const ClDevice& d = probe.devices[i];
        out << i << "  " << label(d) << (d.gpu ? " (GPU)" : "") << "  [" << d.vendorFile << "]"
            << (d.taken ? "" : "  (not selectable: the effect takes this vendor's first GPU, else its first device)")
            << "\n";
    }
}

const ClDevice& chooseDevice(const DeviceProbe& probe, const std::string& choice) {
    // The result refers into this vector, so the probe must outlive its use. The temporary list in
    // checkDevice() lasts until restrictLoaderTo() has returned.
    const auto& devices = probe.devices;
    const std::string shown = quoteText(choice);
    // Every name contains the empty text: that would be no choice at all.
    if (trimmed(choice).empty())
        throw RenderError("--device " + shown + ": give a device's number or part of its name (--list-devices shows them)");
    if (devices.empty()) throw RenderError("--device " + shown + ": " + noDeviceMessage(probe));
    std::vector<const ClDevice*> matches;
    // Text that parses as an integer is always taken as a number: with two devices, "2" is out of
    // range even if a name contains a 2.
    if (const auto n = parseInteger(choice)) {
        if (*n < 0 || static_cast<std::size_t>(*n) >= devices.size())
            throw RenderError("--device " + shown + ": there are devices 0 to " + std::to_string(devices.size() - 1) +
                              " (--list-devices shows them)");
        matches.push_back(&devices[static_cast<std::size_t>(*n)]);
    } else {
        const std::string wanted = lowerCase(trimmed(choice));
        for (const auto& d : devices)
            if (lowerCase(label(d) + " " + std::filesystem::path(d.vendorFile).filename().string()).find(wanted) !=
                std::string::npos)
                matches.push_back(&d);
    }
    if (matches.empty())
        throw RenderError("--device " + shown + ": no device's name contains it (--list-devices shows them)");
    // The module sees a vendor, not a device: a match must be what it takes from that vendor.
    const ClDevice* first = matches.front();
    // Text matching both the CPU and the GPU of one vendor is not ambiguous: only the GPU is
    // taken, so it alone remains. Two left over mean two vendors. A single match skips this and
    // has its taken mark checked below.
    if (matches.size() > 1) std::erase_if(matches, [](const ClDevice* d) { return !d->taken; });
    if (matches.size() > 1)
        throw RenderError("--device " + shown + " matches \"" + label(*matches[0]) + "\" and \"" +
                          label(*matches[1]) + "\"; give its number from --list-devices");
    if (matches.empty() || !matches.front()->taken)
        throw RenderError("--device " + shown + ": \"" + label(*first) +
                          "\" cannot be chosen: the effect takes its vendor's first GPU, else its first device");
    return *matches.front();
}

// Changes this process's own environment, which the children of later probes inherit.
void restrictLoaderTo(const ClDevice& device) { ::setenv("OCL_ICD_VENDORS", device.vendorFile.c_str(), 1); }

std::string noDeviceMessage(const DeviceProbe& probe) {
    // Tested first because a failed query leaves open whether a device exists, so none of the "no
    // OpenCL device" texts would be justified.
    if (!probe.failure.empty()) return "cannot ask for the OpenCL devices: " + probe.failure;
    if (!probe.loaderFound)
        return "no OpenCL device: the OpenCL ICD loader (libOpenCL.so.1) is not installed; on Debian: "
               "apt-get install ocl-icd-libopencl1 pocl-opencl-icd";
    // Told to install a runtime that is installed, a user would look in the wrong place:
    // with a vendor file there, say what the loader reported instead.
    if (vendorFiles().empty())
        return "no OpenCL device: the ICD loader finds no vendor file (.icd); install a runtime, e.g. on Debian: "
               "apt-get install pocl-opencl-icd";
    std::string message = "no OpenCL device: " + (probe.refusal.empty() ? "the ICD loader offers none" : probe.refusal);
    // The refusal quotes the platform name from describeDevices(), and this is the name PoCL
    // reports.
    if (probe.refusal.find("Portable Computing Language") != std::string::npos)
        message += "; PoCL offers none when it cannot create its kernel cache (in $HOME/.cache, or POCL_CACHE_DIR)";
    return message;
}

}  // namespace zarnet
