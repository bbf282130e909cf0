// Effect module files: the checks made before the loader maps a file. They
// read only inside the bytes given, and a file they accept has its headers
// and every segment inside it (checked here again, independently).

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/fuzz_support.h"
#include "standin/platform/posix/module_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> image(reinterpret_cast<const std::byte*>(data), size);
    if (!zarnet::standin::moduleImageProblem(image).empty()) return 0;
    ElfW(Ehdr) header;
    if (size < sizeof header) zarnet::fuzz::fail("accepted a file shorter than an ELF header");
    std::memcpy(&header, data, sizeof header);
    const unsigned __int128 tableEnd = static_cast<unsigned __int128>(header.e_phoff) +
                                       static_cast<unsigned __int128>(header.e_phnum) * sizeof(ElfW(Phdr));
    if (tableEnd > size) zarnet::fuzz::fail("accepted a program header table beyond the end");
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        const unsigned __int128 end = static_cast<unsigned __int128>(segment.p_offset) + segment.p_filesz;
        if (segment.p_type == PT_LOAD && end > size) zarnet::fuzz::fail("accepted a load segment beyond the end");
    }
    return 0;
}
