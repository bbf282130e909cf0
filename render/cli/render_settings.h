#pragma once
// What to render: the composition, the frames and the host, after the
// built-in defaults, the scene file and the command line have been merged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnet {

// Largest composition edge the host accepts.
inline constexpr int32_t MAX_COMP_EDGE = 30000;
// Largest frame number: far beyond any render that finishes (frames in order
// cost a step each), and it keeps host times in range.
inline constexpr int64_t MAX_FRAME = 999999;
// Most frames one list may name, counting every frame of its ranges.
inline constexpr int64_t MAX_LISTED_FRAMES = MAX_FRAME + 1;
inline constexpr int64_t MAX_FPS = 999;
inline constexpr int64_t MAX_DOWNSAMPLE_DEN = 64;
// Most frames rendered at once: the solver takes one frame at a time, so more
// threads than this only hold more frames in memory.
inline constexpr int64_t MAX_RENDER_THREADS = 64;
// Most frame files (or ProRes frames) encoded at once: each holds a frame in memory.
inline constexpr int64_t MAX_ENCODE_THREADS = 16;

// Frames in the order they are rendered; a frame may come more than once.
using FrameList = std::vector<int64_t>;
// first, first + 1, ..., last.
FrameList frameRange(int64_t first, int64_t last);

// The resolution factor num / den (1/2).
struct Ratio {
    int64_t num = 1;
    int64_t den = 1;
};

enum class HostKind { afterEffects, premiere };
// Frame files (png, exr, raw) or one movie for the whole render (mov, mp4, gif).
enum class OutputFormat { png, exr, raw, mov, mp4, gif };
// How PNG frame files are compressed (--png-compression); the pixels are the
// same in each. standard: libpng's filter chosen per row, zlib's default
// level. fast: every row as differences from the pixel to its left, zlib's
// fastest level; larger files. small: libpng's choice, zlib's best level;
// slower.
enum class PngCompression { fast, standard, small };

// What EXR frame files hold. display: the values the PNGs show (sRGB-encoded,
// premultiplied), as 32-bit floats. linear: those values decoded from sRGB to
// linear light, premultiplied, as half floats, for compositing in linear.
enum class ExrValues { display, linear };

// Frames per second as the host keeps a rate: num / den, so that 29.97 fps
// is exactly 30000/1001.
struct FrameRate {
    int32_t num = 30;
    int32_t den = 1;
    bool operator==(const FrameRate&) const = default;
    double perSecond() const { return double(num) / double(den); }
};
// "30", "30000/1001"
std::string rateText(FrameRate rate);

struct RenderSettings {
    int32_t width = 1920;
    int32_t height = 1080;
    FrameRate fps;
    FrameList frames = frameRange(0, 59);
    int32_t depth = 8;
    Ratio downsample{1, 1};
    HostKind host = HostKind::afterEffects;
};

// Each parser takes the text of one setting and where it came from
// ("--frames", "scene.json: frames") for its error message; each throws
// RenderError naming the accepted form or range.
// Frames and ranges A-B (A <= B) separated by commas, in the order given:
// "39,20,38", "0-9,30,12-14", "7".
FrameList parseFrameList(std::string_view text, std::string_view where);
FrameList parseSingleFrame(std::string_view text, std::string_view where);
int32_t parseCompEdge(std::string_view text, std::string_view where);
// Whole frames a second ("30"), a ratio ("30000/1001") or a decimal
// ("29.97", "12.5"); a decimal that rounds N * 1000/1001 (23.976, 29.97,
// 59.94) is that rate exactly. From 1 to MAX_FPS frames a second.
FrameRate parseFps(std::string_view text, std::string_view where);
int32_t parseDepth(std::string_view text, std::string_view where);
int32_t parseThreads(std::string_view text, std::string_view where);
// Frame files, and ProRes frames, encoded at once: 1 to MAX_ENCODE_THREADS.
int32_t parseEncodeThreads(std::string_view text, std::string_view where);
Ratio parseDownsample(std::string_view text, std::string_view where);
HostKind parseHost(std::string_view text, std::string_view where);
// "fast", "default" or "small".
PngCompression parsePngCompression(std::string_view text, std::string_view where);
// "display" or "linear".
ExrValues parseExrValues(std::string_view text, std::string_view where);
OutputFormat parseFormat(std::string_view text, std::string_view where);

// "png,mov": each format once, in the order given. "none", alone: no
// formats at all (a simulation pass).
std::vector<OutputFormat> parseFormatList(std::string_view text, std::string_view where);

std::string_view formatExtension(OutputFormat format);
bool isMovieFormat(OutputFormat format);

}  // namespace zarnet
