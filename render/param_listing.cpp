/*
 * Writes the control table as aligned text: a heading, one line for each control a user can give,
 * and a closing note on keys.
 */
#include "render/param_listing.h"

#include <iomanip>
#include <ostream>

#include "render/param_value.h"

namespace zarnet {

void printParamTable(const ParamTable& table, std::ostream& out) {
    // Left alignment stays set on the stream after the return, while each width covers only the
    // next item. The widths are minimums: a longer group/name pushes its line to the right and is
    // not cut.
    out << std::left << std::setw(4) << "ID" << "  " << std::setw(44) << "Group/Name" << "  " << std::setw(9) << "Kind"
        << "  Default; accepts\n";
    for (const auto& info : table) {
        // Layers hold no value but stay in, since an image can be given for them; group starts and
        // ends drop out here.
        if (!holdsValue(info.kind) && info.kind != ParamKind::layer) continue;
        out << std::left << std::setw(4) << info.id << "  " << std::setw(44) << qualifiedName(info) << "  "
            << std::setw(9) << kindName(info.kind) << "  " << info.defaultText << "; "
            << (info.kind == ParamKind::layer ? "an image with --source / --collider or in the scene"
                                              : acceptedForm(info))
            << "\n";
    }
    out << "Keys: an ID, a name where it is unique, or group/name (\"Turbulence/Speed\"); case does not matter.\n";
}

}  // namespace zarnet
