// End-to-end table of a render's stages on smoky 1080p frames: the CPU time
// per frame of rendering them and of each output (PNG, EXR, ProRes, H.264,
// GIF, contact sheet), and beside each the same frames encoded by FFmpeg's
// command line (`ffmpeg`, Debian's package) as the peer, with the ratio.
// Run by hand: build/bench/encode_bench [FRAMES] (default 8).
//
// The frames are 120 onwards of bench/smoky_scene.json (a plume into a
// collider); our stages start from the effect's premultiplied frames, the
// peer from the same pixels already straight (PNG, ProRes, EXR) or over
// black (H.264), read from a raw file. Both sides encode on one thread.
// Then two tables: the ProRes movies decoded by FFmpeg against the PNG
// frames' pixels (ours at its fixed quantiser, the peer's with its
// per-slice search and at the same fixed quantiser), and the wall time of
// the frame files (PNG at the default compression) on 1, 2 and 4 threads
// through the render's pipeline, written in list order.

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/output/atomic_file.h"
#include "render/output/contact_sheet.h"
#include "render/session/effect_session.h"
#include "render/output/frame_encode.h"
#include "render/scene/image_read.h"
#include "render/output/movie_writer.h"
#include "render/params/param_settings.h"
#include "render/scene/scene.h"
#include "render/output/straight_pixels.h"
#include "render/session/encode_pipeline.h"

namespace {

using namespace zarnet;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of this process (every thread) spent in `work`.
template <typename Work>
double ourCpu(Work work) {
    const double before = cpuSeconds(RUSAGE_SELF);
    work();
    return cpuSeconds(RUSAGE_SELF) - before;
}

// CPU seconds of the command's processes, or nothing when it failed.
std::optional<double> peerCpu(const std::string& command) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A folder of our own under the temporary folder, removed at the end.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::random_device random;
        do {
            path = std::filesystem::temp_directory_path() / ("zarnet_encode_bench_" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void row(const std::string& what, double ours, std::optional<double> peer, int frames) {
    std::printf("%-44s %10.1f", what.c_str(), 1000.0 * ours / frames);
    if (peer)
        std::printf(" %12.1f %8.2f\n", 1000.0 * *peer / frames, ours / *peer);
    else
        std::printf(" %12s %8s\n", "-", "-");
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A ProRes movie decoded by the ffmpeg command (16-bit RGBA, converted with
// the matrix its tags name) against the straight 8-bit pixels of the same
// frames: the worst and mean difference of a colour channel where alpha is
// at least half (in 8-bit steps, as the colour test measures), and the PSNR
// of all four channels at the 8-bit scale.
void qualityRow(const std::string& what, const std::filesystem::path& movie, const std::vector<uint8_t>& straight,
                int frames, const std::filesystem::path& dir) {
    const auto decoded = dir / "decoded.rgba64";
    const std::string command = "ffmpeg -nostdin -v error -y -i " + movie.string() +
                                " -pix_fmt rgba64le -f rawvideo " + decoded.string();
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) bytes = readFile(decoded);
    if (bytes.size() != straight.size() * 2) {
        std::printf("%-44s %s\n", what.c_str(), "- (not decoded)");
        return;
    }
    double worst = 0, sum = 0, squares = 0;
    std::size_t counted = 0;
    for (std::size_t p = 0; p < straight.size() / 4; ++p) {
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t at = 4 * p + c;
            const double d = (bytes[2 * at] | bytes[2 * at + 1] << 8) / 257.0 - straight[at];
            squares += d * d;
            if (c == 3 || straight[4 * p + 3] < 128) continue;
            worst = std::max(worst, std::abs(d));
            sum += std::abs(d);
            ++counted;
        }
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 * double(straight.size()) / squares);
    std::printf("%-44s %10.0f %10.2f %10.3f %10.1f\n", what.c_str(),
                double(std::filesystem::file_size(movie)) / frames, worst, sum / double(counted), psnr);
}

std::vector<FrameImage> renderSmokyFrames(int count, double& firstCpu, double& restCpu) {
    const Scene scene = loadSceneFile(ZARNET_SOURCE_DIR "/bench/smoky_scene.json");
    const int32_t width = *scene.width, height = *scene.height;
    auto session = openEffect(ZARNET_EFFECT_MODULE, HostKind::afterEffects, scene.fps.value_or(FrameRate{}));
    const auto params = resolveParams(session->table, scene.params, {}, {double(width), double(height)});
    setComposition(*session, width, height);
    setColliderLayer(*session, readImageFile(scene.collider->image, "collider image"), *scene.collider);
    applyParams(*session, params);

    std::vector<FrameImage> frames(static_cast<std::size_t>(count));
    const auto render = [&](const FrameList& list, std::size_t first) {
        renderEffectFrames(*session, list, 8, Ratio{1, 1}, 1,
                           [&](std::size_t i, const std::function<FrameImage()>& frame) { frames[first + i] = frame(); });
    };
    firstCpu = ourCpu([&] { render({120}, 0); });
    restCpu = ourCpu([&] { render(frameRange(121, 120 + count - 1), 1); });
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
        if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
            std::cerr << "encode_bench: no ffmpeg command (Debian's ffmpeg package): the peer column stays empty\n";
        double firstCpu = 0, restCpu = 0;
        const std::vector<FrameImage> frames = renderSmokyFrames(count, firstCpu, restCpu);
        const int32_t w = frames[0].width, h = frames[0].height;
        std::size_t covered = 0;
        for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p) covered += frames[0].bytes[4 * p] > 8;

        const ScratchFolder scratch;
        const auto& dir = scratch.path;
        // The peer's input: the same frames straight (as our PNG holds them) and over black (as our H.264).
        std::vector<uint8_t> straight(static_cast<std::size_t>(w) * h * 4 * frames.size());
        {
            std::vector<uint8_t> over(static_cast<std::size_t>(w) * h * 3 * frames.size());
            const OverBackground black({0, 0, 0});
            for (std::size_t f = 0; f < frames.size(); ++f)
                for (int32_t y = 0; y < h; ++y) {
                    const std::size_t at = f * h + static_cast<std::size_t>(y);
                    straightRow8(frameRow(frames[f], y), w, straight.data() + at * w * 4);
                    black.row(frameRow(frames[f], y), w, 8, over.data() + at * w * 3);
                }
            writeFile(dir / "straight.rgba", straight);
            writeFile(dir / "over.rgb", over);
        }
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string ffmpeg = "ffmpeg -nostdin -v error -y -threads 1 -f rawvideo -s " + size + " -r 30 ";
        const std::string straightIn = ffmpeg + "-pix_fmt rgba -i " + (dir / "straight.rgba").string();
        const std::string overIn = ffmpeg + "-pix_fmt rgb24 -i " + (dir / "over.rgb").string();

        std::printf("encode_bench: %d frames of %dx%d (frames 120-%d of bench/smoky_scene.json, 8-bit), smoke on %.0f %% "
                    "of frame 120\n\n",
                    count, w, h, 119 + count, 100.0 * double(covered) / (double(w) * h));
        std::printf("%-44s %10s %12s %8s\n", "stage (CPU ms per frame)", "ours", "ffmpeg", "ratio");
        row("first frame: set-up, 121 steps, shading", firstCpu, std::nullopt, 1);
        row("render a late frame (one step and shading)", restCpu, std::nullopt, count - 1);

        std::vector<uint8_t> kept;  // so the encoding is not optimised away
        // Our encoder timed once per compression, beside two peers each: FFmpeg's default filters no row;
        // libpng picks each row's filter by trial, as FFmpeg's "mixed" does; fast is Sub at zlib's level 1.
        const double pngOurs = ourCpu([&] {
            for (const auto& f : frames) kept = encodePng(f);
        });
        row("PNG", pngOurs, peerCpu(straightIn + " -c:v png -threads 1 -f image2 " + (dir / "peer_%03d.png").string()),
            count);
        row("PNG (ffmpeg -pred mixed)", pngOurs,
            peerCpu(straightIn + " -c:v png -pred mixed -threads 1 -f image2 " + (dir / "mixed_%03d.png").string()),
            count);
        const double fastOurs = ourCpu([&] {
            for (const auto& f : frames) kept = encodePng(f, PngCompression::fast);
        });
        row("PNG fast", fastOurs,
            peerCpu(straightIn + " -c:v png -threads 1 -f image2 " + (dir / "peer_%03d.png").string()), count);
        row("PNG fast (ffmpeg -pred sub, level 1)", fastOurs,
            peerCpu(straightIn + " -c:v png -pred sub -compression_level 1 -threads 1 -f image2 " +
                    (dir / "sub_%03d.png").string()),
            count);
        row("EXR (ZIP, float)", ourCpu([&] {
                for (const auto& f : frames) kept = encodeExr(f);
            }),
            peerCpu(straightIn + " -c:v exr -compression zip16 -format float -threads 1 -f image2 " +
                    (dir / "peer_%03d.exr").string()),
            count);
        const std::string proresPeer = straightIn + " -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le -threads 1 ";
        const std::map<OutputFormat, std::optional<std::string>> moviePeers = {
            {OutputFormat::mov, proresPeer + (dir / "peer.mov").string()},
            {OutputFormat::mp4,
             overIn + " -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -threads 1 " + (dir / "peer.mp4").string()},
            {OutputFormat::gif, std::nullopt}};
        const std::map<OutputFormat, std::string> movieNames = {
            {OutputFormat::mov, "ProRes 4444 (mov)"}, {OutputFormat::mp4, "H.264 (mp4)"}, {OutputFormat::gif, "GIF"}};
        for (const auto& [format, peer] : moviePeers) {
            const double ours = ourCpu([&, format = format] {
                MovieWriter movie(MovieSpec{format, dir / ("ours." + std::string(formatExtension(format))), FrameRate{}, {0, 0, 0}});
                for (const auto& f : frames) movie.addFrame(f);
                movie.finish();
                movie.commit();
            });
            row(movieNames.at(format), ours, peer ? peerCpu(*peer) : std::nullopt, count);
            if (format == OutputFormat::mov)
                row("ProRes 4444 (ffmpeg -q:v 1, fixed quantiser)", ours,
                    peerCpu(proresPeer + "-q:v 1 " + (dir / "peer_q1.mov").string()), count);
        }
        row("contact sheet", ourCpu([&] {
                ContactSheet sheet{frames.size()};
                for (std::size_t i = 0; i < frames.size(); ++i) addToContactSheet(sheet, frames[i], 120 + int64_t(i));
                kept = encodePng(composeContactSheet(sheet));
            }),
            std::nullopt, count);
        std::printf("\nours: from the effect's premultiplied frames; ffmpeg: the peer on the same pixels, straight or "
                    "over black, from a raw file; both on one thread. Ratio: ours / ffmpeg.\n");

        std::printf("\n%-44s %10s %10s %10s %10s\n", "ProRes decoded against the PNG pixels", "bytes/frame", "worst",
                    "mean", "PSNR dB");
        qualityRow("ours (fixed quantiser 1)", dir / "ours.mov", straight, count, dir);
        qualityRow("ffmpeg prores_ks, its per-slice search", dir / "peer.mov", straight, count, dir);
        qualityRow("ffmpeg prores_ks -q:v 1", dir / "peer_q1.mov", straight, count, dir);
        std::printf("worst, mean: a colour channel where alpha >= 128, in 8-bit steps; PSNR: all four channels at the "
                    "8-bit scale. The PNG pixels are rounded to 8 bits, the movie's input (ours) is not.\n");

        // The frame files through the render's pipeline, on 1, 2 and 4 threads.
        std::printf("\n%-44s %10s %10s\n", "PNG frame files through the pipeline", "wall ms", "CPU ms");
        for (const std::size_t threads : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            std::vector<SpreadStream> streams{{[&](std::size_t i, const FrameImage& frame) -> FrameCommit {
                                                   auto bytes = std::make_shared<std::vector<uint8_t>>(encodePng(frame));
                                                   return [&dir, i, bytes] {
                                                       writeFileAtomically(dir / ("pool_" + std::to_string(i) + ".png"),
                                                                           *bytes);
                                                   };
                                               },
                                               threads}};
            const auto start = std::chrono::steady_clock::now();
            const double cpu = ourCpu([&] {
                EncodePipeline pipeline(std::move(streams), threads + 1, {});
                for (const auto& f : frames) pipeline.push(f);
                pipeline.finish();
            });
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-44s %10.1f %10.1f\n", ("PNG on " + std::to_string(threads) + " thread" +
                                                   (threads > 1 ? "s" : "") + " (per frame)").c_str(),
                        1000.0 * wall / count, 1000.0 * cpu / count);
        }
        std::printf("wall and CPU time per frame of encoding the frames and writing them in list order (fsync "
                    "included); more threads than free cores give no more.\n");
        return kept.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "encode_bench: " << e.what() << "\n";
        return 1;
    }
}
