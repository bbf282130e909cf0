/*
 * Turns simulation states into checked, compressed files and back, reached through a table of
 * plain functions that lead to one StateCache. Saving goes from the state through encode to an
 * atomic write; loading reads the whole file, decodes the header, compares it with the state asked
 * for, checks both checksums and then decompresses into the caller's buffer. The set of
 * passed-over names and the failed-writes flag are shared between threads under one mutex.
 * Failures come back as return values, with a note to the user, so a render can carry on without
 * the cache.
 */
#include "render/session/state_cache.h"

#include <xxhash.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/output/atomic_file.h"

namespace zarnet {

namespace {

// zstd's fastest levels already take out most of what the fields hold (see
// docs/benchmarks.md); higher ones cost far more time than they save space.
constexpr int ZSTD_LEVEL = 1;

// Stores the low bytes of value, least significant first, whatever the machine's own byte order:
// 258 in 4 bytes becomes 02 01 00 00. The vector must already reach at + bytes.
void putLe(std::vector<uint8_t>& out, std::size_t at, uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out[at + std::size_t(k)] = uint8_t(value >> (8 * k));
}
uint64_t getLe(const uint8_t* in, std::size_t at, int bytes) {
    uint64_t value = 0;
    // The byte is widened before the shift, since shifting a promoted int by 32 or more would be
    // undefined.
    for (int k = 0; k < bytes; ++k) value |= uint64_t(in[at + std::size_t(k)]) << (8 * k);
    return value;
}

// Adapters for the suite's function pointers: store is the this pointer the constructor put into
// suite_.store.
int32_t suiteHas(void* store, const ZarnetStateDescription* state) {
    return static_cast<StateCache*>(store)->has(*state) ? 1 : 0;
}
int32_t suiteLoad(void* store, const ZarnetStateDescription* state, void* bytes) {
    return static_cast<StateCache*>(store)->load(*state, bytes);
}
int32_t suiteSave(void* store, const ZarnetStateDescription* state, const void* bytes) {
    return static_cast<StateCache*>(store)->save(*state, bytes) ? 1 : 0;
}

// Sizes the buffer by seeking to the end, then reads in one go; a short read gives false. An empty
// file counts as read, and decodeStateHeader then turns it down for its length.
bool readWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0);
    bytes.resize(std::size_t(size));
    return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

// The last field ends at 64 + 8 = 72, which is STATE_HEADER_BYTES; a new field needs a larger
// header and a new version. Signed fields pass through uint32_t, so a step of -1 is stored as ff
// ff ff ff.
std::vector<uint8_t> encodeStateHeader(const StateFileHeader& h) {
    std::vector<uint8_t> out(STATE_HEADER_BYTES, 0);
    std::memcpy(out.data(), STATE_FILE_MAGIC, sizeof STATE_FILE_MAGIC);
    putLe(out, 8, h.version, 4);
    putLe(out, 12, uint32_t(h.step), 4);
    putLe(out, 16, uint32_t(h.gridN), 4);
    putLe(out, 20, uint32_t(h.dyeN), 4);
    putLe(out, 24, h.identity, 8);
    putLe(out, 32, h.keyBytes, 8);
    putLe(out, 40, h.stateBytes, 8);
    putLe(out, 48, h.payloadBytes, 8);
    putLe(out, 56, h.payloadChecksum, 8);
    putLe(out, 64, h.keyChecksum, 8);
    return out;
}

// Tests the length before touching the magic and leaves h as it was on failure. The version is
// decoded but not judged here; load does that.
bool decodeStateHeader(const uint8_t* bytes, std::size_t size, StateFileHeader& h) {
    if (size < STATE_HEADER_BYTES || std::memcmp(bytes, STATE_FILE_MAGIC, sizeof STATE_FILE_MAGIC) != 0) return false;
    h.version = uint32_t(getLe(bytes, 8, 4));
    h.step = int32_t(uint32_t(getLe(bytes, 12, 4)));
    h.gridN = int32_t(uint32_t(getLe(bytes, 16, 4)));
    h.dyeN = int32_t(uint32_t(getLe(bytes, 20, 4)));
    h.identity = getLe(bytes, 24, 8);
    h.keyBytes = getLe(bytes, 32, 8);
    h.stateBytes = getLe(bytes, 40, 8);
    h.payloadBytes = getLe(bytes, 48, 8);
    h.payloadChecksum = getLe(bytes, 56, 8);
    h.keyChecksum = getLe(bytes, 64, 8);
    return true;
}

// Zero padding keeps names at 16 digits: identity 255 gives "00000000000000ff.zstate".
std::string stateFileName(uint64_t identity) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(identity));
    return std::string(name) + std::string(STATE_FILE_EXTENSION);
}

StateCache::StateCache(std::filesystem::path folder, bool shadeFrames, int32_t lastStep)
    : folder_(std::move(folder)) {
    // The suite keeps this object's address, so the cache must stay where it was built while the
    // effect holds the suite.
    suite_.store = this;
    suite_.shadeFrames = shadeFrames ? 1 : 0;
    suite_.lastStep = lastStep;
    suite_.has = suiteHas;
    suite_.load = suiteLoad;
    suite_.save = suiteSave;
}

// Takes no lock, so call it before the suite is in use. After a failure has and load still work,
// as they do not look at writesFailed_.
void StateCache::prepare() {
    try {
        ensureFolder(folder_);
        removeAbandonedTemporaries(folder_);
    } catch (const RenderError& e) {
        writesFailed_ = true;
        tell(std::string(e.what()) + "; the render goes on without writing states");
    }
}

standin::OfferedSuite StateCache::offered() {
    return {kZarnetStateStoreSuite, kZarnetStateStoreSuiteVersion1, &suite_};
}

// Callers other than prepare hold mutex_ here, so a warn function must not call has, load or save
// on the same cache: it would wait on its own lock.
void StateCache::tell(const std::string& line) {
    const std::string said = "state cache: " + printableLine(line);
    if (warn)
        warn(said);
    else
        std::cerr << "zarnet-render: warning: " << said << "\n";
}

// Needs mutex_ held. The insert reports whether the name is new, which limits the note to the
// first refusal until a save clears the name.
bool StateCache::unusable(const std::filesystem::path& path, const std::string& why) {
    const bool first = passedOver_.insert(path.filename().string()).second;
    if (first)
        tell("passing over " + quoteText(path.filename().string()) + " in " + quoteText(path.parent_path().string()) +
             ": " + why);
    return false;
}

// Looks at the name and file type, not the contents, so load can still refuse a state reported
// here. The error_code form turns a filesystem error into false instead of an exception.
bool StateCache::has(const ZarnetStateDescription& state) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = stateFileName(state.identity);
    if (passedOver_.count(name) > 0) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(folder_ / name, ec);
}

// The lock covers reading and decompressing too, so loads run one at a time. The caller's buffer
// must hold state.stateBytes bytes.
int32_t StateCache::load(const ZarnetStateDescription& state, void* out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::filesystem::path path = folder_ / stateFileName(state.identity);
    if (passedOver_.count(path.filename().string()) > 0) return ZARNET_STATE_UNUSABLE;
    std::vector<uint8_t> file;
    if (!readWhole(path, file)) {
        // A file that does not exist is no fault and is not remembered, so a later save can supply
        // it.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return ZARNET_STATE_ABSENT;
        unusable(path, "it cannot be read");
        return ZARNET_STATE_UNUSABLE;
    }
    const auto refuse = [&](const std::string& why) {
        unusable(path, why);
        return ZARNET_STATE_UNUSABLE;
    };
    StateFileHeader h;
    if (!decodeStateHeader(file.data(), file.size(), h)) return refuse("not a state file");
    if (h.version != STATE_FILE_VERSION)
        return refuse("format version " + std::to_string(h.version) + ", this program reads version " +
                      std::to_string(STATE_FILE_VERSION));
    // The decoder has ensured at least 72 bytes, and keyBytes is tested first, so neither
    // subtraction wraps. A 200-byte file leaves 128: a 28-byte key then demands a payload of
    // exactly 100.
    if (h.keyBytes > file.size() - STATE_HEADER_BYTES ||
        h.payloadBytes != file.size() - STATE_HEADER_BYTES - h.keyBytes)
        return refuse("its length does not match its header (cut short?)");
    const uint8_t* key = file.data() + STATE_HEADER_BYTES;
    const uint8_t* payload = key + h.keyBytes;
    // Two states can share an identity, so the whole key decides. The key lengths are compared
    // before memcmp, which keeps it within both keys.
    if (h.identity != state.identity || h.step != state.step || h.gridN != state.gridN || h.dyeN != state.dyeN ||
        h.stateBytes != state.stateBytes || h.keyBytes != state.keyBytes ||
        std::memcmp(key, state.key, std::size_t(state.keyBytes)) != 0)
        return refuse("it holds another state under this name");
    if (XXH64(key, std::size_t(h.keyBytes), 0) != h.keyChecksum ||
        XXH64(payload, std::size_t(h.payloadBytes), 0) != h.payloadChecksum)
        return refuse("its checksum does not match (damaged)");
    // The capacity given to zstd bounds the write to the caller's buffer, and a shorter result is
    // refused as well. A refusal at this point can leave the buffer partly overwritten.
    const std::size_t made = ZSTD_decompress(out, std::size_t(state.stateBytes), payload, std::size_t(h.payloadBytes));
    if (ZSTD_isError(made) || made != state.stateBytes) return refuse("its state does not decompress to its size");
    return ZARNET_STATE_LOADED;
}

// Writes the header twice: first to reserve its 72 bytes, then again once the payload size and
// checksums are known. With a 28-byte key the payload starts at byte 100.
std::vector<uint8_t> StateCache::encode(const ZarnetStateDescription& state, const void* bytes) {
    StateFileHeader h;
    h.step = state.step;
    h.gridN = state.gridN;
    h.dyeN = state.dyeN;
    h.identity = state.identity;
    h.keyBytes = state.keyBytes;
    h.stateBytes = state.stateBytes;
    std::vector<uint8_t> file = encodeStateHeader(h);
    const std::size_t keyAt = file.size();
    // Worst-case room lets zstd compress straight into the file buffer; the resize below cuts off
    // what it did not use.
    const std::size_t bound = ZSTD_compressBound(std::size_t(state.stateBytes));
    file.resize(keyAt + std::size_t(state.keyBytes) + bound);
    // An empty key may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (state.keyBytes > 0) std::memcpy(file.data() + keyAt, state.key, std::size_t(state.keyBytes));
    uint8_t* payload = file.data() + keyAt + state.keyBytes;
    const std::size_t packed = ZSTD_compress(payload, bound, bytes, std::size_t(state.stateBytes), ZSTD_LEVEL);
    if (ZSTD_isError(packed)) throw RenderError(std::string("zstd: ") + ZSTD_getErrorName(packed));
    file.resize(keyAt + std::size_t(state.keyBytes) + packed);
    h.payloadBytes = packed;
    h.payloadChecksum = XXH64(file.data() + keyAt + state.keyBytes, packed, 0);
    h.keyChecksum = XXH64(file.data() + keyAt, std::size_t(state.keyBytes), 0);
    const std::vector<uint8_t> head = encodeStateHeader(h);
    std::memcpy(file.data(), head.data(), head.size());
    return file;
}

// Holds the lock just for the shared flags, so several threads can compress and write at once.
bool StateCache::save(const ZarnetStateDescription& state, const void* bytes) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (writesFailed_) return false;
    }
    const std::filesystem::path path = folder_ / stateFileName(state.identity);
    try {
        const std::vector<uint8_t> file = encode(state, bytes);
        writeFileAtomically(path, file);
    } catch (const std::exception& e) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Saves already under way can fail together; testing the flag again under the lock lets
        // the first one speak for them.
        if (!writesFailed_) tell(std::string(e.what()) + "; the render goes on without writing more states");
        writesFailed_ = true;
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    passedOver_.erase(path.filename().string());  // replaced by a whole one
    return true;
}

}  // namespace zarnet
