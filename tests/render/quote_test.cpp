// User text in messages: quoted, clipped, control characters and broken
// UTF-8 escaped, whole UTF-8 characters kept.

#include <gtest/gtest.h>

#include "render/cli/quote.h"

namespace zarnet {
namespace {

struct QuoteCase {
    std::string text;
    std::string shown;
};

TEST(QuoteText, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    const QuoteCase cases[] = {
        {"Emit Radius", "\"Emit Radius\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {"\x1b[31m\r\n\t\x7f", "\"\\x1b[31m\\r\\n\\t\\x7f\""},
        {"Größe €", "\"Größe €\""},
        {"\xc2\x9b" "2J", "\"\\xc2\\x9b2J\""},     // C1 control CSI, which some terminals obey
        {"\xff\xc3", "\"\\xff\\xc3\""},           // not UTF-8; a sequence cut short
        {"\xe2\x82", "\"\\xe2\\x82\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteText(c.text), c.shown);
}

TEST(QuoteText, LongTextKeepsItsStartAndEndAndSaysHowLongItWas) {
    const std::string shown = quoteText(std::string(60, 'a') + std::string(1000, 'b') + "/frame.json");
    EXPECT_EQ(shown, "\"" + std::string(57, 'a') + "..." + std::string(9, 'b') + "/frame.json\" (1071 bytes)");

    // Clipped between characters, never inside one: both cuts fall inside a euro sign.
    std::string euros;
    for (int i = 0; i < 7; ++i) euros += "€";
    EXPECT_EQ(quoteText(std::string(56, 'a') + "€" + std::string(100, 'b') + euros),
              "\"" + std::string(56, 'a') + "..." + euros + "\" (180 bytes)");
}

TEST(PrintableLine, EscapesControlsOnlyAndCaps) {
    EXPECT_EQ(printableLine("a \"b\" \\ c\r\nd"), "a \"b\" \\ c\\r\\nd");
    EXPECT_EQ(printableLine(std::string(2000, 'z'), 100), std::string(100, 'z') + "...");
}

}  // namespace
}  // namespace zarnet
