#include "gpu/shade.h"

#include <cstddef>

#include "gpu/cl_api.h"
#include "gpu/cl_handle.h"
#include "gpu/cl_status.h"
#include "gpu/kernel_args.h"
#include "gpu/kernel_bindings.h"
#include "gpu/step.h"

namespace zarnet {

namespace {

// Below this the bloom passes are skipped and the shading ignores bloomBuf.
constexpr float BLOOM_ON_THRESHOLD = 0.001f;
// Sub-samples per pixel when smart render has not chosen any.
constexpr int32_t DEFAULT_SSAA_COUNT = 4;
// Horizontally adjacent pixels the shading kernel takes per work-item
// (kernels/9_render.cl: their sub-samples share its vectors' lanes).
constexpr std::size_t PIXELS_PER_WORK_ITEM = 2;
// Horizontally adjacent cells the bloom passes take per work-item
// (kernels/7_bloom.cl's BLOOM_CELLS).
constexpr std::size_t BLOOM_CELLS_PER_WORK_ITEM = 4;

// The pixel formats the shading kernel writes; it ignores any other size.
bool writesPixels(int32_t bpp) { return bpp == 4 || bpp == 8 || bpp == 16; }

}  // namespace

int32_t worldBytesPerPixel(int32_t rowbytes, int32_t width) {
    return width > 0 ? rowbytes / width : 0;
}

cl_int renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                      int32_t rowbytes, int32_t bpp, const SimSettings& settings) {
    if (!ctx.ready) return CL_INVALID_CONTEXT;
    if (!outputData || width <= 0 || height <= 0 || rowbytes <= 0) return CL_INVALID_VALUE;
    // Rows shorter than the pixels the kernel writes would let it write past the buffer.
    if (writesPixels(bpp) && std::size_t(width) * std::size_t(bpp) > std::size_t(rowbytes)) return CL_INVALID_VALUE;

    const ClApi& cl = clApi();
    const std::size_t bytes = std::size_t(rowbytes) * std::size_t(height);
    cl_int err = CL_SUCCESS;
    // The frame's own memory: a device that shares the host's (the CPU
    // device) shades in place, with no allocation or copy of the frame each
    // way, and holds no memory beyond the frame; any other copies it in and
    // back as before. The shading adds into the pixels, so it runs only when
    // every earlier pass succeeded, and a failed frame is left as it was.
    ClBuffer output(cl.clCreateBuffer(ctx.context, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, bytes, outputData,
                                      &err));
    if (err != CL_SUCCESS) return err;

    ClStatus status;
    if (settings.bloomIntensity > BLOOM_ON_THRESHOLD) {
        const std::size_t grid = std::size_t(ctx.gridN);
        const std::size_t columns = roundUpToGroup(grid / BLOOM_CELLS_PER_WORK_ITEM);
        status.check(runKernel(ctx.queue, ctx.bloom_extract_h_blur, columns, grid,
                               BloomExtractArgs{.dst = ctx.bloomTmp, .dye = ctx.dye,
                                                .threshold = settings.bloomThreshold}));
        if (status.ok())
            status.check(runKernel(ctx.queue, ctx.bloom_v_blur, columns, grid,
                                   BloomBlurArgs{.dst = ctx.bloomBuf, .src = ctx.bloomTmp}));
    }

    const RenderArgs args{.dye = ctx.dye,
                          .output = output,
                          .outW = width,
                          .outH = height,
                          .outRowBytes = rowbytes,
                          .bpp = bpp,
                          .opacity = settings.opacity,
                          .quality = settings.quality,
                          .brightness = settings.brightness,
                          .bloomIntensity = settings.bloomIntensity,
                          .dyeHi = ctx.dyeHi,
                          .dyeN = ctx.dyeN,
                          .collider = ctx.collider,
                          .hasCollider = kernelFlag(settings.hasCollider),
                          .blendMode = settings.blendMode,
                          .bloomBuf = ctx.bloomBuf,
                          .ageHi = ctx.age,
                          .cellLife = settings.cellLife,
                          .oneWayMode = oneWayMode(settings),
                          .ssaaCount = settings.ssaaCount > 0 ? settings.ssaaCount : DEFAULT_SSAA_COUNT,
                          .renderBicubic = settings.renderBicubic,
                          .saturation = settings.saturation,
                          .exposure = settings.exposure};
    const std::size_t columns = (std::size_t(width) + PIXELS_PER_WORK_ITEM - 1) / PIXELS_PER_WORK_ITEM;
    if (status.ok())
        status.check(runKernel(ctx.queue, ctx.zarnet_render, roundUpToGroup(columns),
                               roundUpToGroup(std::size_t(height)), args));
    // Reading into the buffer's own host memory, once the shading is done,
    // is how the runtime is told to bring the frame back where it lives
    // apart; where it is shared this costs nothing.
    if (status.ok())
        status.check(cl.clEnqueueReadBuffer(ctx.queue, output, CL_TRUE, 0, bytes, outputData, 0, nullptr, nullptr));
    status.check(cl.clFinish(ctx.queue));
    status.check(output.reset());
    return status.first();
}

}  // namespace zarnet
