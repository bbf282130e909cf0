/*
 * Decodes a PNG frame file into a FrameImage of premultiplied pixels with alpha first.
 * readFramePng loads the whole file and checks its signature, then readPng drives libpng, which
 * pulls bytes through readFromSource and leaves its error text in a Failure. The header is judged
 * by isFrameHeader before room is made for rows, and again afterwards to word the refusal. Last,
 * the straight samples are multiplied by alpha, at 8 or 16 bits as the file has them.
 */
#include "render/scene/frame_read.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"
#include "render/scene/file_read.h"

namespace zarnet {
namespace {

// More than a 16-bit frame of the largest composition stored uncompressed.
constexpr std::size_t MAX_FRAME_FILE_BYTES = std::size_t{8} << 30;
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Deflate expands its input at most about 1032 times: a header that
// declares more rows than that of the file cannot be whole, and is refused
// before its rows are made room for.
constexpr std::size_t MAX_DEFLATE_RATIO = 1032;
// At most 65535 * 32768 + 32767 = 2147483647 arises in the 16-bit conversions below, which fits in
// uint32_t.
constexpr uint32_t WORLD16_SCALE = 32768;
constexpr uint32_t PNG16_SCALE = 65535;

// A read position in a buffer it does not own; the vector must outlive the libpng reader. `at`
// never passes the buffer's size.
struct Source {
    const std::vector<uint8_t>* bytes = nullptr;
    std::size_t at = 0;
};

void readFromSource(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids the overflow that at + length could have. png_error
    // does not return, so the copy runs only when it fits.
    if (source->bytes->size() - source->at < length) png_error(png, "the file ends early");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

// Where libpng's messages land; the first one is the reason given.
struct Failure {
    // An empty text means that no error was reported; longer messages are cut to fit.
    char text[200] = "";
};

void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    if (failure->text[0] == '\0') std::snprintf(failure->text, sizeof failure->text, "%s", message);
    // libpng requires that an error handler not return. The jump lands at the setjmp in readPng.
    png_longjmp(png, 1);
}

// Passing an empty handler keeps libpng from printing warnings to stderr itself.
void onPngWarning(png_structp, png_const_charp) {}

// Belongs to the caller, so the values are still there for the error message once libpng's records
// are destroyed.
struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bits = 0;
    int colour = -1;
    int interlace = PNG_INTERLACE_NONE;
};

// libpng leaves by longjmp: this frame holds nothing with a destructor.
// rows: filled once the header passed `accept`.
bool readPng(png_structp png, png_infop info, Header& header, std::vector<uint8_t>& rows, std::size_t fileBytes,
             bool (*accept)(const Header&)) {
    // Must come before the libpng calls below: an error in any of them resumes here with a
    // non-zero value.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.bits = png_get_bit_depth(png, info);
    header.colour = png_get_color_type(png, info);
    header.interlace = png_get_interlace_type(png, info);
    // A refused header is not a libpng failure, so this returns true with rows left empty; the
    // caller must test the header again.
    if (!accept(header)) return true;
    const std::size_t stride = png_get_rowbytes(png, info);
    // The extra byte per row is PNG's filter type. At 1920 x 1080 in 8 bits, 7681 * 1080 / 1032 is
    // 8038, so a file shorter than 8038 bytes is refused.
    if ((stride + 1) * header.height / MAX_DEFLATE_RATIO > fileBytes)
        png_error(png, "its header declares more pixels than a file of its length can hold");
    rows.resize(stride * header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) png_read_row(png, rows.data() + stride * y, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    return true;
}

bool isFrameHeader(const Header& h) {
    return h.colour == PNG_COLOR_TYPE_RGBA && (h.bits == 8 || h.bits == 16) && h.interlace == PNG_INTERLACE_NONE &&
           h.width >= 1 && h.height >= 1 &&
           h.width <= png_uint_32(MAX_COMP_EDGE) && h.height <= png_uint_32(MAX_COMP_EDGE);
}

}  // namespace

// For example, 200 at alpha 128 is 25600 / 255, about 100.4, and gives 100. Alpha 0 gives 0 for
// every colour.
uint8_t premultiplied8(uint8_t straight, uint8_t alpha) {
    // Rounded to nearest; an odd divisor leaves no halves.
    return static_cast<uint8_t>((uint32_t{straight} * alpha + 127) / 255);
}

// The ends map exactly: 0 stays 0 and 65535 becomes 32768.
uint16_t worldAlpha16(uint16_t pngAlpha) {
    return static_cast<uint16_t>((uint32_t{pngAlpha} * WORLD16_SCALE + PNG16_SCALE / 2) / PNG16_SCALE);
}

// Dividing by the PNG scale leaves the result on the alpha's scale: a full 65535 returns the alpha
// itself, and 32768 at alpha 16384 gives 8192.
uint16_t premultiplied16(uint16_t straight, uint16_t worldAlpha) {
    return static_cast<uint16_t>((uint32_t{straight} * worldAlpha + PNG16_SCALE / 2) / PNG16_SCALE);
}

FrameImage readFramePng(const std::filesystem::path& path) {
    const auto bytes = readWholeFile(path, "frame file", MAX_FRAME_FILE_BYTES);
    const std::string shown = "frame file " + quoteText(path.string());
    // The size test comes first, as std::equal would otherwise read past the end of a shorter
    // file.
    if (bytes.size() < sizeof PNG_SIGNATURE || !std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, bytes.begin()))
        throw RenderError("cannot read " + shown + ": not a PNG file");

    // libpng keeps pointers to failure and source, so both must live until the reader is
    // destroyed.
    Failure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Source source{&bytes, 0};
    Header header;
    std::vector<uint8_t> rows;
    bool read = false;
    // Noted now because png_destroy_read_struct sets both pointers to null.
    const bool made = png && info;
    if (made) {
        png_set_read_fn(png, &source, readFromSource);
        read = readPng(png, info, header, rows, bytes.size(), isFrameHeader);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!made) throw std::bad_alloc();
    if (!read) throw RenderError("cannot read " + shown + ": " + (failure.text[0] ? failure.text : "libpng failed"));
    if (!isFrameHeader(header))
        throw RenderError("cannot read " + shown + ": a PNG of " + std::to_string(header.bits) +
                          " bits, colour type " + std::to_string(header.colour) +
                          (header.interlace != PNG_INTERLACE_NONE ? ", interlaced" : "") + ", " +
                          std::to_string(header.width) + " x " + std::to_string(header.height) +
                          " is not a frame file; expected 8- or 16-bit RGBA, not interlaced, as zarnet-render "
                          "writes them");

    FrameImage frame;
    frame.width = static_cast<int32_t>(header.width);
    frame.height = static_cast<int32_t>(header.height);
    frame.depth = header.bits == 8 ? 8 : 16;
    // Widened before multiplying, so the count is not computed in 32 bits.
    const std::size_t pixels = std::size_t{header.width} * header.height;
    frame.bytes.resize(pixels * static_cast<std::size_t>(bytesPerPixel(frame.depth)));
    if (frame.depth == 8) {
        // PNG: R, G, B, A straight; the world: A, R, G, B premultiplied.
        for (std::size_t p = 0; p < pixels; ++p) {
            const uint8_t* in = rows.data() + 4 * p;
            uint8_t* out = frame.bytes.data() + 4 * p;
            const uint8_t a = in[3];
            out[0] = a;
            for (int c = 0; c < 3; ++c) out[1 + c] = premultiplied8(in[c], a);
        }
    } else {
        for (std::size_t p = 0; p < pixels; ++p) {
            const uint8_t* in = rows.data() + 8 * p;
            // PNG stores 16-bit samples with the high byte first; building them from bytes works
            // on any host byte order.
            const auto sample = [in](int c) { return static_cast<uint16_t>((in[2 * c] << 8) | in[2 * c + 1]); };
            // Alpha is converted first because the colours are multiplied by the world's alpha,
            // not the PNG's.
            const uint16_t a = worldAlpha16(sample(3));
            const uint16_t world[4] = {a, premultiplied16(sample(0), a), premultiplied16(sample(1), a),
                                       premultiplied16(sample(2), a)};
            // Copies the samples in the host's own byte order, without assuming that the byte
            // buffer is aligned for uint16_t.
            std::memcpy(frame.bytes.data() + 8 * p, world, sizeof world);
        }
    }
    return frame;
}

}  // namespace zarnet
