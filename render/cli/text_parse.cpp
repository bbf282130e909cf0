/*
 * Trims, splits and reads short texts, and formats numbers. The number parsers share parseWhole
 * and return an empty result on failure, leaving the message to the caller, while parseBackground
 * throws a RenderError itself.
 */
#include "render/cli/text_parse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"

namespace zarnet {

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    // isspace is undefined for negative values, which bytes from 0x80 up can be as plain char.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

namespace {

// The whole text, an optional '+' and surrounding spaces aside, as one T.
template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    text = trimmed(text);
    // from_chars does not accept a leading '+'.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // ec catches overflow, and the end check refuses leftovers such as "12px".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    const auto value = parseWhole<double>(text);
    // from_chars also reads "inf" and "nan".
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<long long> parseInteger(std::string_view text) { return parseWhole<long long>(text); }

// Empty parts are kept: "a,,b" gives three, and empty text gives one.
std::vector<std::string> splitTrimmed(std::string_view text, char sep) {
    std::vector<std::string> parts;
    for (;;) {
        const auto at = text.find(sep);
        parts.emplace_back(trimmed(text.substr(0, at)));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::array<uint8_t, 3> parseBackground(std::string_view text, std::string_view where) {
    const auto t = trimmed(text);
    std::array<uint8_t, 3> rgb{};
    // Checking the digits here means stoi below cannot throw.
    const bool form = t.size() == 7 && t.front() == '#' &&
                      t.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos;
    if (!form)
        throw RenderError(std::string(where) + ": " + quoteText(text) +
                          " is not valid; expected a colour \"#rrggbb\", e.g. \"#202020\"");
    // Channel i starts at 1 + 2 * i: in "#20a0ff", i = 1 reads "a0", which is 160.
    for (std::size_t i = 0; i < 3; ++i)
        rgb[i] = static_cast<uint8_t>(std::stoi(std::string(t.substr(1 + 2 * i, 2)), nullptr, 16));
    return rgb;
}

}  // namespace zarnet
