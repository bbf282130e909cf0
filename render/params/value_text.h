#pragma once
// A control's value in host units, parsed from what a user writes: a number
// for sliders, "x,y" composition pixels (or percent of it, "50%,50%") for points, degrees for angles,
// "r,g,b" bytes (or #rrggbb) for colours, a 1-based number or the choice
// text for popups, 0/1 or on/off for checkboxes.

#include <string>
#include <string_view>

#include "render/params/declared_controls.h"
#include "standin/param_value.h"

namespace zarnet {

// The composition a point in percent refers to; zero where none is known.
struct CompositionSize {
    double width = 0;
    double height = 0;
};

// Throws RenderError beginning with `where` and naming the control, the
// text and what it accepts (the range, for sliders).
standin::ParamValue parseParamValue(const ParamInfo& info, std::string_view text, std::string_view where,
                                    CompositionSize composition = {});

std::string acceptedForm(const ParamInfo& info);   // "a number from 0 to 200", ...

}  // namespace zarnet
