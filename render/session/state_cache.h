#pragma once
// --state-cache DIR: simulation states in files, offered to the effect as its
// state store (suites/state_store_suite.h), so that a later process starts a
// frame from the state before it instead of from frame 0.
//
// One file per state, named by its identity ("<16 hex digits>.zstate"):
// a header (magic, format version, step, grid and fine-grid edges, the
// identity, the sizes of key, state and payload, the payload's checksum),
// the key bytes that decide the state, then the state compressed with zstd.
// Written atomically (hidden temporary, fsync, rename), so a reader sees a
// whole file or none, and two writers of one state leave one whole file.
// A file that does not check out (magic, version, edges, key, checksum,
// length) is never used: it is told once and passed over. A folder that
// cannot take files is told once and the render goes on without writing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "standin/host.h"
#include "suites/state_store_suite.h"

namespace zarnet {

// The file format, as the header states it.
inline constexpr char STATE_FILE_MAGIC[8] = {'Z', 'R', 'N', 'S', 'T', 'A', 'T', 'E'};
inline constexpr uint32_t STATE_FILE_VERSION = 1;
inline constexpr std::size_t STATE_HEADER_BYTES = 72;
inline constexpr std::string_view STATE_FILE_EXTENSION = ".zstate";

// The header's fields, little-endian at these offsets.
struct StateFileHeader {
    uint32_t version = STATE_FILE_VERSION;  // at 8, after the magic
    int32_t step = -1;                       // 12
    int32_t gridN = 0;                       // 16
    int32_t dyeN = 0;                        // 20
    uint64_t identity = 0;                   // 24
    uint64_t keyBytes = 0;                   // 32
    uint64_t stateBytes = 0;                 // 40: the state before compression
    uint64_t payloadBytes = 0;               // 48: the compressed state after the key
    uint64_t payloadChecksum = 0;            // 56: XXH64 of those bytes
    uint64_t keyChecksum = 0;                // 64: XXH64 of the key bytes
};
std::vector<uint8_t> encodeStateHeader(const StateFileHeader& header);
// False when the bytes are too few or the magic is not ours.
bool decodeStateHeader(const uint8_t* bytes, std::size_t size, StateFileHeader& header);

// "0123456789abcdef.zstate"
std::string stateFileName(uint64_t identity);

class StateCache {
public:
    // shadeFrames false: a simulation pass. lastStep: the last frame the
    // render asks for (its state is kept too), -1 none.
    StateCache(std::filesystem::path folder, bool shadeFrames, int32_t lastStep);
    // Makes the folder and clears what stopped writers left in it; when the
    // folder cannot be made, tells so once and writes nothing.
    void prepare();
    StateCache(const StateCache&) = delete;
    StateCache& operator=(const StateCache&) = delete;

    // Where the cache's notes for the user go, one line each ("state cache:
    // ..."); unset, they go to stderr.
    std::function<void(const std::string&)> warn;

    const std::filesystem::path& folder() const { return folder_; }
    // The suite to offer the effect under kZarnetStateStoreSuite; lives as long as the cache.
    standin::OfferedSuite offered();

    // The suite's operations (suites/state_store_suite.h), for the effect and for tests.
    bool has(const ZarnetStateDescription& state);
    int32_t load(const ZarnetStateDescription& state, void* bytes);
    bool save(const ZarnetStateDescription& state, const void* bytes);

    // The compressed file of a state, as save writes it.
    static std::vector<uint8_t> encode(const ZarnetStateDescription& state, const void* bytes);

private:
    void tell(const std::string& line);
    bool unusable(const std::filesystem::path& path, const std::string& why);

    std::filesystem::path folder_;
    ZarnetStateStoreSuite1 suite_{};
    std::mutex mutex_;
    bool writesFailed_ = false;
    std::set<std::string> passedOver_;  // files found unusable: told once, replaced when written
};

}  // namespace zarnet
