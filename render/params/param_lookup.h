#pragma once
// Finds the control a user means: by ID ("10"), by its name where that is
// unique ("Emit Radius"), by group and name ("Turbulence/Speed"), or by
// the other name a control has where the host's is not unique even with its
// group ("Launch Speed"), case aside. Throws RenderError that says what would
// have matched; for an ambiguous name, a key that works for each match.

#include <string_view>

#include "render/params/declared_controls.h"

namespace zarnet {

// Only controls that hold a value are found; a layer, group or unknown key
// is an error naming it.
const ParamInfo& findParam(const ParamTable& table, std::string_view key);

}  // namespace zarnet
