#pragma once
// Reads an effect module's property list (PiPL) in its little-endian
// Windows resource form, as the host does to learn what the module is and
// which function it enters through. The bytes come from outside (a file
// beside the module, a resource inside it): every read is checked against
// their end, and any count or length in them may be a lie.

#include <cstddef>
#include <span>
#include <string>

namespace zarnet::standin {

struct PiplEntryPoint {
    std::string name{};     // the entry point for 64-bit Windows ('8664'); empty when problem is set
    std::string problem{};  // one line completing "the property list ...", e.g. "is truncated at byte 40"
};

// The entry point of a version 1 list of kind 'eFKT' (an effect), or why the
// bytes name none.
PiplEntryPoint piplEntryPoint(std::span<const std::byte> bytes);

}  // namespace zarnet::standin
