/*
 * Words a host error code for messages by searching a small fixed table for its name and meaning.
 */
#include "render/cli/host_error.h"

#include "sdk/AE_Effect.h"

namespace zarnet {
namespace {

// The texts are string literals, so the table can be constexpr and its pointers stay valid for the
// whole run.
struct HostError {
    long code;
    const char* name;
    const char* meaning;
};

// Every error code the host interface declares.
constexpr HostError HOST_ERRORS[] = {
    {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY", "out of memory"},
    {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED",
     "the effect failed inside"},
    {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX", "a parameter or layer index out of range"},
    {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE", "a parameter of a type the host does not know"},
    {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK", "a host function the effect needs is missing"},
    {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM", "a host function was called with a bad argument"},
    {PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL", "the render was cancelled"},
    {PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT", "keyframe text that cannot be read"},
};

}  // namespace

// With 512 the result is "error 512 (PF_Err_INTERNAL_STRUCT_DAMAGED: the effect failed inside)". A
// code that is not in the table, such as -3, gives "error -3".
std::string hostErrorText(long code) {
    std::string text = "error " + std::to_string(code);
    for (const auto& e : HOST_ERRORS)
        if (e.code == code) return text + " (" + e.name + ": " + e.meaning + ")";
    return text;
}

}  // namespace zarnet
