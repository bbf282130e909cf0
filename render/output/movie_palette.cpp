/*
 * Reduces an RGB image to a palette and one index per pixel by median cut. The pixels are first
 * counted into a table of distinct colours, and boxes are ranges of that table. The widest box is
 * split until the palette is full or no box has any width left, then each box becomes one palette
 * entry. Splitting reorders the table only inside the box being split, so the other boxes' ranges
 * stay valid.
 */
#include "render/output/movie_palette.h"

#include <algorithm>

namespace zarnet {
namespace {

struct Colour {
    uint32_t rgb = 0;    // 0x00RRGGBB
    uint32_t count = 0;  // pixels of this colour
};

int channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff); }

// A run of colours in the table, split until there are enough runs.
struct Box {
    std::size_t begin = 0;
    std::size_t end = 0;
    int widestChannel = 0;
    int width = 0;  // range of that channel
};

// On equal ranges the earlier channel wins, red before green before blue. Width 0 means a single
// colour, since the table's colours are distinct.
Box measured(const std::vector<Colour>& colours, std::size_t begin, std::size_t end) {
    Box box{begin, end, 0, 0};
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (std::size_t i = begin; i < end; ++i) {
            lo = std::min(lo, channel(colours[i].rgb, c));
            hi = std::max(hi, channel(colours[i].rgb, c));
        }
        if (hi - lo > box.width) box.width = hi - lo, box.widestChannel = c;
    }
    return box;
}

// Splits at the pixel-weighted median of the widest channel.
std::pair<Box, Box> split(std::vector<Colour>& colours, const Box& box) {
    const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
    std::sort(first, last, [c = box.widestChannel](const Colour& a, const Colour& b) {
        return channel(a.rgb, c) < channel(b.rgb, c);
    });
    uint64_t total = 0;
    for (auto it = first; it != last; ++it) total += it->count;
    uint64_t seen = 0;
    // Needs a box of at least two colours. Starting at begin + 1 and never reaching the last
    // colour keeps both halves non-empty. Counts 5, 1, 2 total 8: after the first, 2 * 5 >= 8, so
    // the cut falls there.
    std::size_t cut = box.begin + 1;
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
        seen += colours[i].count;
        cut = i + 1;
        if (2 * seen >= total) break;
    }
    return {measured(colours, box.begin, cut), measured(colours, cut, box.end)};
}

uint32_t meanColour(const std::vector<Colour>& colours, const Box& box) {
    uint64_t sum[3] = {0, 0, 0}, total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<uint64_t>(channel(colours[i].rgb, c)) * colours[i].count;
        total += colours[i].count;
    }
    uint32_t rgb = 0xff000000u;
    // Adding total / 2 rounds to the nearest: one pixel of 10 and one of 11 give (21 + 1) / 2 =
    // 11. Boxes are never empty, so total is not zero.
    for (int c = 0; c < 3; ++c) rgb |= static_cast<uint32_t>((sum[c] + total / 2) / total) << (16 - 8 * c);
    return rgb;
}

}  // namespace

PalettedImage palettize(const std::vector<uint8_t>& rgb) {
    const std::size_t pixels = rgb.size() / 3;
    std::vector<uint32_t> packed(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        packed[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];

    std::vector<uint32_t> sorted = packed;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Colour> colours;
    for (const uint32_t c : sorted) {
        if (colours.empty() || colours.back().rgb != c) colours.push_back({c, 0});
        ++colours.back().count;
    }

    PalettedImage out;
    // Entries no box claims stay opaque black, as does the whole palette for an empty image.
    out.palette.fill(0xff000000u);
    out.indices.resize(pixels);
    if (colours.empty()) return out;

    std::vector<Box> boxes{measured(colours, 0, colours.size())};
    // An image with no more distinct colours than palette entries keeps them exactly.
    while (boxes.size() < out.palette.size()) {
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [](const Box& a, const Box& b) { return a.width < b.width; });
        if (widest->width == 0) break;  // every box holds one colour
        const auto [low, high] = split(colours, *widest);
        *widest = low;
        // Comes after the write through widest, because growing the vector may invalidate that
        // iterator.
        boxes.push_back(high);
    }

    // Each distinct colour takes its box's mean; pixels look theirs up.
    std::vector<std::pair<uint32_t, uint8_t>> lookup;
    lookup.reserve(colours.size());
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        out.palette[b] = meanColour(colours, boxes[b]);
        for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i)
            lookup.emplace_back(colours[i].rgb, static_cast<uint8_t>(b));
    }
    std::sort(lookup.begin(), lookup.end());
    // Each colour is in lookup once, and index 0 sorts no later than its real entry, so
    // lower_bound lands on it.
    for (std::size_t i = 0; i < pixels; ++i)
        out.indices[i] =
            std::lower_bound(lookup.begin(), lookup.end(), std::make_pair(packed[i], uint8_t{0}))->second;
    return out;
}

}  // namespace zarnet
