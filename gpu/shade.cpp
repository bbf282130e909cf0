#include "gpu/shade.h"

#include <cstddef>

#include "gpu/cl_api.h"
#include "gpu/kernel_args.h"
#include "gpu/step.h"

namespace zarnet {

namespace {

// Below this the bloom passes are skipped and the shading ignores bloomBuf.
constexpr float BLOOM_ON_THRESHOLD = 0.001f;
// Sub-samples per pixel when smart render has not chosen any.
constexpr int32_t DEFAULT_SSAA_COUNT = 4;

// The pixel formats the shading kernel writes; it ignores any other size.
bool writesPixels(int32_t bpp) { return bpp == 4 || bpp == 8 || bpp == 16; }

}  // namespace

int32_t worldBytesPerPixel(int32_t rowbytes, int32_t width) {
    return width > 0 ? rowbytes / width : 0;
}

bool renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                    int32_t rowbytes, int32_t bpp, const SimSettings& settings) {
    if (!ctx.ready || !outputData || width <= 0 || height <= 0 || rowbytes <= 0) return false;
    // Rows shorter than the pixels the kernel writes would let it write past the buffer.
    if (writesPixels(bpp) && std::size_t(width) * std::size_t(bpp) > std::size_t(rowbytes)) return false;

    const ClApi& cl = clApi();
    const std::size_t bytes = std::size_t(rowbytes) * std::size_t(height);
    cl_int err = CL_SUCCESS;
    cl_mem output = cl.clCreateBuffer(ctx.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                      outputData, &err);
    if (err != CL_SUCCESS || !output) return false;

    const int32_t ssaaCount = settings.ssaaCount > 0 ? settings.ssaaCount : DEFAULT_SSAA_COUNT;
    setArgs(ctx.zarnet_render, ctx.dye, output, width, height, rowbytes, bpp, settings.opacity,
            settings.quality, settings.brightness, settings.bloomIntensity, ctx.dyeHi, ctx.dyeN,
            ctx.collider, kernelFlag(settings.hasCollider), settings.blendMode, ctx.bloomBuf, ctx.age,
            settings.cellLife, oneWayMode(settings), ssaaCount, settings.renderBicubic, settings.saturation,
            settings.exposure);

    if (settings.bloomIntensity > BLOOM_ON_THRESHOLD) {
        const std::size_t grid = std::size_t(ctx.gridN);
        setArgs(ctx.bloom_extract_h_blur, ctx.bloomTmp, ctx.dye, settings.bloomThreshold);
        dispatch2d(ctx.queue, ctx.bloom_extract_h_blur, grid, grid);
        setArgs(ctx.bloom_v_blur, ctx.bloomBuf, ctx.bloomTmp);
        dispatch2d(ctx.queue, ctx.bloom_v_blur, grid, grid);
    }

    dispatch2d(ctx.queue, ctx.zarnet_render, roundUpToGroup(std::size_t(width)),
               roundUpToGroup(std::size_t(height)));
    cl.clEnqueueReadBuffer(ctx.queue, output, CL_TRUE, 0, bytes, outputData, 0, nullptr, nullptr);
    cl.clFinish(ctx.queue);
    cl.clReleaseMemObject(output);
    return true;
}

}  // namespace zarnet
