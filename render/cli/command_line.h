#pragma once
// The program's options, as given; anything not given stays empty so the
// scene (or the built-in default) decides.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "render/cli/progress.h"
#include "render/cli/render_settings.h"

namespace zarnet {

struct CommandLine {
    std::optional<std::filesystem::path> scenePath;
    std::optional<FrameList> frames;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<FrameRate> fps;
    std::optional<int32_t> depth;
    std::optional<Ratio> downsample;
    std::optional<HostKind> host;
    int32_t threads = 1;
    std::optional<int32_t> encodeThreads;  // --encode-threads; else from the cores (cores.h)
    std::vector<std::string> sets;  // KEY=VALUE, in the order given
    std::optional<std::filesystem::path> sourceImage;
    std::optional<std::filesystem::path> colliderImage;
    std::vector<OutputFormat> formats{OutputFormat::png};  // empty: --format none, a simulation pass
    std::optional<std::filesystem::path> stateCache;       // --state-cache DIR
    std::array<uint8_t, 3> background{0, 0, 0};
    PngCompression pngCompression = PngCompression::standard;
    ExrValues exrValues = ExrValues::display;
    std::filesystem::path outDir = "out";
    std::optional<std::filesystem::path> fromFrames;  // --from-frames DIR: movies from PNG frames written before
    std::filesystem::path plugin;   // empty: the module built with the program
    bool contactSheet = false;
    bool quiet = false;
    ProgressForm progress = ProgressForm::text;  // --progress text|json
    bool listParams = false;
    bool markdown = false;  // --list-params as a Markdown table
    bool listDevices = false;
    bool allowNoDevice = false;
    std::optional<std::string> device;  // --device N|TEXT
};

// Empty when --help was asked for: the help went to `out`. Throws
// RenderError for anything malformed.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::ostream& out);

// The form asked for by --progress, read before the rest of the command line
// so that a refusal of the rest is written in it too; text when absent or
// not a form.
ProgressForm progressFormAsked(int argc, const char* const* argv);

}  // namespace zarnet
