/*
 * Turns the texts of render settings into checked values: numbers, ratios, frame lists and enum
 * choices. A parser reads its text with the strict helpers, checks the range, then narrows the
 * result to the type the settings hold, so a value that gets out is already in bounds. Bad input
 * leaves as a RenderError that begins with where the text came from, mostly built by fail. Rates
 * and resolution factors share one path through reduced ratios, and limits apply to the reduced
 * form. The functions keep no state, so they can be called in any order.
 */
#include "render/cli/render_settings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

// Being noreturn lets the enum parsers end in a call to this without a return value after it. The
// user's text goes through quoteText, so a huge or unprintable value still gives a short message.
[[noreturn]] void fail(std::string_view where, std::string_view text, std::string_view expected) {
    throw RenderError(std::string(where) + ": " + quoteText(text) + " is not valid; expected " +
                      std::string(expected));
}

// Parses part but quotes text, the whole setting, when part is no integer, so the user sees the
// list as typed. A number out of range is named by itself instead.
int64_t frameNumber(std::string_view part, std::string_view where, std::string_view text,
                    std::string_view expected) {
    const auto value = parseInteger(part);
    if (!value) fail(where, text, expected);
    if (*value < 0 || *value > MAX_FRAME)
        throw RenderError(std::string(where) + ": frame " + std::to_string(*value) + " is outside 0 to " +
                          std::to_string(MAX_FRAME));
    return *value;
}

// Divides out the common factor, so 60/2 becomes 30/1. The divisor is 0 only for 0/0, which is
// returned unchanged rather than divided by zero.
Ratio reduced(Ratio r) {
    const int64_t g = std::gcd(r.num, r.den);
    return g > 0 ? Ratio{r.num / g, r.den / g} : r;
}

// "N/D" or a plain integer N (meaning N/1), both positive.
std::optional<Ratio> parseFraction(std::string_view text) {
    const auto parts = splitTrimmed(text, '/');
    if (parts.size() > 2) return std::nullopt;
    const auto num = parseInteger(parts[0]);
    const auto den = parts.size() == 2 ? parseInteger(parts[1]) : std::optional<long long>(1);
    if (!num || !den || *num <= 0 || *den <= 0) return std::nullopt;
    return reduced({*num, *den});
}

// A decimal with at most 6 places, "29.97", as a ratio of integers.
std::optional<Ratio> parseDecimal(std::string_view text) {
    // Digits are needed on both sides of the dot, so ".5" and "5." are refused, as is a text
    // without a dot.
    const auto t = trimmed(text);
    const auto dot = t.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const auto whole = t.substr(0, dot), places = t.substr(dot + 1);
    if (places.empty() || places.size() > 6) return std::nullopt;
    for (const char c : std::string(whole) + std::string(places))
        if (c < '0' || c > '9') return std::nullopt;
    // With at most 6 digits on each side the numerator stays below 10^12, so neither stoll nor the
    // int64 product can overflow. For 29.97, den is 100 and num is 29 * 100 + 97 = 2997.
    if (whole.size() > 6) return std::nullopt;
    int64_t den = 1;
    for (std::size_t i = 0; i < places.size(); ++i) den *= 10;
    const int64_t num = std::stoll(std::string(whole)) * den + std::stoll(std::string(places));
    if (num <= 0) return std::nullopt;
    return reduced({num, den});
}

// The rates of NTSC video are N * 1000/1001, written rounded (29.97).
constexpr int64_t NTSC_NUM = 1000, NTSC_DEN = 1001;
// Wide enough for 23.98, which is about 0.004 away from 24000/1001 (23.976).
constexpr double NTSC_ROUNDING = 0.0051;  // two decimals, and a little

}  // namespace

std::string rateText(FrameRate rate) {
    return rate.den == 1 ? std::to_string(rate.num) : std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// Both ends are included; the list is empty when first is greater than last.
FrameList frameRange(int64_t first, int64_t last) {
    FrameList frames;
    for (int64_t k = first; k <= last; ++k) frames.push_back(k);
    return frames;
}

FrameList parseFrameList(std::string_view text, std::string_view where) {
    constexpr std::string_view EXPECTED = "frames K and ranges A-B (A <= B) separated by commas, e.g. 0-9,30,12-14";
    FrameList frames;
    for (const std::string& part : splitTrimmed(text, ',')) {
        const std::string_view p = part;
        const auto dash = p.find('-', 1);  // a leading '-' is a sign, reported as a negative frame
        const int64_t first = frameNumber(p.substr(0, dash), where, text, EXPECTED);
        const int64_t last =
            dash == std::string_view::npos ? first : frameNumber(p.substr(dash + 1), where, text, EXPECTED);
        if (first > last)
            throw RenderError(std::string(where) + ": " + quoteText(part) +
                              " starts after it ends; expected A-B with A <= B");
        // Checked before the range is appended, so an oversized list is refused without first
        // filling memory. 0-999999 alone is exactly at the limit; one more frame anywhere in the
        // list, even a repeated one, exceeds it.
        if (int64_t(frames.size()) + (last - first + 1) > MAX_LISTED_FRAMES)
            throw RenderError(std::string(where) + ": " + quoteText(text) + " lists more than " +
                              std::to_string(MAX_LISTED_FRAMES) + " frames");
        for (int64_t k = first; k <= last; ++k) frames.push_back(k);
    }
    return frames;
}

// Takes one number only: a range or a comma list is refused.
FrameList parseSingleFrame(std::string_view text, std::string_view where) {
    return {frameNumber(text, where, text, "a frame number, 0 or more")};
}

int32_t parseCompEdge(std::string_view text, std::string_view where) {
    const auto value = parseInteger(text);
    if (!value) fail(where, text, "a whole number of pixels");
    if (*value < 1 || *value > MAX_COMP_EDGE)
        throw RenderError(std::string(where) + ": " + std::to_string(*value) + " pixels is outside 1 to " +
                          std::to_string(MAX_COMP_EDGE));
    return static_cast<int32_t>(*value);
}

FrameRate parseFps(std::string_view text, std::string_view where) {
    const std::string expected = "frames per second from 1 to " + std::to_string(MAX_FPS) +
                                 ": whole (30), a ratio (30000/1001) or a decimal (29.97)";
    std::optional<Ratio> r = parseFraction(text);
    if (!r) {
        r = parseDecimal(text);
        // Only a true decimal is matched to an NTSC rate; "30.0" has already reduced to 30/1 and
        // stays 30. A ratio typed by the user never gets here.
        if (r && r->den > 1) {
            // 29.97 is 30000/1001 as delivered, not 2997/100.
            const double value = double(r->num) / double(r->den);
            // Finds the nearest whole N and keeps it only if its rate is close. 29.97 * 1.001 is
            // 29.99997, so N is 30 and the result 30000/1001; 12.5 gives N = 13, whose rate 12.987
            // is too far off, so it stays 25/2.
            const double n = std::round(value * NTSC_DEN / NTSC_NUM);
            if (n >= 1 && std::fabs(n * NTSC_NUM / NTSC_DEN - value) < NTSC_ROUNDING)
                r = reduced({int64_t(n) * NTSC_NUM, NTSC_DEN});
        }
    }
    // Bounded so the host's time values (frame x den, up to MAX_FRAME) stay within 32 bits.
    constexpr int64_t MAX_TERM = 10000000, MAX_DEN = 2000;
    // The largest product, 999999 * 2000 = 1999998000, is below 2^31. Testing den first also keeps
    // MAX_FPS * den small, and both casts below rely on these bounds. The limit on den refuses a
    // decimal such as 12.34567, which stays at den 100000.
    if (!r || r->num > MAX_TERM || r->den > MAX_DEN || r->num < r->den || r->num > MAX_FPS * r->den)
        fail(where, text, expected);
    return {static_cast<int32_t>(r->num), static_cast<int32_t>(r->den)};
}

int32_t parseDepth(std::string_view text, std::string_view where) {
    const auto value = parseInteger(text);
    if (!value || (*value != 8 && *value != 16 && *value != 32)) fail(where, text, "8, 16 or 32 bits per channel");
    return static_cast<int32_t>(*value);
}

// Zero is an error here, not a request for an automatic count.
int32_t parseThreads(std::string_view text, std::string_view where) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > MAX_RENDER_THREADS)
        fail(where, text, "a number of render threads from 1 to " + std::to_string(MAX_RENDER_THREADS));
    return static_cast<int32_t>(*value);
}

int32_t parseEncodeThreads(std::string_view text, std::string_view where) {
    const auto value = parseInteger(text);
    if (!value || *value < 1 || *value > MAX_ENCODE_THREADS)
        fail(where, text, "a number of encoding threads from 1 to " + std::to_string(MAX_ENCODE_THREADS));
    return static_cast<int32_t>(*value);
}

// The ratio is reduced before the limits are tested, so 64/128 passes as 1/2. A plain 1 means full
// size, while 2 is refused because the factor may not enlarge; a decimal such as 0.5 is not
// accepted.
Ratio parseDownsample(std::string_view text, std::string_view where) {
    const auto ratio = parseFraction(text);
    if (!ratio || ratio->num > ratio->den || ratio->den > MAX_DOWNSAMPLE_DEN)
        fail(where, text, "a resolution factor N/D from 1/1 down to 1/" + std::to_string(MAX_DOWNSAMPLE_DEN) +
                              ", e.g. 1/2");
    return *ratio;
}

HostKind parseHost(std::string_view text, std::string_view where) {
    const auto t = lowerCase(trimmed(text));
    if (t == "ae") return HostKind::afterEffects;
    if (t == "premiere") return HostKind::premiere;
    fail(where, text, "ae or premiere");
}

// The word "default" maps to standard, since default is a C++ keyword and cannot name an
// enumerator.
PngCompression parsePngCompression(std::string_view text, std::string_view where) {
    const auto t = lowerCase(trimmed(text));
    if (t == "fast") return PngCompression::fast;
    if (t == "default") return PngCompression::standard;
    if (t == "small") return PngCompression::small;
    fail(where, text, "fast, default or small");
}

ExrValues parseExrValues(std::string_view text, std::string_view where) {
    const auto t = lowerCase(trimmed(text));
    if (t == "display") return ExrValues::display;
    if (t == "linear") return ExrValues::linear;
    fail(where, text, "display or linear");
}

OutputFormat parseFormat(std::string_view text, std::string_view where) {
    const auto t = lowerCase(trimmed(text));
    if (t == "png") return OutputFormat::png;
    if (t == "exr") return OutputFormat::exr;
    if (t == "raw") return OutputFormat::raw;
    if (t == "mov") return OutputFormat::mov;
    if (t == "mp4") return OutputFormat::mp4;
    if (t == "gif") return OutputFormat::gif;
    fail(where, text, "png, exr, raw, mov, mp4 or gif, or a comma list such as png,mov, or none");
}

std::vector<OutputFormat> parseFormatList(std::string_view text, std::string_view where) {
    std::vector<OutputFormat> formats;
    const auto parts = splitTrimmed(text, ',');
    // Looks for "none" before any format is parsed, because parseFormat does not know the word. It
    // must be the only entry, so even "none,none" fails; alone it gives an empty list.
    for (const auto& part : parts) {
        if (lowerCase(trimmed(part)) != "none") continue;
        if (parts.size() > 1) fail(where, text, "none alone (a simulation pass writes no files), or formats without it");
        return formats;
    }
    for (const auto& part : parts) {
        const OutputFormat format = parseFormat(part, where);
        // Keeps the first occurrence, so "png,mov,png" gives png then mov.
        if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
    }
    return formats;
}

bool isMovieFormat(OutputFormat format) {
    return format == OutputFormat::mov || format == OutputFormat::mp4 || format == OutputFormat::gif;
}

// The switch has no default, so compilers that check enum switches can point out a format added
// without an extension. Until it gets a case, such a format would fall through to "png".
std::string_view formatExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::exr: return "exr";
        case OutputFormat::raw: return "raw";
        case OutputFormat::mov: return "mov";
        case OutputFormat::mp4: return "mp4";
        case OutputFormat::gif: return "gif";
        case OutputFormat::png: break;
    }
    return "png";
}

}  // namespace zarnet
