/*
 * Finds the one control a user's key means, or throws an error that says what to write instead. A
 * key of digits is looked up as an ID; anything else is split at slashes into groups and a name,
 * and compared in lower case. Exactly one match is passed on, after a check that it can hold a
 * value. No match leads to a spelling suggestion, and several lead to a list of keys that tell
 * them apart, each tried with the same matching as the user's key.
 */
#include "render/params/param_lookup.h"

#include <algorithm>

#include "render/params/param_aliases.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

// Passes info through if a value can be set on it, and throws otherwise.
const ParamInfo& settable(const ParamInfo& info) {
    // Tested first, because holdsValue is false for layers too and would give the general message
    // without the way to supply one.
    if (info.kind == ParamKind::layer)
        throw RenderError("parameter " + describeParam(info) + " is a layer; give it with --source or --collider, "
                          "or as \"source\" or \"collider\" in the scene");
    if (!holdsValue(info.kind))
        throw RenderError("parameter ID " + std::to_string(info.id) + " is a " + std::string(kindName(info.kind)) +
                          (info.name.empty() ? std::string() : " " + quoteText(info.name)) + ", which holds no value");
    return info;
}

// Whether the trailing groups of info equal wanted (both lower case).
bool groupsEndWith(const ParamInfo& info, const std::vector<std::string>& wanted) {
    // Keeps the subtraction below from wrapping round. With groups Color, Second Source Color and
    // only the inner one wanted, the offset is 1 and the outer group is not compared; no wanted
    // groups match any control.
    if (wanted.size() > info.groups.size()) return false;
    const auto offset = info.groups.size() - wanted.size();
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (lowerCase(info.groups[offset + i]) != wanted[i]) return false;
    return true;
}

// Counts the single-character insertions, deletions and replacements that turn a into b ("sped" to
// "speed": 1). One row of the usual table is enough, as each cell needs only its left neighbour
// and the row before.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous row's value here; it is saved before being
            // overwritten, as the next column needs it as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Expects name in lower case and without groups. Layers are not suggested, and best refers to text
// in the table or the alias list, not to a temporary.
std::string suggestion(const ParamTable& table, const std::string& name) {
    std::string_view best;
    std::size_t bestDistance = 4;  // further than 3 edits is no longer a typo
    for (const auto& info : table) {
        if (!holdsValue(info.kind)) continue;
        for (const std::string_view candidate : {std::string_view(info.name), aliasOf(info.id)}) {
            if (candidate.empty()) continue;
            const auto d = editDistance(lowerCase(candidate), name);
            // Strictly less, so of equally close names the first in the table stays.
            if (d < bestDistance) bestDistance = d, best = candidate;
        }
    }
    return best.empty() ? std::string() : " (did you mean " + quoteText(best) + "?)";
}

// Layers can be matched although they hold no value, so that settable can say how to give them.
bool keyed(const ParamInfo& info) { return holdsValue(info.kind) || info.kind == ParamKind::layer; }

bool namedBy(const ParamInfo& info, const std::string& name) {
    const std::string_view alias = aliasOf(info.id);
    return lowerCase(info.name) == name || (!alias.empty() && lowerCase(alias) == name);
}

// The controls "group/.../name" (lower case, split) names.
std::vector<const ParamInfo*> matchesOf(const ParamTable& table, std::vector<std::string> parts) {
    // parts must not be empty. It is the function's own copy, so taking the name off leaves the
    // caller's list whole; what remains are the wanted groups.
    const std::string name = parts.back();
    parts.pop_back();
    std::vector<const ParamInfo*> matches;
    for (const auto& info : table)
        if (keyed(info) && namedBy(info, name) && groupsEndWith(info, parts)) matches.push_back(&info);
    return matches;
}

// The shortest key that names info alone: its other name, its name, its
// name under more and more of its groups, and at last its ID.
std::string workingKey(const ParamTable& table, const ParamInfo& info) {
    std::vector<std::string> candidates;
    if (const std::string_view alias = aliasOf(info.id); !alias.empty()) candidates.emplace_back(alias);
    std::string key = info.name;
    candidates.push_back(key);
    // Goes from the innermost group outwards: "Color Mode", then "Second Source Color/Color Mode",
    // then "Color/Second Source Color/Color Mode".
    for (auto g = info.groups.rbegin(); g != info.groups.rend(); ++g) candidates.push_back(key = *g + "/" + key);
    for (const auto& candidate : candidates) {
        const auto found = matchesOf(table, splitTrimmed(lowerCase(candidate), '/'));
        // Compares addresses, so info must be an element of this table and not a copy.
        if (found.size() == 1 && found.front() == &info) return candidate;
    }
    return std::to_string(info.id);
}

}  // namespace

// The result refers into the table, which must outlive it and not grow meanwhile.
const ParamInfo& findParam(const ParamTable& table, std::string_view key) {
    const auto text = trimmed(key);
    if (text.empty()) throw RenderError("empty parameter name");

    // Digits alone are taken as an ID, never as a name. The empty text had to be ruled out above,
    // since it would pass this test too.
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        // A number that cannot be parsed leaves id empty, matches nothing and ends in the unknown
        // ID error.
        const auto id = parseInteger(text);
        for (const auto& info : table)
            if (id && info.id == *id && info.kind != ParamKind::other) return settable(info);
        throw RenderError("unknown parameter ID " + quoteText(text) + " (--list-params shows them all)");
    }

    const auto parts = splitTrimmed(lowerCase(text), '/');
    const auto matches = matchesOf(table, parts);
    if (matches.empty())
        throw RenderError("unknown parameter " + quoteText(text) + suggestion(table, parts.back()) +
                          " (--list-params shows them all)");
    // Two sliders called "Speed" in group "Physics", IDs 19 and 20, both fit "physics/speed"; the
    // message then offers "Launch Speed" (ID 19) or "Simulation Speed" (ID 20).
    if (matches.size() > 1) {
        std::string keys;
        for (std::size_t i = 0; i < matches.size(); ++i)
            keys += std::string(i == 0 ? "" : i + 1 == matches.size() ? " or " : ", ") +
                    quoteText(workingKey(table, *matches[i])) + " (ID " + std::to_string(matches[i]->id) + ")";
        throw RenderError("parameter " + quoteText(text) + " is ambiguous: say " + keys);
    }
    // The single match may still be a layer, which settable turns away.
    return settable(*matches.front());
}

}  // namespace zarnet
