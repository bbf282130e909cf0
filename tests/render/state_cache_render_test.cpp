// Renders with a state cache: a frame starts from the latest state in the
// cache that a run from zero passes through (told by the steps the effect
// says it needs), only when everything that decides the state is the same,
// and its pixels are those of a render from zero, byte for byte. Through the
// program: a simulation pass fills the cache and writes no file; a damaged
// state, a read-only cache and two passes at once leave the frames as they
// are.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "render/session/effect_session.h"
#include "render/session/state_cache.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t WIDTH = 64, HEIGHT = 36;

struct Rendered {
    std::map<int64_t, FrameImage> frames;
    std::map<int64_t, int64_t> stepsNeeded;  // per frame, as the effect told the host; absent: none
};

// The frames through the effect on the stand-in, with the cache offered when given.
Rendered renderWith(StateCache* cache, const FrameList& frames, const std::vector<std::string>& sets = {},
                    const std::vector<ParamEntry>& scene = {}, HostKind host = HostKind::afterEffects) {
    std::vector<standin::OfferedSuite> offered;
    if (cache) offered.push_back(cache->offered());
    const auto session = openEffect(ZARNET_EFFECT_MODULE, host, {30, 1}, nullptr, offered);
    setComposition(*session, WIDTH, HEIGHT);
    std::vector<std::string> all = {"77=Standard"};
    all.insert(all.end(), sets.begin(), sets.end());
    applyParams(*session, resolveParams(session->table, scene, all, {double(WIDTH), double(HEIGHT)}));
    Rendered r;
    session->onSteps = [&](int64_t frame, int64_t, int64_t total) { r.stepsNeeded[frame] = total; };
    renderEffectFrames(*session, frames, 8, {1, 1}, 1,
                       [&](std::size_t i, const std::function<FrameImage()>& frame) { r.frames[frames[i]] = frame(); });
    session->onSteps = nullptr;
    return r;
}

std::vector<fs::path> stateFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

TEST(StateCacheRender, AFrameStartsFromTheLatestStateBeforeItAndShowsTheSamePixels) {
    const fs::path dir = freshFolder("resume");
    {
        StateCache pass(dir / "cache", false, 9);
        pass.prepare();
        const Rendered simulated = renderWith(&pass, frameRange(0, 9));
        // Not shaded: the effect leaves the frames transparent.
        for (const auto& [frame, image] : simulated.frames)
            EXPECT_EQ(image.bytes, std::vector<uint8_t>(image.bytes.size(), 0)) << frame;
    }
    // After steps 3 and 7 (every fourth), and 9, the last frame asked.
    EXPECT_EQ(stateFiles(dir / "cache").size(), 3u);

    const Rendered fromZero = renderWith(nullptr, {8, 9, 10, 11, 12});
    StateCache cache(dir / "cache", true, 12);
    cache.prepare();
    const Rendered resumed = renderWith(&cache, {8, 9, 10, 11, 12});
    EXPECT_EQ(fromZero.stepsNeeded.at(8), 9);
    EXPECT_EQ(resumed.stepsNeeded.at(8), 1);  // from the state after step 7
    for (const auto& [frame, image] : fromZero.frames) {
        SCOPED_TRACE(frame);
        EXPECT_GT(alphaStats(image).coveredPixels, 0);
        EXPECT_EQ(resumed.frames.at(frame).bytes, image.bytes);
    }
    // Frame 9 alone, in a new process: the state after 9 itself, no step at all.
    const Rendered nine = renderWith(&cache, {9});
    EXPECT_EQ(nine.stepsNeeded.count(9), 0u);
    EXPECT_EQ(nine.frames.at(9).bytes, fromZero.frames.at(9).bytes);
    // The first state, after step 3, saves too few steps to be read: frame 2 and 4 step from zero.
    EXPECT_EQ(renderWith(&cache, {2}).stepsNeeded.at(2), 3);
    EXPECT_EQ(renderWith(&cache, {4}).stepsNeeded.at(4), 5);
    // Frames in a row read the store once: frame 11 goes on from frame 10
    // although the state after step 11 is stored; frame 20 goes on from
    // frame 11 (nothing is stored after step 15).
    const Rendered row = renderWith(&cache, {9, 10, 11, 20});
    EXPECT_EQ(row.stepsNeeded.count(9), 0u);
    EXPECT_EQ(row.stepsNeeded.at(10), 1);
    EXPECT_EQ(row.stepsNeeded.at(11), 1);
    EXPECT_EQ(row.stepsNeeded.at(20), 9);
    EXPECT_EQ(row.frames.at(11).bytes, fromZero.frames.at(11).bytes);
}

// What decides the state decides whether a stored one is used: a control the
// steps read, or the quality, makes another state; a look control does not.
TEST(StateCacheRender, OnlyAStateOfTheSameRunIsUsed) {
    const fs::path dir = freshFolder("identity");
    StateCache cache(dir / "cache", false, -1);
    cache.prepare();
    renderWith(&cache, frameRange(0, 7));
    struct Case {
        const char* set;
        int64_t steps;  // frame 8 needs
    };
    for (const Case c : {Case{"Physics/Gravity=-6", 9}, Case{"Emitter/Intensity=100", 9}, Case{"77=High", 9},
                         Case{"Color/Exposure=1", 1}, Case{"Physics/Gravity=-5", 1}}) {
        SCOPED_TRACE(c.set);
        StateCache reader(dir / "cache", true, -1);
        reader.prepare();
        const Rendered r = renderWith(&reader, {8}, {c.set});
        EXPECT_EQ(r.stepsNeeded.at(8), c.steps);
        EXPECT_EQ(r.frames.at(8).bytes, renderWith(nullptr, {8}, {c.set}).frames.at(8).bytes);
    }
}

// Runs that agree in their settings but not in what their steps take (the
// emitter's path here) have states of other names: none is used, and none
// needs passing over.
TEST(StateCacheRender, AStateOfAnotherPathIsNotUsed) {
    const fs::path dir = freshFolder("path");
    const auto moving = [](double endFrame) {
        return std::vector<ParamEntry>{
            {"Source Point", {{0, "20%,50%"}, {endFrame, "80%,50%"}}, true, "test: Source Point"}};
    };
    StateCache pass(dir / "cache", false, -1);
    pass.prepare();
    renderWith(&pass, frameRange(0, 7), {}, moving(20));
    std::vector<std::string> lines;
    StateCache reader(dir / "cache", true, -1);
    reader.warn = [&](const std::string& line) { lines.push_back(line); };
    reader.prepare();
    const Rendered same = renderWith(&reader, {8}, {}, moving(20));
    EXPECT_EQ(same.stepsNeeded.at(8), 1);
    const Rendered other = renderWith(&reader, {8}, {}, moving(40));
    EXPECT_EQ(other.stepsNeeded.at(8), 9);
    EXPECT_EQ(other.frames.at(8).bytes, renderWith(nullptr, {8}, {}, moving(40)).frames.at(8).bytes);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// Premiere Pro's render command reaches the same store.
TEST(StateCacheRender, PremiereProFramesStartFromStoredStatesToo) {
    const fs::path dir = freshFolder("premiere");
    StateCache pass(dir / "cache", false, -1);
    pass.prepare();
    renderWith(&pass, frameRange(0, 7), {}, {}, HostKind::premiere);
    StateCache reader(dir / "cache", true, -1);
    reader.prepare();
    const Rendered r = renderWith(&reader, {8}, {}, {}, HostKind::premiere);
    EXPECT_EQ(r.stepsNeeded.at(8), 1);
    EXPECT_EQ(r.frames.at(8).bytes, renderWith(nullptr, {8}, {}, {}, HostKind::premiere).frames.at(8).bytes);
}

std::vector<std::string> sceneArgs(const std::string& frames) {
    return {"--width", "64", "--height", "36", "--set", "77=Standard", "--frames", frames};
}

ProgramResult renderArgs(const fs::path& dir, const std::string& frames, std::vector<std::string> more) {
    std::vector<std::string> args = sceneArgs(frames);
    args.insert(args.end(), more.begin(), more.end());
    return runRender(args, dir);
}

// Lines of stderr that the cache wrote.
int cacheLines(const std::string& err) {
    int n = 0;
    std::size_t at = 0;
    while ((at = err.find("state cache:", at)) != std::string::npos) {
        ++n;
        ++at;
    }
    return n;
}

void expectSameFrames(const fs::path& a, const fs::path& b, int64_t first, int64_t last) {
    for (int64_t k = first; k <= last; ++k) {
        const std::string name = "frame_" + std::string(4 - std::to_string(k).size(), '0') + std::to_string(k) + ".png";
        SCOPED_TRACE(name);
        const std::vector<uint8_t> expected = fileBytes(a / name);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(fileBytes(b / name), expected);
    }
}

class StateCacheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        dir = freshFolder("program");
        const ProgramResult r = renderArgs(dir, "0-11", {"--quiet", "--out", "reference"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    fs::path dir;
};

TEST_F(StateCacheProgram, ASimulationPassWritesStatesOnlyAndAChunkFromThemEqualsOneRender) {
    const ProgramResult pass = renderArgs(dir, "0-11", {"--format", "none", "--state-cache", "cache", "--out", "none"});
    ASSERT_EQ(pass.exitCode, 0) << pass.err;
    EXPECT_FALSE(fs::exists(dir / "none"));  // no file, not even the folder
    EXPECT_NE(pass.err.find("frame 11 done (12 of 12)"), std::string::npos) << pass.err;  // progress as for a render
    EXPECT_EQ(pass.err.find("frames are in"), std::string::npos) << pass.err;
    EXPECT_EQ(stateFiles(dir / "cache").size(), 3u);  // after 3, 7, 11
    const ProgramResult chunk = renderArgs(dir, "8-11", {"--quiet", "--state-cache", "cache", "--out", "chunk"});
    ASSERT_EQ(chunk.exitCode, 0) << chunk.err;
    EXPECT_EQ(chunk.err, "");
    expectSameFrames(dir / "reference", dir / "chunk", 8, 11);
}

TEST_F(StateCacheProgram, ADamagedStateIsPassedOverWithOneLineAndTheFramesStayTheSame) {
    ASSERT_EQ(renderArgs(dir, "0-11", {"--format", "none", "--state-cache", "cache", "--quiet"}).exitCode, 0);
    // The state after step 7, the one frame 8 would start from, by the step in its header.
    int damaged = 0;
    for (const fs::path& file : stateFiles(dir / "cache")) {
        std::vector<uint8_t> b = fileBytes(file);
        StateFileHeader h;
        ASSERT_TRUE(decodeStateHeader(b.data(), b.size(), h));
        if (h.step != 7) continue;
        b[b.size() / 2] ^= 0x08;
        writeBytes(file, b);
        ++damaged;
    }
    ASSERT_EQ(damaged, 1);
    const ProgramResult r = renderArgs(dir, "8-11", {"--quiet", "--state-cache", "cache", "--out", "chunk"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cacheLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;
    expectSameFrames(dir / "reference", dir / "chunk", 8, 11);
    // The damaged state was written again whole on the way from the one before it.
    const ProgramResult again = renderArgs(dir, "8-11", {"--quiet", "--state-cache", "cache", "--out", "again"});
    EXPECT_EQ(cacheLines(again.err), 0) << again.err;
    expectSameFrames(dir / "reference", dir / "again", 8, 11);
}

TEST_F(StateCacheProgram, AReadOnlyCacheCostsOneLineAndTheRenderGoesOn) {
    fs::create_directories(dir / "cache");
    bool readOnly = false;
    if (::geteuid() == 0)
        readOnly = ::mount("tmpfs", (dir / "cache").c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    else
        readOnly = ::chmod((dir / "cache").c_str(), 0555) == 0;
    if (!readOnly) GTEST_SKIP() << "no read-only folder can be made here (no mount rights)";
    const ProgramResult r = renderArgs(dir, "0-11", {"--quiet", "--state-cache", "cache", "--out", "out"});
    if (::geteuid() == 0)
        ::umount2((dir / "cache").c_str(), MNT_DETACH);
    else
        ::chmod((dir / "cache").c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cacheLines(r.err), 1) << r.err;
    expectSameFrames(dir / "reference", dir / "out", 0, 11);
}

TEST_F(StateCacheProgram, TwoSimulationPassesAtOnceLeaveWholeStates) {
    auto pass = [&] {
        return renderArgs(dir, "0-11", {"--format", "none", "--state-cache", "cache", "--quiet"});
    };
    auto first = std::async(std::launch::async, pass);
    auto second = std::async(std::launch::async, pass);
    const ProgramResult a = first.get(), b = second.get();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const auto files = stateFiles(dir / "cache");
    EXPECT_EQ(files.size(), 3u);  // no temporary left
    for (const fs::path& f : files) EXPECT_EQ(f.extension(), ".zstate") << f;
    // Each is whole: every frame from 4 on starts from one of them without a line.
    for (const char* frames : {"4-4", "8-8", "11-11"}) {
        SCOPED_TRACE(frames);
        const ProgramResult r = renderArgs(dir, frames, {"--quiet", "--state-cache", "cache", "--out", "chunk"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    expectSameFrames(dir / "reference", dir / "chunk", 11, 11);
}

TEST(StateCacheOptions, NoneStandsAloneAndShadesNoSheet) {
    const fs::path dir = freshFolder("options");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    for (const Case& c : {Case{{"--format", "none,png"}, "none alone"},
                          Case{{"--format", "none", "--contact-sheet"}, "--format none shades no frames"},
                          Case{{"--state-cache", ""}, "--state-cache: the folder name is empty"}}) {
        SCOPED_TRACE(c.said);
        const ProgramResult r = renderArgs(dir, "0-1", c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace zarnet::test
