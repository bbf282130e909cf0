#include "standin/pipl_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarnet::standin {
namespace {

constexpr std::size_t HEADER_SIZE = 10;    // version (2), reserved (4), count (4)
constexpr std::size_t PROPERTY_HEAD = 16;  // vendor, key, id, length (4 each)

// Four-letter codes are stored with their bytes reversed.
std::string code(std::span<const std::byte> stored) {
    return {char(stored[3]), char(stored[2]), char(stored[1]), char(stored[0])};
}

// Text from the list for a one-line message: anything but printable ASCII as \xNN.
std::string shown(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\' && c != '\'') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

bool printable(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
    }
    return true;
}

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool has(std::uint64_t n) const { return n <= bytes_.size() - at_; }
    std::span<const std::byte> take(std::size_t n) {
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    std::uint32_t u32() {
        const auto b = take(4);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    std::uint16_t u16() {
        const auto b = take(2);
        return std::uint16_t(std::uint16_t(b[0]) | std::uint16_t(b[1]) << 8);
    }
    std::string truncated() const { return "is truncated at byte " + std::to_string(bytes_.size()); }

private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

PiplEntryPoint refused(std::string problem) { return {.name = {}, .problem = std::move(problem)}; }

}  // namespace

PiplEntryPoint piplEntryPoint(std::span<const std::byte> bytes) {
    Reader in(bytes);
    if (!in.has(HEADER_SIZE)) return refused(in.truncated());
    if (const std::uint16_t version = in.u16(); version != 1)
        return refused("has version " + std::to_string(version) + ", not 1");
    in.take(4);  // reserved
    const std::uint32_t count = in.u32();

    using Data = std::span<const std::byte>;  // as counted by the property's length
    std::optional<Data> kind, entry;
    // Each property is checked to lie inside the bytes before it is read, so
    // a count larger than the bytes hold ends the walk as a truncation.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.has(PROPERTY_HEAD)) return refused(in.truncated());
        const std::string vendor = code(in.take(4));
        const std::string key = code(in.take(4));
        in.take(4);  // id
        const std::uint32_t length = in.u32();
        // Data is padded to four bytes; the padding follows even where the
        // length leaves it uncounted.
        const std::uint64_t padded = (std::uint64_t(length) + 3) / 4 * 4;
        if (!in.has(padded)) return refused(in.truncated());
        const auto data = in.take(std::size_t(padded)).first(length);
        // Properties of other vendors are theirs to read.
        if (vendor != "8BIM") continue;
        std::optional<Data>* slot = key == "kind" ? &kind : key == "8664" ? &entry : nullptr;
        if (slot == nullptr) continue;
        if (slot->has_value()) return refused("has two '" + key + "' properties");
        *slot = data;
    }

    if (!kind) return refused("is not an effect (it names no kind)");
    if (kind->size() != 4)
        return refused("is not an effect (its kind has " + std::to_string(kind->size()) + " bytes, not 4)");
    if (const std::string k = code(*kind); k != "eFKT") return refused("is not an effect (kind '" + shown(k) + "')");

    if (!entry) return refused("has no entry point for 64-bit Windows (no '8664' property)");
    const std::string_view text(reinterpret_cast<const char*>(entry->data()), entry->size());
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return refused("has an entry point name for 64-bit Windows without its terminating zero");
    // The terminating zero is followed by zeros only (the padding): a byte
    // past it is the name's, and the zero before it a byte inside the name.
    const std::size_t last = text.find_last_not_of('\0');
    const std::string_view name = text.substr(0, last == std::string_view::npos ? 0 : std::max(end, last + 1));
    if (name.empty()) return refused("names an empty entry point for 64-bit Windows");
    if (!printable(name)) return refused("names an entry point for 64-bit Windows that is not printable text ('" + shown(name) + "')");
    return {.name = std::string(name), .problem = {}};
}

}  // namespace zarnet::standin
