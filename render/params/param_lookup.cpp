#include "render/params/param_lookup.h"

#include <algorithm>

#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

const ParamInfo& settable(const ParamInfo& info) {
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
    if (wanted.size() > info.groups.size()) return false;
    const auto offset = info.groups.size() - wanted.size();
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (lowerCase(info.groups[offset + i]) != wanted[i]) return false;
    return true;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string suggestion(const ParamTable& table, const std::string& name) {
    const ParamInfo* best = nullptr;
    std::size_t bestDistance = 4;  // further than 3 edits is no longer a typo
    for (const auto& info : table) {
        if (!holdsValue(info.kind)) continue;
        const auto d = editDistance(lowerCase(info.name), name);
        if (d < bestDistance) bestDistance = d, best = &info;
    }
    return best ? " (did you mean " + quoteText(best->name) + "?)" : std::string();
}

}  // namespace

const ParamInfo& findParam(const ParamTable& table, std::string_view key) {
    const auto text = trimmed(key);
    if (text.empty()) throw RenderError("empty parameter name");

    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        const auto id = parseInteger(text);
        for (const auto& info : table)
            if (id && info.id == *id && info.kind != ParamKind::other) return settable(info);
        throw RenderError("unknown parameter ID " + quoteText(text) + " (--list-params shows them all)");
    }

    auto parts = splitTrimmed(lowerCase(text), '/');
    const std::string name = parts.back();
    parts.pop_back();
    std::vector<const ParamInfo*> matches;
    for (const auto& info : table)
        if ((holdsValue(info.kind) || info.kind == ParamKind::layer) && lowerCase(info.name) == name &&
            groupsEndWith(info, parts))
            matches.push_back(&info);

    if (matches.empty())
        throw RenderError("unknown parameter " + quoteText(text) + suggestion(table, name) +
                          " (--list-params shows them all)");
    if (matches.size() > 1) {
        std::string list;
        for (const auto* m : matches) list += (list.empty() ? "" : ", ") + describeParam(*m);
        throw RenderError("parameter " + quoteText(text) + " is ambiguous: it names " + list +
                          "; use group/name or the ID");
    }
    return settable(*matches.front());
}

}  // namespace zarnet
