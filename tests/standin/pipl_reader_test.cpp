// The property list reader against the module's real list with one edit
// each. Offsets are those of the format, counted by hand: the header is
// version (0), reserved (2), count (6); each property is vendor, key, id and
// length (4 bytes each), then its data padded to four bytes. The module's
// list: kind at 10 (key 14, length 22, data 26), name at 30 (key 34), catg
// at 54, 8664 at 78 (key 82, length 90, data 94..105), ..., 278 bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/pipl.h"
#include "standin/pipl_reader.h"

namespace zarnet::standin {
namespace {

using Bytes = std::vector<std::byte>;

Bytes realList() {
    const std::vector<std::uint8_t> built = buildPipl();
    Bytes bytes(built.size());
    for (std::size_t i = 0; i < built.size(); ++i) bytes[i] = std::byte{built[i]};
    return bytes;
}

struct Edit {
    const char* name;
    std::size_t at = 0;
    std::vector<std::uint8_t> write{};          // written over the bytes from `at`
    std::optional<std::size_t> cutTo{};         // then the list is cut to this size
    std::size_t append = 0;                     // or this many zero bytes added
    const char* entryPoint = "";                // expected, or
    const char* problem = "";                   // the expected problem
};

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

const Edit EDITS[] = {
    {.name = "as_built", .entryPoint = "EffectMain"},
    {.name = "other_name", .at = 94, .write = text(std::string("OtherMain\0\0\0", 12)), .entryPoint = "OtherMain"},
    {.name = "bytes_after_the_last_property", .append = 7, .entryPoint = "EffectMain"},
    {.name = "version_2", .at = 0, .write = {2, 0}, .problem = "has version 2, not 1"},
    {.name = "garbled", .at = 0, .write = text(std::string(278, 'x')), .problem = "has version 30840, not 1"},
    {.name = "empty", .cutTo = 0, .problem = "is truncated at byte 0"},
    {.name = "cut_in_header", .cutTo = 9, .problem = "is truncated at byte 9"},
    {.name = "cut_in_property_head", .cutTo = 20, .problem = "is truncated at byte 20"},
    {.name = "cut_in_entry_name", .cutTo = 100, .problem = "is truncated at byte 100"},
    {.name = "count_beyond_the_end", .at = 6, .write = {0xff, 0xff, 0xff, 0xff}, .problem = "is truncated at byte 278"},
    {.name = "count_13", .at = 6, .write = {13, 0, 0, 0}, .problem = "is truncated at byte 278"},
    {.name = "count_0", .at = 6, .write = {0, 0, 0, 0}, .problem = "is not an effect (it names no kind)"},
    {.name = "count_3_ends_before_8664", .at = 6, .write = {3, 0, 0, 0},
     .problem = "has no entry point for 64-bit Windows (no '8664' property)"},
    {.name = "entry_length_past_the_end", .at = 90, .write = {0xf0, 0xff, 0xff, 0xff},
     .problem = "is truncated at byte 278"},
    {.name = "entry_length_largest", .at = 90, .write = {0xff, 0xff, 0xff, 0xff},
     .problem = "is truncated at byte 278"},
    {.name = "kind_length_past_the_end", .at = 22, .write = {0x00, 0x01, 0x00, 0x00},
     .problem = "is truncated at byte 278"},
    {.name = "kind_other", .at = 26, .write = text("PGEA"), .problem = "is not an effect (kind 'AEGP')"},
    {.name = "kind_unprintable", .at = 26, .write = {0x01, 'B', 'C', '\n'},
     .problem = "is not an effect (kind '\\x0aCB\\x01')"},
    {.name = "kind_two_bytes", .at = 22, .write = {2, 0, 0, 0}, .problem = "is not an effect (its kind has 2 bytes, not 4)"},
    {.name = "kind_key_other", .at = 14, .write = text("dniK"), .problem = "is not an effect (it names no kind)"},
    {.name = "kind_of_another_vendor", .at = 10, .write = text("MIBX"), .problem = "is not an effect (it names no kind)"},
    {.name = "two_kinds", .at = 34, .write = text("dnik"), .problem = "has two 'kind' properties"},
    {.name = "entry_key_other", .at = 82, .write = text("2368"),
     .problem = "has no entry point for 64-bit Windows (no '8664' property)"},
    {.name = "entry_of_another_vendor", .at = 78, .write = text("MIBX"),
     .problem = "has no entry point for 64-bit Windows (no '8664' property)"},
    {.name = "two_entries", .at = 58, .write = text("4668"), .problem = "has two '8664' properties"},
    // The length counts "EffectMain" without its zero; the padding holds one but is not the name's.
    {.name = "entry_length_leaves_out_the_zero", .at = 90, .write = {10, 0, 0, 0},
     .problem = "has an entry point name for 64-bit Windows without its terminating zero"},
    {.name = "entry_unterminated", .at = 94, .write = text("xxxxxxxxxxxx"),
     .problem = "has an entry point name for 64-bit Windows without its terminating zero"},
    {.name = "entry_empty", .at = 94, .write = std::vector<std::uint8_t>(12, 0), .problem = "names an empty entry point for 64-bit Windows"},
    {.name = "entry_unprintable", .at = 95, .write = {0x07},
     .problem = "names an entry point for 64-bit Windows that is not printable text ('E\\x07fectMain')"},
    // A shorter name and more zeros after it is sound; a byte after the zeros is the name's.
    {.name = "entry_shorter_within_its_zeros", .at = 103, .write = {0}, .entryPoint = "EffectMai"},
    {.name = "entry_byte_after_its_zero", .at = 105, .write = {'x'},
     .problem = "names an entry point for 64-bit Windows that is not printable text ('EffectMain\\x00x')"},
};

class PiplReaderTest : public ::testing::TestWithParam<Edit> {};

TEST_P(PiplReaderTest, EntryPointOrProblem) {
    const Edit& edit = GetParam();
    Bytes bytes = realList();
    ASSERT_EQ(bytes.size(), 278u);
    ASSERT_LE(edit.at + edit.write.size(), bytes.size());
    for (std::size_t i = 0; i < edit.write.size(); ++i) bytes[edit.at + i] = std::byte{edit.write[i]};
    if (edit.cutTo) bytes.resize(*edit.cutTo);
    bytes.resize(bytes.size() + edit.append);

    const PiplEntryPoint found = piplEntryPoint(bytes);
    EXPECT_EQ(found.name, edit.entryPoint);
    EXPECT_EQ(found.problem, edit.problem);
}

INSTANTIATE_TEST_SUITE_P(Edits, PiplReaderTest, ::testing::ValuesIn(EDITS),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte of the entry point's name ("EffectMain" at 94) replaced: only
// printable ASCII, 0x20 to 0x7e, is a name's; a zero is one inside it, since
// bytes follow.
struct NameByte {
    std::uint8_t byte;
    bool accepted;
};

const NameByte NAME_BYTES[] = {
    {0x00, false}, {0x01, false}, {0x09, false}, {0x0a, false}, {0x1f, false}, {0x20, true}, {0x41, true},
    {0x7e, true},  {0x7f, false}, {0x80, false}, {0xc3, false}, {0xe9, false}, {0xff, false},
};

class PiplEntryByteTest : public ::testing::TestWithParam<NameByte> {};

TEST_P(PiplEntryByteTest, OnlyPrintableAsciiNamesAnEntryPoint) {
    const auto [byte, accepted] = GetParam();
    Bytes bytes = realList();
    bytes[95] = std::byte{byte};
    const PiplEntryPoint found = piplEntryPoint(bytes);
    if (accepted) {
        std::string name = "EffectMain";
        name[1] = char(byte);
        EXPECT_EQ(found.name, name);
        EXPECT_EQ(found.problem, "");
    } else {
        static constexpr char HEX[] = "0123456789abcdef";
        const char shown[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 15], '\0'};
        EXPECT_EQ(found.name, "");
        EXPECT_EQ(found.problem, std::string("names an entry point for 64-bit Windows that is not printable text ('E") +
                                     shown + "fectMain')");
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, PiplEntryByteTest, ::testing::ValuesIn(NAME_BYTES), [](const auto& info) {
    return "byte_" + std::to_string(info.param.byte);
});

// The last property ends at the last byte, so every shorter prefix ends
// inside some property (or the header) and is refused where it ends.
TEST(PiplReaderCutTest, EveryPrefixIsTruncatedWhereItEnds) {
    const Bytes bytes = realList();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const PiplEntryPoint found = piplEntryPoint(std::span(bytes).first(size));
        EXPECT_EQ(found.problem, "is truncated at byte " + std::to_string(size));
        EXPECT_EQ(found.name, "");
    }
}

}  // namespace
}  // namespace zarnet::standin
