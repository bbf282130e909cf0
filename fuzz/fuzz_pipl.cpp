// Property lists: the reader reads only inside the bytes given, and a list
// it accepts is checked again here, independently: version 1 in the header,
// and an entry point name of printable text that the bytes hold, followed
// by its zero.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "standin/pipl_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const zarnet::standin::PiplEntryPoint found = zarnet::standin::piplEntryPoint(bytes);
    if (found.name.empty() == found.problem.empty()) zarnet::fuzz::fail("neither or both of a name and a problem");
    if (found.problem.find('\n') != std::string::npos) zarnet::fuzz::fail("a problem of more than one line");
    if (found.name.empty()) return 0;
    if (size < 10 || data[0] != 1 || data[1] != 0) zarnet::fuzz::fail("accepted a list without version 1");
    for (const char c : found.name) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            zarnet::fuzz::fail("accepted an entry point name that is not printable");
    }
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    if (all.find(std::string_view(found.name.c_str(), found.name.size() + 1)) == std::string_view::npos)
        zarnet::fuzz::fail("an entry point name the bytes do not hold");
    return 0;
}
