// The property list, field by field, in its little-endian Windows form.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/pipl.h"

namespace zarnet {
namespace {

// Checks the bytes of buildPipl against a table written out by hand, then checks that the file on
// disk holds the same bytes. The first test walks a running offset: a ten-byte header, then for
// each property sixteen bytes of fixed fields and its padded data. u32At and textAt read at that
// offset without bounds checks, so the caller must first make sure the bytes exist.
uint32_t u32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
std::string textAt(const std::vector<uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

struct Property {
    const char* storedKey;  // as stored: the key's bytes reversed
    uint32_t length;        // the length field
    std::vector<uint8_t> data;  // the data, padding included
};

// In stored order, since the test walks the table and the bytes together. Names carry a count byte
// and are filled with zeros to a multiple of four: 1 + 6 + 1 = 8.
const std::vector<Property> EXPECTED = {
    {"dnik", 4, {'T', 'K', 'F', 'e'}},
    {"eman", 8, {6, 'Z', 'a', 'r', 'n', 'e', 't', 0}},
    {"gtac", 8, {6, 'T', 'a', 'm', 's', 'o', 'r', 0}},
    {"4668", 12, {'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n', 0, 0}},
    {"RVPe", 4, {2, 0, 0, 0}},
    {"RVSe", 4, {13, 0, 29, 0}},
    {"REVe", 4, {0x01, 0x06, 0x08, 0x00}},
    {"FNIe", 2, {0, 0, 0, 0}},  // two counted bytes, two uncounted padding bytes
    {"OLGe", 4, {0x06, 0x00, 0x00, 0x06}},
    {"2LGe", 4, {0x80, 0x14, 0x22, 0x08}},
    {"ANMe", 16, {13, 'T', 'a', 'm', 's', 'o', 'r', ' ', 'Z', 'a', 'r', 'n', 'e', 't', 0, 0}},
    {"LFea", 4, {0, 0, 0, 0}},
};

TEST(Pipl, HeaderAndEveryPropertyFieldByField) {
    const std::vector<uint8_t> bytes = buildPipl();
    // 10 for the header, 12 times 16 for the fixed fields and 76 of data.
    ASSERT_EQ(bytes.size(), 278u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(u32At(bytes, 2), 0u);
    EXPECT_EQ(u32At(bytes, 6), 12u);
    std::size_t at = 10;
    for (const Property& p : EXPECTED) {
        SCOPED_TRACE(p.storedKey);
        // Stops the test before the reads below could run past the end.
        ASSERT_LE(at + 16 + p.data.size(), bytes.size());
        EXPECT_EQ(textAt(bytes, at, 4), "MIB8");
        EXPECT_EQ(textAt(bytes, at + 4, 4), p.storedKey);
        EXPECT_EQ(u32At(bytes, at + 8), 0u);
        EXPECT_EQ(u32At(bytes, at + 12), p.length);
        // Sized by the data and not by the length field, which leaves out the padding of FNIe.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(at + 16),
                                       bytes.begin() + std::ptrdiff_t(at + 16 + p.data.size())),
                  p.data);
        at += 16 + p.data.size();
    }
    EXPECT_EQ(at, bytes.size());
}

TEST(Pipl, FileBesideTheModuleHoldsTheSameBytes) {
    std::ifstream file(ZARNET_PIPL_PATH, std::ios::binary);
    ASSERT_TRUE(file) << ZARNET_PIPL_PATH;
    const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(onDisk, buildPipl());
}

}  // namespace
}  // namespace zarnet
