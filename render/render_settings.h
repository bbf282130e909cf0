#pragma once
// What to render: the composition, the frames and the host, after the
// built-in defaults, the scene file and the command line have been merged.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarnet {

// Largest composition edge the host accepts.
inline constexpr int32_t MAX_COMP_EDGE = 30000;
// Largest frame number; frame k costs k + 1 simulation steps, so this is
// far beyond any render that finishes, and keeps host times in range.
inline constexpr int64_t MAX_FRAME = 999999;
inline constexpr int64_t MAX_FPS = 999;
inline constexpr int64_t MAX_DOWNSAMPLE_DEN = 64;
// Most render threads: frames take turns on the one solver, so more threads
// only overlap the host's work and the file writing.
inline constexpr int64_t MAX_RENDER_THREADS = 64;

struct FrameRange {
    int64_t first = 0;
    int64_t last = 59;
};

// The resolution factor num / den (1/2).
struct Ratio {
    int64_t num = 1;
    int64_t den = 1;
};

enum class HostKind { afterEffects, premiere };
enum class OutputFormat { png, exr, raw };

struct RenderSettings {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t fps = 30;
    FrameRange frames{};
    int32_t depth = 8;
    Ratio downsample{1, 1};
    HostKind host = HostKind::afterEffects;
};

// Each parser takes the text of one setting and where it came from
// ("--frames", "scene.json: frames") for its error message; each throws
// RenderError naming the accepted form or range.
FrameRange parseFrameRange(std::string_view text, std::string_view where);
FrameRange parseSingleFrame(std::string_view text, std::string_view where);
int32_t parseCompEdge(std::string_view text, std::string_view where);
int32_t parseFps(std::string_view text, std::string_view where);
int32_t parseDepth(std::string_view text, std::string_view where);
int32_t parseThreads(std::string_view text, std::string_view where);
Ratio parseDownsample(std::string_view text, std::string_view where);
HostKind parseHost(std::string_view text, std::string_view where);
OutputFormat parseFormat(std::string_view text, std::string_view where);

std::string_view formatExtension(OutputFormat format);

}  // namespace zarnet
