/*
 * Turns rows of premultiplied alpha, red, green, blue into what the encoders take: straight RGBA
 * bytes for PNG, straight 16-bit planes for mov, or RGB over a background for mp4 and GIF. Deeper
 * rows are computed pixel by pixel. 8-bit rows are looked up in tables filled by running that same
 * arithmetic on each alpha and channel pair, so a change to the arithmetic reaches both paths.
 * Callers find a row with frameRow and supply output large enough for its width.
 */
#include "render/output/straight_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zarnet {
namespace {

// A channel as pixelAt reads it (full scale 1).
template <int Depth>
float channelAt(const uint8_t* pixel, int c) {
    if constexpr (Depth == 8) {
        return pixel[c] / 255.0f;
    } else if constexpr (Depth == 16) {
        uint16_t v;
        // The row is a plain byte pointer, so the sample is copied out rather than read through a
        // cast, which could break alignment and aliasing rules.
        std::memcpy(&v, pixel + 2 * c, sizeof v);
        return v / 32768.0f;
    } else {
        float v;
        std::memcpy(&v, pixel + 4 * c, sizeof v);
        return v;
    }
}

// NaN is tested first because clamp would pass it through, and converting NaN to an integer is
// undefined.
float clip(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// std::lround of a value in 0..65535 that is a float, or a float times 255
// or 65535 in double: such a value and a half always add exactly in double,
// so truncating the sum rounds halves away from zero as lround does.
uint32_t roundHalfUp(double v) { return static_cast<uint32_t>(v + 0.5); }

// Straight alpha, red, green, blue at full scale 1 (straight_pixels.h).
struct Straight {
    float v[4];
};

// Colour is divided by the alpha as stored, not the clipped one: alpha 2 with red 1 gives alpha 1
// and red 0.5. Zero, negative or NaN alpha returns before the division, as all zeros. 8-bit alpha
// 128 with red 64 gives red 0.5, which pngByte stores as 128.
Straight straight(float a, float r, float g, float b) {
    const float alpha = clip(a);
    if (alpha <= 0.0f) return {{0, 0, 0, 0}};
    return {{alpha, clip(r / a), clip(g / a), clip(b / a)}};
}

template <int Depth>
Straight straightAt(const uint8_t* pixel) {
    return straight(channelAt<Depth>(pixel, 0), channelAt<Depth>(pixel, 1), channelAt<Depth>(pixel, 2),
                    channelAt<Depth>(pixel, 3));
}

// What each store makes of a straight value.
uint8_t pngByte(float v) { return static_cast<uint8_t>(roundHalfUp(v * 255.0)); }
uint16_t pngWord(float v) { return static_cast<uint16_t>(roundHalfUp(v * 65535.0)); }
// The product is rounded to float here but kept in double in pngWord, so the two can differ by one
// for the same value.
uint16_t movieWord(float v) { return static_cast<uint16_t>(roundHalfUp(v * 65535.0f)); }

// 8-bit frames: every (alpha, channel) pair made once; alpha's own value is
// the pair (alpha, alpha)'s alpha.
template <typename T, T (*Store)(float)>
struct Tables8 {
    // Pairs whose channel exceeds alpha are filled too; they clip to full scale, so any byte pair
    // is a valid index.
    std::vector<T> colour = std::vector<T>(256 * 256);  // [alpha * 256 + channel]
    std::array<T, 256> alpha{};
    Tables8() {
        for (int a = 0; a < 256; ++a) {
            for (int c = 0; c < 256; ++c) {
                // Red stands in for all three colours, since straight() treats them alike.
                const uint8_t pixel[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(c), 0, 0};
                colour[static_cast<std::size_t>(a * 256 + c)] = Store(straightAt<8>(pixel).v[1]);
            }
            const uint8_t pixel[4] = {static_cast<uint8_t>(a), 0, 0, 0};
            alpha[static_cast<std::size_t>(a)] = Store(straightAt<8>(pixel).v[0]);
        }
    }
};

template <typename T, T (*Store)(float)>
const Tables8<T, Store>& tables8() {
    // Built on the first call for each Store and then only read; the language makes that
    // initialization happen once even with several threads.
    static const Tables8<T, Store> tables;
    return tables;
}

template <typename T, T (*Store)(float)>
void straightRowFrom8(const uint8_t* row, int32_t width, T* out) {
    const auto& t = tables8<T, Store>();
    for (int32_t x = 0; x < width; ++x, row += 4, out += 4) {
        const T* byAlpha = t.colour.data() + std::size_t{row[0]} * 256;
        out[0] = byAlpha[row[1]];
        out[1] = byAlpha[row[2]];
        out[2] = byAlpha[row[3]];
        out[3] = t.alpha[row[0]];
    }
}

template <int Depth, typename Write>
void straightRowDeep(const uint8_t* row, int32_t width, Write write) {
    // 8 bytes a pixel at 16 bits, 16 at float.
    constexpr int bytes = Depth / 2;  // four channels of Depth / 8 bytes
    for (int32_t x = 0; x < width; ++x, row += bytes) {
        const Straight s = straightAt<Depth>(row);
        write(x, s);
    }
}

// The colour is already multiplied by alpha, so only the background is scaled, by 1 - alpha. Alpha
// 128 and channel 64 over background 255 give 64 + 127 = 191. Colour with zero alpha still adds
// light.
template <int Depth>
void overRow(const uint8_t* row, int32_t width, const std::array<uint8_t, 3>& background, uint8_t* rgb) {
    constexpr int bytes = Depth / 2;
    for (int32_t x = 0; x < width; ++x, row += bytes) {
        const float a0 = channelAt<Depth>(row, 0);
        const float a = std::isnan(a0) ? 0.0f : std::clamp(a0, 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            const float v = channelAt<Depth>(row, 1 + c);
            // Left unclamped, as only the sum has to fit 0..1.
            const float colour = std::isnan(v) ? 0.0f : v;
            const float shown = colour + background[static_cast<std::size_t>(c)] / 255.0f * (1.0f - a);
            *rgb++ = static_cast<uint8_t>(roundHalfUp(std::clamp(shown, 0.0f, 1.0f) * 255.0f));
        }
    }
}

}  // namespace

const uint8_t* frameRow(const FrameImage& frame, int32_t y) {
    // Widened before multiplying, so large frames do not overflow 32 bits. y is not checked.
    return frame.bytes.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * bytesPerPixel(frame.depth);
}

void straightRow8(const uint8_t* row, int32_t width, uint8_t* rgba) {
    straightRowFrom8<uint8_t, pngByte>(row, width, rgba);
}

void straightRowPng16(const uint8_t* row, int32_t width, int32_t depth, uint8_t* rgba) {
    const auto write = [rgba](int32_t x, const Straight& s) {
        uint8_t* out = rgba + 8 * static_cast<std::size_t>(x);
        // Colours first, alpha last, and the high byte first as PNG requires, whatever the
        // machine's byte order: 0.5 becomes 32768, written as 128 then 0.
        for (const int c : {1, 2, 3, 0}) {
            const uint16_t q = pngWord(s.v[c]);
            *out++ = static_cast<uint8_t>(q >> 8);
            *out++ = static_cast<uint8_t>(q & 0xff);
        }
    };
    // Any depth but 16 is read as float, so 8-bit rows must go to straightRow8.
    if (depth == 16)
        straightRowDeep<16>(row, width, write);
    else
        straightRowDeep<32>(row, width, write);
}

void straightPlanes16(const uint8_t* row, int32_t width, int32_t depth, const Planes16& out) {
    if (depth == 8) {
        const auto& t = tables8<uint16_t, movieWord>();
        for (int32_t x = 0; x < width; ++x, row += 4) {
            const uint16_t* byAlpha = t.colour.data() + std::size_t{row[0]} * 256;
            out.red[x] = byAlpha[row[1]];
            out.green[x] = byAlpha[row[2]];
            out.blue[x] = byAlpha[row[3]];
            out.alpha[x] = t.alpha[row[0]];
        }
        return;
    }
    const auto write = [&out](int32_t x, const Straight& s) {
        // Words stay in the machine's byte order, unlike the PNG rows.
        out.red[x] = movieWord(s.v[1]);
        out.green[x] = movieWord(s.v[2]);
        out.blue[x] = movieWord(s.v[3]);
        out.alpha[x] = movieWord(s.v[0]);
    };
    if (depth == 16)
        straightRowDeep<16>(row, width, write);
    else
        straightRowDeep<32>(row, width, write);
}

OverBackground::OverBackground(const std::array<uint8_t, 3>& background) : background_(background) {
    for (int c = 0; c < 3; ++c) {
        // Background channel c is put in the first slot, so only rgb[0] of the result is used.
        const std::array<uint8_t, 3> one{background[static_cast<std::size_t>(c)], 0, 0};
        for (int a = 0; a < 256; ++a)
            for (int v = 0; v < 256; ++v) {
                const uint8_t pixel[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(v), 0, 0};
                uint8_t rgb[3];
                overRow<8>(pixel, 1, one, rgb);
                table8_[static_cast<std::size_t>(c)][static_cast<std::size_t>(a * 256 + v)] = rgb[0];
            }
    }
}

void OverBackground::row(const uint8_t* row, int32_t width, int32_t depth, uint8_t* rgb) const {
    if (depth == 16) return overRow<16>(row, width, background_, rgb);
    if (depth == 32) return overRow<32>(row, width, background_, rgb);
    // Any depth other than 16 or 32 is read as 8-bit, through the tables for this background.
    for (int32_t x = 0; x < width; ++x, row += 4) {
        const std::size_t byAlpha = std::size_t{row[0]} * 256;
        for (std::size_t c = 0; c < 3; ++c) *rgb++ = table8_[c][byAlpha + row[1 + c]];
    }
}

}  // namespace zarnet
