#pragma once
// What the fuzz targets share: the effect module with no OpenCL device, and
// its controls as the render program reads them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "render/params/declared_controls.h"

namespace zarnet::fuzz {

// Call from LLVMFuzzerInitialize. The OpenCL loader then finds no platform,
// so the module takes its no-device path; and the module stays loaded for
// the whole run: libFuzzer keeps counting coverage in its pages, which must
// outlive every stand-in host that loads and unloads it.
void prepareEffectModule();

std::string effectModulePath();

// The effect's controls, read from the module once.
const ParamTable& effectParams();

// Writes the input to this process's scratch file (named .png: both readers
// that take one read images), for readers that take a path: one file per process, in memory where the machine has a tmpfs (a
// disk file costs more than a decode), removed at exit. Returns its path.
const std::filesystem::path& writeScratchFile(const std::uint8_t* data, std::size_t size);

// A crash that libFuzzer records with this input.
[[noreturn]] void fail(const std::string& what);

}  // namespace zarnet::fuzz
