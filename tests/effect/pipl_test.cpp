// The property list, field by field, in its little-endian Windows form, and
// held to the host's facts about that form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/pipl.h"
#include "tests/effect/pipl_facts.h"

namespace zarnet {
namespace {

// Each byte is widened to unsigned before its shift, since a byte of 128 or more shifted by 24
// would not fit a signed int. The bytes 12, 0, 0, 0 give 12.
uint32_t u32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
std::string textAt(const std::vector<uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

struct Property {
    const char* storedKey;  // as stored: the key's bytes reversed
    uint32_t length;        // the length field
    // The test finds the next property from this size, not from the length field.
    std::vector<uint8_t> data;  // the data, padding included
};

// Listed in the order of the bytes, as the test walks both side by side. Twelve headers of 16
// bytes and 76 bytes of data, after the 10-byte list header, make the 278 bytes expected below.
const std::vector<Property> EXPECTED = {
    {"dnik", 4, {'T', 'K', 'F', 'e'}},
    {"eman", 8, {6, 'Z', 'a', 'r', 'n', 'e', 't', 0}},
    {"gtac", 8, {6, 'T', 'a', 'm', 's', 'o', 'r', 0}},
    {"4668", 12, {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0}},
    {"RVPe", 4, {2, 0, 0, 0}},
    {"RVSe", 4, {13, 0, 29, 0}},
    {"REVe", 4, {0x01, 0x06, 0x08, 0x00}},
    {"FNIe", 4, {0, 0, 0, 0}},  // 16-bit flags, then two padding bytes, counted
    {"OLGe", 4, {0x06, 0x00, 0x00, 0x06}},
    {"2LGe", 4, {0x80, 0x14, 0x22, 0x08}},
    {"ANMe", 16, {13, 'T', 'a', 'm', 's', 'o', 'r', ' ', 'Z', 'a', 'r', 'n', 'e', 't', 0, 0}},
    {"LFea", 4, {0, 0, 0, 0}},
};

TEST(Pipl, HeaderAndEveryPropertyFieldByField) {
    const std::vector<uint8_t> bytes = buildPipl();
    // Fatal on a mismatch, because the fixed offsets below are read without range checks.
    ASSERT_EQ(bytes.size(), 278u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(u32At(bytes, 2), 0u);
    EXPECT_EQ(u32At(bytes, 6), 12u);
    std::size_t at = 10;
    for (const Property& p : EXPECTED) {
        SCOPED_TRACE(p.storedKey);
        ASSERT_LE(at + 16 + p.data.size(), bytes.size());
        EXPECT_EQ(textAt(bytes, at, 4), "MIB8");
        EXPECT_EQ(textAt(bytes, at + 4, 4), p.storedKey);
        EXPECT_EQ(u32At(bytes, at + 8), 0u);
        EXPECT_EQ(u32At(bytes, at + 12), p.length);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(at + 16),
                                       bytes.begin() + std::ptrdiff_t(at + 16 + p.data.size())),
                  p.data);
        // The first steps go 10 + 16 + 4 = 30, then 30 + 16 + 8 = 54.
        at += 16 + p.data.size();
    }
    EXPECT_EQ(at, bytes.size());
}

TEST(Pipl, FileBesideTheModuleHoldsTheSameBytes) {
    // Binary mode keeps line-end bytes untranslated, so the comparison sees the file's exact
    // bytes.
    std::ifstream file(ZARNET_PIPL_PATH, std::ios::binary);
    ASSERT_TRUE(file) << ZARNET_PIPL_PATH;
    const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(onDisk, buildPipl());
}

std::vector<std::string> factProblems(const std::vector<uint8_t>& bytes) {
    return test::piplFactProblems(bytes, test::readPiplFacts(ZARNET_PIPL_FACTS));
}

// Comparing this text with an empty string prints every problem when the test fails.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TEST(PiplFacts, TheListFollowsEveryRow) {
    EXPECT_EQ(joined(factProblems(buildPipl())), "");
}

// Each edit breaks one row of the facts (offsets as in the table above:
// properties at 10, 30, 54, 78, 106, 126, 146, 166, ...); the check names it.
struct Breach {
    // Also becomes part of the test's name, so it must be unique and use just letters, digits and
    // underscores.
    const char* name;
    std::size_t at;
    std::vector<uint8_t> write;
    const char* row;  // every problem reported starts with "row:"
};

// Inside a property the key is at 4, the length at 12 and the data at 16, so 178 is 166 + 12, the
// length of eINF. The edited lengths 2, 7 and 11 still pad to 4, 8 and 12, so the walk gets
// through and the later checks report them. The count 0, 0, 0, 12 reads as 201326592, and the walk
// runs out of bytes at property 13.
const Breach BREACHES[] = {
    {"info_padding_uncounted", 178, {2, 0, 0, 0}, "eINF.length"},
    {"name_padding_uncounted", 42, {7, 0, 0, 0}, "strings"},
    {"entry_padding_uncounted", 90, {11, 0, 0, 0}, "strings"},
    {"vendor_not_reversed", 30, {'8', 'B', 'I', 'M'}, "fourcc"},
    {"kind_not_reversed", 26, {'e', 'F', 'K', 'T'}, "kind"},
    {"list_version_2", 0, {2, 0}, "header"},
    {"count_big_endian", 6, {0, 0, 0, 12}, "list"},
    {"pipl_version_1_0", 122, {1, 0, 0, 0}, "ePVR"},
    {"api_version_13_28", 144, {28, 0}, "eSVR"},
    {"entry_key_other", 82, {'2', '3', '6', '8'}, "entry"},
};

class PiplFactBreach : public ::testing::TestWithParam<Breach> {};

TEST_P(PiplFactBreach, IsReportedUnderItsRow) {
    const Breach& breach = GetParam();
    std::vector<uint8_t> bytes = buildPipl();
    ASSERT_LE(breach.at + breach.write.size(), bytes.size());
    std::copy(breach.write.begin(), breach.write.end(), bytes.begin() + std::ptrdiff_t(breach.at));
    const std::vector<std::string> problems = factProblems(bytes);
    ASSERT_FALSE(problems.empty());
    // rfind limited to position 0 is a starts-with test, so an edit must raise no problem under
    // another row. An empty list would pass this loop, hence the assertion before it.
    for (const std::string& p : problems) EXPECT_EQ(p.rfind(std::string(breach.row) + ": ", 0), 0u) << p;
}

INSTANTIATE_TEST_SUITE_P(Edits, PiplFactBreach, ::testing::ValuesIn(BREACHES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet
