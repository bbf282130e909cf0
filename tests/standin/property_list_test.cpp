// The host finds the entry point through the property list beside the
// module: each test copies the fake module into a folder of its own and
// writes the list (or something that is not one) beside the copy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/pipl.h"
#include "standin/host.h"
#include "tests/standin/temp_folder.h"

namespace zarnet::standin {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes cutTo(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes withText(Bytes bytes, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// The fake module copied as effect.so, with `effect.pipl` made by `place`.
struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& list)> place;
    const char* message;  // what the refusal says after the property list's path ("" when it names none)
};

const Case CASES[] = {
    {"no_list", [](const auto&) {}, "it has no property list (no file "},
    {"list_is_a_folder", [](const auto& list) { std::filesystem::create_directory(list); }, "is not a regular file"},
    {"list_too_large", [](const auto& list) { writeBytes(list, Bytes(2 << 20, 0)); },
     "is 2097152 bytes, too large to be one"},
    {"empty", [](const auto& list) { writeBytes(list, {}); }, "is truncated at byte 0"},
    // Cut inside the 8664 property's data (94..105).
    {"truncated", [](const auto& list) { writeBytes(list, cutTo(buildPipl(), 100)); },
     "is truncated at byte 100"},
    {"garbled", [](const auto& list) { writeBytes(list, Bytes(278, 'x')); }, "has version 30840, not 1"},
    // Kind 'AEGP', stored reversed at 26.
    {"not_an_effect", [](const auto& list) { writeBytes(list, withText(buildPipl(), 26, "PGEA")); },
     "is not an effect (kind 'AEGP')"},
    // The 8664 key (stored "4668" at 82) made '8632'.
    {"no_64_bit_entry", [](const auto& list) { writeBytes(list, withText(buildPipl(), 82, "2368")); },
     "has no entry point for 64-bit Windows"},
};

class RefusedListTest : public ::testing::TestWithParam<Case> {};

TEST_P(RefusedListTest, IsOneLineNamingTheModuleAndTheList) {
    const test::TempFolder folder;
    const auto module = folder / "effect.so";
    const auto list = folder / "effect.pipl";
    std::filesystem::copy_file(FAKE_EFFECT_PATH, module);
    GetParam().place(list);
    try {
        Host host(module.string());
        ADD_FAILURE() << "loaded a module whose property list is wrong";
    } catch (const ModuleError& e) {
        const std::string what = e.what();
        EXPECT_THAT(what, HasSubstr("cannot load effect module " + module.string() + ": "));
        EXPECT_THAT(what, HasSubstr(list.string()));
        EXPECT_THAT(what, HasSubstr(GetParam().message));
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedListTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyListTest, AnEntryPointTheModuleDoesNotExportIsRefusedByName) {
    const test::TempFolder folder;
    const auto module = folder / "effect.so";
    std::filesystem::copy_file(FAKE_EFFECT_PATH, module);
    writeBytes(folder / "effect.pipl", withText(buildPipl(), 94, std::string("EffectMaim\0", 11)));
    try {
        Host host(module.string());
        ADD_FAILURE() << "loaded a module without the entry point its list names";
    } catch (const ModuleError& e) {
        EXPECT_EQ(std::string(e.what()), "effect module " + module.string() +
                                             " does not export EffectMaim, the entry point its property list names");
    }
}

// The host enters through the function the list names, not a fixed name.
TEST(PropertyListTest, TheHostEntersThroughTheNamedFunction) {
    const test::TempFolder folder;
    const auto module = folder / "effect.so";
    std::filesystem::copy_file(FAKE_EFFECT_PATH, module);
    writeBytes(folder / "effect.pipl", withText(buildPipl(), 94, std::string("OtherMain\0\0\0", 12)));
    Host host(module.string());
    EXPECT_STREQ(host.about().out.return_msg, "Fake effect, other entry");
    host.globalSetup();
    EXPECT_EQ(host.paramsSetup().err, PF_Err_NONE);
    host.globalSetdown();
    EXPECT_TRUE(host.violations().empty());
}

// The list beside the module is the one with its name: effect.so reads effect.pipl.
TEST(PropertyListTest, TheListBesideIsTheOneNamedAfterTheModule) {
    const test::TempFolder folder;
    std::filesystem::copy_file(FAKE_EFFECT_PATH, folder / "effect.so");
    std::filesystem::copy_file(FAKE_EFFECT_PATH, folder / "other.so");
    writeBytes(folder / "effect.pipl", withText(buildPipl(), 94, std::string("OtherMain\0\0\0", 12)));
    writeBytes(folder / "other.pipl", buildPipl());
    EXPECT_STREQ(Host((folder / "effect.so").string()).about().out.return_msg, "Fake effect, other entry");
    EXPECT_STREQ(Host((folder / "other.so").string()).about().out.return_msg, "Fake effect");
}

}  // namespace
}  // namespace zarnet::standin
