// Prints how long the solver's work takes on the OpenCL device, each time
// beside the time a plain copy kernel needs to move the same bytes on the
// same device in the same run; the ratio is the figure to steer by.
//
//   zarnet_bench            full table
//   zarnet_bench --smoky    only the tables of the late smoky state
//   zarnet_bench --build    (internal) time one initialize and print seconds

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gpu/checkpoints.h"
#include "gpu/cl_api.h"
#include "gpu/kernel_args.h"
#include "gpu/kernel_bindings.h"
#include "gpu/shade.h"
#include "gpu/simulate.h"
#include "gpu/solver.h"
#include "gpu/grid_edges.h"
#include "gpu/solver_context.h"
#include "gpu/step.h"
#include "host/default_settings.h"
#include "pipeline/emitter_path.h"
#include "pipeline/layer_maps.h"
#include "pipeline/render_plan.h"

namespace zarnet {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double MIB = 1024.0 * 1024.0;
constexpr std::size_t COPY_CHUNK = std::size_t(64) << 20;  // bytes per copy buffer

const char* COPY_PROGRAM = R"(
__kernel void copy_float4(__global const float4* src, __global float4* dst) {
    size_t i = get_global_id(0);
    dst[i] = src[i];
}
)";

// Times a plain device copy that moves a given number of bytes (half read,
// half written), in chunks of at most COPY_CHUNK.
class CopyReference {
public:
    explicit CopyReference(const SolverContext& ctx) : ctx_(ctx) {
        const ClApi& cl = clApi();
        cl_int err = CL_SUCCESS;
        const char* text = COPY_PROGRAM;
        program_ = cl.clCreateProgramWithSource(ctx.context, 1, &text, nullptr, &err);
        cl.clBuildProgram(program_, 1, &ctx.device, "", nullptr, nullptr);
        kernel_ = cl.clCreateKernel(program_, "copy_float4", &err);
        src_ = cl.clCreateBuffer(ctx.context, CL_MEM_READ_WRITE, COPY_CHUNK, nullptr, &err);
        dst_ = cl.clCreateBuffer(ctx.context, CL_MEM_READ_WRITE, COPY_CHUNK, nullptr, &err);
        std::vector<char> ones(COPY_CHUNK, 1);
        cl.clEnqueueWriteBuffer(ctx.queue, src_, CL_TRUE, 0, COPY_CHUNK, ones.data(), 0, nullptr, nullptr);
        cl.clEnqueueWriteBuffer(ctx.queue, dst_, CL_TRUE, 0, COPY_CHUNK, ones.data(), 0, nullptr, nullptr);
        seconds(COPY_CHUNK * 2);  // first dispatch compiles the work-group function
    }
    ~CopyReference() {
        const ClApi& cl = clApi();
        cl.clReleaseMemObject(src_);
        cl.clReleaseMemObject(dst_);
        cl.clReleaseKernel(kernel_);
        cl.clReleaseProgram(program_);
    }

    // Best of seven: the copy is short and other processes share the cores.
    double seconds(double bytesMoved) {
        double best = 1e30;
        for (int rep = 0; rep < 7; ++rep) best = std::min(best, once(bytesMoved));
        return best;
    }

private:
    double once(double bytesMoved) {
        const ClApi& cl = clApi();
        KernelArgSetter args(kernel_);
        bindArg(args, "src", src_);
        bindArg(args, "dst", dst_);
        std::size_t remaining = std::size_t(bytesMoved / 2);
        const auto start = Clock::now();
        while (remaining > 0) {
            const std::size_t chunk = std::max<std::size_t>(std::min(remaining, COPY_CHUNK) / 16, 1);
            cl.clEnqueueNDRangeKernel(ctx_.queue, kernel_, 1, nullptr, &chunk, nullptr, 0, nullptr, nullptr);
            remaining -= std::min(remaining, chunk * 16);
        }
        cl.clFinish(ctx_.queue);
        return secondsSince(start);
    }

    const SolverContext& ctx_;
    cl_program program_ = nullptr;
    cl_kernel kernel_ = nullptr;
    cl_mem src_ = nullptr;
    cl_mem dst_ = nullptr;
};

struct Row {
    std::string what;
    double seconds;
    double bytes;  // bytes the work moves at least (read + written)
};

void printTable(const std::string& title, const std::vector<Row>& rows, CopyReference& copy) {
    std::printf("\n%s\n", title.c_str());
    std::printf("%-44s %12s %12s %12s %8s\n", "what", "time ms", "moved MiB", "copy ms", "ratio");
    for (const Row& r : rows) {
        if (r.bytes <= 0) {
            std::printf("%-44s %12.3f %12s %12s %8s\n", r.what.c_str(), r.seconds * 1e3, "-", "-", "-");
            continue;
        }
        const double c = copy.seconds(r.bytes);
        std::printf("%-44s %12.3f %12.2f %12.3f %8.2f\n", r.what.c_str(), r.seconds * 1e3, r.bytes / MIB, c * 1e3,
                    r.seconds / c);
    }
}

// The least traffic of one dispatch: each bound field read once over its
// used cells, each written field written once (n coarse cells, f fine cells).
double kernelBytes(const std::string& name, double n, double f, bool collider) {
    const double c = collider ? 4 * n : 0;
    static const std::map<std::string, double> perCell = {
        {"zarnet_curl", 12},         {"zarnet_vorticity", 36}, {"zarnet_turbulence", 16},
        {"zarnet_divergence", 12},   {"zarnet_pressure", 8},   {"zarnet_gradient_sub", 20},
        {"zarnet_advect", 48},       {"zarnet_advect_age", 16}, {"zarnet_blur_age", 8},
        {"zarnet_inject", 64},       {"zarnet_reset_age_at_source", 8}, {"bloom_extract_h_blur", 32},
        {"bloom_v_blur", 32},
    };
    if (name == "zarnet_advect_dye") return 32 * f + 8 * n + c;
    if (name == "zarnet_inject_hires") return 32 * f + 16 * n;
    // Its windows and noise, written once; left out of a step's bytes, so that
    // the step rows keep the copy they have always been measured against.
    if (name == "zarnet_turbulence_lattice") return double(TURB_LATTICE_FLOATS * sizeof(cl_float));
    const auto found = perCell.find(name);
    const bool usesCollider = name == "zarnet_divergence" || name == "zarnet_pressure" ||
                              name == "zarnet_gradient_sub" || name == "zarnet_advect" || name == "zarnet_inject";
    return found == perCell.end() ? 0 : found->second * n + (usesCollider ? c : 0);
}

double stepBytes(const SimSettings& s, int32_t gridN) {
    const double n = double(gridN) * gridN;
    const StepValues v = deriveStepValues(s, 0.01f, 0.0f, gridN);
    const double f = double(v.dyeN) * v.dyeN;
    const bool col = s.hasCollider;
    double total = kernelBytes("zarnet_curl", n, f, col) + kernelBytes("zarnet_vorticity", n, f, col) +
                   kernelBytes("zarnet_divergence", n, f, col) + 24 * kernelBytes("zarnet_pressure", n, f, col) +
                   kernelBytes("zarnet_gradient_sub", n, f, col) + kernelBytes("zarnet_advect", n, f, col) +
                   kernelBytes("zarnet_advect_dye", n, f, col) + kernelBytes("zarnet_inject", n, f, col) +
                   kernelBytes("zarnet_inject_hires", n, f, col);
    if (s.turb_strength > 0.001f) total += kernelBytes("zarnet_turbulence", n, f, col);
    if (s.cellLife > 0.001f) {
        total += kernelBytes("zarnet_advect_age", n, f, col) + 2 * kernelBytes("zarnet_blur_age", n, f, col) +
                 kernelBytes("zarnet_reset_age_at_source", n, f, col);
    }
    return total;
}

// Per-kernel timing: every dispatch is forwarded and waited for.
struct KernelTimer {
    static inline ClApi real;
    static inline std::map<cl_kernel, double> seconds;
    static inline std::map<cl_kernel, int> count;

    static cl_int CL_API_CALL enqueue(cl_command_queue q, cl_kernel k, cl_uint dims, const size_t* offset,
                                      const size_t* global, const size_t* local, cl_uint n, const cl_event* wait,
                                      cl_event* ev) {
        real.clFinish(q);
        const auto start = Clock::now();
        const cl_int err = real.clEnqueueNDRangeKernel(q, k, dims, offset, global, local, n, wait, ev);
        real.clFinish(q);
        seconds[k] += secondsSince(start);
        count[k] += 1;
        return err;
    }
};

double timeSteps(SolverContext& ctx, const SimSettings& s, int steps) {
    const float dt = s.simSpeed * FRAME_DURATION;
    ctx.holdFineGrid(fineGridEdge(s.quality, ctx.gridN));  // the step writes that much fine grid
    step(ctx, dt, 0.0f, s);  // warm: work-group functions compile on first use
    clApi().clFinish(ctx.queue);
    const auto start = Clock::now();
    for (int i = 1; i <= steps; ++i) step(ctx, dt, float(i) * dt, s);
    clApi().clFinish(ctx.queue);
    return secondsSince(start) / steps;
}

// Device memory of the context's buffers as the runtime reports their sizes.
double heldMiB(const SolverContext& ctx) {
    std::size_t total = 0;
    for (const BufferField& b : SOLVER_BUFFERS) {
        std::size_t size = 0;
        if (ctx.*b.field &&
            clApi().clGetMemObjectInfo(ctx.*b.field, CL_MEM_SIZE, sizeof size, &size, nullptr) == CL_SUCCESS)
            total += size;
    }
    return double(total) / MIB;
}

// What the context holds after a frame at each quality; Extreme last, so the
// clearing below clears the most.
void printMemoryPerQuality(Solver& solver) {
    SolverContext& ctx = solver.context;
    const char* names[] = {"Standard", "High", "Ultra", "Extreme"};
    for (int32_t q = 1; q <= 4; ++q) {
        SimSettings s = defaultSimSettings();
        s.quality = q;
        simulate(ctx, solver.history, 0, s.simSpeed * FRAME_DURATION, s, nullptr, nullptr, 0);
        std::printf("device memory at quality %s: %.0f MiB\n", names[q - 1], heldMiB(ctx));
    }
}

// The fine-grid advection where no work-group can skip: dye in every cell.
double fineAdvectionOfFullField(SolverContext& ctx, const SimSettings& s, float dt) {
    const ClApi& cl = clApi();
    const cl_float4 dye = {{0.5f, 0.4f, 0.3f, 1.0f}};
    const StepValues v = deriveStepValues(s, dt, 0, ctx.gridN);
    const std::size_t fine = std::size_t(v.dyeN);
    cl.clEnqueueFillBuffer(ctx.queue, ctx.dyeHi, &dye, sizeof dye, 0, fine * fine * sizeof dye, 0, nullptr, nullptr);
    const AdvectDyeArgs args{.dye_out = ctx.dyeHiOut, .dye_in = ctx.dyeHi, .vel_in = ctx.vel, .dt = dt,
                             .dissipation = v.dissipation, .dyeN = v.dyeN, .collider = ctx.collider,
                             .hasCollider = v.hasCollider, .oneWayMode = v.oneWayMode};
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        cl.clFinish(ctx.queue);
        const auto start = Clock::now();
        runKernel(ctx.queue, ctx.zarnet_advect_dye, fineAdvectionColumns(v.dyeN), fine, args);
        cl.clFinish(ctx.queue);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

double buildSecondsInChild(bool cached) {
    char self[4096] = {};
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return -1;
    const std::string command = std::string(cached ? "" : "POCL_KERNEL_CACHE=0 ") + "'" + self + "' --build";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    pclose(pipe);
    return seconds;
}

// ---- A late, smoky state ----
// The rows above run on fields a few steps from zero, where the shading and
// the fine grid skip most of their work-groups. These run on the state a
// real render reaches: 120 steps of a source sweeping the lower half of a
// 1920 x 1080 frame past a round collider.

constexpr int32_t SMOKY_STEPS = 120;
constexpr int32_t SMOKY_W = 1920;
constexpr int32_t SMOKY_H = 1080;

SimSettings smokySettings() {
    SimSettings s = defaultSimSettings(SMOKY_W, SMOKY_H);
    s.emitRadius = 1.2f;
    s.force = 150.0f;
    s.intensity = 3.0f;
    s.wiggle = 0.2f;
    s.life = 1.0f;
    s.fade = 1.0f;
    s.hasCollider = true;
    return s;
}

// The source's path in grid units, one point per frame: from (360, 820)
// through (960, 520) to (1560, 760) in pixels, as the built-in scene sweeps.
std::vector<float> smokyPath() {
    const float keys[3][2] = {{360, 820}, {960, 520}, {1560, 760}};
    std::vector<float> path;
    for (int32_t i = 0; i < SMOKY_STEPS; ++i) {
        const float t = float(i) / float(SMOKY_STEPS - 1) * 2.0f;
        const int k = std::min(int(t), 1);
        const float u = t - float(k);
        path.push_back(gridNormalise(keys[k][0] + u * (keys[k + 1][0] - keys[k][0]), SMOKY_W));
        path.push_back(gridNormalise(keys[k][1] + u * (keys[k + 1][1] - keys[k][1]), SMOKY_H));
    }
    return path;
}

// A solid disc of a sixth of the frame's height, above the middle of the sweep.
std::vector<float> smokyCollider(int32_t n) {
    std::vector<float> grid(std::size_t(n) * n, 0.0f);
    const float cx = PAD_CELLS + COMP_CELLS * 0.5f, cy = PAD_CELLS + COMP_CELLS * 0.3f, r = COMP_CELLS / 12.0f;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) < r * r)
                grid[std::size_t(y) * n + x] = 1.0f;
    return grid;
}

// Best of three shadings of the current state into a cleared world.
double shadeSeconds(SolverContext& ctx, const SimSettings& s, int32_t bpp, std::vector<unsigned char>& pixels) {
    pixels.assign(std::size_t(SMOKY_W * bpp) * SMOKY_H, 0);
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        std::fill(pixels.begin(), pixels.end(), 0);
        const auto start = Clock::now();
        renderToOutput(ctx, pixels.data(), SMOKY_W, SMOKY_H, SMOKY_W * bpp, bpp, s);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// Share of an 8-bit frame's pixels with any alpha.
double coveredShare(const std::vector<unsigned char>& argb) {
    std::size_t covered = 0;
    for (std::size_t i = 0; i < argb.size(); i += 4) covered += argb[i] != 0;
    return double(covered) / double(argb.size() / 4);
}

// The fine-grid advection of the state as it is, its output left unused.
double fineAdvectionOfState(SolverContext& ctx, const SimSettings& s, float dt) {
    const ClApi& cl = clApi();
    const StepValues v = deriveStepValues(s, dt, 0, ctx.gridN);
    const AdvectDyeArgs args{.dye_out = ctx.dyeHiOut, .dye_in = ctx.dyeHi, .vel_in = ctx.vel, .dt = dt,
                             .dissipation = v.dissipation, .dyeN = v.dyeN, .collider = ctx.collider,
                             .hasCollider = v.hasCollider, .oneWayMode = v.oneWayMode};
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        cl.clFinish(ctx.queue);
        const auto start = Clock::now();
        runKernel(ctx.queue, ctx.zarnet_advect_dye, fineAdvectionColumns(v.dyeN), std::size_t(v.dyeN), args);
        cl.clFinish(ctx.queue);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// Host copies as a long run takes them, every CHECKPOINT_INTERVAL steps into
// a store at the quality's budget (full after the first few); per copy.
double checkpointSeconds(SolverContext& ctx, const SimSettings& s, int32_t copies) {
    CheckpointStore store;
    store.budget = checkpointBudget(s.quality);
    const auto start = Clock::now();
    for (int32_t k = 0; k < copies; ++k) keepCheckpoint(ctx, store, (k + 1) * CHECKPOINT_INTERVAL - 1);
    return secondsSince(start) / copies;
}

// An 8-bit layer of the frame's size: a disc, opaque inside, its centre
// shifted by `shift` pixels so that two shifts make two different layers.
std::vector<unsigned char> discLayer(int32_t shift, PF_EffectWorld& world) {
    std::vector<unsigned char> bytes(std::size_t(SMOKY_W) * SMOKY_H * 4, 0);
    for (int32_t y = 0; y < SMOKY_H; ++y)
        for (int32_t x = 0; x < SMOKY_W; ++x) {
            const float dx = float(x - SMOKY_W / 2 - shift), dy = float(y - SMOKY_H / 2);
            if (dx * dx + dy * dy < 200.0f * 200.0f)
                for (int c = 0; c < 4; ++c) bytes[(std::size_t(y) * SMOKY_W + x) * 4 + c] = 255;
        }
    world = PF_EffectWorld{};
    world.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
    world.width = SMOKY_W;
    world.height = SMOKY_H;
    world.rowbytes = SMOKY_W * 4;
    return bytes;
}

// Best of three builds of one layer's maps, each after the other layer's
// (a changed layer) or after the same layer's (unchanged).
template <typename Build>
double layerMapSeconds(Build build, bool changed) {
    PF_EffectWorld a{}, b{};
    const std::vector<unsigned char> aBytes = discLayer(0, a);
    const std::vector<unsigned char> bBytes = discLayer(40, b);
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        build(changed ? b : a);
        const auto start = Clock::now();
        build(a);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void printSmokyState(Solver& solver, CopyReference& copy) {
    SolverContext& ctx = solver.context;
    const double n = double(ctx.gridN) * ctx.gridN;
    const SimSettings s = smokySettings();
    const std::vector<float> path = smokyPath();
    const std::vector<float> collider = smokyCollider(ctx.gridN);
    const float dt = s.simSpeed * FRAME_DURATION;
    ctx.uploadColliderMap(collider.data());
    solver.history = SimHistory{};
    const auto start = Clock::now();
    simulate(ctx, solver.history, SMOKY_STEPS - 1, dt, s, path.data(), nullptr, SMOKY_STEPS);
    const double broughtSeconds = secondsSince(start);

    std::vector<unsigned char> pixels;
    std::vector<Row> rows;
    for (const int32_t bpp : {4, 8, 16}) {
        const double t = shadeSeconds(ctx, s, bpp, pixels);
        if (bpp == 4) std::printf("\nsmoky state: %.0f %% of the frame's pixels hold smoke after %d steps (%.1f s)\n",
                                  100.0 * coveredShare(pixels), SMOKY_STEPS, broughtSeconds);
        const double bytes = 2.0 * double(pixels.size()) + 2 * 32 * n;
        rows.push_back({"smoky: render 1920x1080, " + std::to_string(bpp * 2) + "-bit world", t, bytes});
    }
    const double f = double(fineGridEdge(s.quality, ctx.gridN)) * fineGridEdge(s.quality, ctx.gridN);
    rows.push_back({"smoky: zarnet_advect_dye x1", fineAdvectionOfState(ctx, s, dt),
                    kernelBytes("zarnet_advect_dye", n, f, s.hasCollider)});
    {
        // Stepping on from the state with the emitter where the path ends.
        SimSettings at = s;
        at.srcX = path[2 * (SMOKY_STEPS - 1)];
        at.srcY = path[2 * (SMOKY_STEPS - 1) + 1];
        double best = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            clApi().clFinish(ctx.queue);
            const auto t0 = Clock::now();
            step(ctx, dt, float(SMOKY_STEPS + rep) * dt, at);
            clApi().clFinish(ctx.queue);
            best = std::min(best, secondsSince(t0));
        }
        rows.push_back({"smoky: step, quality High, collider", best, stepBytes(s, ctx.gridN)});

        // A late frame as a render takes it: one step on, then the shading
        // into an 8-bit world, best of three.
        double frame = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            std::fill(pixels.begin(), pixels.end(), 0);
            pixels.resize(std::size_t(SMOKY_W) * SMOKY_H * 4);
            clApi().clFinish(ctx.queue);
            const auto t0 = Clock::now();
            step(ctx, dt, float(SMOKY_STEPS + 3 + rep) * dt, at);
            renderToOutput(ctx, pixels.data(), SMOKY_W, SMOKY_H, SMOKY_W * 4, 4, s);
            frame = std::min(frame, secondsSince(t0));
        }
        rows.push_back({"smoky: late frame, step and 8-bit shading", frame,
                        stepBytes(s, ctx.gridN) + 2.0 * double(pixels.size()) + 2 * 32 * n});
    }
    constexpr int32_t COPIES = 24;
    rows.push_back({"smoky: host copy of the state, per copy of " + std::to_string(COPIES),
                    checkpointSeconds(ctx, s, COPIES), double(checkpointBytes(ctx.gridN, ctx.dyeN))});
    printTable("Late smoky state (quality High, bloom on, collider)", rows, copy);

    SimSettings layered = s;
    const auto collide = [&](const PF_EffectWorld& w) { buildColliderMap(ctx, w, layered, SMOKY_W, SMOKY_H); };
    const auto emit = [&](const PF_EffectWorld& w) { buildSourceMaps(ctx, w, layered, SMOKY_W, SMOKY_H); };
    const std::vector<Row> maps = {
        {"collider map, changed layer", layerMapSeconds(collide, true), 0},
        {"collider map, same layer and placement", layerMapSeconds(collide, false), 0},
        {"source maps, changed layer", layerMapSeconds(emit, true), 0},
        {"source maps, same layer and placement", layerMapSeconds(emit, false), 0},
    };
    printTable("Layer maps from a 1920x1080 8-bit layer", maps, copy);
}

int runTable(bool smokyOnly) {
    Solver& solver = processSolver();
    SolverContext& ctx = solver.context;
    const double uncachedBuild = smokyOnly ? 0 : buildSecondsInChild(false);
    const double cachedBuild = smokyOnly ? 0 : buildSecondsInChild(true);
    const auto initStart = Clock::now();
    if (!solver.initialize()) {
        std::fprintf(stderr, "solver context not ready: no OpenCL device or the program does not build\n");
        return 1;
    }
    const double initSeconds = secondsSince(initStart);
    CopyReference copy(ctx);
    if (smokyOnly) {
        printSmokyState(solver, copy);
        solver.release();
        return 0;
    }
    const double n = double(ctx.gridN) * ctx.gridN;

    std::printf("zarnet_bench: OpenCL device via %s, grid %d, 8 x 8 work-groups\n", OPENCL_LIBRARY, ctx.gridN);
    std::printf("device memory held by the context: %.1f MiB in %zu buffers\n", double(solverBufferBytes(ctx)) / MIB,
                SOLVER_BUFFERS.size());
    printMemoryPerQuality(solver);

    std::vector<Row> setup = {
        {"initialize, program build uncached (child)", uncachedBuild, 0},
        {"initialize, program build cached (child)", cachedBuild, 0},
        {"initialize in this process", initSeconds, 0},
    };
    {
        ctx.clearBuffers();
        clApi().clFinish(ctx.queue);
        double best = 1e30;
        for (int rep = 0; rep < 3; ++rep) {
            const auto start = Clock::now();
            ctx.clearBuffers();
            clApi().clFinish(ctx.queue);
            best = std::min(best, secondsSince(start));
        }
        const double cleared = 2.0 * double(fineBufferBytes(ctx.fineEdge)) + n * (8 + 8 + 16 + 16 + 4 + 4 + 4);
        setup.push_back({"clearBuffers (device fills)", best, cleared});
    }
    printTable("Set-up", setup, copy);

    const char* qualities[] = {"Standard", "High", "Ultra", "Extreme"};
    std::vector<Row> steps;
    for (int q = 1; q <= 4; ++q) {
        SimSettings s = defaultSimSettings();
        s.quality = q;
        ctx.clearBuffers();
        const int count = q <= 2 ? 5 : 2;
        steps.push_back({std::string("step, defaults, quality ") + qualities[q - 1], timeSteps(ctx, s, count),
                         stepBytes(s, ctx.gridN)});
    }
    printTable("One simulation step (default settings: turbulence and age passes off)", steps, copy);

    {
        // A frame with the host's abort polled: the device finishes each step
        // before the check, against queueing every step and waiting once.
        SimSettings s = defaultSimSettings();
        s.quality = 1;
        constexpr int32_t FRAME = 29;
        const AbortCheck polled = [](int64_t, int64_t) { return false; };
        std::vector<Row> rows;
        for (const bool poll : {false, true}) {
            double best = 1e30;
            for (int rep = 0; rep < 2; ++rep) {
                // Without the kept state and copies of the run before, every run goes from zero.
                solver.history = SimHistory{};
                const auto start = Clock::now();
                simulate(ctx, solver.history, FRAME, s.simSpeed * (1.0f / 30.0f), s, nullptr, nullptr, 0,
                         poll ? polled : AbortCheck{});
                best = std::min(best, secondsSince(start));
            }
            rows.push_back({std::string("simulate frame 29, quality Standard, ") +
                                (poll ? "abort asked after each step" : "one wait"),
                            best, 0});
        }
        printTable("Simulate from zero (clearing included)", rows, copy);
    }

    {
        // Every pass on, so that each kernel of a step shows.
        SimSettings s = defaultSimSettings();
        s.turb_strength = 0.3f;
        s.cellLife = 2.0f;
        ctx.clearBuffers();
        timeSteps(ctx, s, 1);
        const ClApi saved = clApi();
        KernelTimer::real = saved;
        clApi().clEnqueueNDRangeKernel = KernelTimer::enqueue;
        const int reps = 3;
        const float dt = s.simSpeed * FRAME_DURATION;
        for (int i = 0; i < reps; ++i) step(ctx, dt, float(i) * dt, s);
        clApi().clFinish(ctx.queue);
        clApi() = saved;
        const double waitedStep = timeSteps(ctx, s, reps);

        const double dyeN = fineGridEdge(s.quality, ctx.gridN);
        const double f = dyeN * dyeN;
        const std::pair<const char*, cl_kernel> kernels[] = {
            {"zarnet_curl", ctx.zarnet_curl},
            {"zarnet_vorticity", ctx.zarnet_vorticity},
            {"zarnet_turbulence_lattice", ctx.zarnet_turbulence_lattice},
            {"zarnet_turbulence", ctx.zarnet_turbulence},
            {"zarnet_divergence", ctx.zarnet_divergence},
            {"zarnet_pressure", ctx.zarnet_pressure},
            {"zarnet_gradient_sub", ctx.zarnet_gradient_sub},
            {"zarnet_advect", ctx.zarnet_advect},
            {"zarnet_advect_dye", ctx.zarnet_advect_dye},
            {"zarnet_advect_age", ctx.zarnet_advect_age},
            {"zarnet_blur_age", ctx.zarnet_blur_age},
            {"zarnet_inject", ctx.zarnet_inject},
            {"zarnet_inject_hires", ctx.zarnet_inject_hires},
            {"zarnet_reset_age_at_source", ctx.zarnet_reset_age_at_source},
        };
        std::vector<Row> rows;
        double sum = 0;
        for (const auto& [name, k] : kernels) {
            const int perStep = KernelTimer::count[k] / reps;
            const double t = KernelTimer::seconds[k] / reps;
            sum += t;
            rows.push_back({std::string(name) + " x" + std::to_string(perStep), t,
                            perStep * kernelBytes(name, n, f, s.hasCollider)});
        }
        rows.push_back({"sum of kernels, waiting after each", sum, stepBytes(s, ctx.gridN)});
        rows.push_back({"step, same settings, one wait", waitedStep, stepBytes(s, ctx.gridN)});
        printTable("Per kernel within one step (quality High, turbulence and age passes on)", rows, copy);
    }

    {
        // Shade a simulated frame into a full-HD world of each depth; bloom is on by default.
        const SimSettings s = defaultSimSettings(1920, 1080);
        const std::vector<float> path(2 * 11, gridNormalise(0.5f, 1.0f));
        // The steps timed above ran behind the kept history: start from zero.
        solver.history = SimHistory{};
        simulate(ctx, solver.history, 10, s.simSpeed * FRAME_DURATION, s, path.data(), nullptr, 11);
        // Warm every depth first: whichever depth ran first paid about twice
        // its time in each of its runs (the process's first large frames).
        for (const int32_t bpp : {4, 8, 16}) {
            std::vector<unsigned char> pixels(std::size_t(1920 * bpp) * 1080);
            renderToOutput(ctx, pixels.data(), 1920, 1080, 1920 * bpp, bpp, s);
        }
        std::vector<Row> rows;
        for (const int32_t bpp : {4, 8, 16}) {
            const int32_t rowbytes = 1920 * bpp;
            std::vector<unsigned char> pixels(std::size_t(rowbytes) * 1080);
            double best = 1e30;
            for (int rep = 0; rep < 3; ++rep) {
                std::fill(pixels.begin(), pixels.end(), 0);
                const auto start = Clock::now();
                renderToOutput(ctx, pixels.data(), 1920, 1080, rowbytes, bpp, s);
                best = std::min(best, secondsSince(start));
            }
            // The frame goes up and comes back; the grid passes read the dye.
            const double bytes = 2.0 * double(pixels.size()) + 2 * 32 * n;
            rows.push_back({"render 1920x1080, " + std::to_string(bpp * 2) + "-bit world", best, bytes});
        }
        printTable("Render dispatch (bloom on, quality High)", rows, copy);
    }

    {
        // Last, as it leaves dye in every fine cell of the solver's state.
        SimSettings s = defaultSimSettings();
        s.turb_strength = 0.3f;
        s.cellLife = 2.0f;
        const float dt = s.simSpeed * FRAME_DURATION;
        const double f = double(fineGridEdge(s.quality, ctx.gridN));
        const std::vector<Row> rows = {{"zarnet_advect_dye x1, dye in every fine cell",
                                        fineAdvectionOfFullField(ctx, s, dt),
                                        kernelBytes("zarnet_advect_dye", n, f * f, s.hasCollider)}};
        printTable("Fine-grid advection where no work-group skips (quality High)", rows, copy);
    }
    printSmokyState(solver, copy);
    solver.release();
    return 0;
}

}  // namespace
}  // namespace zarnet

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--build") {
        const auto start = zarnet::Clock::now();
        const bool ok = zarnet::processSolver().initialize();
        std::printf("%f\n", ok ? zarnet::secondsSince(start) : -1.0);
        zarnet::processSolver().release();
        return ok ? 0 : 1;
    }
    return zarnet::runTable(argc > 1 && std::string(argv[1]) == "--smoky");
}
