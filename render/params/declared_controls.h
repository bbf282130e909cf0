#pragma once
// The effect's controls as the render program sees them: read from the
// parameter records the effect declared at params set-up, so the effect
// stays the one source of truth for IDs, names, ranges and choices.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "standin/host.h"

namespace zarnet {

enum class ParamKind { layer, floatSlider, point, angle, checkbox, color, popup, groupStart, groupEnd, other };

struct ParamInfo {
    int32_t position = 0;             // index the effect addresses it by
    int32_t id = 0;                   // key under which values are stored
    std::string name;
    std::vector<std::string> groups;  // enclosing groups, outermost first
    ParamKind kind = ParamKind::other;
    double validMin = 0;              // float sliders only
    double validMax = 0;
    std::vector<std::string> choices; // popups only, in order (choice 1 first)
    std::string defaultText;          // the declared default, as a user would write it
};

using ParamTable = std::vector<ParamInfo>;

// The controls after the host's input layer, in position order.
ParamTable paramTableFromDeclared(std::span<const standin::DeclaredParam> declared);

// True for the kinds that hold a value the program can set.
bool holdsValue(ParamKind kind);
std::string_view kindName(ParamKind kind);
// "Color Mode" in group "Second Source Color" is "Color/Second Source Color/Color Mode".
std::string qualifiedName(const ParamInfo& info);
// "Color/Color Mode" (ID 55)
std::string describeParam(const ParamInfo& info);

}  // namespace zarnet
