#pragma once
// User text inside messages: every message quotes what the user gave through
// these, so a message stays one short, printable line whatever the text was
// (a 15 MB value, escape sequences, line breaks, NUL bytes).

#include <string>
#include <string_view>

namespace zarnet {

// Longest stretch of user text a message shows; longer text keeps its start
// and its end (a path's file name) around "...".
inline constexpr std::size_t QUOTE_LIMIT = 80;

// The text in double quotes: control characters, backslash, the quote and
// bytes that are not UTF-8 escaped (\n, \t, \x1b, ...), clipped to QUOTE_LIMIT
// with its length in bytes after it.
std::string quoteText(std::string_view text);

// A whole message as one printable line of at most `limit` bytes: control
// characters escaped, the rest as it is. For text the program did not build
// itself (a library's message) before it is printed.
std::string printableLine(std::string_view message, std::size_t limit = 1000);

}  // namespace zarnet
