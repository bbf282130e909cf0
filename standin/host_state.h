#pragma once
// Internal records of the host stand-in, shared by its command driver, its
// effect callbacks and its AEGP suites. Not part of the public interface.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin/host.h"
#include "standin/layer_worlds.h"
#include "standin/module_loader.h"

namespace zarnet::standin::detail {
struct HostState;
struct InstanceState;
}  // namespace zarnet::standin::detail

// The host's opaque types, defined here so that every handle the effect holds
// leads back to the stand-in's own records. An AEGP handle is the address of
// the object's pointer to itself, as the host's handles point at a pointer.
struct PF_ProgressInfo {
    zarnet::standin::detail::HostState* host = nullptr;
    zarnet::standin::detail::InstanceState* instance = nullptr;  // null for module-level commands
};
struct _AEGP_Effect {
    _AEGP_Effect* self = nullptr;
    zarnet::standin::detail::InstanceState* instance = nullptr;
};
struct _AEGPp_Stream {
    _AEGPp_Stream* self = nullptr;
    zarnet::standin::detail::InstanceState* instance = nullptr;
    int position = 0;
};
struct _AEGP_Layer {
    _AEGP_Layer* self = nullptr;
    zarnet::standin::detail::InstanceState* instance = nullptr;
    int layerId = 0;
};
struct _AEGP_Comp {
    _AEGP_Comp* self = nullptr;
    zarnet::standin::detail::InstanceState* instance = nullptr;
};

namespace zarnet::standin::detail {

// A movable block: the handle is the address of `block`.
struct HandleRecord {
    void* block = nullptr;
    std::vector<std::uint8_t> bytes;
    int locks = 0;
};

struct DeclaredCheckout {  // a layer checkout made in pre-render
    int position = 0;
    int layerId = 0;  // 0: the parameter named no layer
};

enum class FramePhase { None, PreRender, SmartRender, Render };

// A layer's pixels as checked out for one frame: the world, shared with
// other frames while the layer stays the same, and this frame's record of it.
struct CheckedOutLayer {
    std::shared_ptr<const World> world;
    PF_EffectWorld record{};
};

struct FrameState {
    FrameResult* result = nullptr;
    RenderOptions options;
    FramePhase phase = FramePhase::None;
    // Rendered on a render thread: its smart commands get no sequence data in
    // in_data, and the effect reads it through the Effect Sequence Data suite.
    bool renderThread = false;
    std::map<A_long, DeclaredCheckout> declared;
    std::map<A_long, CheckedOutLayer> pixelWorlds;  // smart-render layer worlds by checkout id
};

// A parameter record the effect checked out and has not checked in yet.
struct OutstandingParam {
    int position = 0;
    std::unique_ptr<World> world;  // layer parameters: the pixels the record points to
};

// What the host knows about the command in progress.
struct CallContext {
    PF_Cmd cmd = -1;
    InstanceState* instance = nullptr;
    FrameState* frame = nullptr;
    RenderOptions format;  // depth, resolution factor and row padding of the worlds handed out
    std::map<const PF_ParamDef*, OutstandingParam> outstanding;
    std::map<std::string, int> suites;  // "name/version" -> acquisitions minus releases
    // AEGP handles given out during the command, to be disposed within it.
    std::map<AEGP_EffectRefH, std::unique_ptr<_AEGP_Effect>> liveEffects;
    std::map<AEGP_StreamRefH, std::unique_ptr<_AEGPp_Stream>> liveStreams;
    std::multiset<AEGP_StreamRefH> liveStreamValues;
};

struct InstanceState {
    HostState* host = nullptr;  // null once the host has set it down for good
    PF_ProgressInfo ref;
    PF_Handle sequenceData = nullptr;
    bool live = true;
    PF_Err setupErr = PF_Err_NONE;

    std::map<int, Layer> layers;
    LayerWorlds layerWorlds;  // each layer's last world, handed out again while it is the same
    int inputLayerId = 1;
    int nextLayerId = 2;
    std::map<int, std::unique_ptr<_AEGP_Layer>> layerHandles;
    _AEGP_Comp comp;

    std::map<int, Track> tracks;  // by position
    std::map<int, bool> hidden;   // by position
    std::vector<DynamicFlagCall> flagCalls;
};

struct HostState {
    HostOptions options;
    std::optional<LoadedModule> module;  // unloaded by the Host after its global set-down
    PF_EffectMainFunc entry = nullptr;
    PF_ProgressInfo moduleRef;

    bool globalSetupDone = false;
    bool globalSetdownDone = false;
    PF_OutData globalOut{};
    PF_Handle globalData = nullptr;  // what global set-up left in out_data, handed back with every command
    std::vector<DeclaredParam> params;
    int reportedParamCount = 0;

    HostFaults faults;
    std::vector<std::string> violations;
    std::vector<std::string> aegpCalls;
    AEGP_PluginID registeredId = 0;
    std::string registeredName;

    std::map<PF_Handle, std::unique_ptr<HandleRecord>> handles;

    std::vector<std::weak_ptr<InstanceState>> instances;

    // Frames may render on several threads at once. Each command's context
    // is its thread's own (activeContext); the records above that a render
    // command may change (violations, AEGP calls, handles, layer handles)
    // change under this lock. Values, layers and parameters are only read
    // while frames render.
    std::recursive_mutex mutex;

    // The user's cancel, answered through the abort callback.
    std::atomic<std::int64_t> abortCalls{0};
    std::atomic<std::int64_t> abortLimit{-1};  // calls answered PF_Err_NONE before cancelling; -1: none

    void violation(std::string text) {
        const std::lock_guard<std::recursive_mutex> lock(mutex);
        violations.push_back(std::move(text));
    }
    // PF_Interrupt_CANCEL once the user cancelled, else PF_Err_NONE.
    PF_Err abortAnswer();
    PF_Err progressAnswer() const;
    A_long timeStep() const {
        return options.timeStep > 0 ? options.timeStep
                                    : static_cast<A_long>(options.timeScale / options.framesPerSecond);
    }
    double frameOf(A_long time, A_u_long scale) const {
        if (options.timeStep > 0)
            return static_cast<double>(time) * static_cast<double>(options.timeScale) /
                   (static_cast<double>(scale) * static_cast<double>(options.timeStep));
        return static_cast<double>(time) * options.framesPerSecond / static_cast<double>(scale);
    }

    // Runs one command with a fresh in_data/out_data and checks, once it
    // returns, that every checkout, suite and AEGP handle of the command was
    // given back.
    PF_Err call(PF_Cmd cmd, InstanceState* instance, FrameState* frame, double atFrame, PF_ParamDef** params,
                PF_LayerDef* output, void* extra, PF_OutData& out);

    PF_Handle newHandle(std::size_t size);
    void disposeHandle(PF_Handle handle);
};

// The host whose command is running on this thread (callbacks without an
// effect_ref find their host here), and that command's context.
HostState* activeHost();
CallContext* activeContext();

// The command context of a callback, or null (with a violation) when the
// effect calls outside a command or without an effect_ref.
CallContext* contextFor(PF_ProgPtr ref, const char* what);

// Sends one instance command; the host keeps the sequence data the effect leaves in out_data.
CommandResult instanceCommand(InstanceState& instance, PF_Cmd cmd, double frame, PF_ParamDef** params,
                              PF_LayerDef* output, void* extra, FrameState* frameState = nullptr);
// PF_Cmd_SEQUENCE_SETDOWN once; checks that the sequence data was disposed.
CommandResult setdownInstance(InstanceState& instance);

// After Effects: pre-render, then (unless abandoned) smart render; the
// pre-render data is released by the host afterwards either way.
FrameResult smartFrame(InstanceState& instance, const RenderOptions& options, bool abandon, bool renderThread = false);
// The sequence data in_data carries for a command of the instance: none for a
// render thread's frame, as the host hands its render threads none.
PF_Handle sequenceDataFor(const InstanceState& instance, const FrameState* frame);
// PF_Cmd_FRAME_SETUP, PF_Cmd_RENDER and PF_Cmd_FRAME_SETDOWN with params[]
// at the frame's time and a zeroed output of the (downsampled) input's size.
FrameResult renderCommandFrame(InstanceState& instance, const RenderOptions& options);

// params[] for the commands that pass every value: owned records plus the
// pointer array the effect indexes.
struct ParamArray {
    std::vector<PF_ParamDef> records;
    std::vector<PF_ParamDef*> pointers;
    std::vector<std::unique_ptr<World>> worlds;

    ParamArray(const InstanceState& instance, double frame, const RenderOptions& format);
};

// Effect-facing tables.
PF_InteractCallbacks interactCallbacks();
PF_UtilCallbacks* utilCallbacks();
PF_PreRenderCallbacks* preRenderCallbacks();
PF_SmartRenderCallbacks* smartRenderCallbacks();
SPBasicSuite* basicSuite();

// Parameter values as the effect sees them.
ParamValue valueAt(const InstanceState& instance, int position, double frame);
// A checked-out record for `position` at `frame`; a layer parameter's pixels go to *world.
PF_ParamDef paramRecord(const InstanceState& instance, int position, double frame, const RenderOptions& format,
                        std::unique_ptr<World>* world);
// The layer a layer parameter names at `frame` (the input layer for position 0); 0 for none.
int layerIdAt(const InstanceState& instance, int position, double frame);

}  // namespace zarnet::standin::detail
