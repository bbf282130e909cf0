/*
 * Turns the text written for one control into a ParamValue, or throws a RenderError that says what
 * was wrong and what would be accepted. parseParamValue picks a parser by the control's kind; the
 * helpers answer unreadable text with an empty optional, so the wording of a refusal stays in
 * parseParamValue and acceptedForm. Points and angles must also pass representable before they are
 * returned. No state is kept between calls.
 */
#include "render/params/value_text.h"

#include <cmath>

#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

std::optional<standin::ParamValue> parseColor(std::string_view text) {
    text = trimmed(text);
    // Only seven characters starting with '#' count as hex; anything else, "#fff" included, goes
    // on to the comma form and fails there for want of three parts.
    if (text.size() == 7 && text.front() == '#') {
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            // Channel i starts at character 1 + 2i: "#1a2b3c" gives 1a, 2b and 3c, that is 26, 43
            // and 60.
            const std::string hex(text.substr(1 + 2 * i, 2));
            // std::stoi alone would take "+f" as 15 and throw its own exception on "zz", so both
            // characters must be hex digits first.
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
            channels[i] = std::stoi(hex, nullptr, 16);
        }
        return standin::ParamValue::color(channels[0], channels[1], channels[2]);
    }
    const auto parts = splitTrimmed(text, ',');
    if (parts.size() != 3) return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = parseInteger(parts[i]);
        // The range is checked before the cast, so the narrowing to int cannot change the value.
        if (!v || *v < 0 || *v > 255) return std::nullopt;
        channels[i] = static_cast<int>(*v);
    }
    return standin::ParamValue::color(channels[0], channels[1], channels[2]);
}

// Pixels, or "N%" of the composition's edge along that axis.
std::optional<double> pointCoordinate(std::string_view text, double edge) {
    text = trimmed(text);
    if (!text.empty() && text.back() == '%') {
        const auto percent = parseNumber(text.substr(0, text.size() - 1));
        // A percentage needs a known edge. With the default CompositionSize of zero, "50%" is
        // refused rather than read as coordinate 0.
        if (!percent || edge <= 0) return std::nullopt;
        // For example, "18.75%" of a 1920 edge is 360 pixels.
        return *percent / 100.0 * edge;
    }
    return parseNumber(text);
}

std::optional<standin::ParamValue> parsePoint(std::string_view text, CompositionSize composition) {
    const auto parts = splitTrimmed(text, ',');
    if (parts.size() != 2) return std::nullopt;
    // Each coordinate chooses its own unit: "50%,200" in a 1920 x 1080 composition is the point
    // 960,200.
    const auto x = pointCoordinate(parts[0], composition.width);
    const auto y = pointCoordinate(parts[1], composition.height);
    if (!x || !y) return std::nullopt;
    return standin::ParamValue::point(*x, *y);
}

// The host hands a point to the effect in 16.16 fixed point, scaled by the
// downsampling (at most 1): a coordinate whose fixed-point steps overflow a
// double, or that is not finite itself (an overflowing percent), is none.
// Bounded so, the difference of two keys stays finite too, and so every
// point between them. The same holds for an angle, which the host wraps
// into the fixed-point range.
constexpr double FIXED_POINT_STEPS = 65536.0;
// The product itself is tested: 1e303 passes, while 1e304 times 65536 overflows to infinity and
// fails.
bool representable(double value) { return std::isfinite(value * FIXED_POINT_STEPS); }
bool representable(const standin::ParamValue& point) { return representable(point.x) && representable(point.y); }

std::optional<standin::ParamValue> parsePopup(const ParamInfo& info, std::string_view text) {
    const auto n = static_cast<long long>(info.choices.size());
    // Integers are taken as 1-based positions before any name is compared. With three choices "3"
    // selects the last and "4" is refused, even if a choice were called "4".
    if (const auto number = parseInteger(text)) {
        if (*number >= 1 && *number <= n) return standin::ParamValue::number(static_cast<double>(*number));
        return std::nullopt;
    }
    const auto wanted = lowerCase(trimmed(text));
    // Case is ignored and the first match wins, so of two choices with the same text the earlier
    // is returned. The index i becomes position i + 1.
    for (long long i = 0; i < n; ++i)
        if (lowerCase(info.choices[static_cast<std::size_t>(i)]) == wanted) return standin::ParamValue::number(static_cast<double>(i + 1));
    return std::nullopt;
}

std::optional<standin::ParamValue> parseCheckbox(std::string_view text) {
    const auto t = lowerCase(trimmed(text));
    if (t == "1" || t == "on" || t == "true") return standin::ParamValue::number(1);
    if (t == "0" || t == "off" || t == "false") return standin::ParamValue::number(0);
    return std::nullopt;
}

}  // namespace

// These texts restate by hand what the parsers above accept, so a change to a parser needs the
// same change here.
std::string acceptedForm(const ParamInfo& info) {
    switch (info.kind) {
        case ParamKind::floatSlider:
            return "a number from " + formatNumber(info.validMin) + " to " + formatNumber(info.validMax);
        case ParamKind::point: return "\"x,y\" in composition pixels, or in percent of it (\"50%,50%\")";
        case ParamKind::angle: return "an angle in degrees";
        case ParamKind::color: return "\"r,g,b\" with each from 0 to 255, or \"#rrggbb\"";
        case ParamKind::checkbox: return "0 or 1, on or off";
        case ParamKind::popup: {
            std::string list;
            for (const auto& c : info.choices) list += (list.empty() ? "" : ", ") + c;
            return "1 to " + std::to_string(info.choices.size()) + " or one of: " + list;
        }
        default: return "nothing: it holds no value";
    }
}

standin::ParamValue parseParamValue(const ParamInfo& info, std::string_view text, std::string_view where,
                                    CompositionSize composition) {
    // Builds the error without throwing it; each caller writes the throw, which keeps the exits
    // visible in the switch.
    const auto reject = [&](std::string_view problem) -> RenderError {
        return RenderError(std::string(where) + ": " + describeParam(info) + " " + std::string(problem) + "; expected " +
                           acceptedForm(info));
    };
    const std::string shown = quoteText(trimmed(text));
    switch (info.kind) {
        case ParamKind::floatSlider: {
            const auto v = parseNumber(text);
            if (!v) throw reject("cannot take " + shown);
            // Both limits are themselves allowed, and a value outside them is refused, not
            // clamped.
            if (*v < info.validMin || *v > info.validMax)
                throw reject("is out of range at " + formatNumber(*v));
            return standin::ParamValue::number(*v);
        }
        case ParamKind::point:
            if (const auto v = parsePoint(text, composition)) {
                // The text was readable here, so the message gives the resulting pixels instead,
                // with percentages already converted.
                if (!representable(*v))
                    throw reject("is out of range at " + formatNumber(v->x) + "," + formatNumber(v->y) + " pixels");
                return *v;
            }
            break;
        case ParamKind::angle:
            if (const auto v = parseNumber(text)) {
                if (!representable(*v)) throw reject("is out of range at " + formatNumber(*v));
                return standin::ParamValue::number(*v);
            }
            break;
        case ParamKind::color:
            if (const auto v = parseColor(text)) return *v;
            break;
        case ParamKind::popup:
            if (const auto v = parsePopup(info, text)) return *v;
            break;
        case ParamKind::checkbox:
            if (const auto v = parseCheckbox(text)) return *v;
            break;
        default: break;
    }
    // Reached by each case that breaks: its parser returned nothing, or the kind has no value to
    // set.
    throw reject("cannot take " + shown);
}

}  // namespace zarnet
