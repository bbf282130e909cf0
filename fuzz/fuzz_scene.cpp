// Scene files: the reader and the checks of their parameters against the
// effect's controls. Any input either loads or is refused with a RenderError;
// anything else escaping (or a crash) is a fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "render/params/param_settings.h"
#include "render/cli/render_error.h"
#include "render/scene/scene.h"

using namespace zarnet;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareEffectModule();
    fuzz::effectParams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Scene scene = parseScene(text, "fuzz.json", "/nonexistent");
        resolveParams(fuzz::effectParams(), scene.params, {});
    } catch (const RenderError&) {
        // refused with a message: the sound answer to a bad scene
    } catch (const std::exception& e) {
        fuzz::fail(std::string("not a RenderError: ") + e.what());
    }
    return 0;
}
