// zarnet-render: renders the effect on the host stand-in, from a scene file
// or the built-in scene, into image files.

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>

#include "render/output/atomic_file.h"
#include "render/scene/builtin_scene.h"
#include "render/cli/command_line.h"
#include "render/cli/cores.h"
#include "render/session/device_choice.h"
#include "render/session/device_probe.h"
#include "render/session/effect_session.h"
#include "render/params/emitter_check.h"
#include "render/scene/image_read.h"
#include "render/cli/interrupt.h"
#include "render/cli/json_line.h"
#include "render/cli/progress.h"
#include "render/params/param_listing.h"
#include "render/output/output_plan.h"
#include "render/params/param_settings.h"
#include "render/params/restart_rule.h"
#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/session/render_job.h"
#include "render/session/state_cache.h"
#include "render/scene/scene.h"

namespace zarnet {
namespace {

// Exit codes: scripts can tell a bad request from a render that failed.
constexpr int EXIT_BAD_INPUT = 2;
constexpr int EXIT_RENDER_FAILED = 1;

RenderSettings mergeSettings(const Scene& scene, const CommandLine& cl) {
    RenderSettings s;
    s.width = cl.width.value_or(scene.width.value_or(s.width));
    s.height = cl.height.value_or(scene.height.value_or(s.height));
    s.fps = cl.fps.value_or(scene.fps.value_or(s.fps));
    s.frames = cl.frames.value_or(scene.frames.value_or(s.frames));
    s.depth = cl.depth.value_or(scene.depth.value_or(s.depth));
    s.downsample = cl.downsample.value_or(scene.downsample.value_or(s.downsample));
    s.host = cl.host.value_or(scene.host.value_or(s.host));
    return s;
}

// An image named on the command line replaces the scene's layer: centred, at 100 %.
std::optional<LayerSpec> chosenLayer(const std::optional<LayerSpec>& sceneLayer,
                                      const std::optional<std::filesystem::path>& image) {
    if (image) {
        LayerSpec centred;
        centred.image = *image;
        return centred;
    }
    return sceneLayer;
}

std::filesystem::path pluginPath(const CommandLine& cl) {
    return cl.plugin.empty() ? std::filesystem::path(ZARNET_DEFAULT_PLUGIN) : cl.plugin;
}

// form: how errors are to be written, once the command line says.
int run(int argc, char** argv, bool& rendering, ProgressForm& form) {
    form = progressFormAsked(argc, argv);
    const auto cl = parseCommandLine(argc, argv, std::cout);
    if (!cl) return 0;
    form = cl->progress;

    if (cl->listDevices) {
        // No device is a failure here as for a render, so a script can test for one.
        const DeviceProbe devices = listDevices();
        if (devices.devices.empty()) {
            const std::string said = noDeviceMessage(devices);
            std::cerr << noticeLine(form, "error", said, "zarnet-render: " + said) << "\n";
            return EXIT_RENDER_FAILED;
        }
        printDeviceList(devices, std::cout);
        return 0;
    }
    if (cl->listParams) {
        const auto session = openEffect(pluginPath(*cl), cl->host.value_or(HostKind::afterEffects), FrameRate{});
        if (cl->markdown)
            printParamMarkdown(session->table, std::cout);
        else
            printParamTable(session->table, std::cout);
        return 0;
    }

    const Scene scene = cl->scenePath ? loadSceneFile(*cl->scenePath) : builtinScene();
    RenderJob job{mergeSettings(scene, *cl), cl->formats, cl->outDir, cl->contactSheet, cl->quiet, cl->progress,
                  cl->background, cl->threads, cl->pngCompression, cl->exrValues, {},
                  cl->encodeThreads.value_or(defaultEncodeThreads(usableCores()))};
    if (cl->fromFrames) {
        // Frames already rendered: no layer, effect or device is needed.
        const OutputPlan plan = planOutputs(job.outDir, job.formats);
        removeAbandonedTemporaries(plan.folder);
        checkOutputs(job);
        prepareOutputFolder(plan.folder, longestOutputName(job));
        rendering = true;
        encodeFromFrameFiles(job, *cl->fromFrames);
        return 0;
    }
    const auto source = chosenLayer(scene.source, cl->sourceImage);
    const auto collider = chosenLayer(scene.collider, cl->colliderImage);
    // Images are read before the effect loads, so a wrong path fails fast.
    std::optional<StraightImage> sourceImage, colliderImage;
    if (source) sourceImage = readImageFile(source->image, "source image");
    if (collider) colliderImage = readImageFile(collider->image, "collider image");

    checkCompositionFits(job.settings.width, job.settings.height, job.settings.depth);
    // A simulation pass (--format none) writes no file but states.
    const bool writesFiles = !job.formats.empty();
    const OutputPlan plan = planOutputs(job.outDir, job.formats);  // a wrong --out fails before the device is asked
    const DeviceCheck device = checkDevice(cl->device, cl->allowNoDevice);
    if (!device.usable) {
        std::cerr << noticeLine(form, "error", device.line, "zarnet-render: " + device.line) << "\n";
        return EXIT_RENDER_FAILED;
    }
    // A folder that is there is tidied of what killed runs left, whatever
    // comes of this one; one that is not is made only once all is checked.
    if (writesFiles) removeAbandonedTemporaries(plan.folder);

    // The cache's notes go among the progress lines once frames render.
    EffectSession* noticeTo = nullptr;
    std::unique_ptr<StateCache> cache;
    std::vector<standin::OfferedSuite> offered;
    if (cl->stateCache) {
        const int64_t last = job.settings.frames.empty() ? -1 : job.settings.frames.back();
        cache = std::make_unique<StateCache>(*cl->stateCache, writesFiles,
                                             last <= INT32_MAX ? int32_t(last) : -1);
        cache->warn = [&noticeTo, form](const std::string& said) {
            if (noticeTo && noticeTo->onNotice)
                noticeTo->onNotice(said);
            else
                std::cerr << noticeLine(form, "warning", said, "zarnet-render: warning: " + said) << "\n";
        };
        offered.push_back(cache->offered());
    }

    // Ctrl-C reaches the host's abort: a long frame stops within a step.
    auto session = openEffect(pluginPath(*cl), job.settings.host, job.settings.fps, &interruptRequested(), offered);
    noticeTo = session.get();
    const auto params = resolveParams(session->table, scene.params, cl->sets,
                                      {double(job.settings.width), double(job.settings.height)});
    if (const auto warning = emitterOutsideWarning(session->table, params, job.settings.frames, job.settings.width,
                                                   job.settings.height, source.has_value()))
        std::cerr << noticeLine(form, "warning", *warning, "zarnet-render: warning: " + *warning) << "\n";
    const SimulationRestarts restarts = findRestarts(
        params, job.settings.frames,
        {{"the source layer", source ? &*source : nullptr}, {"the collider layer", collider ? &*collider : nullptr}});
    for (const auto& warning : restartWarnings(restarts, job.settings.frames))
        std::cerr << noticeLine(form, "warning", warning, "zarnet-render: warning: " + warning) << "\n";
    job.restarts = restarts.frames;
    setComposition(*session, job.settings.width, job.settings.height);
    if (source) setSourceLayer(*session, *sourceImage, *source);
    if (collider) setColliderLayer(*session, *colliderImage, *collider);
    applyParams(*session, params);
    // Every refusal comes before the folder is made: a refused run leaves none behind.
    if (writesFiles) {
        checkOutputs(job);
        prepareOutputFolder(plan.folder, longestOutputName(job));
    }
    if (cache) cache->prepare();

    if (!job.quiet) std::cerr << noticeLine(form, "device", device.line, device.line) << "\n";
    rendering = true;
    renderFrames(*session, job);
    for (const auto& finding : hostFindings(*session)) {
        const std::string said = "host warning: " + printableLine(finding);
        std::cerr << noticeLine(form, "warning", said, "zarnet-render: " + said) << "\n";
    }
    return 0;
}

int stopped(const Interrupted& e, ProgressForm form) {
    std::cerr << noticeLine(form, "error", e.what(), std::string("zarnet-render: ") + e.what()) << "\n";
    return interruptedExitCode(e);
}

// The error as one line (JSON: its details in the object), and its details indented.
void sayError(ProgressForm form, const std::string& message, const std::vector<std::string>& details = {}) {
    if (form == ProgressForm::json) {
        std::vector<std::string> lines;
        for (const auto& line : details) lines.push_back(printableLine(line));
        std::cerr << JsonLine().text("event", "error").text("message", message).texts("details", lines).str() << "\n";
        return;
    }
    std::cerr << "zarnet-render: " << message << "\n";
    for (const std::string& line : details) std::cerr << "  " << printableLine(line) << "\n";
}

}  // namespace
}  // namespace zarnet

int main(int argc, char** argv) {
    bool rendering = false;
    zarnet::ProgressForm form = zarnet::ProgressForm::text;
    zarnet::installInterruptHandlers();
    // Messages carry user text: printableLine keeps each one line.
    try {
        return zarnet::run(argc, argv, rendering, form);
    } catch (const zarnet::RenderError& e) {
        // A signal that came while a step was failing is not lost in its error.
        if (const int signal = zarnet::pendingInterrupt()) return zarnet::stopped(zarnet::Interrupted(signal), form);
        zarnet::sayError(form, zarnet::printableLine(e.what()), e.details);
        return rendering ? zarnet::EXIT_RENDER_FAILED : zarnet::EXIT_BAD_INPUT;
    } catch (const zarnet::Interrupted& e) {
        return zarnet::stopped(e, form);
    } catch (const std::bad_alloc&) {
        zarnet::sayError(form, "out of memory");
    } catch (const std::exception& e) {
        zarnet::sayError(form, "internal error: " + zarnet::printableLine(e.what()));
    }
    return zarnet::EXIT_RENDER_FAILED;
}
