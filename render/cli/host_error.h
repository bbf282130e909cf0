#pragma once
// The host interface's error codes as messages say them: the number, its
// name and what it means.

#include <string>

namespace zarnet {

// "error 512 (PF_Err_INTERNAL_STRUCT_DAMAGED: ...)"; an unknown code as its number.
std::string hostErrorText(long code);

}  // namespace zarnet
