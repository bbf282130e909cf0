#pragma once
// One JSON object on one line, for scripts that read the program's stderr:
// fields in the order added, text as UTF-8 (bytes that are not UTF-8, as a
// file name may hold, become U+FFFD), numbers that are not finite as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnet {

class JsonLine {
public:
    JsonLine& text(std::string_view key, std::string_view value);
    JsonLine& integer(std::string_view key, int64_t value);
    JsonLine& number(std::string_view key, std::optional<double> value);  // empty: null
    JsonLine& texts(std::string_view key, const std::vector<std::string>& values);
    // The object, without a line break.
    std::string str() const { return "{" + fields_ + "}"; }

private:
    void key(std::string_view name);
    std::string fields_;
};

// value as a JSON string, quotes included.
std::string jsonString(std::string_view value);

}  // namespace zarnet
