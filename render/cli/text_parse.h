#pragma once
// Strict parsing of option and scene texts: the whole text must be the
// number, so "12abc" or "1e999" is an error rather than a silent 12 or inf.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnet {

std::string_view trimmed(std::string_view text);
std::optional<double> parseNumber(std::string_view text);   // finite only
std::optional<long long> parseInteger(std::string_view text);
// Splits on sep; each part is trimmed.
std::vector<std::string> splitTrimmed(std::string_view text, char sep);
std::string lowerCase(std::string_view text);
// Shortest form that reads back: 200, 0.25, -5.
std::string formatNumber(double value);
// "#rrggbb"; throws RenderError naming where it came from.
std::array<uint8_t, 3> parseBackground(std::string_view text, std::string_view where);

}  // namespace zarnet
