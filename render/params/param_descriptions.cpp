/*
 * Answers two lookups about a control: what it does, in a user's words, and when the host hides
 * it. A constant table holds one row per control ID with its visibility and a one-line meaning. A
 * caller passes an ID to describeControl, then hands the visibility of the row it gets back to
 * visibilityNote to have it put into words. Nothing here changes at run time, so the two functions
 * can be called in any order. The numbers in the texts are plain words that no code computes, so a
 * change to a rate, default or range in the simulation has to be carried into them by hand.
 */
#include "render/params/param_descriptions.h"

#include <array>

namespace zarnet {
namespace {

using V = Visibility;

// Simulation time runs at the hidden Speed (ID 20) / 100 of composition
// time, 1/10 by default; Life, Fade and Gradient Period count in it, Cell
// Life in composition time. The composition spans 256 of the 384 grid
// cells along each axis, so sizes in cells are fractions of its width
// (across) and height (down).
constexpr std::array DESCRIPTIONS = {
    ParamDescription{2, V::shown, "a layer that emits smoke from its shape; Color Mode Original takes its colours"},
    ParamDescription{3, V::shown, "where the first source emits, in composition pixels or percent"},
    ParamDescription{4, V::shown,
                     "degrees: which way a still first source (and the source layer) blows: 0 left, 90 up, "
                     "180 right, 270 down; a moving source blows along its path"},
    ParamDescription{5, V::shown, "turns on a second source point with its own direction and colours"},
    ParamDescription{6, V::hiddenWithoutSecondSource, "where the second source emits, in composition pixels or percent"},
    ParamDescription{7, V::hiddenWithoutSecondSource, "degrees: which way a still second source blows, as Rotation"},
    ParamDescription{10, V::shown,
                     "radius of the emitter disc in 1/1250 of the composition (30: 2.4 % of its width across and "
                     "of its height down), at least one grid cell"},
    ParamDescription{11, V::shown, "how hard the sources push the smoke (a factor; 0 lays dye without pushing)"},
    ParamDescription{12, V::shown, "percent: how much dye the sources lay down; scales their push too"},
    ParamDescription{13, V::shown, "degrees: the emission directions scatter over this cone around the source's direction"},
    ParamDescription{14, V::shown,
                     "how long the sources emit: Life / 10 seconds of simulation time, so Life seconds at the "
                     "default simulation speed; 0 emits throughout"},
    ParamDescription{15, V::shown,
                     "once Life is over the smoke halves every Fade / 20 seconds of simulation time (Fade / 2 s at "
                     "the default simulation speed); 1 or less keeps it"},
    ParamDescription{16, V::shown,
                     "seconds of composition time after leaving a source over which each bit of smoke fades out "
                     "(from a fifth of it on); 0 turns this off"},
    ParamDescription{19, V::shown,
                     "launch speed of the sources in percent; above 100 it counts squared (150: 2.25 times) and "
                     "strengthens Vorticity"},
    ParamDescription{20, V::alwaysHidden,
                     "simulation speed: seconds of simulation per second of composition, in percent (10: a tenth)"},
    ParamDescription{21, V::shown, "strength of a steady vertical pull on the flow: positive down, negative up"},
    ParamDescription{22, V::shown, "strength of a steady horizontal push on the flow: positive to the right"},
    ParamDescription{23, V::shown, "strength of a steady vertical push on the flow: positive down"},
    ParamDescription{24, V::shown, "percent: how strongly dense smoke rises"},
    ParamDescription{27, V::shown, "percent: strength of the turbulent noise stirring the flow; 0 turns it off"},
    ParamDescription{28, V::shown, "percent: scale of the turbulent noise"},
    ParamDescription{29, V::shown, "percent: how fast the turbulent noise changes"},
    ParamDescription{30, V::shown, "percent: a swaying, widening column that lifts the smoke above the first source"},
    ParamDescription{34, V::shown,
                     "strength with which small swirls in the smoke are kept alive (vorticity confinement), the same "
                     "in faint and in bright smoke and none in clear air; from about 20 up it frays the smoke's edges "
                     "and at 40 breaks it into grain that thins away, so keep it at 10 or less for soft smoke and at "
                     "0 for a smooth thin thread"},
    ParamDescription{33, V::shown, "dye decay rate: Dissipation / 50 per second of simulation time, times Tail Length's factor"},
    ParamDescription{35, V::shown,
                     "percent: spins the flow round the first source, positive clockwise, weaker with distance"},
    ParamDescription{36, V::shown, "percent of the flow blended with its neighbours' average each step"},
    ParamDescription{39, V::shown,
                     "percent: length of the trail; multiplies Dissipation by 8 at 0, 1 at 50 and 0 at 100"},
    ParamDescription{40, V::shown, "percent: how fast the motion dies down"},
    ParamDescription{41, V::shown, "percent: how hard a moving source pushes along its path"},
    ParamDescription{42, V::shown, "percent: how much the emitter disc widens with a moving source's speed"},
    ParamDescription{45, V::shown,
                     "percent: strength of the lighting: shade, highlight and rim; it also darkens the colours, so "
                     "lower it (with Saturation and Exposure up) to keep them near the ones chosen"},
    ParamDescription{46, V::shown, "percent: glow round the bright smoke; 0 turns it off"},
    ParamDescription{47, V::shown, "percent: brightness above which the smoke glows"},
    ParamDescription{50, V::shown, "a layer the smoke flows round"},
    ParamDescription{51, V::shown,
                     "percent: how hard the collider pushes back the flow that meets it: at 0 the flow stops at the "
                     "wall, higher values push it back; either way the smoke flows round the collider"},
    ParamDescription{52, V::shown, "percent: how much the collider slows the flow next to it"},
    ParamDescription{55, V::shown,
                     "how the first source (and the source layer) colours its smoke: Original (white, or the "
                     "layer's colours), Color, Dual Color (A and B either side), Random Color (cycling hues), "
                     "Gradient (A to B and back)"},
    ParamDescription{56, V::shown,
                     "the colour of Color mode; the smoke shows it darker and greyer (#ff7a1a comes out about "
                     "187,141,86 at the default Shading): Saturation 100 and Exposure 2 bring it to about 255,155,58"},
    ParamDescription{57, V::shown, "first colour of Dual Color and Gradient; muted as Color is (see Color)"},
    ParamDescription{58, V::shown, "second colour of Dual Color and Gradient; muted as Color is (see Color)"},
    ParamDescription{59, V::shown,
                     "degrees: turns the Dual Color split round the source; moves Random Color and Gradient along "
                     "their cycle (360: once round)"},
    ParamDescription{60, V::shown, "degrees: each cell's hue turns by up to this much either way (not in Original)"},
    ParamDescription{62, V::hiddenWithoutSecondSource, "Color Mode of the second source"},
    ParamDescription{63, V::hiddenWithoutSecondSource, "Color of the second source"},
    ParamDescription{64, V::hiddenWithoutSecondSource, "Dual Color A of the second source"},
    ParamDescription{65, V::hiddenWithoutSecondSource, "Dual Color B of the second source"},
    ParamDescription{66, V::hiddenWithoutSecondSource, "Color Mix of the second source, in degrees"},
    ParamDescription{67, V::hiddenWithoutSecondSource, "Color Random of the second source, in degrees"},
    ParamDescription{69, V::shown, "seconds of simulation time for one Gradient cycle, A to B and back"},
    ParamDescription{70, V::shown,
                     "percent change of saturation: -100 grey, 0 unchanged, 100 twice as vivid; raise it to bring "
                     "the chosen colours back from the greyer smoke"},
    ParamDescription{71, V::shown,
                     "brightness in steps of 0.6 stops (times 2 to the power 0.6 x value); raise it to bring the "
                     "chosen colours back from the darker smoke"},
    ParamDescription{74, V::shown,
                     "how the smoke's density becomes opacity: Add (linear), Screen (soft, saturating), Normal"},
    ParamDescription{75, V::shown, "percent: scales the smoke's alpha, dense smoke included (50: half as opaque)"},
    ParamDescription{77, V::shown,
                     "fineness of the dye grid: 2, 4, 8 or 12 times the 384-cell simulation grid; a level or two "
                     "lower at reduced resolutions"},
    ParamDescription{78, V::shown,
                     "how keyframed controls act: Shape Whole History replays every frame with that frame's values "
                     "from frame 0 (a keyframe reshapes all smoke already emitted); Act From Their Time On gives "
                     "each step the values at its own time, so a change acts from its time on; look controls "
                     "(Shading, Bloom, Saturation, Exposure, Blend Mode, Opacity), Quality and the hidden Speed "
                     "take the frame's own value in both"},
};

}  // namespace

// Returns a copy of the row, but its meaning is a view of a string literal, so the text stays
// valid for the whole run and the caller has nothing to free or keep alive. A row added with text
// built at run time would break that. For example, 20 gives the simulation speed row with
// alwaysHidden, and 62 gives the second source's Color Mode with hiddenWithoutSecondSource.
ParamDescription describeControl(int32_t id) {
    // A plain scan from the top, because the rows follow the order of the controls and not of
    // their IDs: 34 stands before 33, so a binary search by ID could miss rows. The first match
    // wins, so a second row with the same ID would never be reached and would give no error. Each
    // ID therefore needs to stay unique in the table. With a few dozen short rows the scan costs
    // next to nothing.
    for (const auto& d : DESCRIPTIONS)
        if (d.id == id) return d;
    // An ID without a row is not an error: the caller gets its own ID back, marked as shown, with
    // an empty meaning. For example, 8 has no row and comes back as {8, shown, ""}. An empty
    // meaning is thus the only sign that a control lacks a description, and a control newly
    // declared by the effect stays in that state until a row is added to the table above.
    return {id, Visibility::shown, {}};
}

// Turns the visibility into words that can stand beside a meaning. It takes the enum and not an
// ID, so it knows nothing of the table and works just as well for the fallback row of an unknown
// ID. The returned views point at string literals and never expire.
std::string_view visibilityNote(Visibility visibility) {
    // There is no default label on purpose of safety in change: with all enumerators listed, a
    // compiler that warns about unhandled enum values can point here when Visibility gains a new
    // one. Without a case of its own, a new value would fall through to the empty note and read as
    // shown.
    switch (visibility) {
        // In the table only the simulation speed, ID 20, carries this value. Its row exists
        // because other meanings, such as those of Life and Fade, are worded in terms of
        // simulation time, which that control sets.
        case Visibility::alwaysHidden: return "hidden: the host never shows it";
        // This names the checkbox with ID 5 as fixed text, not through the declared parameter
        // table, so renaming that control in the effect would leave the old name here. The rows
        // that use it are 6, 7 and 62 to 67, the second source's point, direction and colours.
        case Visibility::hiddenWithoutSecondSource: return "hidden while Enable Second Source is off";
        // Leaves the switch to reach the empty return below, which also serves any value outside
        // the enumerators, so that every path returns something.
        case Visibility::shown: break;
    }
    // The empty view has length 0 and a null data pointer. Test it with empty() or stream it as a
    // view; its data() must not go to a function that expects a C string.
    return {};
}

}  // namespace zarnet
