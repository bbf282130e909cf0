// Module files are checked before the loader maps them: a cut or damaged
// copy is refused by name instead of faulting inside the loader.

#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "standin/host.h"
#include "standin/platform/posix/module_file.h"
#include "tests/standin/temp_folder.h"

namespace zarnet::standin {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<std::byte>;

Bytes readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

void writeAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fake module as built, with one change.
struct Damage {
    const char* name;
    void (*apply)(Bytes&);
    const char* problem;  // expected in the message
};

Bytes cutTo(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const Damage DAMAGES[] = {
    {"empty", [](Bytes& b) { b.clear(); }, "not an ELF file"},
    {"text", [](Bytes& b) { b.assign(100, std::byte{'x'}); }, "not an ELF file"},
    {"ends_in_elf_header", [](Bytes& b) { b.resize(40); }, "ends inside its ELF header"},
    {"ends_in_program_headers", [](Bytes& b) { b.resize(sizeof(Elf64_Ehdr) + 20); }, "program header table"},
    // Loadable code and data sit in the first half; the section headers at the end.
    {"ends_in_a_segment", [](Bytes& b) { b.resize(b.size() / 2); }, "lies beyond the end of the file"},
    {"ends_in_section_headers", [](Bytes& b) { b.resize(b.size() - 1); }, "section header table"},
    {"other_class", [](Bytes& b) { b[EI_CLASS] = std::byte{ELFCLASS32}; }, "another class (32-bit)"},
    {"other_byte_order", [](Bytes& b) { b[EI_DATA] = std::byte{ELFDATA2MSB}; }, "another byte order"},
    {"executable", [](Bytes& b) { b[offsetof(Elf64_Ehdr, e_type)] = std::byte{ET_EXEC}; }, "not a shared library"},
};

class DamagedModuleTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedModuleTest, IsRefusedWithItsProblemBeforeLoading) {
    Bytes bytes = readAll(FAKE_EFFECT_PATH);
    ASSERT_GT(bytes.size(), 4096u);
    GetParam().apply(bytes);
    EXPECT_THAT(moduleImageProblem(bytes), HasSubstr(GetParam().problem));

    const test::TempFolder folder;
    const auto path = folder / (std::string("damaged_") + GetParam().name + ".so");
    writeAll(path, bytes);
    try {
        Host host(path.string());
        ADD_FAILURE() << "loaded a damaged module";
    } catch (const ModuleError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path.string()));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().problem));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModuleTest, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFileTest, IntactModulesPass) {
    EXPECT_EQ(moduleFileProblem(FAKE_EFFECT_PATH), "");
    EXPECT_EQ(moduleFileProblem(NO_ENTRY_MODULE_PATH), "");
}

// Without section headers (as stripping tools may leave a module) the load
// segments alone must catch a cut, wherever it falls in the loaded bytes
// (where they end follows the build: debug sections may fill most of the file).
TEST(ModuleFileTest, EveryCutInsideTheLoadedBytesIsCaught) {
    Bytes bytes = readAll(FAKE_EFFECT_PATH);
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::size_t loadedEnd = 0;
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) loadedEnd = std::max<std::size_t>(loadedEnd, segment.p_offset + segment.p_filesz);
    }
    ASSERT_GT(loadedEnd, 4096u);
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    std::memcpy(bytes.data(), &header, sizeof header);
    EXPECT_EQ(moduleImageProblem(bytes), "");
    for (std::size_t size = 0; size < loadedEnd; size += 61)
        EXPECT_NE(moduleImageProblem(cutTo(bytes, size)), "") << "cut to " << size << " bytes";
}

TEST(ModuleFileTest, OnlyRegularFilesAreRead) {
    const test::TempFolder folder;
    const auto& dir = folder.path();
    const auto fifo = dir / "effect.so";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(moduleFileProblem(fifo.string()), "not a regular file");  // and does not block
    EXPECT_EQ(moduleFileProblem(dir.string()), "not a regular file");
    EXPECT_THAT(moduleFileProblem((dir / "missing.so").string()), HasSubstr("No such file"));
}

}  // namespace
}  // namespace zarnet::standin
