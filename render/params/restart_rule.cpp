/*
 * Works out which rendered frames make the solver start over from frame 0, and words the warnings
 * about it. findRestarts turns keyed controls and moving layers into tracks, samples them at each
 * pair of neighbouring frames in the list, and marks the later frame when a value differs.
 * controlUse decides which controls count, and the Animated Controls mode decides whether step
 * controls do. restartWarnings then takes that result with the same frame list, since the flags
 * are matched to the frames by index.
 */
#include "render/params/restart_rule.h"

#include <algorithm>

#include "render/cli/progress.h"

namespace zarnet {
namespace {

// Animated Controls' choices (1-based, as the effect declares them).
constexpr int32_t ANIMATED_CONTROLS_ID = 78;
// A double because it is compared with the x of a sampled parameter value; it is also the mode
// assumed when no setting names the control.
constexpr double WHOLE_HISTORY = 1;

// Checkboxes and popups hold their value until the next key: blending a popup from choice 1 to 3
// would pass through choice 2, and would mark frames between the keys where nothing changes.
standin::Interpolation interpolationOf(ParamKind kind) {
    switch (kind) {
        case ParamKind::floatSlider:
        case ParamKind::point:
        case ParamKind::angle:
        case ParamKind::color:
            return standin::Interpolation::Linear;
        default:
            return standin::Interpolation::Hold;
    }
}

standin::Track trackOf(const ParamSetting& s) {
    standin::Track track;
    for (const auto& [frame, value] : s.keys) {
        if (s.animated)
            track.setKey(frame, value);
        else
            track.setConstant(value);
    }
    return track;
}

// A control restarts the solver when its value differs between two frames
// and, for the step controls, the frame's values shape its whole history.
bool restartsIn(ControlUse use, bool wholeHistory) {
    return use == ControlUse::grid || (use == ControlUse::step && wholeHistory);
}

standin::Track vec2Track(const std::vector<Vec2Key>& keys) {
    standin::Track track;
    for (const Vec2Key& k : keys) track.setKey(k.frame, standin::ParamValue::point(k.value.x, k.value.y));
    return track;
}

}  // namespace

// An ID not listed here counts as step. A new control that affects only the shading must be added
// to the look cases, or keying it would be reported as a restart.
ControlUse controlUse(int32_t id) {
    switch (id) {
        case 3:   // Source Point
        case 6:   // Source Point 2
            return ControlUse::path;
        case 20:  // Speed (Simulation Speed)
        case 77:  // Quality
            return ControlUse::grid;
        case 45:  // Shading
        case 46:  // Bloom Intensity
        case 47:  // Bloom Threshold
        case 70:  // Saturation
        case 71:  // Exposure
        case 74:  // Blend Mode
        case 75:  // Opacity
            return ControlUse::look;
        case ANIMATED_CONTROLS_ID:
            return ControlUse::plan;
        case 2:   // Source Layer
        case 50:  // Collider Layer
            return ControlUse::none;
        default:
            return ControlUse::step;
    }
}

SimulationRestarts findRestarts(const std::vector<ParamSetting>& settings, const FrameList& frames,
                                const std::vector<NamedLayer>& layers) {
    SimulationRestarts r;
    r.frames.assign(frames.size(), false);
    standin::Track mode(standin::ParamValue::number(WHOLE_HISTORY));
    for (const auto& s : settings)
        if (s.info && s.info->id == ANIMATED_CONTROLS_ID) mode = trackOf(s);

    std::vector<std::pair<const ParamSetting*, standin::Track>> keyed;
    // Only animated settings are kept, since a constant cannot differ between frames. The tracks
    // are built once, before the frame loop.
    for (const auto& s : settings) {
        if (!s.info || !s.animated) continue;
        const ControlUse use = controlUse(s.info->id);
        if (use == ControlUse::step || use == ControlUse::grid) keyed.emplace_back(&s, trackOf(s));
    }
    std::vector<bool> named(keyed.size(), false);
    // Starts at 1 because the first frame has no predecessor, so its flag stays false. Neighbours
    // in the list are compared, not neighbouring composition frames. With a slider keyed 10 at
    // frame 0 and 20 at frame 10, frames 0, 1, 2 sample 10, 11, 12, so the last two are marked.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double before = double(frames[i - 1]), now = double(frames[i]);
        // The mode is read at the later frame, so a keyed mode can make step controls count for
        // some frames and not for others.
        const bool wholeHistory = mode.at(now, standin::Interpolation::Hold).x == WHOLE_HISTORY;
        for (std::size_t c = 0; c < keyed.size(); ++c) {
            const auto& [s, track] = keyed[c];
            if (!restartsIn(controlUse(s->info->id), wholeHistory)) continue;
            const auto how = interpolationOf(s->info->kind);
            if (track.at(before, how) == track.at(now, how)) continue;
            r.frames[i] = true;
            // Switching the mode helps only the step controls: they alone are named.
            named[c] = controlUse(s->info->id) == ControlUse::step;
        }
    }
    for (std::size_t c = 0; c < keyed.size(); ++c)
        if (named[c]) r.controls.push_back(describeParam(*keyed[c].first->info));

    for (const NamedLayer& layer : layers) {
        if (!layer.spec || !layer.spec->moves()) continue;
        const standin::Track tracks[] = {vec2Track(layer.spec->positionKeys), vec2Track(layer.spec->scaleKeys),
                                         vec2Track(layer.spec->anchorKeys)};
        bool moved = false;
        // Sets the same flags as the controls did, so a frame restarted for both reasons is
        // counted once.
        for (std::size_t i = 1; i < frames.size(); ++i)
            for (const auto& track : tracks)
                if (track.at(double(frames[i - 1]), standin::Interpolation::Linear) !=
                    track.at(double(frames[i]), standin::Interpolation::Linear)) {
                    r.frames[i] = true;
                    moved = true;
                }
        if (moved) r.layers.push_back(layer.name);
    }
    return r;
}

// Speaks only for named controls and layers: if just Speed or Quality is keyed, frames are marked
// but no line is returned.
std::vector<std::string> restartWarnings(const SimulationRestarts& restarts, const FrameList& frames) {
    std::vector<std::string> said;
    const auto count = std::count(restarts.frames.begin(), restarts.frames.end(), true);
    if (count == 0) return said;
    // Gives "A", "A and B" or "A, B and C".
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        return text;
    };
    const auto steps = [](const std::vector<double>& planned) {
        double sum = 0;
        for (const double s : planned) sum += s;
        return static_cast<long long>(sum);
    };
    // One cost for all marked frames together, which is why the layer line adds "with the keyed
    // controls" when both lines are said.
    const std::string cost = std::to_string(count) + " of " + std::to_string(frames.size()) +
                             " frames are simulated again from frame 0 (" +
                             std::to_string(steps(plannedSteps(frames, restarts.frames))) +
                             " simulation steps instead of " + std::to_string(steps(plannedSteps(frames))) + ")";
    if (!restarts.controls.empty())
        said.push_back(joined(restarts.controls) + (restarts.controls.size() == 1 ? " is" : " are") +
                       " keyframed under Animated Controls \"Shape Whole History\": " + cost +
                       "; --set \"Animated Controls=Act From Their Time On\" makes each key act from its time on, "
                       "one step a frame");
    if (!restarts.layers.empty())
        said.push_back(joined(restarts.layers) + (restarts.layers.size() == 1 ? " moves" : " move") +
                       ", and the effect builds its maps where each frame puts the layer: " +
                       (restarts.controls.empty() ? cost : "with the keyed controls, " + cost) +
                       ", in either Animated Controls mode");
    return said;
}

}  // namespace zarnet
