#include "host/pipl.h"

#include <string_view>

#include "host/effect_constants.h"

namespace zarnet {
namespace {

class PiplWriter {
public:
    void u16(uint16_t v) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    // Four-letter codes are stored with their bytes reversed in this form.
    void code(std::string_view fourLetters) {
        for (auto it = fourLetters.rbegin(); it != fourLetters.rend(); ++it) bytes_.push_back(uint8_t(*it));
    }
    void raw(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }

    // One property: header, then data written by fill, padded to 4 bytes.
    // The length counts the padding, on every property, as the native
    // Windows resource tool writes the list.
    template <class Fill>
    void property(std::string_view key, Fill fill) {
        code("8BIM");
        code(key);
        u32(0);
        const std::size_t lengthAt = bytes_.size();
        u32(0);
        const std::size_t start = bytes_.size();
        fill(*this);
        zeros((4 - (bytes_.size() - start) % 4) % 4);
        const auto length = uint32_t(bytes_.size() - start);
        for (int i = 0; i < 4; ++i) bytes_[lengthAt + i] = uint8_t(length >> (8 * i));
    }

    // One length byte comes first, so the text must not exceed 255 bytes.
    void pascalString(std::string_view text) {
        bytes_.push_back(uint8_t(text.size()));
        raw(text);
    }
    void cString(std::string_view text) {
        raw(text);
        bytes_.push_back(0);
    }

    // Empties the writer, so it comes last.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::vector<uint8_t> buildPipl() {
    PiplWriter w;
    w.u16(1);  // list version
    w.u32(0);  // reserved
    w.u32(PIPL_PROPERTY_COUNT);
    w.property("kind", [](PiplWriter& p) { p.code("eFKT"); });
    w.property("name", [](PiplWriter& p) { p.pascalString(EFFECT_NAME); });
    w.property("catg", [](PiplWriter& p) { p.pascalString(EFFECT_CATEGORY); });
    w.property("8664", [](PiplWriter& p) { p.cString(EFFECT_ENTRY_POINT); });
    w.property("ePVR", [](PiplWriter& p) { p.u16(2); p.u16(0); });
    w.property("eSVR", [](PiplWriter& p) { p.u16(EFFECT_API_MAJOR); p.u16(EFFECT_API_MINOR); });
    w.property("eVER", [](PiplWriter& p) { p.u32(EFFECT_VERSION); });
    // 16-bit info flags and their two padding bytes: length 4.
    w.property("eINF", [](PiplWriter& p) { p.u16(0); });
    w.property("eGLO", [](PiplWriter& p) { p.u32(uint32_t(EFFECT_OUT_FLAGS)); });
    w.property("eGL2", [](PiplWriter& p) { p.u32(uint32_t(EFFECT_OUT_FLAGS2)); });
    w.property("eMNA", [](PiplWriter& p) { p.pascalString(EFFECT_MATCH_NAME); });
    w.property("aeFL", [](PiplWriter& p) { p.u32(0); });
    return w.take();
}

}  // namespace zarnet
