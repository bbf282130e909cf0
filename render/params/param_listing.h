#pragma once
// --list-params: the effect's controls as a table a user can read, with the
// key to use for each, what it accepts, its default, what it does and
// whether the host hides it; as text or as a Markdown table (README's).

#include <iosfwd>

#include "render/params/declared_controls.h"

namespace zarnet {

void printParamTable(const ParamTable& table, std::ostream& out);
void printParamMarkdown(const ParamTable& table, std::ostream& out);

}  // namespace zarnet
