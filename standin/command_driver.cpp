// The command driver: builds in_data/out_data the way After Effects does,
// sends one command and checks afterwards that the effect gave back
// everything it borrowed during it.

#include <cmath>
#include <utility>

#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

// The host and context of the command now running on this thread. Render threads each get their
// own pair, so commands running in parallel do not see one another's context. Both are null on a
// thread that is not inside a command, which is how the callbacks tell that they were called at
// the wrong time.
thread_local HostState* ACTIVE_HOST = nullptr;
thread_local CallContext* ACTIVE_CONTEXT = nullptr;

// Saves the previous pair and puts it back on destruction, so a command sent from inside another
// on the same thread leaves the outer one active again. Copying is disabled because a second
// destructor would restore the pair twice.
class ActiveHostScope {
public:
    ActiveHostScope(HostState* host, CallContext* context)
        : previousHost_(ACTIVE_HOST), previousContext_(ACTIVE_CONTEXT) {
        ACTIVE_HOST = host;
        ACTIVE_CONTEXT = context;
    }
    ~ActiveHostScope() {
        ACTIVE_CONTEXT = previousContext_;
        ACTIVE_HOST = previousHost_;
    }
    ActiveHostScope(const ActiveHostScope&) = delete;
    ActiveHostScope& operator=(const ActiveHostScope&) = delete;

private:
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
    // checkinParam erases entries from this map, so whatever remains was never checked in. Each
    // leftover record gets its own violation.
    for (const auto& [record, outstanding] : context.outstanding) {
        host.violation("parameter at position " + std::to_string(outstanding.position) +
                       " checked out and never checked in" + during);
    }
    for (const auto& [key, count] : context.suites) {
        if (count != 0) {
            host.violation("suite " + key + " acquired " + std::to_string(count) + " more time(s) than released" +
                           during);
        }
    }
    // Generic over the container type. It reports one violation per kind with a count, so three
    // forgotten streams give a single "3 AEGP stream(s) never disposed" message, and then drops
    // the leftovers.
    auto reportLeaks = [&](auto& live, const char* what) {
        if (live.empty()) return;
        host.violation(std::to_string(live.size()) + " " + what + " never disposed" + during);
        live.clear();
    };
    reportLeaks(context.liveEffects, "AEGP effect handle(s)");
    reportLeaks(context.liveStreams, "AEGP stream(s)");
    reportLeaks(context.liveStreamValues, "AEGP stream value(s)");
}

}  // namespace

HostState* activeHost() { return ACTIVE_HOST; }
CallContext* activeContext() { return ACTIVE_CONTEXT; }

// The handle is the address of the record's block pointer, so dereferencing it once yields the
// zero-filled bytes. The record sits on the heap behind a unique_ptr, so that address stays the
// same when ownership moves into the map.
PF_Handle HostState::newHandle(std::size_t size) {
    auto record = std::make_unique<HandleRecord>();
    record->bytes.assign(size, 0);
    record->block = record->bytes.data();
    PF_Handle handle = &record->block;
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    handles[handle] = std::move(record);
    return handle;
}

void HostState::disposeHandle(PF_Handle handle) {
    // The mutex has to be recursive: disposeHandleCallback already holds it when it calls this
    // method. Erasing the map entry frees the bytes, and an unknown handle is ignored here.
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    handles.erase(handle);
}

// Counts each abort query and cancels once the count passes the limit. With a limit of 2, calls 1
// and 2 continue and call 3 cancels; a limit of 0 cancels at the first call, and a negative limit
// turns counting out of the decision. A set abort flag cancels regardless.
PF_Err HostState::abortAnswer() {
    const std::int64_t call = ++abortCalls;
    const std::int64_t limit = abortLimit.load();
    const bool userCancelled = options.abortFlag != nullptr && options.abortFlag->load();
    return userCancelled || (limit >= 0 && call > limit) ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

// Looks at the abort flag only. Progress calls do not use up the abort limit.
PF_Err HostState::progressAnswer() const {
    return options.abortFlag != nullptr && options.abortFlag->load() ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

// A frame marked as running on a render thread sees null sequence data; other frames and commands
// without a frame see the instance's handle. instanceCommand calls this again afterwards to know
// what the effect was given.
PF_Handle sequenceDataFor(const InstanceState& instance, const FrameState* frame) {
    return frame != nullptr && frame->renderThread ? nullptr : instance.sequenceData;
}

PF_Err HostState::call(PF_Cmd cmd, InstanceState* instance, FrameState* frame, double atFrame,
                       PF_ParamDef** paramArray, PF_LayerDef* output, void* extra, PF_OutData& out) {
    // A fresh context per command, so borrowed items are counted for this command alone and cannot
    // be balanced by a later one.
    CallContext context;
    context.cmd = cmd;
    context.instance = instance;
    context.frame = frame;
    if (frame != nullptr) context.format = frame->options;

    PF_InData in{};
    in.inter = interactCallbacks();
    in.utils = utilCallbacks();
    in.effect_ref = instance != nullptr ? &instance->ref : &moduleRef;
    in.quality = 1;  // high quality
    in.version = PF_SpecVersion{PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS};
    in.appl_id = options.app == HostApp::PremierePro ? PF_APPL_ID_PREMIERE : PF_APPL_ID_AE;
    in.num_params = static_cast<A_long>(params.size());
    in.time_step = timeStep();
    in.local_time_step = in.time_step;
    in.time_scale = options.timeScale;
    // Time is counted in units of 1/time_scale seconds. With a time step of 100, frame 2.5 becomes
    // 250; fractional frames are rounded to the nearest unit.
    in.current_time = static_cast<A_long>(std::llround(atFrame * in.time_step));
    in.total_time = 10 * static_cast<A_long>(options.timeScale);
    in.downsample_x = in.downsample_y = context.format.downsample;
    in.pixel_aspect_ratio = {1, 1};
    if (instance != nullptr) {
        const Layer& input = instance->layers.at(instance->inputLayerId);
        in.width = input.width;
        in.height = input.height;
        in.extent_hint = {0, 0, input.width, input.height};
        in.sequence_data = sequenceDataFor(*instance, frame);
    }
    in.pica_basicP = options.nullBasicSuite ? nullptr : basicSuite();
    in.global_data = globalData;

    // The output starts as an echo of the input. An effect that leaves sequence_data alone thereby
    // returns the same handle, and instanceCommand does not lose it when it stores the result.
    out = PF_OutData{};
    out.global_data = globalData;
    out.sequence_data = in.sequence_data;
    out.width = in.width;
    out.height = in.height;

    PF_Err err = PF_Err_NONE;
    {
        // The inner block ends the scope before checkBalance runs, so the balance check gets its
        // host and context as arguments instead of through the active pair.
        ActiveHostScope scope(this, &context);
        try {
            err = entry(cmd, &in, &out, paramArray, output, extra);
        } catch (...) {
            // An exception must not travel past the entry point into the host. It is recorded and
            // turned into an error code, and the balance check still runs.
            violation("an exception left EffectMain during " + commandName(cmd));
            err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
    }
    checkBalance(*this, context);
    return err;
}

CommandResult instanceCommand(InstanceState& instance, PF_Cmd cmd, double frame, PF_ParamDef** params,
                              PF_LayerDef* output, void* extra, FrameState* frameState) {
    CommandResult result;
    result.err = instance.host->call(cmd, &instance, frameState, frame, params, output, extra, result.out);
    // Without a frame the command may replace the sequence data, so the returned handle becomes
    // the instance's own. With a frame the instance is left untouched and any difference is only
    // reported.
    if (frameState == nullptr) {
        instance.sequenceData = result.out.sequence_data;
    } else if (result.out.sequence_data != sequenceDataFor(instance, frameState)) {
        // Other threads render with the same sequence data: a frame may only read it.
        instance.host->violation("sequence data replaced during " + commandName(cmd));
    }
    return result;
}

CommandResult setdownInstance(InstanceState& instance) {
    // A second call returns an empty result without sending the command again.
    if (!instance.live) return {};
    HostState& host = *instance.host;
    // Taken before the command because instanceCommand overwrites instance.sequenceData with
    // whatever the effect returns, often null after a setdown.
    const PF_Handle before = instance.sequenceData;
    CommandResult result = instanceCommand(instance, PF_Cmd_SEQUENCE_SETDOWN, 0, nullptr, nullptr, nullptr);
    instance.live = false;
    // A handle still in the table was not disposed by the effect. The host reports it and disposes
    // it itself, so it does not stay in the table.
    if (before != nullptr && host.handles.count(before) != 0) {
        host.violation("sequence data not disposed at PF_Cmd_SEQUENCE_SETDOWN");
        host.disposeHandle(before);
    }
    instance.sequenceData = nullptr;
    return result;
}

}  // namespace zarnet::standin::detail
