// The state cache's files: what a file holds, read back by zstd and xxHash
// themselves; that a damaged, foreign or cut file is passed over with one
// line; that two writers of one state leave whole files; and that a folder
// that takes no files costs one line and nothing else.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>
#include <zstd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/session/state_cache.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

namespace fs = std::filesystem;

// A state as the effect would describe it, with its bytes.
struct TestState {
    std::vector<uint8_t> key;
    std::vector<uint8_t> bytes;
    ZarnetStateDescription description{};
};

// Bytes that compress to about their own size when `noisy`, else runs of a few values.
TestState makeState(uint64_t identity, int32_t step, std::size_t size, bool noisy, uint32_t seed = 1) {
    TestState s;
    std::mt19937 random(seed);
    s.key.resize(300);
    for (auto& b : s.key) b = uint8_t(random());
    s.bytes.resize(size);
    for (std::size_t k = 0; k < size; ++k) s.bytes[k] = noisy ? uint8_t(random()) : uint8_t((k / 4096) % 3);
    s.description.identity = identity;
    s.description.step = step;
    s.description.gridN = 384;
    s.description.dyeN = 768;
    s.description.key = s.key.data();
    s.description.keyBytes = s.key.size();
    s.description.stateBytes = s.bytes.size();
    return s;
}

// A cache whose notes are collected.
struct Collected {
    explicit Collected(const fs::path& folder, bool shade = true, int32_t last = -1) : cache(folder, shade, last) {
        cache.warn = [this](const std::string& line) { lines.push_back(line); };
        cache.prepare();
    }
    StateCache cache;
    std::vector<std::string> lines;
};

uint64_t le(const std::vector<uint8_t>& b, std::size_t at, int n) {
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) v |= uint64_t(b[at + std::size_t(k)]) << (8 * k);
    return v;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

TEST(StateCacheFile, HoldsTheKeyAndTheStateAsZstdAndXxhashReadThem) {
    const fs::path dir = freshFolder("state_file");
    Collected c(dir);
    const TestState s = makeState(0x0123456789abcdefull, 41, 1 << 20, false);
    ASSERT_TRUE(c.cache.save(s.description, s.bytes.data()));
    const fs::path file = dir / "0123456789abcdef.zstate";
    ASSERT_EQ(filesIn(dir), std::vector<fs::path>{file});
    const std::vector<uint8_t> b = fileBytes(file);
    ASSERT_GT(b.size(), 72u + s.key.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ZRNSTATE");
    EXPECT_EQ(le(b, 8, 4), 1u);        // format version
    EXPECT_EQ(le(b, 12, 4), 41u);      // step
    EXPECT_EQ(le(b, 16, 4), 384u);     // grid edge
    EXPECT_EQ(le(b, 20, 4), 768u);     // fine grid edge
    EXPECT_EQ(le(b, 24, 8), 0x0123456789abcdefull);
    EXPECT_EQ(le(b, 32, 8), s.key.size());
    EXPECT_EQ(le(b, 40, 8), s.bytes.size());
    const std::size_t payload = b.size() - 72 - s.key.size();
    EXPECT_EQ(le(b, 48, 8), payload);
    EXPECT_TRUE(std::equal(s.key.begin(), s.key.end(), b.begin() + 72));
    const uint8_t* packed = b.data() + 72 + s.key.size();
    EXPECT_EQ(le(b, 56, 8), XXH64(packed, payload, 0));
    EXPECT_EQ(le(b, 64, 8), XXH64(s.key.data(), s.key.size(), 0));
    // Runs of three values shrink well below their size.
    EXPECT_LT(payload, s.bytes.size() / 20);
    std::vector<uint8_t> unpacked(s.bytes.size() + 1);
    EXPECT_EQ(ZSTD_decompress(unpacked.data(), unpacked.size(), packed, payload), s.bytes.size());
    unpacked.pop_back();
    EXPECT_EQ(unpacked, s.bytes);

    std::vector<uint8_t> loaded(s.bytes.size());
    EXPECT_TRUE(c.cache.has(s.description));
    EXPECT_EQ(c.cache.load(s.description, loaded.data()), ZARNET_STATE_LOADED);
    EXPECT_EQ(loaded, s.bytes);
    EXPECT_TRUE(c.lines.empty());
}

TEST(StateCacheFile, AnAbsentStateIsAbsentWithoutANote) {
    const fs::path dir = freshFolder("absent");
    Collected c(dir);
    const TestState s = makeState(7, 3, 1000, true);
    std::vector<uint8_t> out(s.bytes.size());
    EXPECT_FALSE(c.cache.has(s.description));
    EXPECT_EQ(c.cache.load(s.description, out.data()), ZARNET_STATE_ABSENT);
    EXPECT_TRUE(c.lines.empty());
}

// Each damage to a written file: passed over with one line naming the file,
// asked again without another line, and written again whole.
TEST(StateCacheFile, ADamagedOrForeignFileIsPassedOverWithOneLine) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::function<void(TestState&)> ask;  // another state asked under the same name
        const char* said;
    };
    const std::size_t keyAt = 72, payloadAt = 72 + 300;
    const std::vector<Case> cases = {
        {"a payload byte flipped", [&](auto& b) { b[payloadAt + 5] ^= 0x10; }, nullptr, "checksum"},
        {"the last byte flipped", [](auto& b) { b.back() ^= 0x01; }, nullptr, "checksum"},
        {"a key byte flipped in the file", [&](auto& b) { b[keyAt + 17] ^= 0x40; }, nullptr, "another state"},
        {"another format version", [](auto& b) { b[8] = 2; }, nullptr, "format version 2"},
        {"cut short", [](auto& b) { b.resize(b.size() - 9); }, nullptr, "length"},
        {"only the header's start", [](auto& b) { b.resize(40); }, nullptr, "not a state file"},
        {"not ours", [](auto& b) { b[0] = 'X'; }, nullptr, "not a state file"},
        {"the same name for another key", nullptr, [](TestState& t) { t.key[299] ^= 1; }, "another state"},
        {"the same name for another step", nullptr, [](TestState& t) { t.description.step += 4; }, "another state"},
        {"the same name for another fine grid", nullptr, [](TestState& t) { t.description.dyeN = 1536; },
         "another state"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const fs::path dir = freshFolder("damaged");
        Collected c(dir);
        TestState s = makeState(0xfeedull, 11, 200000, true);
        ASSERT_TRUE(c.cache.save(s.description, s.bytes.data()));
        const fs::path file = dir / stateFileName(0xfeed);
        if (k.damage) {
            std::vector<uint8_t> b = fileBytes(file);
            k.damage(b);
            writeBytes(file, b);
        }
        TestState asked = s;
        asked.description.key = asked.key.data();
        if (k.ask) k.ask(asked);
        std::vector<uint8_t> out(s.bytes.size());
        EXPECT_EQ(c.cache.load(asked.description, out.data()), ZARNET_STATE_UNUSABLE);
        ASSERT_EQ(c.lines.size(), 1u);
        EXPECT_NE(c.lines[0].find(file.filename().string()), std::string::npos) << c.lines[0];
        EXPECT_NE(c.lines[0].find(k.said), std::string::npos) << c.lines[0];
        // Asked again: no second line, and no longer offered.
        EXPECT_EQ(c.cache.load(asked.description, out.data()), ZARNET_STATE_UNUSABLE);
        EXPECT_FALSE(c.cache.has(asked.description));
        EXPECT_EQ(c.lines.size(), 1u);
        // Written again, the state is whole.
        ASSERT_TRUE(c.cache.save(asked.description, s.bytes.data()));
        EXPECT_EQ(c.cache.load(asked.description, out.data()), ZARNET_STATE_LOADED);
        EXPECT_EQ(out, s.bytes);
    }
}

// Two processes write the same states at once, over and over: every file
// left is whole, and no temporary is left behind.
TEST(StateCacheFile, TwoWritersOfTheSameStatesLeaveWholeFiles) {
    const fs::path dir = freshFolder("two_writers");
    std::vector<TestState> states;
    for (int k = 0; k < 4; ++k) states.push_back(makeState(100 + uint64_t(k), 4 * k + 3, 3 << 20, true, uint32_t(k)));
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            StateCache cache(dir, true, -1);
            bool ok = true;
            for (int round = 0; round < 5; ++round)
                for (const TestState& s : states) ok = cache.save(s.description, s.bytes.data()) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(filesIn(dir).size(), states.size());
    Collected reader(dir);
    for (const TestState& s : states) {
        std::vector<uint8_t> out(s.bytes.size());
        EXPECT_EQ(reader.cache.load(s.description, out.data()), ZARNET_STATE_LOADED);
        EXPECT_EQ(out, s.bytes);
    }
    EXPECT_TRUE(reader.lines.empty());
}

// A file system of its own over a folder of the test's, removed on every
// way out. Mounting needs the right to; without it the test is skipped.
class OwnMount {
public:
    OwnMount(const fs::path& where, const std::string& size, bool readOnly = false) : where_(where) {
        fs::create_directories(where);
        const std::string options = "size=" + size;
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~OwnMount() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    OwnMount(const OwnMount&) = delete;
    OwnMount& operator=(const OwnMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// A folder that takes no new file: for root (whom permissions do not stop)
// a read-only file system, else a folder without write permission.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(const fs::path& where) : path(where) {
        if (::geteuid() == 0) {
            mount = std::make_unique<OwnMount>(where, "64k", true);
            usable = mount->mounted();
        } else {
            fs::create_directories(where);
            usable = ::chmod(where.c_str(), 0555) == 0;
        }
    }
    ~ReadOnlyFolder() { ::chmod(path.c_str(), 0755); }
    fs::path path;
    std::unique_ptr<OwnMount> mount;
    bool usable = false;
};

TEST(StateCacheFile, AReadOnlyFolderFailsTheWritesWithOneLine) {
    const fs::path dir = freshFolder("read_only");
    ReadOnlyFolder folder(dir / "cache");
    if (!folder.usable) GTEST_SKIP() << "no read-only folder can be made here (no mount rights)";
    Collected c(folder.path);
    for (int k = 0; k < 3; ++k) {
        const TestState s = makeState(uint64_t(k + 1), 3, 5000, true);
        EXPECT_FALSE(c.cache.save(s.description, s.bytes.data()));
    }
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NE(c.lines[0].find("the render goes on"), std::string::npos) << c.lines[0];
    EXPECT_TRUE(filesIn(folder.path).empty());
}

TEST(StateCacheFile, AFullDiskFailsTheWritesWithOneLineAndLeavesNoPart) {
    const fs::path dir = freshFolder("full_disk");
    OwnMount small(dir / "cache", "256k");
    if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here (no mount rights)";
    Collected c(dir / "cache");
    const TestState fits = makeState(1, 3, 50000, true);
    EXPECT_TRUE(c.cache.save(fits.description, fits.bytes.data()));
    const TestState large = makeState(2, 7, 1 << 20, true);  // does not compress: fills the disk
    EXPECT_FALSE(c.cache.save(large.description, large.bytes.data()));
    EXPECT_FALSE(c.cache.save(large.description, large.bytes.data()));
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NE(c.lines[0].find("No space left"), std::string::npos) << c.lines[0];
    // Only the state that fitted, whole.
    EXPECT_EQ(filesIn(dir / "cache"), std::vector<fs::path>{dir / "cache" / stateFileName(1)});
    std::vector<uint8_t> out(fits.bytes.size());
    EXPECT_EQ(c.cache.load(fits.description, out.data()), ZARNET_STATE_LOADED);
}

}  // namespace
}  // namespace zarnet::test
