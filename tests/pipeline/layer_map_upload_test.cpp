// Uploading the layer maps on a recorded runtime: a map whose write failed
// holds unknown bytes, so the same layer asked for again is written again;
// once a write succeeded, the same layer is not written a second time. The
// maps are kept while their layer and placement stay the same, and built
// again when either changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

cl_int build(SolverContext& ctx, Maps maps, const PF_EffectWorld& layer, const SimSettings& settings = {},
             int32_t outEdge = OUT_EDGE) {
    return maps == Maps::source ? buildSourceMaps(ctx, layer, settings, outEdge, outEdge)
                                : buildColliderMap(ctx, layer, settings, outEdge, outEdge);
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

// A second request after a first one with the opaque layer placed at the
// origin at full size: what it changes, and whether its maps are built and
// written again (every change here changes the maps).
struct SecondRequest {
    const char* name;
    void (*change)(OpaqueLayer& layer, SimSettings& settings, int32_t& outEdge);
    bool rebuilt;
};

SimSettings placedAtTheOrigin() {
    SimSettings s;
    s.sourceXformValid = s.colliderXformValid = true;
    s.sourceInvScaleX = s.sourceInvScaleY = s.colliderInvScaleX = s.colliderInvScaleY = 1.0f;
    return s;
}

TEST(LayerMapUpload, KeptWhileLayerAndPlacementStayTheSame) {
    const SecondRequest requests[] = {
        {"the same layer", [](OpaqueLayer&, SimSettings&, int32_t&) {}, false},
        {"the same pixels at another address", [](OpaqueLayer& l, SimSettings&, int32_t&) {
             l.bytes = std::vector<uint8_t>(l.bytes);
             l.world.data = reinterpret_cast<PF_PixelPtr>(l.bytes.data());
         }, false},
        {"one pixel half transparent", [](OpaqueLayer& l, SimSettings&, int32_t&) { l.bytes[4 * 40] = 128; }, true},
        {"moved", [](OpaqueLayer&, SimSettings& s, int32_t&) { s.sourcePosX = s.colliderPosX = 4.0f; }, true},
        {"another output size", [](OpaqueLayer&, SimSettings&, int32_t& edge) { edge = 2 * OUT_EDGE; }, true},
    };
    for (const Maps maps : {Maps::source, Maps::collider}) {
        for (const SecondRequest& r : requests) {
            SCOPED_TRACE(std::string(maps == Maps::source ? "source, " : "collider, ") + r.name);
            ClRecorder recorder;
            SolverContext ctx = fakeReadyContext();
            OpaqueLayer layer;
            SimSettings settings = placedAtTheOrigin();
            ASSERT_EQ(build(ctx, maps, layer.world, settings), CL_SUCCESS);
            ASSERT_FALSE(recorder.writes.empty());
            const DeviceMaps before = ctx.maps;

            recorder.writes.clear();
            int32_t edge = OUT_EDGE;
            r.change(layer, settings, edge);
            ASSERT_EQ(build(ctx, maps, layer.world, settings, edge), CL_SUCCESS);
            const MapIdentity& was = maps == Maps::source ? before.edge : before.collider;
            const MapIdentity& now = maps == Maps::source ? ctx.maps.edge : ctx.maps.collider;
            EXPECT_EQ(now.builtFrom != was.builtFrom, r.rebuilt) << "known by what it was built from";
            EXPECT_EQ(!recorder.writes.empty(), r.rebuilt) << "a rebuilt map differs here, so it is written";
        }
    }
}

// Each placement field of each layer, on its own: the simulation starts over
// when any of them changes, and must not start on the maps of the old
// placement. From the opaque layer at the origin at full size, 4 output
// pixels (16 grid cells) of Position or Anchor Point, or a scale of 200 %,
// moves or grows it over other cells, so every change here changes the maps.
struct PlacementField {
    const char* name;
    Maps maps;
    float SimSettings::*field;
    float value;
};

// The cells the layer's placement covers: the source's coverage or the collider's occupancy.
std::vector<float> sampled(Maps maps, const OpaqueLayer& layer, const SimSettings& settings, int32_t n) {
    std::vector<float> cells(std::size_t(n) * std::size_t(n)), colour(cells.size() * 4);
    if (maps == Maps::source)
        sampleSourceCells(layerPixels(layer.world), sourcePlacement(settings), OUT_EDGE, OUT_EDGE, n, cells.data(),
                          colour.data());
    else
        sampleColliderCells(layerPixels(layer.world), colliderPlacement(settings), OUT_EDGE, OUT_EDGE, n,
                            cells.data());
    return cells;
}

TEST(LayerMapUpload, EveryPlacementFieldOfEitherLayerBuildsTheMapsAgain) {
    const PlacementField fields[] = {
        {"source position x", Maps::source, &SimSettings::sourcePosX, 4.0f},
        {"source position y", Maps::source, &SimSettings::sourcePosY, 4.0f},
        {"source anchor x", Maps::source, &SimSettings::sourceAnchorX, 4.0f},
        {"source anchor y", Maps::source, &SimSettings::sourceAnchorY, 4.0f},
        {"source scale x", Maps::source, &SimSettings::sourceInvScaleX, 0.5f},
        {"source scale y", Maps::source, &SimSettings::sourceInvScaleY, 0.5f},
        {"collider position x", Maps::collider, &SimSettings::colliderPosX, 4.0f},
        {"collider position y", Maps::collider, &SimSettings::colliderPosY, 4.0f},
        {"collider anchor x", Maps::collider, &SimSettings::colliderAnchorX, 4.0f},
        {"collider anchor y", Maps::collider, &SimSettings::colliderAnchorY, 4.0f},
        {"collider scale x", Maps::collider, &SimSettings::colliderInvScaleX, 0.5f},
        {"collider scale y", Maps::collider, &SimSettings::colliderInvScaleY, 0.5f},
    };
    for (const PlacementField& f : fields) {
        SCOPED_TRACE(f.name);
        ClRecorder recorder;
        SolverContext ctx = fakeReadyContext();
        const OpaqueLayer layer;
        SimSettings settings = placedAtTheOrigin();
        ASSERT_EQ(build(ctx, f.maps, layer.world, settings), CL_SUCCESS);
        recorder.writes.clear();
        ASSERT_EQ(build(ctx, f.maps, layer.world, settings), CL_SUCCESS);
        ASSERT_TRUE(recorder.writes.empty()) << "kept while nothing changes";

        const std::vector<float> was = sampled(f.maps, layer, settings, ctx.gridN);
        settings.*f.field = f.value;
        ASSERT_NE(sampled(f.maps, layer, settings, ctx.gridN), was) << "the change moves what the maps hold";
        ASSERT_EQ(build(ctx, f.maps, layer.world, settings), CL_SUCCESS);
        const std::vector<cl_mem> rebuilt = f.maps == Maps::source
                                                ? std::vector<cl_mem>{ctx.edgeMap, ctx.colorMap}
                                                : std::vector<cl_mem>{ctx.collider};
        EXPECT_EQ(writtenBuffers(recorder), rebuilt) << "every map of the layer is built and written again";
    }
}

TEST(LayerMapUpload, AMapWrittenByOthersSinceIsBuiltAgain) {
    const OpaqueLayer layer;
    for (const Maps maps : {Maps::source, Maps::collider}) {
        SCOPED_TRACE(maps == Maps::source ? "source" : "collider");
        ClRecorder recorder;
        SolverContext ctx = fakeReadyContext();
        ASSERT_EQ(build(ctx, maps, layer.world), CL_SUCCESS);
        const std::vector<float> empty(std::size_t(ctx.gridN) * ctx.gridN * 4, 0.0f);
        ASSERT_EQ(maps == Maps::source ? ctx.uploadEdgeMap(empty.data()) : ctx.uploadColliderMap(empty.data()),
                  CL_SUCCESS);
        recorder.writes.clear();
        ASSERT_EQ(build(ctx, maps, layer.world), CL_SUCCESS);
        EXPECT_FALSE(recorder.writes.empty()) << "the device no longer holds this layer's map";
    }
}

}  // namespace
}  // namespace zarnet::test
