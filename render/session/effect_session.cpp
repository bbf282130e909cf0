#include "render/session/effect_session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "render/cli/host_error.h"
#include "render/cli/interrupt.h"
#include "render/cli/render_error.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

// The most the solver keeps on the device (at quality Extreme); with a CPU
// device that is host memory.
constexpr double SOLVER_BYTES = 691.0 * (1 << 20);

// Host times at a whole rate: frame k is at k * TIME_STEP in a time scale of fps * TIME_STEP.
constexpr A_u_long TIME_STEP = 100;

// An unset position is the composition's centre and an unset anchor the image's centre, so with
// neither given the image sits centred. A 400 x 200 image in 1920 x 1080 gets position (960, 540)
// and anchor (200, 100), which puts its text rectangle at (760, 440).
standin::Layer layerFromImage(const StraightImage& image, const LayerSpec& spec, int32_t compWidth,
                              int32_t compHeight) {
    standin::Layer layer;
    layer.width = image.width;
    layer.height = image.height;
    layer.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < layer.pixels.size(); ++i) {
        const uint8_t* p = image.rgba.data() + 4 * i;
        const float a = p[3] / 255.0f;  // layers hold premultiplied colour
        // The bytes run R, G, B, A, but the pixel takes alpha first. Bytes (255, 0, 0, 128) give
        // about {0.502, 0.502, 0, 0}.
        layer.pixels[i] = {a, p[0] / 255.0f * a, p[1] / 255.0f * a, p[2] / 255.0f * a};
    }
    const Vec2 position = spec.position.value_or(Vec2{compWidth / 2.0, compHeight / 2.0});
    const Vec2 anchor = spec.anchor.value_or(Vec2{image.width / 2.0, image.height / 2.0});
    layer.positionX = position.x;
    layer.positionY = position.y;
    layer.anchorX = anchor.x;
    layer.anchorY = anchor.y;
    layer.scaleX = spec.scale.x;
    layer.scaleY = spec.scale.y;
    layer.isText = spec.textLayer;
    // A text layer's pixels are handed over unscaled from where its top-left corner sits.
    layer.textRectLeft = static_cast<int>(std::lround(position.x - anchor.x));
    // Halves round away from zero: 540 - 100.5 = 439.5 becomes 440.
    layer.textRectTop = static_cast<int>(std::lround(position.y - anchor.y));
    return layer;
}

// The layer control is found by the name the effect declared it with.
void chooseLayer(EffectSession& session, std::string_view control, const StraightImage& image,
                 const LayerSpec& spec) {
    const standin::Layer& comp = session.instance->inputLayer();
    const int layerId = session.instance->addLayer(layerFromImage(image, spec, comp.width, comp.height));
    for (const auto& info : session.table)
        if (info.kind == ParamKind::layer && info.name == control)
            session.instance->setValue(info.id, standin::ParamValue::layer(layerId));
}

FrameImage frameFromWorld(const standin::World& world) {
    const auto depth = static_cast<int32_t>(world.depth());
    FrameImage image = blankFrame(world.width(), world.height(), depth);
    // The world's rows may be longer than their pixels, so they are copied one by one: the source
    // advances by rowbytes(), the packed image by this length.
    const std::size_t rowBytes = static_cast<std::size_t>(world.width()) * bytesPerPixel(depth);
    for (int y = 0; y < world.height(); ++y)
        std::memcpy(image.bytes.data() + static_cast<std::size_t>(y) * rowBytes,
                    world.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(world.rowbytes()), rowBytes);
    return image;
}

// The host's message a line each: the effect may end lines with '\r' (as
// After Effects messages do) or '\n'.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further line end this is the end of the text, and the loop stops after that
        // piece. Empty pieces are dropped, so "a\r\nb" gives two lines, not three.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

standin::RenderOptions frameOptions(int64_t frame, int32_t depth, Ratio downsample) {
    standin::RenderOptions options;
    options.frame = static_cast<double>(frame);
    options.depth = static_cast<standin::Depth>(depth);
    options.downsample = {static_cast<A_long>(downsample.num), static_cast<A_u_long>(downsample.den)};
    return options;
}

FrameImage frameImage(const EffectSession& session, int64_t frame, const standin::RenderOptions& options,
                      const standin::FrameResult& result) {
    const std::string at = "frame " + std::to_string(frame) + ": ";
    // A pre-render failure comes first, since it explains why there is no render result to look
    // at.
    if (result.preRenderErr != PF_Err_NONE)
        throw RenderError(at + "the effect's pre-render failed with " + hostErrorText(result.preRenderErr));
    // Tested before the general error below, which would otherwise report a cancel as an ordinary
    // failure. After cancelFrames no user interrupt is pending, so stopIfInterrupted returns and
    // the RenderError is thrown.
    if (result.renderErr == PF_Interrupt_CANCEL) {
        stopIfInterrupted();  // the user's cancel: the frame stopped within a step
        throw RenderError(at + "the effect stopped the render as cancelled, with nobody cancelling it");
    }
    const std::vector<std::string> message = messageLines(result.renderMessage);
    if (result.renderErr != PF_Err_NONE) {
        std::string line = at + "the effect's render failed with " + hostErrorText(result.renderErr);
        if (message.empty()) throw RenderError(line);
        throw RenderError(line + ": " + message.front(), {message.begin() + 1, message.end()});
    }
    // Frames render on several threads, so the listener may be called by more than one at once and
    // must do its own locking.
    if (!message.empty() && session.onWarning) {
        std::string text = message.front();
        for (std::size_t i = 1; i < message.size(); ++i) text += " " + message[i];
        session.onWarning(frame, text);
    }
    if (!result.rendered || result.output.empty()) {
        // The host shows nothing for a frame the effect declined to render.
        const PF_RationalScale factor = options.downsample;
        const standin::Layer& comp = session.instance->inputLayer();
        // The blank frame needs the downsampled size, not the composition's, to match the rendered
        // frames: at a factor of 1/2, 1920 x 1080 becomes 960 x 540.
        return blankFrame(standin::scaledExtent(comp.width, factor), standin::scaledExtent(comp.height, factor),
                          static_cast<int32_t>(options.depth));
    }
    return frameFromWorld(result.output);
}

}  // namespace

std::unique_ptr<EffectSession> openEffect(const std::filesystem::path& plugin, HostKind host, FrameRate fps,
                                          const std::atomic<bool>* cancel,
                                          const std::vector<standin::OfferedSuite>& offered) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as not found instead of
    // throwing a filesystem error.
    if (!std::filesystem::is_regular_file(plugin, ec))
        throw RenderError("effect module " + quoteText(plugin.string()) + " not found (--plugin PATH names another)");
    standin::HostOptions options;
    options.app = host == HostKind::premiere ? standin::HostApp::PremierePro : standin::HostApp::AfterEffects;
    if (fps.den == 1) {
        options.framesPerSecond = fps.num;
        // 24 fps gives a scale of 2400, so frame 5 is at 500 / 2400 = 5 / 24 s.
        options.timeScale = static_cast<A_u_long>(fps.num) * TIME_STEP;
    } else {
        // As the host gives such a rate: 29.97 fps is a step of 1001 in a scale of 30000.
        options.timeScale = static_cast<A_u_long>(fps.num);
        // At 30000 / 1001, frame 30 is at 30 * 1001 / 30000 = 1.001 s.
        options.timeStep = fps.den;
    }
    // The host is given the pointer, not the flag's present value, so the flag must stay alive
    // while frames can render.
    options.abortFlag = cancel;
    options.offeredSuites = offered;

    // Created before the host because the progress callback keeps the address of onSteps. The
    // session must therefore stay at this heap address; only the unique_ptr may move.
    auto session = std::make_unique<EffectSession>();
    // The listener is looked up through the pointer at each call, so one set after opening is
    // heard and a cleared one is skipped.
    options.progress = [listener = &session->onSteps](double frame, A_long done, A_long total) {
        if (*listener) (*listener)(std::llround(frame), done, total);
    };
    try {
        session->host = std::make_unique<standin::Host>(plugin.string(), options);
    } catch (const standin::ModuleError& e) {
        throw RenderError(e.what());
    }
    if (const auto r = session->host->globalSetup(); r.err != PF_Err_NONE)
        throw RenderError("the effect's global set-up failed with " + hostErrorText(r.err));
    if (const auto r = session->host->paramsSetup(); r.err != PF_Err_NONE)
        throw RenderError("the effect's parameter set-up failed with " + hostErrorText(r.err));
    session->instance.emplace(session->host->createInstance());
    if (session->instance->setupResult() != PF_Err_NONE)
        throw RenderError("the effect's sequence set-up failed with " +
                          hostErrorText(session->instance->setupResult()));
    // Built only after parameter set-up, which is when the effect declares its controls;
    // chooseLayer searches this table by name.
    session->table = paramTableFromDeclared(session->host->params());
    return session;
}

void checkCompositionFits(int32_t width, int32_t height, int32_t depth) {
    // Worked out in double, so a huge width times height cannot overflow an integer. For 1920 x
    // 1080 with 16 bytes per Argb and 4 bytes per output pixel, that is 40 bytes a pixel, about 79
    // MiB, plus the solver's 691 MiB.
    const double pixels = static_cast<double>(width) * height;
    // The input layer (float ARGB), the output world and its copy, and the encoder's buffer.
    const double bytes = pixels * (sizeof(standin::Argb) + 2.0 * bytesPerPixel(depth) + 16.0) + SOLVER_BYTES;
    const double physical = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    // A fifth of the memory is left for everything else: a machine with 8 GiB accepts up to 6.4
    // GiB. If the page count is unknown, sysconf gives -1, the product is negative and the check
    // is skipped.
    if (physical > 0 && bytes > 0.8 * physical) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "a %d x %d composition at %d bits needs about %.1f GiB of memory; this machine has %.1f GiB",
                      width, height, depth, bytes / (1 << 30), physical / (1 << 30));
        throw RenderError(text);
    }
}

void setComposition(EffectSession& session, int32_t width, int32_t height) {
    session.instance->setInputLayer(standin::Layer::solid(width, height));
}

void setSourceLayer(EffectSession& session, const StraightImage& image, const LayerSpec& spec) {
    // Compared exactly, case included, with the name in the session's table.
    chooseLayer(session, "Source Layer", image, spec);
}

void setColliderLayer(EffectSession& session, const StraightImage& image, const LayerSpec& spec) {
    chooseLayer(session, "Collider Layer", image, spec);
}

void applyParams(EffectSession& session, const std::vector<ParamSetting>& settings) {
    for (const auto& setting : settings) {
        if (!setting.animated) {
            // A value that is not animated is the first key's, whose frame number is ignored. The
            // list must hold at least one key, as front() needs one.
            session.instance->setValue(setting.info->id, setting.keys.front().second);
            continue;
        }
        for (const auto& [frame, value] : setting.keys) session.instance->setKeyframe(setting.info->id, frame, value);
    }
}

void renderEffectFrames(EffectSession& session, const FrameList& frames, int32_t depth, Ratio downsample, int threads,
                  const FrameDone& done) {
    std::vector<standin::RenderOptions> options;
    options.reserve(frames.size());
    // One entry per frame, in list order, because the callback below uses the same index for both
    // frames and options.
    for (const int64_t k : frames) options.push_back(frameOptions(k, depth, downsample));
    session.instance->renderFrames(options, threads, [&](std::size_t i, standin::FrameResult&& result) {
        // The inner function refers to this result and to locals of this call, so it may only be
        // used while `done` runs. Checking and copying wait until `done` calls it, which puts that
        // work on the render thread and lets `done` catch what it throws.
        done(i, [&] { return frameImage(session, frames[i], options[i], result); });
    });
}

void cancelFrames(EffectSession& session) { session.host->abortAfter(0); }

std::vector<std::string> hostFindings(const EffectSession& session) { return session.host->violations(); }

}  // namespace zarnet
