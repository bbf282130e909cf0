/*
 * Finds a control's second name by its ID in a small fixed table; an ID without an entry gives an
 * empty view.
 */
#include "render/params/param_aliases.h"

#include <array>

namespace zarnet {
namespace {

struct Alias {
    int32_t id;
    std::string_view name;
};

constexpr std::array ALIASES = {
    Alias{19, "Launch Speed"},
    Alias{20, "Simulation Speed"},
};

}  // namespace

std::string_view aliasOf(int32_t id) {
    for (const auto& a : ALIASES)
        if (a.id == id) return a.name;
    return {};
}

}  // namespace zarnet
