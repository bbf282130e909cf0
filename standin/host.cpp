// Module loading and the command driver: builds in_data/out_data the way
// After Effects does, sends each command and checks afterwards that the
// effect gave back everything it borrowed during it.

#include "standin/host.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "standin/host_state.h"

namespace zarnet::standin {

namespace detail {

namespace {

thread_local HostState* ACTIVE_HOST = nullptr;

class ActiveHostScope {
public:
    ActiveHostScope(HostState* host, CallContext* context)
        : host_(host), previousHost_(ACTIVE_HOST), previousContext_(host->current) {
        ACTIVE_HOST = host;
        host->current = context;
    }
    ~ActiveHostScope() {
        host_->current = previousContext_;
        ACTIVE_HOST = previousHost_;
    }
    ActiveHostScope(const ActiveHostScope&) = delete;
    ActiveHostScope& operator=(const ActiveHostScope&) = delete;

private:
    HostState* host_;
    HostState* previousHost_;
    CallContext* previousContext_;
};

std::string commandName(PF_Cmd cmd) {
    switch (cmd) {
        case PF_Cmd_ABOUT: return "PF_Cmd_ABOUT";
        case PF_Cmd_GLOBAL_SETUP: return "PF_Cmd_GLOBAL_SETUP";
        case PF_Cmd_GLOBAL_SETDOWN: return "PF_Cmd_GLOBAL_SETDOWN";
        case PF_Cmd_PARAMS_SETUP: return "PF_Cmd_PARAMS_SETUP";
        case PF_Cmd_SEQUENCE_SETUP: return "PF_Cmd_SEQUENCE_SETUP";
        case PF_Cmd_SEQUENCE_RESETUP: return "PF_Cmd_SEQUENCE_RESETUP";
        case PF_Cmd_SEQUENCE_SETDOWN: return "PF_Cmd_SEQUENCE_SETDOWN";
        case PF_Cmd_FRAME_SETUP: return "PF_Cmd_FRAME_SETUP";
        case PF_Cmd_RENDER: return "PF_Cmd_RENDER";
        case PF_Cmd_FRAME_SETDOWN: return "PF_Cmd_FRAME_SETDOWN";
        case PF_Cmd_USER_CHANGED_PARAM: return "PF_Cmd_USER_CHANGED_PARAM";
        case PF_Cmd_UPDATE_PARAMS_UI: return "PF_Cmd_UPDATE_PARAMS_UI";
        case PF_Cmd_SMART_PRE_RENDER: return "PF_Cmd_SMART_PRE_RENDER";
        case PF_Cmd_SMART_RENDER: return "PF_Cmd_SMART_RENDER";
        default: return "command " + std::to_string(cmd);
    }
}

// After a command: whatever the effect borrowed during it must be back.
void checkBalance(HostState& host, CallContext& context) {
    const std::string during = " during " + commandName(context.cmd);
    for (const auto& [record, outstanding] : context.outstanding) {
        host.violation("parameter at position " + std::to_string(outstanding.position) +
                       " checked out and never checked in" + during);
    }
    for (const auto& [key, count] : context.suites) {
        if (count != 0) host.violation("suite " + key + " acquired " + std::to_string(count) + " more time(s) than released" + during);
    }
    if (!host.liveEffects.empty()) {
        host.violation(std::to_string(host.liveEffects.size()) + " AEGP effect handle(s) never disposed" + during);
        for (auto* effect : host.liveEffects) delete effect;
        host.liveEffects.clear();
    }
    if (!host.liveStreams.empty()) {
        host.violation(std::to_string(host.liveStreams.size()) + " AEGP stream(s) never disposed" + during);
        for (auto* stream : host.liveStreams) delete stream;
        host.liveStreams.clear();
    }
    if (!host.liveStreamValues.empty()) {
        host.violation(std::to_string(host.liveStreamValues.size()) + " AEGP stream value(s) never disposed" + during);
        host.liveStreamValues.clear();
    }
}

}  // namespace

HostState* activeHost() { return ACTIVE_HOST; }

PF_Handle HostState::newHandle(std::size_t size) {
    auto record = std::make_unique<HandleRecord>();
    record->bytes.assign(size, 0);
    record->block = record->bytes.data();
    PF_Handle handle = &record->block;
    handles[handle] = std::move(record);
    return handle;
}

void HostState::disposeHandle(PF_Handle handle) { handles.erase(handle); }

PF_Err HostState::call(PF_Cmd cmd, InstanceState* instance, FrameState* frame, double atFrame,
                       PF_ParamDef** paramArray, PF_LayerDef* output, void* extra, PF_OutData& out) {
    CallContext context;
    context.cmd = cmd;
    context.instance = instance;
    context.frame = frame;
    if (frame != nullptr) {
        context.factor = frame->options.downsample;
        context.depth = frame->options.depth;
        context.rowPaddingBytes = frame->options.rowPaddingBytes;
    }

    PF_InData in{};
    in.inter = interactCallbacks();
    in.utils = utilCallbacks();
    in.effect_ref = instance != nullptr ? &instance->ref : &moduleRef;
    in.quality = 1;  // high quality
    in.version = PF_SpecVersion{PF_Vers_MAJOR, PF_Vers_MINOR};
    in.appl_id = options.app == HostApp::PremierePro ? PF_APPL_ID_PREMIERE : PF_APPL_ID_AE;
    in.num_params = static_cast<A_long>(params.size());
    in.time_step = timeStep();
    in.local_time_step = in.time_step;
    in.time_scale = options.timeScale;
    in.current_time = static_cast<A_long>(std::llround(atFrame * in.time_step));
    in.total_time = 10 * static_cast<A_long>(options.timeScale);
    in.downsample_x = in.downsample_y = context.factor;
    in.pixel_aspect_ratio = {1, 1};
    if (instance != nullptr) {
        const Layer& input = instance->layers.at(instance->inputLayerId);
        in.width = input.width;
        in.height = input.height;
        in.extent_hint = {0, 0, input.width, input.height};
        in.sequence_data = instance->sequenceData;
    }
    in.pica_basicP = options.nullBasicSuite ? nullptr : basicSuite();
    in.global_data = globalData;

    out = PF_OutData{};
    out.global_data = globalData;
    out.sequence_data = in.sequence_data;
    out.width = in.width;
    out.height = in.height;

    PF_Err err = PF_Err_NONE;
    {
        ActiveHostScope scope(this, &context);
        try {
            err = entry(cmd, &in, &out, paramArray, output, extra);
        } catch (...) {
            violation("an exception left EffectMain during " + commandName(cmd));
            err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
    }
    checkBalance(*this, context);
    return err;
}

}  // namespace detail

using detail::CallContext;
using detail::FramePhase;
using detail::FrameState;
using detail::HostState;
using detail::InstanceState;

namespace {

InstanceState& alive(const std::shared_ptr<InstanceState>& state) {
    if (!state || state->host == nullptr) throw std::logic_error("effect instance used after its host set it down");
    return *state;
}

int positionOf(const HostState& host, int id) {
    for (const DeclaredParam& param : host.params) {
        if (param.position > 0 && param.id() == id) return param.position;
    }
    throw std::invalid_argument("no parameter with id " + std::to_string(id));
}

// params[] for the commands that pass every value: owned records plus the
// pointer array the effect indexes.
struct ParamArray {
    std::vector<PF_ParamDef> records;
    std::vector<PF_ParamDef*> pointers;
    std::vector<std::unique_ptr<World>> worlds;

    ParamArray(const InstanceState& instance, double frame, const CallContext& context) {
        const std::size_t count = instance.host->params.size();
        records.resize(count);
        worlds.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            records[i] = detail::paramRecord(instance, static_cast<int>(i), frame, context, &worlds[i]);
        }
        for (PF_ParamDef& record : records) pointers.push_back(&record);
    }
};

CallContext contextOf(const RenderOptions* options) {
    CallContext context;
    if (options != nullptr) {
        context.factor = options->downsample;
        context.depth = options->depth;
        context.rowPaddingBytes = options->rowPaddingBytes;
    }
    return context;
}

// Sends one instance command; the host keeps the sequence data the effect leaves in out_data.
CommandResult instanceCommand(InstanceState& instance, PF_Cmd cmd, double frame, PF_ParamDef** params,
                              PF_LayerDef* output, void* extra, FrameState* frameState = nullptr) {
    CommandResult result;
    result.err = instance.host->call(cmd, &instance, frameState, frame, params, output, extra, result.out);
    instance.sequenceData = result.out.sequence_data;
    return result;
}

CommandResult uiCommand(InstanceState& instance, PF_Cmd cmd, double frame, void* extra) {
    ParamArray params(instance, frame, contextOf(nullptr));
    return instanceCommand(instance, cmd, frame, params.pointers.data(), nullptr, extra);
}

std::shared_ptr<InstanceState> newInstance(HostState& host) {
    auto state = std::make_shared<InstanceState>();
    state->host = &host;
    state->ref = _PF_ProgressInfo{&host, state.get()};
    state->comp = _AEGP_CompH{state.get()};
    state->layers[state->inputLayerId] = Layer::solid(320, 180);
    host.instances.push_back(state);
    return state;
}

CommandResult setdownInstance(InstanceState& instance) {
    if (!instance.live) return {};
    HostState& host = *instance.host;
    const PF_Handle before = instance.sequenceData;
    CommandResult result = instanceCommand(instance, PF_Cmd_SEQUENCE_SETDOWN, 0, nullptr, nullptr, nullptr);
    instance.live = false;
    if (before != nullptr && host.handles.count(before) != 0) {
        host.violation("sequence data not disposed at PF_Cmd_SEQUENCE_SETDOWN");
        host.disposeHandle(before);
    }
    instance.sequenceData = nullptr;
    return result;
}

// After Effects: pre-render, then (unless abandoned) smart render; the
// pre-render data is released by the host afterwards either way.
FrameResult smartFrame(InstanceState& instance, const RenderOptions& options, bool abandon) {
    HostState& host = *instance.host;
    FrameResult result;
    FrameState frame;
    frame.result = &result;
    frame.options = options;
    const Layer& input = instance.layers.at(instance.inputLayerId);
    const PF_LRect full{0, 0, scaledExtent(input.width, options.downsample),
                        scaledExtent(input.height, options.downsample)};
    const short bitdepth = static_cast<short>(options.depth);

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = full;
    preInput.output_request.channel_mask = 0xF;  // alpha, red, green, blue
    preInput.bitdepth = bitdepth;
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, detail::preRenderCallbacks()};
    frame.phase = FramePhase::PreRender;
    result.preRenderErr = instanceCommand(instance, PF_Cmd_SMART_PRE_RENDER, options.frame, nullptr, nullptr,
                                          &preExtra, &frame).err;
    result.preRenderOutput = preOutput;

    const PF_LRect& rect = preOutput.result_rect;
    const bool render = !abandon && result.preRenderErr == PF_Err_NONE && rect.right > rect.left &&
                        rect.bottom > rect.top;
    if (render) {
        result.output = World(rect.right - rect.left, rect.bottom - rect.top, options.depth, options.rowPaddingBytes);
        PF_SmartRenderInput smartInput{};
        smartInput.output_request = preInput.output_request;
        smartInput.output_request.rect = rect;
        smartInput.bitdepth = bitdepth;
        smartInput.pre_render_data = preOutput.pre_render_data;
        PF_SmartRenderExtra smartExtra{&smartInput, detail::smartRenderCallbacks()};
        frame.phase = FramePhase::SmartRender;
        result.renderErr = instanceCommand(instance, PF_Cmd_SMART_RENDER, options.frame, nullptr, nullptr,
                                           &smartExtra, &frame).err;
        result.rendered = true;
    }
    frame.phase = FramePhase::None;

    if (preOutput.pre_render_data != nullptr) {
        if (preOutput.delete_pre_render_data_func != nullptr) {
            try {
                preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
            } catch (...) {
                host.violation("an exception left delete_pre_render_data_func");
            }
            result.preRenderDataDeleted = true;
        } else if (!render) {
            host.violation("pre-render data of an abandoned frame leaks: no delete_pre_render_data_func");
        }
    }
    return result;
}

// PF_Cmd_FRAME_SETUP, PF_Cmd_RENDER and PF_Cmd_FRAME_SETDOWN with params[]
// at the frame's time and a zeroed output of the (downsampled) input's size.
FrameResult renderCommandFrame(InstanceState& instance, const RenderOptions& options) {
    FrameResult result;
    FrameState frame;
    frame.result = &result;
    frame.options = options;
    frame.phase = FramePhase::Render;
    const Layer& input = instance.layers.at(instance.inputLayerId);
    result.output = World(scaledExtent(input.width, options.downsample), scaledExtent(input.height, options.downsample),
                          options.depth, options.rowPaddingBytes);
    ParamArray params(instance, options.frame, contextOf(&options));
    PF_LayerDef* output = &result.output.effectWorld();
    const PF_Err setupErr = instanceCommand(instance, PF_Cmd_FRAME_SETUP, options.frame, params.pointers.data(),
                                            output, nullptr, &frame).err;
    if (setupErr == PF_Err_NONE) {
        result.renderErr = instanceCommand(instance, PF_Cmd_RENDER, options.frame, params.pointers.data(), output,
                                           nullptr, &frame).err;
        result.rendered = true;
        instanceCommand(instance, PF_Cmd_FRAME_SETDOWN, options.frame, params.pointers.data(), output, nullptr, &frame);
    } else {
        result.renderErr = setupErr;
    }
    return result;
}

}  // namespace

// ---------------- EffectInstance ----------------

EffectInstance::EffectInstance(std::shared_ptr<InstanceState> state) : state_(std::move(state)) {}
EffectInstance::EffectInstance(EffectInstance&&) noexcept = default;

EffectInstance& EffectInstance::operator=(EffectInstance&& other) noexcept {
    if (this != &other) {
        if (state_ && state_->host != nullptr) setdownInstance(*state_);
        state_ = std::move(other.state_);
    }
    return *this;
}

EffectInstance::~EffectInstance() {
    if (state_ && state_->host != nullptr) setdownInstance(*state_);
}

PF_Err EffectInstance::setupResult() const { return alive(state_).setupErr; }

void EffectInstance::setInputLayer(Layer layer) { alive(state_).layers[state_->inputLayerId] = std::move(layer); }

int EffectInstance::addLayer(Layer layer) {
    InstanceState& instance = alive(state_);
    const int id = instance.nextLayerId++;
    instance.layers[id] = std::move(layer);
    return id;
}

Layer& EffectInstance::layer(int id) {
    auto found = alive(state_).layers.find(id);
    if (found == state_->layers.end()) throw std::invalid_argument("no layer with id " + std::to_string(id));
    return found->second;
}

const Layer& EffectInstance::inputLayer() const { return alive(state_).layers.at(state_->inputLayerId); }

void EffectInstance::setValue(int id, ParamValue value) {
    InstanceState& instance = alive(state_);
    instance.tracks[positionOf(*instance.host, id)].setConstant(value);
}

void EffectInstance::setKeyframe(int id, double frame, ParamValue value) {
    InstanceState& instance = alive(state_);
    const int position = positionOf(*instance.host, id);
    auto [track, created] = instance.tracks.try_emplace(position, detail::valueAt(instance, position, frame));
    track->second.setKey(frame, value);
}

ParamValue EffectInstance::valueAt(int id, double frame) const {
    const InstanceState& instance = alive(state_);
    return detail::valueAt(instance, positionOf(*instance.host, id), frame);
}

CommandResult EffectInstance::updateParamsUi(double frame) {
    return uiCommand(alive(state_), PF_Cmd_UPDATE_PARAMS_UI, frame, nullptr);
}

CommandResult EffectInstance::userChangedParam(int position, double frame) {
    PF_UserChangedParamExtra extra{position};
    return uiCommand(alive(state_), PF_Cmd_USER_CHANGED_PARAM, frame, &extra);
}

CommandResult EffectInstance::userChangedParamWithoutExtra(double frame) {
    return uiCommand(alive(state_), PF_Cmd_USER_CHANGED_PARAM, frame, nullptr);
}

CommandResult EffectInstance::resetup() {
    return instanceCommand(alive(state_), PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr);
}

CommandResult EffectInstance::setdown() { return setdownInstance(alive(state_)); }

FrameResult EffectInstance::renderFrame(const RenderOptions& options) {
    InstanceState& instance = alive(state_);
    if (instance.host->options.app == HostApp::PremierePro) return renderCommandFrame(instance, options);
    return smartFrame(instance, options, false);
}

FrameResult EffectInstance::preRenderOnly(const RenderOptions& options) {
    InstanceState& instance = alive(state_);
    if (instance.host->options.app == HostApp::PremierePro) {
        throw std::logic_error("Premiere Pro sends no smart pre-render");
    }
    return smartFrame(instance, options, true);
}

FrameResult EffectInstance::renderWithRenderCommand(const RenderOptions& options) {
    return renderCommandFrame(alive(state_), options);
}

PF_Handle EffectInstance::sequenceData() const { return alive(state_).sequenceData; }

std::vector<std::uint8_t> EffectInstance::sequenceDataBytes() const {
    const InstanceState& instance = alive(state_);
    auto found = instance.host->handles.find(instance.sequenceData);
    if (found == instance.host->handles.end()) return {};
    return found->second->bytes;
}

std::optional<bool> EffectInstance::hidden(int position) const {
    const InstanceState& instance = alive(state_);
    auto found = instance.hidden.find(position);
    if (found == instance.hidden.end()) return std::nullopt;
    return found->second;
}

std::vector<DynamicFlagCall> EffectInstance::dynamicFlagCalls() const { return alive(state_).flagCalls; }

PF_ProgPtr EffectInstance::effectRef() const { return &alive(state_).ref; }

// ---------------- Host ----------------

Host::Host(const std::string& modulePath, HostOptions options) : state_(std::make_shared<HostState>()) {
    if (options.framesPerSecond <= 0 || options.timeScale % static_cast<A_u_long>(options.framesPerSecond) != 0) {
        throw std::invalid_argument("the time scale must be a positive multiple of the frame rate");
    }
    state_->options = std::move(options);
    state_->modulePath = modulePath;
    state_->moduleRef = _PF_ProgressInfo{state_.get(), nullptr};
    state_->module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (state_->module == nullptr) {
        const char* why = dlerror();
        throw ModuleError("cannot load effect module " + modulePath + ": " + (why != nullptr ? why : "unknown error"));
    }
    dlerror();
    void* entry = dlsym(state_->module, "EffectMain");
    if (entry == nullptr) {
        dlclose(state_->module);
        throw ModuleError("effect module " + modulePath + " does not export EffectMain");
    }
    state_->entry = reinterpret_cast<PF_EffectMainFunc>(entry);
}

Host::~Host() {
    if (state_->globalSetupDone && !state_->globalSetdownDone) globalSetdown();
    for (auto& weak : state_->instances) {
        if (auto instance = weak.lock()) instance->host = nullptr;
    }
    dlclose(state_->module);
}

CommandResult Host::globalSetup() {
    CommandResult result;
    result.err = state_->call(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    state_->globalOut = result.out;
    state_->globalData = result.out.global_data;
    state_->globalSetupDone = true;
    state_->globalSetdownDone = false;
    return result;
}

CommandResult Host::paramsSetup() {
    HostState& host = *state_;
    host.params.clear();
    DeclaredParam input;  // the layer the effect is applied to
    input.def.param_type = PF_Param_LAYER;
    input.def.u.ld.dephault = PF_LayerDefault_MYSELF;
    host.params.push_back(input);
    CommandResult result;
    result.err = host.call(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    if (result.err == PF_Err_NONE) {
        host.reportedParamCount = result.out.num_params;
        if (result.out.num_params != static_cast<A_long>(host.params.size())) {
            host.violation("PF_Cmd_PARAMS_SETUP reports " + std::to_string(result.out.num_params) +
                           " parameters but declared " + std::to_string(host.params.size()));
        }
    }
    return result;
}

CommandResult Host::about() {
    CommandResult result;
    result.err = state_->call(PF_Cmd_ABOUT, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    return result;
}

CommandResult Host::globalSetdown() {
    HostState& host = *state_;
    for (auto& weak : host.instances) {
        if (auto instance = weak.lock(); instance && instance->host != nullptr) setdownInstance(*instance);
    }
    CommandResult result;
    result.err = host.call(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    host.globalSetdownDone = true;
    host.globalData = nullptr;
    if (!host.handles.empty()) {
        host.violation(std::to_string(host.handles.size()) + " memory handle(s) never disposed");
        host.handles.clear();
    }
    return result;
}

EffectInstance Host::createInstance() {
    auto state = newInstance(*state_);
    state->setupErr = instanceCommand(*state, PF_Cmd_SEQUENCE_SETUP, 0, nullptr, nullptr, nullptr).err;
    return EffectInstance(state);
}

EffectInstance Host::restoreInstance(std::optional<std::vector<std::uint8_t>> storedSequenceData) {
    auto state = newInstance(*state_);
    if (storedSequenceData) {
        state->sequenceData = state_->newHandle(storedSequenceData->size());
        std::memcpy(*state->sequenceData, storedSequenceData->data(), storedSequenceData->size());
    }
    state->setupErr = instanceCommand(*state, PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr).err;
    return EffectInstance(state);
}

const std::vector<DeclaredParam>& Host::params() const { return state_->params; }

const DeclaredParam& Host::paramById(int id) const { return state_->params.at(positionOf(*state_, id)); }

int Host::positionOfId(int id) const { return positionOf(*state_, id); }

int Host::reportedParamCount() const { return state_->reportedParamCount; }

const PF_OutData& Host::globalSetupOutput() const { return state_->globalOut; }

AEGP_PluginID Host::registeredPluginId() const { return state_->registeredId; }

std::string Host::registeredName() const { return state_->registeredName; }

const std::vector<std::string>& Host::aegpCalls() const { return state_->aegpCalls; }

A_long Host::timeStep() const { return state_->timeStep(); }

A_u_long Host::timeScale() const { return state_->options.timeScale; }

HostApp Host::app() const { return state_->options.app; }

HostFaults& Host::faults() { return state_->faults; }

const std::vector<std::string>& Host::violations() const { return state_->violations; }

void Host::clearViolations() { state_->violations.clear(); }

std::size_t Host::liveHandleCount() const { return state_->handles.size(); }

}  // namespace zarnet::standin
