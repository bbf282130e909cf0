/*
 * Stores pixel rows in one byte vector and converts between normalised floats and the channel
 * formats of three depths. Construction fixes the row stride, and both pixel access and the host
 * record depend on it. World's pixel methods check the coordinates, find the byte offset and leave
 * the conversion to the free pixel functions, which check no bounds. The fixed-point helpers at
 * the end stand apart from the buffers and share no state with them.
 */
#include "standin/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zarnet::standin {

int bytesPerPixel(Depth depth) {
    switch (depth) {
        case Depth::Bits8: return 4;
        case Depth::Bits16: return 8;
        case Depth::Bits32: return 16;
    }
    return 4;
}

World::World(int width, int height, Depth depth, int rowPaddingBytes)
    : width_(width), height_(height), depth_(depth) {
    if (width < 0 || height < 0 || rowPaddingBytes < 0) {
        throw std::invalid_argument("world size and row padding must not be negative");
    }
    // Padding counts in bytes, not pixels: 10 pixels at 16 bits with 4 bytes of padding give a
    // stride of 84.
    rowbytes_ = width * bytesPerPixel(depth) + rowPaddingBytes;
    // The cast comes first so that the product is computed in size_t rather than int.
    bytes_.assign(static_cast<std::size_t>(rowbytes_) * height, 0);
}

namespace {

float readChannel(const std::uint8_t* at, Depth depth) {
    switch (depth) {
        case Depth::Bits8: return *at / 255.0f;
        case Depth::Bits16: {
            std::uint16_t v;
            // Copied rather than dereferenced, because an odd row padding leaves later rows
            // unaligned for wider types.
            std::memcpy(&v, at, sizeof v);
            return v / 32768.0f;
        }
        case Depth::Bits32: {
            float v;
            std::memcpy(&v, at, sizeof v);
            return v;
        }
    }
    return 0;
}

void writeChannel(std::uint8_t* at, Depth depth, float value) {
    switch (depth) {
        case Depth::Bits8:
            *at = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            return;
        case Depth::Bits16: {
            // Full scale 32768 still fits the unsigned 16-bit type; 0.5 is stored as 16384.
            auto v = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 32768.0f));
            std::memcpy(at, &v, sizeof v);
            return;
        }
        // Floats are stored unclamped, so values below 0 or above 1 survive a round trip.
        case Depth::Bits32:
            std::memcpy(at, &value, sizeof value);
            return;
    }
}

}  // namespace

Argb readPixel(const std::uint8_t* at, Depth depth) {
    const int channelBytes = bytesPerPixel(depth) / 4;
    return {readChannel(at, depth), readChannel(at + channelBytes, depth), readChannel(at + 2 * channelBytes, depth),
            readChannel(at + 3 * channelBytes, depth)};
}

void writePixel(std::uint8_t* at, Depth depth, const Argb& value) {
    const int channelBytes = bytesPerPixel(depth) / 4;
    writeChannel(at, depth, value.alpha);
    writeChannel(at + channelBytes, depth, value.red);
    writeChannel(at + 2 * channelBytes, depth, value.green);
    writeChannel(at + 3 * channelBytes, depth, value.blue);
}

Argb World::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the world");
    return readPixel(bytes_.data() + static_cast<std::size_t>(y) * rowbytes_ + x * bytesPerPixel(depth_), depth_);
}

void World::setPixel(int x, int y, const Argb& value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the world");
    writePixel(bytes_.data() + static_cast<std::size_t>(y) * rowbytes_ + x * bytesPerPixel(depth_), depth_, value);
}

PF_EffectWorld& World::effectWorld() {
    // Rebuilt on every call, which also overwrites what a caller changed in the record returned
    // earlier.
    record_ = describe();
    return record_;
}

PF_EffectWorld World::describe() const {
    PF_EffectWorld record{};
    // The record has a single, writable pointer type, so constness is cast away here.
    record.data = reinterpret_cast<PF_PixelPtr>(const_cast<std::uint8_t*>(data()));
    record.rowbytes = rowbytes_;
    record.width = width_;
    record.height = height_;
    record.extent_hint = {0, 0, width_, height_};
    record.pix_aspect_ratio = {1, 1};
    return record;
}

PF_Fixed toFixed(double value) {
    // Saturates like a host's fixed-point field: a far point stays far, never wraps.
    constexpr double LOWEST = std::numeric_limits<PF_Fixed>::min();
    constexpr double HIGHEST = std::numeric_limits<PF_Fixed>::max();
    const double steps = value * 65536.0;
    // NaN passes through clamp unchanged and has no integer value, so it becomes 0 first.
    if (std::isnan(steps)) return 0;
    return static_cast<PF_Fixed>(std::llround(std::clamp(steps, LOWEST, HIGHEST)));
}

PF_Fixed angleToFixed(double degrees) {
    constexpr double FIXED_RANGE = 32768.0;
    // fmod keeps the sign: 32768 degrees becomes 8, and -32768 becomes -8. An infinite angle turns
    // into NaN here, which toFixed maps to 0.
    return toFixed(std::fabs(degrees) < FIXED_RANGE ? degrees : std::fmod(degrees, 360.0));
}

double fromFixed(PF_Fixed value) { return value / 65536.0; }

}  // namespace zarnet::standin
