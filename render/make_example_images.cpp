// zarnet-example-images DIR: draws the images the example scenes use, so the
// project makes its own inputs: logo.png (three coloured discs, a source
// layer whose colours tint the dye), collider_bar.png (a bar with round
// ends for the smoke to bounce off) and collider_disc.png (a disc for the
// smoke to flow round).

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "render/output/atomic_file.h"
#include "render/output/frame_encode.h"
#include "render/cli/render_error.h"

namespace zarnet {
namespace {

// Coverage of a pixel by a shape whose signed distance (negative inside) is d: a one-pixel soft edge.
float coverage(double d) { return static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)); }

// Paints straight colour c with coverage a over the pixel (premultiplied "over").
void paintOver(FrameImage& image, int32_t x, int32_t y, float a, float r, float g, float b) {
    if (a <= 0) return;
    const auto under = pixelAt(image, x, y);
    const float keep = 1 - a;
    setPixel(image, x, y, {a + under[0] * keep, r * a + under[1] * keep, g * a + under[2] * keep, b * a + under[3] * keep});
}

FrameImage logo() {
    FrameImage image = blankFrame(240, 120, 8);
    struct Disc {
        double x, y, radius;
        float r, g, b;
    };
    const Disc discs[] = {{60, 60, 42, 1.0f, 0.55f, 0.1f}, {120, 60, 42, 0.1f, 0.8f, 0.7f}, {180, 60, 42, 0.85f, 0.2f, 0.8f}};
    for (const Disc& d : discs)
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                paintOver(image, x, y, coverage(std::hypot(x + 0.5 - d.x, y + 0.5 - d.y) - d.radius), d.r, d.g, d.b);
    return image;
}

FrameImage colliderBar() {
    FrameImage image = blankFrame(360, 28, 8);
    const double half = 14, left = half, right = 360 - half;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const double cx = std::clamp(x + 0.5, left, right);
            paintOver(image, x, y, coverage(std::hypot(x + 0.5 - cx, y + 0.5 - half) - (half - 1)), 0.6f, 0.6f, 0.65f);
        }
    return image;
}

FrameImage colliderDisc() {
    FrameImage image = blankFrame(96, 96, 8);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            paintOver(image, x, y, coverage(std::hypot(x + 0.5 - 48, y + 0.5 - 48) - 46), 0.6f, 0.6f, 0.65f);
    return image;
}

}  // namespace
}  // namespace zarnet

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zarnet-example-images DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        zarnet::ensureFolder(dir);
        zarnet::writeFileAtomically(dir / "logo.png", zarnet::encodePng(zarnet::logo()));
        zarnet::writeFileAtomically(dir / "collider_bar.png", zarnet::encodePng(zarnet::colliderBar()));
        zarnet::writeFileAtomically(dir / "collider_disc.png", zarnet::encodePng(zarnet::colliderDisc()));
    } catch (const zarnet::RenderError& e) {
        std::cerr << "zarnet-example-images: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
