// Uploading the layer maps on a recorded runtime: a map whose write failed
// holds unknown bytes, so the same layer asked for again is written again;
// once a write succeeded, the same layer is not written a second time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/layer_maps.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

constexpr int32_t OUT_EDGE = 64;

// An opaque white 16 x 16 layer of 8-bit pixels: it emits, colours and collides.
struct OpaqueLayer {
    OpaqueLayer() : bytes(16 * 16 * 4, 255) {
        world.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
        world.width = 16;
        world.height = 16;
        world.rowbytes = 16 * 4;
    }
    std::vector<uint8_t> bytes;
    PF_EffectWorld world{};
};

enum class Maps { source, collider };

struct UploadCase {
    const char* name;
    Maps maps;
    int failingWrite;      // which write of the first upload fails
    ClBuffer SolverContext::*buffer;  // the map that write fills
};

cl_int build(SolverContext& ctx, Maps maps, const PF_EffectWorld& layer) {
    const SimSettings settings;
    return maps == Maps::source ? buildSourceMaps(ctx, layer, settings, OUT_EDGE, OUT_EDGE)
                                : buildColliderMap(ctx, layer, settings, OUT_EDGE, OUT_EDGE);
}

std::vector<cl_mem> writtenBuffers(const ClRecorder& recorder) {
    std::vector<cl_mem> buffers;
    for (const RecordedTransfer& w : recorder.writes) buffers.push_back(w.buffer);
    return buffers;
}

TEST(LayerMapUpload, AFailedWriteIsWrittenAgainForTheSameLayer) {
    const UploadCase cases[] = {
        {"emission map", Maps::source, 0, &SolverContext::edgeMap},
        {"colour map", Maps::source, 1, &SolverContext::colorMap},
        {"collider map", Maps::collider, 0, &SolverContext::collider},
    };
    const OpaqueLayer layer;
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClRecorder recorder;
        SolverContext ctx = fakeReadyContext();
        const cl_mem map = ctx.*c.buffer;
        recorder.failCall(ClCall::write, c.failingWrite, CL_OUT_OF_RESOURCES);
        EXPECT_EQ(build(ctx, c.maps, layer.world), CL_OUT_OF_RESOURCES);

        recorder.writes.clear();
        EXPECT_EQ(build(ctx, c.maps, layer.world), CL_SUCCESS);
        EXPECT_EQ(writtenBuffers(recorder), std::vector<cl_mem>{map})
            << "only the map whose write failed is written again";

        recorder.writes.clear();
        EXPECT_EQ(build(ctx, c.maps, layer.world), CL_SUCCESS);
        EXPECT_TRUE(recorder.writes.empty()) << "written once, the same layer is not written again";
    }
}

}  // namespace
}  // namespace zarnet::test
