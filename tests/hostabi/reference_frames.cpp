// The reference for the facts-only host: the scene of scene.h rendered
// through the stand-in, every frame's pixels (rows without padding) to
// NAME.raw, every After Effects frame's cache identity bytes to NAME.id, and
// the hidden-flag calls of a parameter UI update to flags.txt.
//
//   hostabi_reference MODULE FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "scene.h"
#include "standin/host.h"

namespace {

using namespace zarnet::standin;

// A file that cannot be opened leaves the stream failed, so the one check after the write covers
// that case too. An existing file is replaced.
void writeBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Copies width times pixel size from each row but steps by rowbytes(). With 400 bytes of pixels in
// a 416-byte row, it takes 400 and skips 16, so stride never shows up in the comparison data.
void writeFrame(const std::string& path, const World& world) {
    std::string bytes;
    const std::size_t rowBytes = static_cast<std::size_t>(world.width()) * bytesPerPixel(world.depth());
    for (int y = 0; y < world.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(world.data() + static_cast<std::size_t>(y) * world.rowbytes()),
                     rowBytes);
    writeBytes(path, bytes.data(), bytes.size());
}

// Right and bottom are exclusive: left 2 and right 5 fill columns 2, 3 and 4. Nothing is clipped
// here, so the patch must lie within WIDTH by HEIGHT.
Layer patchLayer(const hostabi::Patch& patch) {
    Layer layer = Layer::solid(hostabi::WIDTH, hostabi::HEIGHT);
    for (int y = patch.top; y < patch.bottom; ++y)
        for (int x = patch.left; x < patch.right; ++x)
            layer.at(x, y) = Argb{patch.alpha, patch.red, patch.green, patch.blue};
    return layer;
}

// The layer values refer to layers added to this same instance, so the function has to run once
// for each instance, before its first render.
void buildScene(EffectInstance& fx) {
    fx.setValue(hostabi::ID_SOURCE_LAYER, ParamValue::layer(fx.addLayer(patchLayer(hostabi::SOURCE_PATCH))));
    fx.setValue(hostabi::ID_COLLIDER_LAYER, ParamValue::layer(fx.addLayer(patchLayer(hostabi::COLLIDER_PATCH))));
    fx.setValue(hostabi::ID_QUALITY, ParamValue::number(hostabi::QUALITY));
}

void check(PF_Err err, const std::string& what) {
    if (err) throw std::runtime_error(what + " failed: " + std::to_string(err));
}

// Any depth other than 8 or 16 is rendered as 32 bits.
Depth depthOf(int bits) {
    return bits == 8 ? Depth::Bits8 : bits == 16 ? Depth::Bits16 : Depth::Bits32;
}

// The index is the step's place in the full list, not a count of frames rendered by one host.
void render(EffectInstance& fx, const hostabi::Step& step, std::size_t index, const std::string& folder,
            bool identity) {
    const std::string name = hostabi::stepName(step, index);
    // A den of 2 asks for a 1/2 downsample, a den of 1 for full size.
    const FrameResult result = fx.renderFrame({.frame = double(step.frame),
                                               .depth = depthOf(step.bits),
                                               .downsample = {1, static_cast<A_u_long>(step.den)}});
    // A call that reports no error but renders nothing also counts as a failure, so no file is
    // written for it.
    if (result.preRenderErr || result.renderErr || !result.rendered)
        throw std::runtime_error(name + ": the render failed");
    writeFrame(folder + "/" + name + ".raw", result.output);
    if (identity) writeBytes(folder + "/" + name + ".id", result.identity.data(), result.identity.size());
}

HostOptions options(HostApp app) {
    HostOptions o;
    o.app = app;
    o.framesPerSecond = hostabi::FRAMES_PER_SECOND;
    o.timeScale = hostabi::TIME_SCALE;
    o.inputWidth = hostabi::WIDTH;
    o.inputHeight = hostabi::HEIGHT;
    return o;
}

void run(const std::string& module, const std::string& folder) {
    std::filesystem::create_directories(folder);
    const auto steps = hostabi::steps();
    {
        // The block destroys this host and its instances before the second host opens the same
        // module.
        Host host(module, options(HostApp::AfterEffects));
        check(host.globalSetup().err, "global set-up");
        check(host.paramsSetup().err, "parameter set-up");
        EffectInstance a = host.createInstance();
        EffectInstance b = host.createInstance();
        buildScene(a);
        buildScene(b);
        // Must come before dynamicFlagCalls() is read below; only instance a gets the update.
        check(a.updateParamsUi(0).err, "parameter UI update");
        std::ofstream flags(folder + "/flags.txt");
        for (const DynamicFlagCall& call : a.dynamicFlagCalls())
            flags << call.position << ' ' << call.flag << ' ' << call.undoable << ' ' << call.set << '\n';
        // Steps marked 'P' are left for the second pass without renumbering: if step 3 is one, the
        // next file here uses index 4. Any letter other than 'A' or 'P' goes to b.
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].instance != 'P') render(steps[i].instance == 'A' ? a : b, steps[i], i, folder, true);
    }
    Host host(module, options(HostApp::PremierePro));
    check(host.globalSetup().err, "global set-up");
    check(host.paramsSetup().err, "parameter set-up");
    EffectInstance p = host.createInstance();
    buildScene(p);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].instance == 'P') render(p, steps[i], i, folder, false);
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a failed run with 1, so a calling script can tell them apart.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE FOLDER\n", argv[0]);
        return 2;
    }
    try {
        run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostabi_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}
