// The public face of the stand-in: module loading, module-level commands,
// instances and their values.

#include "standin/host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "standin/host_state.h"
#include "standin/module_loader.h"
#include "standin/pipl_reader.h"

namespace zarnet::standin {

using detail::HostState;
using detail::InstanceState;

namespace {

// Two cases end here: state is empty once the EffectInstance has been moved from, and host is null
// once ~Host has run. An instance that was merely set down still passes, so its values and layers
// stay readable.
InstanceState& alive(const std::shared_ptr<InstanceState>& state) {
    if (!state || state->host == nullptr) throw std::logic_error("effect instance used after its host set it down");
    return *state;
}

// An instance that can still receive commands (not yet set down).
InstanceState& live(const std::shared_ptr<InstanceState>& state) {
    InstanceState& instance = alive(state);
    if (!instance.live) throw std::logic_error("effect instance already set down");
    return instance;
}

int positionOf(const HostState& host, int id) {
    for (const DeclaredParam& param : host.params) {
        // Position 0 is skipped because the input layer is declared by the host with a zeroed
        // definition, so its id of 0 would answer a lookup of id 0. If two parameters share an id,
        // the lower position wins.
        if (param.position > 0 && param.id() == id) return param.position;
    }
    throw std::invalid_argument("no parameter with id " + std::to_string(id));
}

CommandResult uiCommand(InstanceState& instance, PF_Cmd cmd, double frame, void* extra) {
    // Default render options apply here: full resolution, 8 bits and no row padding. The array
    // lives only as long as the command, so its pointers must not be kept.
    detail::ParamArray params(instance, frame, RenderOptions{});
    return detail::instanceCommand(instance, cmd, frame, params.pointers.data(), nullptr, extra);
}

// Must run before the first command to the instance. The refs hold raw pointers to the host and to
// this state, which therefore has to stay at one address; the shared pointer sees to that when an
// EffectInstance is moved.
std::shared_ptr<InstanceState> newInstance(HostState& host) {
    auto state = std::make_shared<InstanceState>();
    state->host = &host;
    state->ref = PF_ProgressInfo{&host, state.get()};
    state->comp = _AEGP_Comp{&state->comp, state.get()};
    state->layers[state->inputLayerId] = Layer::solid(host.options.inputWidth, host.options.inputHeight);
    // The host's list is weak: the EffectInstance owns the state, and the host can only visit
    // those that still exist.
    host.instances.push_back(state);
    return state;
}

}  // namespace

// ---------------- EffectInstance ----------------

EffectInstance::EffectInstance(std::shared_ptr<InstanceState> state) : state_(std::move(state)) {}
// Leaves the source with an empty state_, so its destructor sends nothing and any further use of
// it throws through alive().
EffectInstance::EffectInstance(EffectInstance&&) noexcept = default;

EffectInstance& EffectInstance::operator=(EffectInstance&& other) noexcept {
    // The sequence held so far is set down before its state is replaced, or it would end without
    // PF_Cmd_SEQUENCE_SETDOWN. Without the self check, assigning an instance to itself would set
    // it down.
    if (this != &other) {
        if (state_ && state_->host != nullptr) detail::setdownInstance(*state_);
        state_ = std::move(other.state_);
    }
    return *this;
}

EffectInstance::~EffectInstance() {
    // Also reached after an explicit setdown(), so setdownInstance has to accept an instance that
    // is already down. With the host gone there is no module left to call, and nothing is sent.
    if (state_ && state_->host != nullptr) detail::setdownInstance(*state_);
}

PF_Err EffectInstance::setupResult() const { return alive(state_).setupErr; }

void EffectInstance::setInputLayer(Layer layer) { alive(state_).layers[state_->inputLayerId] = std::move(layer); }

int EffectInstance::addLayer(Layer layer) {
    InstanceState& instance = alive(state_);
    // Ids only count up, so an id stored in a layer parameter keeps meaning the same layer.
    const int id = instance.nextLayerId++;
    instance.layers[id] = std::move(layer);
    return id;
}

Layer& EffectInstance::layer(int id) {
    // Looked up with find, since operator[] would quietly add an empty layer for an unknown id.
    auto found = alive(state_).layers.find(id);
    if (found == state_->layers.end()) throw std::invalid_argument("no layer with id " + std::to_string(id));
    return found->second;
}

const Layer& EffectInstance::inputLayer() const { return alive(state_).layers.at(state_->inputLayerId); }

void EffectInstance::setValue(int id, ParamValue value) {
    InstanceState& instance = alive(state_);
    // Tracks are keyed by position, while callers pass ids. The subscript creates the track on the
    // first value set.
    instance.tracks[positionOf(*instance.host, id)].setConstant(value);
}

void EffectInstance::setKeyframe(int id, double frame, ParamValue value) {
    InstanceState& instance = alive(state_);
    const int position = positionOf(*instance.host, id);
    // The first keyframe of an untouched parameter creates its track from the value it has now,
    // the declared default. When a track already exists, try_emplace leaves it as it is and the
    // computed value is dropped.
    auto [track, created] = instance.tracks.try_emplace(position, detail::valueAt(instance, position, frame));
    track->second.setKey(frame, value);
}

ParamValue EffectInstance::valueAt(int id, double frame) const {
    const InstanceState& instance = alive(state_);
    return detail::valueAt(instance, positionOf(*instance.host, id), frame);
}

CommandResult EffectInstance::updateParamsUi(double frame) {
    return uiCommand(live(state_), PF_Cmd_UPDATE_PARAMS_UI, frame, nullptr);
}

CommandResult EffectInstance::userChangedParam(int position, double frame) {
    // Takes a position, unlike setValue and setKeyframe, which take ids. It is passed on
    // unchecked.
    PF_UserChangedParamExtra extra{position};
    return uiCommand(live(state_), PF_Cmd_USER_CHANGED_PARAM, frame, &extra);
}

CommandResult EffectInstance::userChangedParamWithoutExtra(double frame) {
    return uiCommand(live(state_), PF_Cmd_USER_CHANGED_PARAM, frame, nullptr);
}

CommandResult EffectInstance::resetup() {
    // The error goes to the caller only; setupResult() keeps telling how the instance was created.
    return detail::instanceCommand(live(state_), PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr);
}

// Uses alive() rather than live(), so that a second set-down is answered instead of throwing.
CommandResult EffectInstance::setdown() { return detail::setdownInstance(alive(state_)); }

FrameResult EffectInstance::renderFrame(const RenderOptions& options) {
    InstanceState& instance = live(state_);
    if (instance.host->options.app == HostApp::PremierePro) return detail::renderCommandFrame(instance, options);
    return detail::smartFrame(instance, options, false);
}

FrameResult EffectInstance::preRenderOnly(const RenderOptions& options) {
    InstanceState& instance = live(state_);
    if (instance.host->options.app == HostApp::PremierePro) {
        throw std::logic_error("Premiere Pro sends no smart pre-render");
    }
    return detail::smartFrame(instance, options, true);
}

FrameResult EffectInstance::renderWithRenderCommand(const RenderOptions& options) {
    return detail::renderCommandFrame(live(state_), options);
}

void EffectInstance::renderFrames(const std::vector<RenderOptions>& frames, int threads, const FrameDone& done) {
    InstanceState& instance = live(state_);
    // The last argument of smartFrame marks the frame as rendered on a render thread; renderFrame
    // leaves it at its default.
    const auto renderOnThread = [&](const RenderOptions& options) {
        if (instance.host->options.app == HostApp::PremierePro) return detail::renderCommandFrame(instance, options);
        return detail::smartFrame(instance, options, false, true);
    };
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        while (!stop) {
            // The atomic increment gives each index to one worker. The counter runs past the end:
            // with 5 frames and 3 workers, indexes 5, 6 and 7 are drawn too, and each ends its
            // worker.
            const std::size_t index = next++;
            if (index >= frames.size()) return;
            // An exception leaving a thread's function would end the process, so it is caught
            // here, whether it comes from the frame or from `done`. Frames already started on
            // other threads still finish and are still delivered.
            try {
                done(index, renderOnThread(frames[index]));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    // Declared after the counter, the flag and the mutex, so that if starting a thread throws, the
    // workers are joined before anything they use is destroyed.
    std::vector<std::jthread> pool;
    // A thread count below 1 counts as 1, and there are no more workers than frames: 8 threads for
    // 3 frames make 3. An empty list gives 0, and the call to work() below returns at once.
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(threads, 1)), frames.size());
    // Starts at 1 because the calling thread is itself a worker.
    for (std::size_t i = 1; i < count; ++i) pool.emplace_back(work);
    work();
    // The join must come before the next line, which reads `failure` without the lock.
    pool.clear();  // joins
    if (failure) std::rethrow_exception(failure);
}

PF_Handle EffectInstance::sequenceData() const { return alive(state_).sequenceData; }

std::vector<std::uint8_t> EffectInstance::sequenceDataBytes() const {
    const InstanceState& instance = alive(state_);
    // The handle is looked up in the host's table before its bytes are read, so one that is null
    // or already disposed gives an empty vector instead of being followed.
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
    // The frame rate is tested before the remainder, which would otherwise divide by zero. A scale
    // of 3000 passes at 30 frames a second, with a step of 100; at 29 it leaves 13 over and is
    // refused.
    if (options.timeStep < 0 || (options.timeStep > 0 && options.timeScale == 0) ||
        (options.timeStep == 0 && (options.framesPerSecond <= 0 ||
                                   options.timeScale % static_cast<A_u_long>(options.framesPerSecond) != 0))) {
        throw std::invalid_argument(
            "the time scale must be a positive multiple of the frame rate, or the time step given with it");
    }
    state_->options = std::move(options);
    state_->moduleRef = PF_ProgressInfo{state_.get(), nullptr};
    // A module path names a file: absolute, so the loader never searches its
    // library path for a bare file name. (UTF-8 on every platform.)
    const std::filesystem::path given(std::u8string(modulePath.begin(), modulePath.end()));
    // If no absolute path can be formed, the path is used as given, and loading it decides the
    // outcome.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    const std::u8string absoluteText = ec ? given.u8string() : absolute.u8string();
    const std::string path(absoluteText.begin(), absoluteText.end());

    // Kept in the state because the entry pointer stored below leads into this module, which must
    // stay loaded while commands are sent.
    LoadedModule& module = state_->module.emplace(path);
    // As the real host does: the property list says which function to enter through.
    const PropertyListBytes list = module.propertyList();
    const PiplEntryPoint entry = piplEntryPoint(list.bytes);
    if (!entry.problem.empty())
        throw ModuleError("cannot load effect module " + path + ": the property list " + list.where + " " + entry.problem);
    const ModuleFunction function = module.function(entry.name);
    if (function == nullptr)
        throw ModuleError("effect module " + path + " does not export " + entry.name +
                          ", the entry point its property list names");
    state_->entry = reinterpret_cast<PF_EffectMainFunc>(function);
}

Host::~Host() {
    // The order matters: set-down needs both the module and the instances' host pointers. Clearing
    // those pointers then makes surviving EffectInstance objects throw on use and stay silent when
    // destroyed, and unloading comes last.
    if (state_->globalSetupDone && !state_->globalSetdownDone) globalSetdown();
    for (auto& weak : state_->instances) {
        if (auto instance = weak.lock()) instance->host = nullptr;
    }
    state_->module.reset();
}

CommandResult Host::globalSetup() {
    CommandResult result;
    result.err = state_->call(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    state_->globalOut = result.out;
    state_->globalData = result.out.global_data;
    // Set whatever the effect answered, so ~Host sends the global set-down even after a failed
    // set-up. Resetting the other flag lets the pair be run again.
    state_->globalSetupDone = true;
    state_->globalSetdownDone = false;
    return result;
}

CommandResult Host::paramsSetup() {
    HostState& host = *state_;
    // Cleared so that the command can be repeated. The input layer goes in before the call because
    // it takes position 0 and is part of the count: an effect with 4 controls must report 5.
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
        // Instances go first, since their set-down still needs the effect's global data.
        if (auto instance = weak.lock(); instance && instance->host != nullptr) detail::setdownInstance(*instance);
    }
    CommandResult result;
    result.err = host.call(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, 0, nullptr, nullptr, nullptr, result.out);
    host.globalSetdownDone = true;
    host.globalData = nullptr;
    // Checked only after the command, in which the effect may still dispose of handles. Clearing
    // the table keeps a later set-down from reporting the same ones twice.
    if (!host.handles.empty()) {
        host.violation(std::to_string(host.handles.size()) + " memory handle(s) never disposed");
        host.handles.clear();
    }
    return result;
}

EffectInstance Host::createInstance() {
    auto state = newInstance(*state_);
    // An error from the effect does not throw: the instance is returned anyway, and setupResult()
    // tells.
    state->setupErr = detail::instanceCommand(*state, PF_Cmd_SEQUENCE_SETUP, 0, nullptr, nullptr, nullptr).err;
    return EffectInstance(state);
}

EffectInstance Host::restoreInstance(std::optional<std::vector<std::uint8_t>> storedSequenceData) {
    auto state = newInstance(*state_);
    // No value and an empty vector are different cases: the first leaves the instance without a
    // handle, the second gives it a handle of size 0.
    if (storedSequenceData) {
        state->sequenceData = state_->newHandle(storedSequenceData->size());
        // (std::copy: an empty store gives a handle with no block, which memcpy may not take)
        std::copy(storedSequenceData->begin(), storedSequenceData->end(), static_cast<std::uint8_t*>(*state->sequenceData));
    }
    state->setupErr = detail::instanceCommand(*state, PF_Cmd_SEQUENCE_RESETUP, 0, nullptr, nullptr, nullptr).err;
    return EffectInstance(state);
}

const std::vector<DeclaredParam>& Host::params() const { return state_->params; }

// Using the position as an index relies on the list being in position order without gaps.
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

// The limit is an absolute call count, with -1 for none. After 40 calls, abortAfter(10) sets it to
// 50; a negative argument counts as 0 and cancels from the next call.
void Host::abortAfter(std::optional<std::int64_t> calls) {
    if (!calls) {
        state_->abortLimit = -1;
        return;
    }
    const std::int64_t made = state_->abortCalls.load();
    const std::int64_t more = std::max<std::int64_t>(*calls, 0);
    // Compared by subtraction, because made + more could overflow before it was tested; a sum that
    // is too large becomes the maximum.
    state_->abortLimit = more > std::numeric_limits<std::int64_t>::max() - made ? std::numeric_limits<std::int64_t>::max()
                                                                                : made + more;
}

std::int64_t Host::abortCalls() const { return state_->abortCalls.load(); }

const std::vector<std::string>& Host::violations() const { return state_->violations; }

void Host::clearViolations() { state_->violations.clear(); }

std::size_t Host::liveHandleCount() const { return state_->handles.size(); }

}  // namespace zarnet::standin
