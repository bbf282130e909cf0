/*
 * Looks for one rendered frame at which a source that is on lies inside the composition, and words
 * a warning when there is none. The two points and the second source's switch become tracks, from
 * the user's settings first and the declared defaults otherwise. They are sampled at each frame,
 * and the first hit ends the search with no warning.
 */
#include "render/params/emitter_check.h"

#include "render/params/value_text.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

// The control's value over time as the host animates it: the setting's
// keys, or its declared default.
// Controls are found by the names the effect declared them with.
standin::Track trackOf(const ParamTable& table, const std::vector<ParamSetting>& settings, std::string_view name,
                       CompositionSize composition) {
    // The first setting with this name wins, and it must have at least one key, since front() is
    // read unchecked.
    for (const auto& s : settings)
        if (s.info->name == name) {
            // The first key's value fills the track; the keys themselves are added only for an
            // animated setting, so any other stays constant.
            standin::Track track(s.keys.front().second);
            if (s.animated)
                for (const auto& [frame, value] : s.keys) track.setKey(frame, value);
            return track;
        }
    // The default goes through the same parser as a user's text, which is why the composition's
    // size is needed for points given in percent.
    for (const auto& info : table)
        if (info.name == name) return standin::Track(parseParamValue(info, info.defaultText, "", composition));
    return {};
}

}  // namespace

std::optional<std::string> emitterOutsideWarning(const ParamTable& table, const std::vector<ParamSetting>& settings,
                                                 const FrameList& frames, int32_t width, int32_t height,
                                                 bool hasSourceLayer) {
    if (hasSourceLayer) return std::nullopt;
    const CompositionSize comp{double(width), double(height)};
    const standin::Track point1 = trackOf(table, settings, "Source Point", comp);
    const standin::Track point2 = trackOf(table, settings, "Source Point 2", comp);
    const standin::Track enable2 = trackOf(table, settings, "Enable Second Source", comp);
    // The edges count as inside: x = 1920 passes in a composition 1920 wide. Only the point is
    // tested, not the disc around it.
    const auto inside = [&](const standin::ParamValue& p) {
        return p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height;
    };
    // Without frames the loop would find nothing inside and fall through to the warning, where
    // front() needs an element.
    if (frames.empty()) return std::nullopt;
    for (const int64_t k : frames) {
        const auto frame = static_cast<double>(k);
        // Points move between their keys: x = -100 at frame 0 and 300 at frame 10 gives 100 at
        // frame 5, which is inside even if neither key is rendered.
        if (inside(point1.at(frame, standin::Interpolation::Linear))) return std::nullopt;
        // The switch is held from key to key. Interpolated linearly from 0 to 1 it would be
        // non-zero, and so count as on, before the key that turns it on.
        if (enable2.at(frame, standin::Interpolation::Hold).x != 0 &&
            inside(point2.at(frame, standin::Interpolation::Linear)))
            return std::nullopt;
    }
    // The message quotes the first source only, at the first frame of the list, as an example of
    // where it lies.
    const standin::ParamValue first = point1.at(static_cast<double>(frames.front()), standin::Interpolation::Linear);
    return "the source point lies outside the " + std::to_string(width) + " x " + std::to_string(height) +
           " composition at every frame rendered (" + formatNumber(first.x) + "," + formatNumber(first.y) +
           " at frame " + std::to_string(frames.front()) + "), so the frames may hold no smoke; points can be given "
           "in percent of the composition, e.g. \"50%,50%\"";
}

}  // namespace zarnet
