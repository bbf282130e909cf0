#pragma once
// --list-params: the effect's controls as a table a user can read, with the
// key to use for each, what it accepts and its default.

#include <iosfwd>

#include "render/param_table.h"

namespace zarnet {

void printParamTable(const ParamTable& table, std::ostream& out);

}  // namespace zarnet
