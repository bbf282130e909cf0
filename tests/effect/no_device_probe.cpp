// Renders frames of the module in every depth and host, for a process started
// without an OpenCL platform. Exit 0 when each frame succeeded fully transparent.

#include <cstdio>

#include "tests/effect/module_fixture.h"

using namespace zarnet;
using namespace zarnet::testing;

// Walks six combinations, two hosts by three depths, with one instance per host, and carries on
// after a bad frame so that a single run reports them all. The instance is set down before the
// host's violations are read, so anything recorded during teardown counts too.
int main() {
    int failures = 0;
    for (standin::HostApp app : {standin::HostApp::AfterEffects, standin::HostApp::PremierePro}) {
        standin::HostOptions options;
        options.app = app;
        auto host = loadedHost(options);
        auto fx = host->createInstance();
        fx.setInputLayer(standin::Layer::solid(64, 36));
        for (standin::Depth depth : {standin::Depth::Bits8, standin::Depth::Bits16, standin::Depth::Bits32}) {
            const standin::FrameResult frame = fx.renderFrame({.frame = 2, .depth = depth});
            // An output with no pixels has nothing that could be non-zero, so emptiness is tested
            // separately and counts as a failure.
            const bool ok = frame.rendered && frame.renderErr == PF_Err_NONE && !frame.output.empty() &&
                            allZero(frame.output);
            if (!ok) {
                std::printf("app %d depth %d: rendered %d err %d transparent %d\n", int(app), int(depth),
                            frame.rendered, frame.renderErr, allZero(frame.output));
                ++failures;
            }
        }
        fx.setdown();
        if (!host->violations().empty()) {
            for (const auto& v : host->violations()) std::printf("violation: %s\n", v.c_str());
            // Adds one per host, however many violations were printed.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
