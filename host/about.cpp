/*
 * Joins name, version and description, with '\r' as the line break, and cuts the copy one byte
 * short of return_msg so the closing zero fits.
 */
#include "host/about.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/effect_constants.h"

namespace zarnet {

PF_Err about(PF_OutData& out_data) {
    const std::string text = std::string(EFFECT_NAME) + " v" + EFFECT_VERSION_TEXT + "\r" + EFFECT_DESCRIPTION;
    const std::size_t n = std::min(text.size(), sizeof out_data.return_msg - 1);
    std::memcpy(out_data.return_msg, text.data(), n);
    out_data.return_msg[n] = '\0';
    return PF_Err_NONE;
}

}  // namespace zarnet
