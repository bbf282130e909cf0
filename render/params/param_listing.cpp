/*
 * Prints the controls a user can give, as aligned text or as a Markdown table. Both forms filter
 * the table the same way and build each entry from the same helpers, which join the declared data
 * with the second names and descriptions looked up by ID. The text form adds the kind, the
 * accepted form and the note on keys; both end with the note on simulation time.
 */
#include "render/params/param_listing.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "render/params/param_aliases.h"
#include "render/params/param_descriptions.h"
#include "render/params/value_text.h"

namespace zarnet {
namespace {

// Groups and unrecognised controls are left out; layers hold no value but can be given as images.
bool listed(const ParamInfo& info) { return holdsValue(info.kind) || info.kind == ParamKind::layer; }

// Layers are answered here, so acceptedForm is asked only about kinds that hold a value, as long
// as the caller has checked listed first.
std::string accepts(const ParamInfo& info) {
    return info.kind == ParamKind::layer ? "an image with --source / --collider or in the scene" : acceptedForm(info);
}

// "Physics/Speed (Launch Speed)": the other name a key may use, after the host's.
std::string shownName(const ParamInfo& info) {
    // Empty for a control without a second name, in which case the brackets are left out as well.
    const std::string_view alias = aliasOf(info.id);
    return qualifiedName(info) + (alias.empty() ? std::string() : " (" + std::string(alias) + ")");
}

// The meaning, with the host's hiding said first.
std::string meaningOf(const ParamInfo& info) {
    const ParamDescription d = describeControl(info.id);
    const std::string_view note = visibilityNote(d.visibility);
    // Without a note the separator must go too. A control with no description then gives an empty
    // text.
    if (note.empty()) return std::string(d.meaning);
    return std::string(note) + "; " + std::string(d.meaning);
}

constexpr const char* KEYS_NOTE =
    "Keys: an ID, a name where it is unique, group/name (\"Turbulence/Speed\"), or the name in brackets "
    "(\"Launch Speed\"); case does not matter.";
constexpr const char* TIME_NOTE =
    "Simulation time runs at Simulation Speed (ID 20) / 100 of composition time: a tenth at the default of 10.";

}  // namespace

void printParamTable(const ParamTable& table, std::ostream& out) {
    // Widths apply to the next item only and are repeated for each column; the left alignment
    // lasts, even after the return. The rows below must use the same widths to stay under their
    // headings.
    out << std::left << std::setw(4) << "ID" << "  " << std::setw(44) << "Group/Name" << "  " << std::setw(9) << "Kind"
        << "  Default; accepts\n";
    for (const auto& info : table) {
        if (!listed(info)) continue;
        // The meaning goes on a second line, indented by six: the four of the ID column and the
        // two spaces after it, so it starts under the name.
        out << std::left << std::setw(4) << info.id << "  " << std::setw(44) << shownName(info) << "  "
            << std::setw(9) << kindName(info.kind) << "  " << info.defaultText << "; " << accepts(info) << "\n"
            << "      " << meaningOf(info) << "\n";
    }
    out << KEYS_NOTE << "\n" << TIME_NOTE << "\n";
}

void printParamMarkdown(const ParamTable& table, std::ostream& out) {
    // The row of dashes must follow the heading directly, with as many cells, for Markdown to see
    // a table.
    out << "| ID | Control | Default | What it does |\n|---|---|---|---|\n";
    for (const auto& info : table) {
        if (!listed(info)) continue;
        // Cells are written as they are, so names, defaults and meanings must hold no vertical bar
        // or line break.
        out << "| " << info.id << " | " << shownName(info) << " | " << info.defaultText << " | " << meaningOf(info)
            << " |\n";
    }
    // The empty line ends the table; without it the note would be taken as one more row.
    out << "\n" << TIME_NOTE << "\n";
}

}  // namespace zarnet
