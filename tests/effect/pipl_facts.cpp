/*
 * Reads a tab-separated table of facts and holds a binary property list to it, giving one line of
 * text per difference. The rows become a map by name, and a Check compares that map with the
 * bytes. Byte order and code order come from the table and must be set before any byte is decoded;
 * the header then yields the property count, and the walk cuts the rest into properties that view
 * the caller's bytes. Trouble up to that point ends the check, while the later checks look
 * properties up by key and add their problems independently.
 */
#include "tests/effect/pipl_facts.h"

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace zarnet::test {
namespace {

// A name here is both accepted and required in the table, so adding one means adding its row to
// the table and a check that reads it.
constexpr const char* KNOWN[] = {"byteorder", "fourcc", "header", "kind",
                                 "entry", "ePVR", "eSVR", "eINF.length", "strings"};
// Properties whose data is a string with a length byte before the text.
constexpr const char* PASCAL_STRINGS[] = {"name", "catg", "eMNA"};

std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    return parts;
}

// Integer division rounds n up to a multiple of four: 7 gives 10 / 4 * 4 = 8, while 0 and 8 stay
// as they are.
std::size_t padded(std::size_t n) { return (n + 3) / 4 * 4; }

// Both spans look into the caller's bytes and own nothing. Together they cover padded(length)
// bytes, so a length of 7 gives 7 bytes of data and 1 of padding.
struct Property {
    std::string key;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> data;  // as counted by the length
    std::span<const std::uint8_t> padding;  // what follows the counted data up to four bytes
};

// Keeps a view of the bytes and a reference to the map, so both must outlive it.
class Check {
public:
    Check(std::span<const std::uint8_t> bytes, const std::map<std::string, std::string>& facts)
        : bytes_(bytes), facts_(facts) {}

    std::vector<std::string> run() {
        for (const auto& [name, value] : facts_) {
            bool known = false;
            for (const char* k : KNOWN) known = known || name == k;
            if (!known) fail(name, "no check knows this row (value '" + value + "')");
        }
        for (const char* k : KNOWN) {
            if (!facts_.contains(k)) fail(k, "the facts table has no such row");
        }
        // Both loops finish before this return, so unknown and missing names are reported
        // together. Past it every name in KNOWN is present, and facts_.at on those names cannot
        // throw.
        if (!problems_.empty()) return problems_;

        const std::string order = facts_.at("byteorder");
        if (order != "little" && order != "big") {
            fail("byteorder", "value '" + order + "' not understood");
            return problems_;
        }
        little_ = order == "little";
        const std::string codes = facts_.at("fourcc");
        if (codes != "reversed" && codes != "as-is") {
            fail("fourcc", "value '" + codes + "' not understood");
            return problems_;
        }
        reversed_ = codes == "reversed";

        if (!header() || !walk()) return problems_;
        kind();
        entry();
        versionPair("ePVR");
        versionPair("eSVR");
        infoLength();
        strings();
        return problems_;
    }

private:
    void fail(const std::string& row, const std::string& what) { problems_.push_back(row + ": " + what); }
    // For a difference that ends the check.
    bool stop(const std::string& row, const std::string& what) {
        fail(row, what);
        return false;
    }

    // The range test subtracts instead of adding, so a large offset cannot wrap around and pass.
    // The bytes 0, 0, 0, 12 read as 12 in big-endian order and as 12 << 24 = 201326592 in
    // little-endian order. A size above 4 would not fit the result.
    std::optional<std::uint32_t> number(std::size_t at, std::size_t size) const {
        if (at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t b = bytes_[at + i];
            v |= little_ ? b << (8 * i) : b << (8 * (size - 1 - i));
        }
        return v;
    }
    static std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at, bool little) {
        return little ? std::uint16_t(b[at] | b[at + 1] << 8) : std::uint16_t(b[at] << 8 | b[at + 1]);
    }
    // With reversed_ set, the stored bytes dnik become kind, so keys can be compared in readable
    // order.
    std::string code(std::span<const std::uint8_t> stored) const {
        std::string c(stored.begin(), stored.end());
        if (reversed_) c = std::string(c.rbegin(), c.rend());
        return c;
    }
    const Property* find(const std::string& key) const {
        for (const Property& p : properties_) {
            if (p.key == key) return &p;
        }
        return nullptr;
    }

    // "1,0": a 16-bit then a 32-bit field; "0": one 32-bit field. The count follows.
    bool header() {
        const std::vector<std::string> values = split(facts_.at("header"), ',');
        if (values.empty() || values.size() > 2) return stop("header", "value not understood");
        at_ = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Only the first of two fields is 16 bits wide: "1,0" puts the count at offset 6 and
            // the first property at 10, while a lone "0" puts them at 4 and 8.
            const std::size_t size = values.size() == 2 && i == 0 ? 2 : 4;
            const auto v = number(at_, size);
            if (!v) return stop("header", "the list ends inside its header");
            if (std::to_string(*v) != values[i])
                return stop("header", "field " + std::to_string(i) + " holds " + std::to_string(*v) + ", the row says " +
                                          values[i]);
            at_ += size;
        }
        const auto count = number(at_, 4);
        if (!count) return stop("header", "the list ends before its property count");
        count_ = *count;
        at_ += 4;
        return true;
    }

    // Every property: vendor 8BIM, key, id, length, then its data padded to four bytes.
    bool walk() {
        for (std::uint32_t i = 0; i < count_; ++i) {
            // The length is the last field of the 16-byte property header, so reading it proves
            // that the vendor, key and id before it are in range, and that start cannot pass the
            // end.
            const auto length = number(at_ + 12, 4);
            if (!length) return stop("list", "ends inside property " + std::to_string(i + 1));
            if (const std::string vendor = code(bytes_.subspan(at_, 4)); vendor != "8BIM")
                return stop("fourcc", "property " + std::to_string(i + 1) + " has vendor '" + vendor + "', not '8BIM'");
            const std::size_t start = at_ + 16;
            if (padded(*length) > bytes_.size() - start)
                return stop("list", "property " + std::to_string(i + 1) + " runs past the end");
            properties_.push_back({.key = code(bytes_.subspan(at_ + 4, 4)),
                                   .length = *length,
                                   .data = bytes_.subspan(start, *length),
                                   .padding = bytes_.subspan(start + *length, padded(*length) - *length)});
            at_ = start + padded(*length);
        }
        if (at_ != bytes_.size())
            return stop("list", std::to_string(bytes_.size() - at_) + " bytes follow the last property");
        return true;
    }

    void kind() {
        const Property* p = find("kind");
        if (!p) return void(fail("kind", "no 'kind' property"));
        // The data is itself a code, so it goes through code() as the keys do: stored TKFe reads
        // as eFKT when codes are reversed.
        if (p->data.size() != 4 || code(p->data) != facts_.at("kind"))
            fail("kind", "kind '" + std::string(p->data.begin(), p->data.end()) + "' as stored, the row says '" +
                             facts_.at("kind") + "'");
    }

    void entry() {
        for (const std::string& key : split(facts_.at("entry"), ',')) {
            const Property* p = find(key);
            if (!p) {
                fail("entry", "no '" + key + "' property");
                continue;
            }
            // Searches the counted data alone, so a zero in uncounted padding does not end the
            // name. A zero in the first byte means an empty name, which fails as well.
            const void* zero = std::memchr(p->data.data(), 0, p->data.size());
            if (zero == nullptr || zero == p->data.data()) fail("entry", "'" + key + "' holds no zero-terminated name");
        }
    }

    void versionPair(const std::string& key) {
        const Property* p = find(key);
        if (!p) return void(fail(key, "no '" + key + "' property"));
        // u16 does no range check and reads offsets 0 to 3, so shorter data stops here. The bytes
        // 13, 0, 29, 0 in little-endian order give "13,29".
        if (p->data.size() < 4) return void(fail(key, "holds " + std::to_string(p->data.size()) + " bytes, not 4"));
        const std::string held =
            std::to_string(u16(p->data, 0, little_)) + "," + std::to_string(u16(p->data, 2, little_));
        if (held != facts_.at(key)) fail(key, "holds " + held + ", the row says " + facts_.at(key));
    }

    void infoLength() {
        const Property* p = find("eINF");
        if (!p) return void(fail("eINF.length", "no 'eINF' property"));
        // Lengths of 2 and 4 both take up four bytes in the list, so walk() accepts either one;
        // the length field itself has to be compared.
        if (std::to_string(p->length) != facts_.at("eINF.length"))
            fail("eINF.length", "eINF counts " + std::to_string(p->length) + " bytes, the row says " +
                                    facts_.at("eINF.length"));
    }

    // A string's text, its length byte or terminating zero, then zeros to four bytes.
    void strings() {
        const std::string rule = facts_.at("strings");
        if (rule != "padded-counted" && rule != "padded-uncounted")
            return void(fail("strings", "value '" + rule + "' not understood"));
        std::vector<std::pair<std::string, bool>> keys;  // key, Pascal string
        for (const char* k : PASCAL_STRINGS) keys.emplace_back(k, true);
        for (const std::string& k : split(facts_.at("entry"), ',')) keys.emplace_back(k, false);
        for (const auto& [key, pascal] : keys) {
            const Property* p = find(key);
            if (!p) {
                // A missing entry point is the entry row's to report.
                if (pascal) fail("strings", "no '" + key + "' property");
                continue;
            }
            // The string itself, from the bytes whatever the length says.
            const std::size_t start = std::size_t(p->data.data() - bytes_.data());
            const std::span<const std::uint8_t> all = bytes_.subspan(start, p->data.size() + p->padding.size());
            std::size_t text = 0;
            if (pascal) {
                text = all.empty() ? 1 : 1 + std::size_t(all[0]);
            } else {
                const void* zero = std::memchr(all.data(), 0, all.size());
                // Without a zero, text becomes one more than the whole block, a size the length
                // cannot match, so the property fails below.
                text = zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - all.data()) + 1 : all.size() + 1;
            }
            const std::size_t expected = rule == "padded-counted" ? padded(text) : text;
            // For a text of 7 bytes, padded-counted expects 8 and padded-uncounted expects 7. The
            // continue also guards the padding loop: once the length matches, padded(text) equals
            // all.size(), so its indexes stay in range.
            if (p->length != expected) {
                fail("strings", "'" + key + "' counts " + std::to_string(p->length) + " bytes for a string of " +
                                    std::to_string(text) + ", the row's rule gives " + std::to_string(expected));
                continue;
            }
            for (std::size_t i = text; i < padded(text); ++i) {
                if (all[i] != 0) fail("strings", "'" + key + "' has a padding byte that is not zero");
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    const std::map<std::string, std::string>& facts_;
    std::vector<std::string> problems_;
    std::vector<Property> properties_;
    bool little_ = true;
    bool reversed_ = true;
    std::size_t at_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace

std::vector<PiplFact> readPiplFacts(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read the facts table " + path);
    std::vector<PiplFact> facts;
    std::string line;
    while (std::getline(in, line)) {
        // A table with CRLF line ends leaves a carriage return here, which would stick to the last
        // column and make its value compare unequal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> columns = split(line, '\t');
        if (columns.size() >= 3 && columns[0] == "pipl") facts.push_back({.name = columns[1], .value = columns[2]});
    }
    if (facts.empty()) throw std::runtime_error("the facts table " + path + " holds no pipl rows");
    return facts;
}

std::vector<std::string> piplFactProblems(std::span<const std::uint8_t> bytes, const std::vector<PiplFact>& facts) {
    std::map<std::string, std::string> byName;
    std::vector<std::string> problems;
    for (const PiplFact& f : facts) {
        // emplace keeps the first value and reports false for a repeated name. Duplicates end the
        // check below, as the map holds only one of the values.
        if (!byName.emplace(f.name, f.value).second) problems.push_back(f.name + ": the facts table has it twice");
    }
    if (!problems.empty()) return problems;
    return Check(bytes, byName).run();
}

}  // namespace zarnet::test
