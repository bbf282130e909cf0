#include "render/cli/quote.h"

#include <cstdio>

namespace zarnet {
namespace {

std::string hexByte(unsigned char c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
    return buffer;
}

// Length of the UTF-8 sequence at text[i], or 0 when it is not one (or it
// is a C1 control, U+0080 to U+009F, which some terminals obey).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    if (lead == 0xc2 && byte(i + 1) < 0xa0) return 0;
    return n;
}

// Escapes text character by character; `quotes` also escapes \ and ".
std::string escaped(std::string_view text, bool quotes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const std::size_t n = utf8Length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += hexByte(c);
                ++i;
            }
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) out += hexByte(c);
        else if (quotes && (c == '\\' || c == '"')) out.append(1, '\\').append(1, char(c));
        else out += char(c);
        ++i;
    }
    return out;
}

// The index at or before i that starts a character (not inside a UTF-8 sequence).
std::size_t characterStart(std::string_view text, std::size_t i) {
    while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) --i;
    return i;
}

}  // namespace

std::string quoteText(std::string_view text) {
    if (text.size() <= QUOTE_LIMIT) return "\"" + escaped(text, true) + "\"";
    constexpr std::size_t TAIL = QUOTE_LIMIT / 4;
    const std::size_t head = characterStart(text, QUOTE_LIMIT - TAIL - 3);
    const std::size_t tail = characterStart(text, text.size() - TAIL);
    return "\"" + escaped(text.substr(0, head), true) + "..." + escaped(text.substr(tail), true) + "\" (" +
           std::to_string(text.size()) + " bytes)";
}

std::string printableLine(std::string_view message, std::size_t limit) {
    std::string line = escaped(message.substr(0, characterStart(message, std::min(message.size(), limit))), false);
    if (message.size() > limit) line += "...";
    return line;
}

}  // namespace zarnet
