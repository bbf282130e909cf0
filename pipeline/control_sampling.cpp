/*
 * Reads the step-read controls that have a snapshot row at each frame from 0 to the plan's, and
 * keeps those whose words differ from frame 0's. Sampling goes control by control into a temporary
 * vector, which is then turned into rows by step in one block that the plan owns. planTracks and
 * tracksHash only read what sampleControlTracks left in the plan, so it has to run before them.
 */
#include "pipeline/control_sampling.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pipeline/param_checkout.h"
#include "pipeline/param_snapshot.h"

namespace zarnet {
namespace {

constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

const SnapshotRow* rowAt(int32_t position) {
    for (const SnapshotRow& row : snapshotTable())
        if (row.position == position) return &row;
    return nullptr;
}

}  // namespace

PF_Err sampleControlTracks(const PF_InData& in_data, RenderPlan& plan) {
    // The plan may be filled again, so its old block goes first; it must be null or come from
    // calloc, as below.
    std::free(plan.trackWords);
    plan.trackWords = nullptr;
    plan.trackStride = plan.trackLen = plan.trackCount = 0;
    // Frame 0 has a single step, in which nothing can change.
    if (plan.settings.animatedControls != ANIMATED_FROM_THEIR_TIME || plan.frameIndex <= 0) return PF_Err_NONE;
    const int32_t len = plan.frameIndex + 1;
    try {
        // Per tracked control, its words at every step, one control after the other.
        std::vector<uint32_t> columns;
        int32_t stride = 0;
        std::vector<uint32_t> column;
        for (int32_t position = 1; position <= CONTROL_COUNT; ++position) {
            const Control& c = controlAt(position);
            const SnapshotRow* row = rowAt(position);
            if (c.reader != Reader::STEP || !row) continue;
            const int32_t n = controlWords(c);
            column.assign(std::size_t(len) * std::size_t(n), 0);
            bool changes = false;
            for (int32_t i = 0; i < len; ++i) {
                // A fresh copy for each step, so that words the row does not set keep the plan's
                // value.
                SimSettings scratch = plan.settings;
                const PF_Err err = readParamAt(in_data, position, A_long(i) * in_data.time_step,
                                               [&](const PF_ParamDef& def) { applySnapshotRow(*row, def, scratch); });
                if (err) return err;
                uint32_t* at = column.data() + std::size_t(i) * std::size_t(n);
                readControlWords(c, scratch, at);
                // Compared as bits with step 0, and sticky: values 1, 2, 1 make a track although
                // the last equals the first.
                changes = changes || std::memcmp(at, column.data(), sizeof(uint32_t) * std::size_t(n)) != 0;
            }
            if (!changes) continue;
            plan.trackPositions[plan.trackCount++] = int16_t(position);
            columns.insert(columns.end(), column.begin(), column.end());
            stride += n;
        }
        if (plan.trackCount == 0) return PF_Err_NONE;
        auto* words = static_cast<uint32_t*>(std::calloc(std::size_t(len) * std::size_t(stride), sizeof(uint32_t)));
        if (!words) {
            plan.trackCount = 0;
            return PF_Err_OUT_OF_MEMORY;
        }
        // Columns to rows: step i's words together.
        std::size_t from = 0;
        int32_t offset = 0;
        // With 3 steps and controls of 1 and 2 words the stride is 3. The second control's first
        // word at step 1 is columns[5] and goes to words[1 * 3 + 1], which is words[4].
        for (int32_t k = 0; k < plan.trackCount; ++k) {
            const int32_t n = controlWords(controlAt(plan.trackPositions[k]));
            for (int32_t i = 0; i < len; ++i)
                for (int32_t w = 0; w < n; ++w)
                    words[std::size_t(i) * std::size_t(stride) + std::size_t(offset + w)] = columns[from++];
            offset += n;
        }
        plan.trackWords = words;
        plan.trackStride = stride;
        plan.trackLen = len;
    } catch (const std::bad_alloc&) {
        plan.trackCount = 0;
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}

ControlTracks planTracks(const RenderPlan& plan) {
    if (!plan.trackWords) return {};
    return {plan.trackWords, plan.trackStride, plan.trackLen, plan.trackPositions, plan.trackCount};
}

uint32_t tracksHash(const RenderPlan& plan) {
    uint32_t hash = FNV_OFFSET;
    for (int32_t k = 0; k < plan.trackCount; ++k) hash = (hash ^ uint32_t(plan.trackPositions[k])) * FNV_PRIME;
    const std::size_t words = std::size_t(plan.trackLen) * std::size_t(plan.trackStride);
    // One round per word, not per byte; with no tracks the hash stays FNV_OFFSET.
    for (std::size_t k = 0; plan.trackWords && k < words; ++k) hash = (hash ^ plan.trackWords[k]) * FNV_PRIME;
    return hash;
}

}  // namespace zarnet
