// Prints what the state cache (--state-cache) costs and saves, through the
// effect on the host stand-in as zarnet-render drives it:
//   - frames 200-299 as a chunk of their own: from zero, and from a cache a
//     simulation pass filled, against the same frames inside one run of
//     0-299 (the figure to steer by: the ratio to that);
//   - the size of a state file at each quality, against the raw state;
//   - the write (compress, write, fsync, rename) and read (read, check,
//     decompress) time of a state, beside a plain copy of its bytes in memory
//     and a plain write of them to a file, and beside lz4 on the same bytes.
//
//   state_cache_bench [WIDTH HEIGHT]     (default 640 360, the built-in scene)
//   state_cache_bench --chunk [W H]      only the chunk table

#include <lz4.h>
#include <sys/resource.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "render/scene/builtin_scene.h"
#include "render/session/effect_session.h"
#include "render/session/state_cache.h"
#include "render/output/atomic_file.h"

namespace zarnet {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The folder exists from construction until the object goes out of scope, and everything put below
// it goes with it.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::random_device random;
        do {
            // create_directory returns false when the name is already taken, so the loop draws
            // another random name and never adopts a folder that was there before. Other failures
            // throw.
            path = fs::temp_directory_path() / ("zarnet_state_cache_bench_" + std::to_string(random()));
        } while (!fs::create_directory(path));
    }
    ~ScratchFolder() {
        // With an error code remove_all reports failure instead of throwing, which matters because
        // the destructor may run while an exception unwinds.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The frame size for every render. main may replace it before the first table runs, and nothing
// changes it afterwards.
int32_t width = 640, height = 360;

// CPU seconds (user and system, every thread of the process: PoCL's too).
double cpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    // Each timeval splits into whole seconds and microseconds: 2 s and 500000 us count as 2.5.
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + 1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// Wall and CPU seconds from the first frame asked to each frame's end, by frame.
struct Timed {
    // Both lists are cumulative, so the cost of a stretch of frames is the difference of two
    // entries.
    std::vector<double> doneAt, cpuAt;
    double total = 0, cpu = 0;
};

// Renders the frames through a session opened for this call alone, so between two calls only the
// cache folder can carry simulation state over. A null cache offers the effect no suite. The sets
// are overrides in the form "id=value".
Timed render(StateCache* cache, const FrameList& frames, const std::vector<std::string>& sets = {}) {
    std::vector<standin::OfferedSuite> offered;
    if (cache) offered.push_back(cache->offered());
    const Scene scene = builtinScene();
    auto session = openEffect(ZARNET_EFFECT_MODULE, HostKind::afterEffects, FrameRate{30, 1}, nullptr, offered);
    setComposition(*session, width, height);
    applyParams(*session, resolveParams(session->table, scene.params, sets, {double(width), double(height)}));
    Timed t;
    // The callback stores by index, so both lists need their full size before the first frame.
    t.doneAt.resize(frames.size());
    t.cpuAt.resize(frames.size());
    // Both clocks start here, after the session is open and its parameters are applied, which
    // keeps that set-up out of the figures.
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    renderEffectFrames(*session, frames, 8, Ratio{1, 1}, 1, [&](std::size_t i, const std::function<FrameImage()>& frame) {
        // The call makes the image, which is then dropped; only the time it took is wanted. The
        // index i is the place in the list, not the frame number: in a run of 200-299, frame 200
        // has index 0.
        frame();
        t.doneAt[i] = secondsSince(start);
        t.cpuAt[i] = cpuSeconds() - cpuStart;
    });
    t.total = secondsSince(start);
    t.cpu = cpuSeconds() - cpuStart;
    return t;
}

void chunkTable(const fs::path& scratch) {
    std::printf("Frames 200-299 of the built-in scene at %d x %d (quality High), each run a fresh effect\n", width,
                height);
    std::printf("%-56s %9s %7s %9s %7s\n", "what", "wall s", "ratio", "CPU s", "ratio");
    const Timed whole = render(nullptr, frameRange(0, 299));
    // This run starts at frame 0, so index and frame number agree. From the end of 199 to the end
    // of 299 are exactly the 100 frames 200-299, without the steps that led up to them.
    const double inRun = whole.doneAt[299] - whole.doneAt[199];
    const double inRunCpu = whole.cpuAt[299] - whole.cpuAt[199];
    // Divides by the figures of the uninterrupted run, so the first row reads 1.00 and a chunk
    // that takes twice as long reads 2.00.
    const auto row = [&](const char* what, double wall, double cpu) {
        std::printf("%-56s %9.2f %7.2f %9.2f %7.2f\n", what, wall, wall / inRun, cpu, cpu / inRunCpu);
    };
    row("inside one run of 0-299 (frame 199 done to 299 done)", inRun, inRunCpu);
    const Timed alone = render(nullptr, frameRange(200, 299));
    row("as a chunk, no cache (steps 0-199 first)", alone.total, alone.cpu);
    row("  of which before its first frame", alone.doneAt[0], alone.cpuAt[0]);
    // The two passes and the cached chunk share this folder and must run in this order: the first
    // fills it, the others find it filled.
    const fs::path folder = scratch / "chunk";
    {
        StateCache pass(folder, false, 299);
        pass.prepare();
        const Timed sim = render(&pass, frameRange(0, 299));
        row("simulation pass 0-299 (--format none), filling", sim.total, sim.cpu);
    }
    {
        // Every state is there already: the same pass without the writing.
        StateCache pass(folder, false, 299);
        pass.prepare();
        const Timed sim = render(&pass, frameRange(0, 299));
        row("simulation pass 0-299 again, nothing left to write", sim.total, sim.cpu);
    }
    StateCache cache(folder, true, 299);
    cache.prepare();
    const Timed cached = render(&cache, frameRange(200, 299));
    row("as a chunk, from the filled cache", cached.total, cached.cpu);
    row("  of which before its first frame", cached.doneAt[0], cached.cpuAt[0]);
    // Every entry in the folder is counted as one state.
    std::uintmax_t bytes = 0;
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        bytes += e.file_size();
        ++files;
    }
    std::printf("cache after the pass: %d states, %.1f MiB\n\n", files, double(bytes) / (1 << 20));
}

// The newest state in a folder: its header and its raw bytes, read through the cache.
bool newestState(const fs::path& folder, StateFileHeader& header, std::vector<uint8_t>& key,
                 std::vector<uint8_t>& raw, std::uintmax_t& fileBytes) {
    fs::path best;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> head(STATE_HEADER_BYTES);
        StateFileHeader h;
        // A file too short for a header, or whose header does not decode, is passed over.
        if (!in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size())) ||
            !decodeStateHeader(head.data(), head.size(), h))
            continue;
        // The empty check comes first because header holds nothing comparable until one file has
        // been accepted.
        if (best.empty() || h.step > header.step) {
            best = e.path();
            header = h;
        }
    }
    if (best.empty()) return false;
    fileBytes = fs::file_size(best);
    std::ifstream in(best, std::ios::binary);
    // The key lies directly behind the fixed-size header. It is read straight from the file
    // because the load below has to describe the state by the same key.
    in.seekg(std::streamoff(STATE_HEADER_BYTES));
    key.resize(std::size_t(header.keyBytes));
    in.read(reinterpret_cast<char*>(key.data()), std::streamsize(key.size()));
    // load receives only a pointer, so the buffer must already have the full size the header
    // gives.
    raw.resize(std::size_t(header.stateBytes));
    StateCache cache(folder, true, -1);
    const ZarnetStateDescription d{header.identity, header.step, header.gridN, header.dyeN, 0, key.data(),
                                   header.keyBytes, header.stateBytes};
    // The description points into key, which therefore has to stay unchanged until the load
    // returns. A state the cache does not load makes the whole function return false.
    return cache.load(d, raw.data()) == ZARNET_STATE_LOADED;
}

// Returns the shortest of the runs, since other load on the machine can only lengthen a run. The
// start value of 1e30 is above any real time, so the first run replaces it.
template <class Work>
double best(int runs, Work work) {
    double fastest = 1e30;
    for (int k = 0; k < runs; ++k) {
        const auto start = Clock::now();
        work();
        fastest = std::min(fastest, secondsSince(start));
    }
    return fastest;
}

void qualityTable(const fs::path& scratch) {
    // Steps count from 0, so 100 steps end with step 99, the one frame asked for below.
    constexpr int STEPS = 100;
    std::printf("One state after step %d of the built-in scene, per quality (best of 3 where timed)\n", STEPS - 1);
    std::printf("%-9s %9s %9s %7s | %9s %9s %9s %9s | %9s %9s %9s %9s\n", "quality", "raw MiB", "file MiB", "ratio",
                "write ms", "read ms", "memcpy ms", "raw file", "zstd1 ms", "unzstd ms", "lz4 ms", "unlz4 ms");
    const char* names[] = {"Standard", "High", "Ultra", "Extreme"};
    for (int q = 1; q <= 4; ++q) {
        const fs::path folder = scratch / ("quality" + std::to_string(q));
        {
            StateCache pass(folder, false, STEPS - 1);
            pass.prepare();
            // Parameter 77 takes q, from 1 to 4, and names[q - 1] labels the row.
            render(&pass, {STEPS - 1}, {"77=" + std::to_string(q)});
        }
        StateFileHeader h;
        std::vector<uint8_t> key, raw;
        std::uintmax_t fileBytes = 0;
        if (!newestState(folder, h, key, raw, fileBytes)) {
            std::printf("%-9s no state written\n", names[q - 1]);
            continue;
        }
        // Holds a pointer into key, so key must outlive the timed writes and reads below.
        const ZarnetStateDescription d{h.identity, h.step, h.gridN, h.dyeN, 0, key.data(), h.keyBytes, h.stateBytes};
        const fs::path again = scratch / ("again" + std::to_string(q));
        // Filling both buffers here keeps their allocation and the first touch of their memory out
        // of the timings.
        std::vector<uint8_t> back(raw.size()), copy(raw.size());
        const double write = best(3, [&] {
            // A state already in the folder would leave nothing to write, so each run starts
            // without it. The removal and prepare are inside the measured time.
            fs::remove_all(again);
            StateCache c(again, true, -1);
            c.prepare();
            c.save(d, raw.data());
        });
        // Reads what the last write run left behind, so it has to come after the write timing.
        StateCache reader(again, true, -1);
        const double read = best(3, [&] { reader.load(d, back.data()); });
        const double memcopy = best(3, [&] { std::memcpy(copy.data(), raw.data(), raw.size()); });
        const double rawFile = best(3, [&] { writeFileAtomically(scratch / "raw.bin", raw); });
        // The bound is the worst case for this input, so compression cannot run out of room even
        // where the bytes do not shrink.
        std::vector<uint8_t> packed(ZSTD_compressBound(raw.size()));
        std::size_t zsize = 0;
        // The size is kept for the decompression, which must be given the exact compressed length,
        // and for the second printed row.
        const double zstd1 = best(3, [&] { zsize = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 1); });
        const double unzstd = best(3, [&] { ZSTD_decompress(back.data(), back.size(), packed.data(), zsize); });
        std::vector<char> lz(std::size_t(LZ4_compressBound(int(raw.size()))));
        int lsize = 0;
        const double lz4 = best(3, [&] {
            lsize = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()), lz.data(), int(raw.size()),
                                         int(lz.size()));
        });
        const double unlz4 = best(3, [&] {
            LZ4_decompress_safe(lz.data(), reinterpret_cast<char*>(back.data()), lsize, int(back.size()));
        });
        const double mib = double(1 << 20);
        // Times are held in seconds and printed in milliseconds. The ratio is raw over stored
        // size: 64 MiB in a file of 16 MiB prints 4.0.
        std::printf("%-9s %9.1f %9.2f %7.1f | %9.1f %9.1f %9.2f %9.1f | %9.1f %9.1f %9.1f %9.1f\n", names[q - 1],
                    double(raw.size()) / mib, double(fileBytes) / mib, double(raw.size()) / double(fileBytes),
                    1000 * write, 1000 * read, 1000 * memcopy, 1000 * rawFile, 1000 * zstd1, 1000 * unzstd,
                    1000 * lz4, 1000 * unlz4);
        // The two empty columns set the zstd size and ratio under the file's own, so they compare
        // at a glance.
        std::printf("%-9s %9s %9.2f %7.1f   (zstd level 1)   %9.2f %7.1f   (lz4)\n", "", "", double(zsize) / mib,
                    double(raw.size()) / double(zsize), double(lsize) / mib, double(raw.size()) / double(lsize));
        // Clearing both folders per quality keeps the states of one quality from piling up on
        // those of the next.
        fs::remove_all(folder);
        fs::remove_all(again);
    }
}

}  // namespace
}  // namespace zarnet

// With --chunk the size moves one place along: "--chunk 320 180" gives argc 4, which equals first
// + 2 with first at 2. With any other number of arguments the default size stays.
int main(int argc, char** argv) {
    try {
        const bool chunkOnly = argc > 1 && std::string(argv[1]) == "--chunk";
        const int first = chunkOnly ? 2 : 1;
        if (argc == first + 2) {
            zarnet::width = std::atoi(argv[first]);
            zarnet::height = std::atoi(argv[first + 1]);
        }
        // Declared inside the try block, so an exception removes the folder before the handler
        // prints its message.
        const zarnet::ScratchFolder scratch;
        zarnet::chunkTable(scratch.path);
        if (!chunkOnly) zarnet::qualityTable(scratch.path);
    } catch (const std::exception& e) {
        std::cerr << "state_cache_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
