/*
 * Copies a control's settings fields to and from 32-bit words, skipping null members. Both
 * functions must walk a, b, c, integer and flag in the same order, or values come back in the
 * wrong fields.
 */
#include "gpu/controls.h"

#include <bit>

namespace zarnet {

// words needs room for controlWords(c) entries; a group writes none.
void readControlWords(const Control& c, const SimSettings& s, uint32_t* words) {
    int32_t k = 0;
    for (float SimSettings::*f : {c.a, c.b, c.c})
        if (f) words[k++] = std::bit_cast<uint32_t>(s.*f);
    if (c.integer) words[k++] = std::bit_cast<uint32_t>(s.*c.integer);
    if (c.flag) words[k++] = s.*c.flag;
}

void writeControlWords(const Control& c, SimSettings& s, const uint32_t* words) {
    int32_t k = 0;
    for (float SimSettings::*f : {c.a, c.b, c.c})
        if (f) s.*f = std::bit_cast<float>(words[k++]);
    if (c.integer) s.*c.integer = std::bit_cast<int32_t>(words[k++]);
    if (c.flag) s.*c.flag = words[k++];
}

}  // namespace zarnet
