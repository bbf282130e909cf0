#pragma once
// Pixel buffers as the host hands them to an effect: rows of ARGB pixels at
// 8, 16 (full scale 32768) or 32 (float, full scale 1) bits per channel, with
// optional padding at the end of every row. Also the 16.16 fixed-point
// conversions the host uses for points and angles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AE_Effect.h"

namespace zarnet::standin {

enum class Depth { Bits8 = 8, Bits16 = 16, Bits32 = 32 };

int bytesPerPixel(Depth depth);  // 4, 8 or 16

// One pixel with every channel normalised to 0..1 of full scale. Layers hold
// premultiplied colour: the stand-in hands pixels over exactly as given.
struct Argb {
    float alpha = 0, red = 0, green = 0, blue = 0;
    bool operator==(const Argb&) const = default;
};

// One pixel at `at` in a world of that depth: reads as stored, writes rounded
// to the depth and clamped for integer depths.
Argb readPixel(const std::uint8_t* at, Depth depth);
void writePixel(std::uint8_t* at, Depth depth, const Argb& value);

// An owned world, zero-filled when created.
class World {
public:
    World() = default;  // 0 x 0, no data
    World(int width, int height, Depth depth, int rowPaddingBytes = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    int rowbytes() const { return rowbytes_; }
    Depth depth() const { return depth_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* data() { return bytes_.empty() ? nullptr : bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t sizeBytes() const { return bytes_.size(); }

    Argb pixel(int x, int y) const;
    void setPixel(int x, int y, const Argb& value);  // rounded to the depth, clamped for integer depths

    // The host record describing this world. Its data pointer refers to this
    // object's bytes, so the record is valid while the World is neither moved
    // nor destroyed.
    PF_EffectWorld& effectWorld();
    // The same record, for a holder of a world shared between frames (the
    // effect reads a layer's pixels through it and writes none).
    PF_EffectWorld describe() const;

private:
    int width_ = 0;
    int height_ = 0;
    int rowbytes_ = 0;
    Depth depth_ = Depth::Bits8;
    std::vector<std::uint8_t> bytes_;
    PF_EffectWorld record_{};
};

// 16.16 fixed point, rounded to the nearest step, saturated at its range.
PF_Fixed toFixed(double value);
// An angle in degrees as an angle control hands it over: one beyond the
// fixed-point range (+-32768) is first reduced modulo 360, as the control
// wraps, so it keeps its direction rather than saturating to another one.
PF_Fixed angleToFixed(double degrees);
double fromFixed(PF_Fixed value);

}  // namespace zarnet::standin
