/*
 * Builds the fields of one JSON object as text. Each value method has key() write the separator
 * and the quoted name, appends its value and returns the object, so calls can be chained. Names
 * and strings both go through jsonString, which keeps the text valid UTF-8 whatever bytes come in.
 */
#include "render/cli/json_line.h"

#include <cmath>
#include <cstdio>

namespace zarnet {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 would pass U+10FFFF, so
    // they give 0, as does a stray continuation byte.
    const std::size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xc2 && lead <= 0xdf ? 2 : 0;
    // Also catches a sequence cut off by the end of the text, before its missing bytes are read.
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (lead == 0xe0 && byte(i + 1) < 0xa0) return 0;
    // For example, ED A0 80 would decode to the surrogate U+D800.
    if (lead == 0xed && byte(i + 1) >= 0xa0) return 0;
    if (lead == 0xf0 && byte(i + 1) < 0x90) return 0;
    if (lead == 0xf4 && byte(i + 1) >= 0x90) return 0;
    return n;
}

}  // namespace

std::string jsonString(std::string_view value) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8Length(value, i);
            out += n ? std::string(value.substr(i, n)) : "\\ufffd";
            i += n ? n : 1;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
        ++i;
    }
    return out + "\"";
}

void JsonLine::key(std::string_view name) {
    // The first field gets no comma. Repeated names are not detected and would appear twice.
    if (!fields_.empty()) fields_ += ",";
    fields_ += jsonString(name) + ":";
}

JsonLine& JsonLine::text(std::string_view name, std::string_view value) {
    key(name);
    fields_ += jsonString(value);
    return *this;
}

JsonLine& JsonLine::integer(std::string_view name, int64_t value) {
    key(name);
    fields_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::number(std::string_view name, std::optional<double> value) {
    key(name);
    // JSON has no NaN or infinity, so these become null like a missing value.
    if (!value || !std::isfinite(*value)) {
        fields_ += "null";
        return *this;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", *value);
    fields_ += text;
    return *this;
}

JsonLine& JsonLine::texts(std::string_view name, const std::vector<std::string>& values) {
    key(name);
    fields_ += "[";
    // Commas go before every element but the first; an empty list gives [].
    for (std::size_t i = 0; i < values.size(); ++i) fields_ += (i ? "," : "") + jsonString(values[i]);
    fields_ += "]";
    return *this;
}

}  // namespace zarnet
