// Parameter values as a user writes them: for one control picked by the
// first byte, or as a whole --set KEY=VALUE. Refusals are RenderErrors;
// anything else escaping (or a crash) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "render/params/param_settings.h"
#include "render/params/value_text.h"
#include "render/cli/render_error.h"

using namespace zarnet;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareEffectModule();
    fuzz::effectParams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ParamTable& table = fuzz::effectParams();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] == 0xff) {
            resolveParams(table, {}, {text});  // a --set argument
        } else {
            const ParamInfo& info = table[data[0] % table.size()];
            if (holdsValue(info.kind)) parseParamValue(info, text, "--set");
        }
    } catch (const RenderError&) {
    } catch (const std::exception& e) {
        fuzz::fail(std::string("not a RenderError: ") + e.what());
    }
    return 0;
}
