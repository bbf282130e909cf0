/*
 * Builds the control table in one pass over the declared records and puts its entries into words.
 * A stack of open groups gives each control its path, so the records must come in declared order,
 * with group starts and ends around their members. Each entry gets its kind first, then the bounds
 * or choices that go with it, and last its default text, which reads both. The remaining functions
 * work from a finished entry or its kind alone.
 */
#include "render/params/declared_controls.h"

#include <cstdio>
#include <cstdlib>

#include "render/cli/text_parse.h"
#include "standin/world.h"

namespace zarnet {
namespace {

// Types not named here become other, which holds no value and is shown as "control".
ParamKind kindOf(PF_ParamType type) {
    switch (type) {
        case PF_Param_LAYER: return ParamKind::layer;
        case PF_Param_FLOAT_SLIDER: return ParamKind::floatSlider;
        case PF_Param_POINT: return ParamKind::point;
        case PF_Param_ANGLE: return ParamKind::angle;
        case PF_Param_CHECKBOX: return ParamKind::checkbox;
        case PF_Param_COLOR: return ParamKind::color;
        case PF_Param_POPUP: return ParamKind::popup;
        case PF_Param_GROUP_START: return ParamKind::groupStart;
        case PF_Param_GROUP_END: return ParamKind::groupEnd;
        default: return ParamKind::other;
    }
}

// A float slider bound as its author wrote it: 0.2, not 0.200000003.
double asDeclared(float value) {
    char text[32];
    // Seven significant digits hide the error of widening a float: 0.2f is 0.20000000298 as a
    // double, prints as "0.2" and reads back as the double nearest 0.2.
    std::snprintf(text, sizeof text, "%.7g", value);
    return std::strtod(text, nullptr);
}

// For a popup, info.choices must be filled before the call, because the default is shown by its
// name.
std::string defaultTextOf(const PF_ParamDef& def, const ParamInfo& info) {
    switch (info.kind) {
        case ParamKind::floatSlider: return formatNumber(asDeclared(def.u.fs_d.dephault));
        case ParamKind::point:  // declared in percent of the layer
            // The percent signs are part of the value: trackOf in the emitter check parses this
            // text again, with the composition's size at hand.
            return formatNumber(standin::fromFixed(def.u.td.x_dephault)) + "%," +
                   formatNumber(standin::fromFixed(def.u.td.y_dephault)) + "%";
        case ParamKind::angle: return formatNumber(standin::fromFixed(def.u.ad.dephault));
        case ParamKind::checkbox: return def.u.bd.dephault ? "on" : "off";
        case ParamKind::color: {
            const PF_Pixel& c = def.u.cd.dephault;
            return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
        }
        case ParamKind::popup: {
            const auto choice = def.u.pd.dephault;
            // Choices count from 1, so choice 2 is choices[1]. The lower test matters: 0 would
            // pass the size test and index far outside the list. A choice without an entry is
            // written as its number.
            if (choice >= 1 && static_cast<std::size_t>(choice) <= info.choices.size())
                return info.choices[static_cast<std::size_t>(choice - 1)];
            return std::to_string(choice);
        }
        case ParamKind::layer: return "none";
        default: return {};
    }
}

}  // namespace

ParamTable paramTableFromDeclared(std::span<const standin::DeclaredParam> declared) {
    ParamTable table;
    // The names of the groups open at this point, outermost first.
    std::vector<std::string> openGroups;
    for (const auto& param : declared) {
        if (param.position == 0) continue;  // the host's input layer
        const PF_ParamDef& def = param.def;
        ParamInfo info;
        info.position = param.position;
        info.id = param.id();
        info.name = param.name;
        info.kind = kindOf(param.type());
        // Copied before this entry opens or closes a group, so a group start lists only its
        // parents, and a group end still lists the group it closes. After starts "Color" and
        // "Second Source Color", a control gets both names in that order.
        info.groups = openGroups;
        if (info.kind == ParamKind::floatSlider) {
            info.validMin = asDeclared(def.u.fs_d.valid_min);
            info.validMax = asDeclared(def.u.fs_d.valid_max);
        } else if (info.kind == ParamKind::popup) {
            info.choices = param.choices;
        } else if (info.kind == ParamKind::groupStart) {
            openGroups.push_back(info.name);
        } else if (info.kind == ParamKind::groupEnd && !openGroups.empty()) {
            // An end without an open group is passed over, since pop_back on an empty vector is
            // undefined.
            openGroups.pop_back();
        }
        // Must follow the branches above, as a popup's text is looked up in info.choices, and come
        // before the move below, which empties info.
        info.defaultText = defaultTextOf(def, info);
        table.push_back(std::move(info));
    }
    return table;
}

// False for layers too: callers that also take layers test for them separately.
bool holdsValue(ParamKind kind) {
    switch (kind) {
        case ParamKind::floatSlider:
        case ParamKind::point:
        case ParamKind::angle:
        case ParamKind::checkbox:
        case ParamKind::color:
        case ParamKind::popup: return true;
        default: return false;
    }
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view kindName(ParamKind kind) {
    switch (kind) {
        case ParamKind::layer: return "layer";
        case ParamKind::floatSlider: return "slider";
        case ParamKind::point: return "point";
        case ParamKind::angle: return "angle";
        case ParamKind::checkbox: return "checkbox";
        case ParamKind::color: return "colour";
        case ParamKind::popup: return "popup";
        case ParamKind::groupStart: return "group";
        case ParamKind::groupEnd: return "group end";
        case ParamKind::other: break;
    }
    return "control";
}

// Each group is followed by a slash; a control outside groups gives its bare name.
std::string qualifiedName(const ParamInfo& info) {
    std::string out;
    for (const auto& g : info.groups) out += g + "/";
    return out + info.name;
}

std::string describeParam(const ParamInfo& info) {
    return "\"" + qualifiedName(info) + "\" (ID " + std::to_string(info.id) + ")";
}

}  // namespace zarnet
