#pragma once
// What each of the effect's controls does, in a user's words, with its
// unit, and whether the host hides it. The effect declares names, ranges
// and defaults; the meaning lives here, with the program that explains it.

#include <cstdint>
#include <string_view>

namespace zarnet {

enum class Visibility { shown, hiddenWithoutSecondSource, alwaysHidden };

struct ParamDescription {
    int32_t id = 0;
    Visibility visibility = Visibility::shown;
    std::string_view meaning;  // one line: what it does and in what unit
};

// Empty meaning for an ID the table does not know.
ParamDescription describeControl(int32_t id);

// "hidden: ...", "hidden while Enable Second Source is off", or nothing.
std::string_view visibilityNote(Visibility visibility);

}  // namespace zarnet
