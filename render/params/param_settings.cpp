/*
 * Turns the scene's parameter entries and the --set texts into settings that pair a control with
 * its parsed values. A --set text is first made into a ParamEntry, so both sources share one path
 * through lookup and value parsing. Scene entries are resolved first and may not repeat a control;
 * the --set texts then replace what is there.
 */
#include "render/params/param_settings.h"

#include <algorithm>

#include "render/params/param_lookup.h"
#include "render/params/value_text.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

ParamSetting settingOf(const ParamTable& table, const ParamEntry& entry, CompositionSize composition) {
    const ParamInfo* info = nullptr;
    try {
        // The address serves as the control's identity in resolveParams, so an ID and a name that
        // lead to the same ParamInfo count as one control. The settings keep the pointer, so the
        // ParamInfo must outlive them.
        info = &findParam(table, entry.key);
    } catch (const RenderError& e) {
        throw RenderError(entry.where + ": " + e.what());
    }
    ParamSetting setting{info, entry.animated, {}};
    for (const auto& key : entry.keys) {
        const std::string where = entry.animated ? entry.where + " keyframe at frame " + formatNumber(key.frame) : entry.where;
        setting.keys.emplace_back(key.frame, parseParamValue(*info, key.value, where, composition));
    }
    return setting;
}

ParamEntry entryOfSet(const std::string& set) {
    // The first '=' splits, so a value may hold more of them: "A=b=c" gives key "A" and value
    // "b=c".
    const auto eq = set.find('=');
    if (eq == std::string::npos)
        throw RenderError("--set " + quoteText(set) + ": expected KEY=VALUE, e.g. --set \"Emit Radius=40\"");
    return {set.substr(0, eq), {{0, set.substr(eq + 1)}}, false, "--set " + quoteText(set)};
}

}  // namespace

std::vector<ParamSetting> resolveParams(const ParamTable& table, const std::vector<ParamEntry>& sceneParams,
                                        const std::vector<std::string>& sets, CompositionSize composition) {
    std::vector<ParamSetting> settings;
    // Runs parallel to settings, index for index, so that the duplicate error can quote the key
    // used first.
    std::vector<const ParamEntry*> givenBy;
    for (const auto& entry : sceneParams) {
        ParamSetting setting = settingOf(table, entry, composition);
        for (std::size_t i = 0; i < settings.size(); ++i)
            if (settings[i].info == setting.info)
                throw RenderError(entry.where + ": " + describeParam(*setting.info) + " is already set as " +
                                  quoteText(givenBy[i]->key));
        settings.push_back(std::move(setting));
        givenBy.push_back(&entry);
    }
    for (const auto& set : sets) {
        ParamSetting setting = settingOf(table, entryOfSet(set), composition);
        // Also removes an earlier --set of the same control, so the last one given wins and moves
        // to the end.
        std::erase_if(settings, [&](const ParamSetting& s) { return s.info == setting.info; });
        settings.push_back(std::move(setting));
    }
    return settings;
}

}  // namespace zarnet
