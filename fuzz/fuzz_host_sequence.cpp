// Host command sequences through the stand-in into the effect module: random
// orders and repeats of module, parameter, sequence and frame commands, with
// abandoned pre-renders, failing checkouts and handles, missing suites and
// stored sequence data that was cut or altered. A crash, a sanitizer report
// or a strict-host finding (misuse of the host by the module) is a fault.
//
// The module sees no OpenCL device (see fuzz_support.h), so frames take its
// no-device path: everything up to the solver runs, a few milliseconds a
// sequence (scripts/fuzz.sh caps inputs at 512 bytes, about a hundred commands). Values stay within what a host can send: fixed-point points and
// angles, sliders within their valid range, choices that exist.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "standin/host.h"

using namespace zarnet;
using namespace zarnet::standin;

namespace {

const char* const SUITES[] = {kAEGPUtilitySuite, kAEGPPFInterfaceSuite, kAEGPEffectSuite,
                              kAEGPStreamSuite,  kAEGPDynamicStreamSuite, kAEGPLayerSuite};
const PF_Err ERRORS[] = {PF_Err_OUT_OF_MEMORY, PF_Err_INTERNAL_STRUCT_DAMAGED, PF_Err_BAD_CALLBACK_PARAM,
                         PF_Interrupt_CANCEL};
const int FRAME_RATES[] = {24, 25, 30, 60};
constexpr int MAX_INSTANCES = 3;
constexpr int MAX_LAYER_SIDE = 40;

PF_Err anyError(FuzzedDataProvider& in) { return in.PickValueInArray(ERRORS); }

double anyFixed(FuzzedDataProvider& in) { return in.ConsumeIntegral<std::int32_t>() / 65536.0; }

// A value the host can hand over for this control.
ParamValue anyValue(FuzzedDataProvider& in, const DeclaredParam& param, int layerCount) {
    const PF_ParamDef& def = param.def;
    switch (param.type()) {
    case PF_Param_FLOAT_SLIDER:
        return ParamValue::number(in.ConsumeFloatingPointInRange(def.u.fs_d.valid_min, def.u.fs_d.valid_max));
    case PF_Param_SLIDER:
        return ParamValue::number(in.ConsumeIntegralInRange<int>(def.u.sd.valid_min, def.u.sd.valid_max));
    case PF_Param_POPUP: return ParamValue::number(in.ConsumeIntegralInRange<int>(1, def.u.pd.num_choices));
    case PF_Param_CHECKBOX: return ParamValue::number(in.ConsumeBool() ? 1 : 0);
    case PF_Param_ANGLE: return ParamValue::number(anyFixed(in));
    case PF_Param_POINT: return ParamValue::point(anyFixed(in), anyFixed(in));
    case PF_Param_COLOR:
        return ParamValue::color(in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                                 in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>());
    case PF_Param_LAYER: return ParamValue::layer(in.ConsumeIntegralInRange(0, layerCount + 1));
    default: return ParamValue::number(0);
    }
}

double anyTransform(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange(-200, 200);
    case 1: return in.ConsumeFloatingPointInRange(-1e6, 1e6);
    case 2: return 0;
    default: return in.ConsumeFloatingPoint<double>();  // any finite value
    }
}

Layer anyLayer(FuzzedDataProvider& in) {
    const int width = in.ConsumeIntegralInRange(1, MAX_LAYER_SIDE);
    const int height = in.ConsumeIntegralInRange(1, MAX_LAYER_SIDE);
    const float a = in.ConsumeProbability<float>();
    Layer layer = Layer::solid(width, height, Argb{a, a * in.ConsumeProbability<float>(), a * 0.5f, 0});
    if (in.ConsumeBool()) {
        layer.positionX = anyTransform(in);
        layer.positionY = anyTransform(in);
        layer.anchorX = anyTransform(in);
        layer.anchorY = anyTransform(in);
        layer.scaleX = anyTransform(in);
        layer.scaleY = anyTransform(in);
    }
    layer.isText = in.ConsumeBool();
    return layer;
}

RenderOptions anyRender(FuzzedDataProvider& in) {
    RenderOptions options;
    // Pre-render samples the emitter path from time zero: short times keep sequences fast.
    options.frame = in.ConsumeIntegralInRange(-3, 40);
    if (in.ConsumeBool()) options.frame += in.ConsumeProbability<double>();
    options.depth = in.PickValueInArray({Depth::Bits8, Depth::Bits16, Depth::Bits32});
    const auto den = in.ConsumeIntegralInRange<A_u_long>(1, 8);
    options.downsample = {1, den};
    options.rowPaddingBytes = in.ConsumeIntegralInRange(0, 24);
    return options;
}

// Stored sequence data as a project file might give it back.
std::optional<std::vector<std::uint8_t>> anyStored(FuzzedDataProvider& in, const std::vector<std::uint8_t>& saved) {
    std::vector<std::uint8_t> bytes = saved;
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: return std::nullopt;
    case 1: return bytes;
    case 2: bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size())); return bytes;
    case 3:
        if (!bytes.empty()) bytes[in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] ^= in.ConsumeIntegral<std::uint8_t>();
        return bytes;
    default: return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 96));
    }
}

HostOptions anyOptions(FuzzedDataProvider& in) {
    HostOptions options;
    options.app = in.ConsumeIntegralInRange(0, 7) == 0 ? HostApp::PremierePro : HostApp::AfterEffects;
    options.framesPerSecond = in.PickValueInArray(FRAME_RATES);
    options.timeScale = static_cast<A_u_long>(options.framesPerSecond) * in.ConsumeIntegralInRange<A_u_long>(1, 100);
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        for (const char* suite : SUITES)
            if (in.ConsumeBool()) options.missingSuites.push_back({suite, -1});
    }
    options.registerWithAegpFails = in.ConsumeIntegralInRange(0, 15) == 0;
    options.nullBasicSuite = in.ConsumeIntegralInRange(0, 31) == 0;
    // Small layers keep each command's worlds small, so sequences run fast.
    options.inputWidth = in.ConsumeIntegralInRange(1, MAX_LAYER_SIDE);
    options.inputHeight = in.ConsumeIntegralInRange(1, MAX_LAYER_SIDE);
    return options;
}

class Sequence {
public:
    explicit Sequence(FuzzedDataProvider& in) : in_(in), host_(fuzz::effectModulePath(), anyOptions(in)) {}

    void run() {
        if (in_.ConsumeIntegralInRange(0, 15) == 0) host_.faults().addParamFailsAtPosition = in_.ConsumeIntegralInRange(0, 80);
        // The host drops an effect whose set-up fails, and sets it down.
        if (host_.globalSetup().err == PF_Err_NONE && host_.paramsSetup().err == PF_Err_NONE) {
            host_.faults().addParamFailsAtPosition.reset();
            adopt(host_.createInstance());
            while (in_.remaining_bytes() > 0) step();
        }
        host_.globalSetdown();
        instances_.clear();
        if (!host_.violations().empty()) fuzz::fail("strict host: " + host_.violations().front());
    }

private:
    void adopt(EffectInstance instance) { instances_.push_back(std::move(instance)); }

    EffectInstance* pick() {
        if (instances_.empty()) return nullptr;
        return &instances_[in_.ConsumeIntegralInRange<std::size_t>(0, instances_.size() - 1)];
    }

    const DeclaredParam& anyParam() {
        const auto& params = host_.params();
        return params[in_.ConsumeIntegralInRange<std::size_t>(1, params.size() - 1)];
    }

    void step() {
        const int op = in_.ConsumeIntegralInRange(0, 22);
        if (op == 0) { host_.about(); return; }
        if (op == 1) {  // the host unloads and reloads the effect
            host_.globalSetdown();
            instances_.clear();
            if (host_.globalSetup().err != PF_Err_NONE || host_.paramsSetup().err != PF_Err_NONE) {
                in_.ConsumeRemainingBytes<std::uint8_t>();
                return;
            }
            adopt(host_.createInstance());
            return;
        }
        if (op == 2 && instances_.size() < MAX_INSTANCES) { adopt(host_.createInstance()); return; }
        if (op == 3 && instances_.size() < MAX_INSTANCES) { adopt(host_.restoreInstance(anyStored(in_, saved_))); return; }
        if (op == 4 && !instances_.empty()) {  // the user deletes the effect
            instances_.erase(instances_.begin() + in_.ConsumeIntegralInRange<std::ptrdiff_t>(0, instances_.size() - 1));
            return;
        }
        if (op == 5) { setFault(); return; }
        if (op == 6) { host_.faults() = {}; return; }
        EffectInstance* fx = pick();
        if (fx == nullptr) return;
        const int layers = layerCount_;
        switch (op) {
        case 7: case 8: fx->setValue(anyParam().id(), anyValueOf()); break;
        case 9: {
            const DeclaredParam& param = anyParam();
            fx->setKeyframe(param.id(), in_.ConsumeIntegralInRange(-5, 60), anyValue(in_, param, layers));
            break;
        }
        case 10: fx->setInputLayer(anyLayer(in_)); break;
        case 11: layerCount_ = fx->addLayer(anyLayer(in_)); break;
        case 12: fx->updateParamsUi(in_.ConsumeIntegralInRange(0, 300)); break;
        case 13: fx->userChangedParam(in_.ConsumeIntegralInRange<int>(1, host_.params().size() - 1), in_.ConsumeIntegralInRange(0, 300)); break;
        case 14: fx->userChangedParamWithoutExtra(); break;
        case 15: fx->resetup(); break;
        case 16: saved_ = fx->sequenceDataBytes(); break;
        case 17:
            if (host_.app() == HostApp::AfterEffects) fx->preRenderOnly(anyRender(in_));  // abandoned
            break;
        case 18: fx->renderWithRenderCommand(anyRender(in_)); break;
        case 19: fx->setdown(); instances_.erase(instances_.begin() + (fx - instances_.data())); break;
        default: fx->renderFrame(anyRender(in_)); break;
        }
    }

    ParamValue anyValueOf() { return anyValue(in_, anyParam(), layerCount_); }

    void setFault() {
        HostFaults& faults = host_.faults();
        switch (in_.ConsumeIntegralInRange(0, 5)) {
        case 0: faults.paramCheckout[in_.ConsumeIntegralInRange(0, 80)] = anyError(in_); break;
        case 1: faults.layerCheckout[in_.ConsumeIntegralInRange(0, 80)] = anyError(in_); break;
        case 2: faults.layerPixelsCheckout[in_.ConsumeIntegralInRange(0, 80)] = anyError(in_); break;
        case 3: faults.outputCheckout = anyError(in_); break;
        case 4: faults.newHandleFails = in_.ConsumeBool(); break;
        default: faults.lockHandleFails = in_.ConsumeBool(); break;
        }
    }

    FuzzedDataProvider& in_;
    Host host_;
    std::vector<EffectInstance> instances_;  // after host_: set down before it unloads
    std::vector<std::uint8_t> saved_;
    int layerCount_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareEffectModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Sequence(in).run();
    return 0;
}
