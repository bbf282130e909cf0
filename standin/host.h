#pragma once
// Host stand-in: loads an effect module by path and drives it through every
// command the way After Effects (or Premiere Pro) does, answering its
// callbacks and AEGP suites from an in-memory composition. A strict host: it
// collects every misuse it sees in violations() instead of tolerating it.
//
//   Host host("build/host/Zarnet.so");
//   host.globalSetup();
//   host.paramsSetup();
//   EffectInstance fx = host.createInstance();
//   fx.setInputLayer(Layer::solid(320, 180));
//   fx.setKeyframe(3, 0, ParamValue::point(10, 90));
//   fx.setKeyframe(3, 30, ParamValue::point(300, 90));
//   FrameResult frame = fx.renderFrame({.frame = 12, .depth = Depth::Bits16});
//   // frame.output is the effect's output world; frame.identity its cache identity
//   host.globalSetdown();
//   EXPECT_TRUE(host.violations().empty());

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_GeneralPlug.h"
#include "standin/layer.h"
#include "standin/module_error.h"
#include "standin/param_value.h"
#include "standin/world.h"

namespace zarnet::standin {

namespace detail {
struct HostState;
struct InstanceState;
}  // namespace detail

enum class HostApp { AfterEffects, PremierePro };

struct SuiteId {
    std::string name{};  // e.g. "AEGP Layer Suite"
    int version = -1;  // -1: every version of that name
};

struct HostOptions {
    HostApp app = HostApp::AfterEffects;  // PremierePro: appl_id 'PrMr', no AEGP suite, PF_Cmd_RENDER
    int framesPerSecond = 30;
    A_u_long timeScale = 3000;  // time_step = timeScale / framesPerSecond; frame K is at K * time_step
    // Non-zero: the time step itself, for rates that are no whole number of
    // frames a second, as the host gives them (29.97 fps: scale 30000, step
    // 1001); framesPerSecond is then not used.
    A_long timeStep = 0;
    std::vector<SuiteId> missingSuites{};  // AcquireSuite fails for these
    bool registerWithAegpFails = false;  // AEGP_RegisterWithAEGP answers an error and gives no id
    bool nullBasicSuite = false;         // in_data->pica_basicP is null
    AEGP_PluginID aegpPluginId = 73;     // the id AEGP_RegisterWithAEGP hands out
    int inputWidth = 320, inputHeight = 180;  // the transparent layer a new instance is applied to
    // The user's cancel: while it reads true, the abort callback answers
    // PF_Interrupt_CANCEL. A signal handler may set it; it must outlive the host.
    const std::atomic<bool>* abortFlag = nullptr;
    // Told what the effect shows through the progress callback during a
    // frame: that frame (as in RenderOptions) and the count and total it
    // passed. Called on the thread rendering the frame, so calls may overlap
    // when frames render on several threads; it must not call the host or throw.
    std::function<void(double frame, A_long count, A_long total)> progress = nullptr;
};

// Failures the host injects on request, to test the effect's error paths.
struct HostFaults {
    std::map<int, PF_Err> paramCheckout{};            // checkout_param, by position
    std::map<int, PF_Err> layerCheckout{};            // pre-render checkout_layer, by position
    std::map<A_long, PF_Err> layerPixelsCheckout{};   // smart-render checkout_layer_pixels, by checkout id
    PF_Err outputCheckout = PF_Err_NONE;            // smart-render checkout_output
    std::optional<int> addParamFailsAtPosition{};     // add_param of that position answers addParamError
    PF_Err addParamError = PF_Err_OUT_OF_MEMORY;
    bool newHandleFails = false;                    // host_new_handle answers null
    bool lockHandleFails = false;                   // host_lock_handle answers null
};

// One control as the effect declared it in PF_Cmd_PARAMS_SETUP.
struct DeclaredParam {
    int position = 0;
    PF_ParamDef def{};  // as handed to add_param; string pointers cleared (see name, choices)
    std::string name{};
    std::vector<std::string> choices{};  // popups: the |-separated choice texts
    std::string choicesText{};           // popups: the choice string as declared
    std::string checkboxLabel{};         // checkboxes: the text beside the box

    int id() const { return def.uu.id; }
    PF_ParamType type() const { return def.param_type; }
    PF_ParamFlags flags() const { return def.flags; }
};

struct CommandResult {
    PF_Err err = PF_Err_NONE;
    PF_OutData out{};  // the output record after the command
};

struct RenderOptions {
    double frame = 0;  // at the host's frame rate; a fraction gives a time between two frames
    Depth depth = Depth::Bits8;
    PF_RationalScale downsample{1, 1};  // resolution factor, the same on both axes
    int rowPaddingBytes = 0;            // extra bytes at the end of every row of every world
};

struct ParamCheckoutRecord {
    int position = 0;
    A_long time = 0, timeStep = 0;
    A_u_long timeScale = 0;
    PF_Err err = PF_Err_NONE;
};

struct LayerCheckoutRecord {  // pre-render checkout_layer
    int position = 0;
    A_long checkoutId = 0;
    PF_RenderRequest request{};
    A_long time = 0;
    PF_CheckoutResult result{};
    PF_Err err = PF_Err_NONE;
};

struct FrameResult {
    PF_Err preRenderErr = PF_Err_NONE;  // After Effects only
    PF_Err renderErr = PF_Err_NONE;     // smart render, or PF_Cmd_RENDER
    bool rendered = false;              // the render command was sent
    // What the effect left in out_data.return_msg after its render command,
    // which After Effects shows the user; as an error when it also set
    // PF_OutFlag_DISPLAY_ERROR_MESSAGE.
    std::string renderMessage{};
    bool renderMessageIsError = false;
    World output{};                       // the effect's output world (empty when nothing was rendered)
    std::vector<std::uint8_t> identity{}; // the bytes mixed into the frame's cache identity, in order
    PF_PreRenderOutput preRenderOutput{};
    std::vector<ParamCheckoutRecord> paramCheckouts{};  // during this frame's commands, in order
    std::vector<LayerCheckoutRecord> layerCheckouts{};  // pre-render, in order
    std::vector<A_long> pixelCheckouts{};               // smart render checkout_layer_pixels ids, in order
    std::vector<A_long> pixelCheckins{};                // smart render checkin_layer_pixels ids, in order
    int outputCheckouts = 0;
    bool preRenderDataDeleted = false;  // the host called delete_pre_render_data_func
};

struct DynamicFlagCall {  // AEGP_SetDynamicStreamFlag
    int position = 0;
    AEGP_DynStreamFlags flag = 0;
    bool undoable = false;
    bool set = false;
};

class Host;

// One applied effect (a sequence). Destroying it sends PF_Cmd_SEQUENCE_SETDOWN
// unless setdown() was called. The Host's global set-down sets down the
// instances still alive; commands to a set-down instance, and any use once
// its Host is destroyed, throw std::logic_error.
class EffectInstance {
public:
    EffectInstance(EffectInstance&&) noexcept;
    EffectInstance& operator=(EffectInstance&&) noexcept;
    ~EffectInstance();

    PF_Err setupResult() const;  // of the SEQUENCE_SETUP or SEQUENCE_RESETUP that created it

    // Layers: the input (the layer the effect is applied to, transparent and
    // HostOptions::inputWidth x inputHeight until set) and others addressed
    // by id from layer parameters.
    void setInputLayer(Layer layer);
    int addLayer(Layer layer);  // returns the new layer's id (never 0)
    Layer& layer(int id);
    const Layer& inputLayer() const;

    // Values by parameter ID (not position); unknown ids throw std::invalid_argument.
    void setValue(int id, ParamValue value);  // constant, drops keyframes
    void setKeyframe(int id, double frame, ParamValue value);
    ParamValue valueAt(int id, double frame) const;  // declared default unless set

    // User interface commands; params[] carries the values at `frame`.
    CommandResult updateParamsUi(double frame = 0);
    CommandResult userChangedParam(int position, double frame = 0);
    CommandResult userChangedParamWithoutExtra(double frame = 0);  // extra record null
    CommandResult resetup();  // PF_Cmd_SEQUENCE_RESETUP with the instance's current sequence data
    CommandResult setdown();  // PF_Cmd_SEQUENCE_SETDOWN; later calls answer PF_Err_NONE and do nothing

    // After Effects: smart pre-render then smart render (the frame is
    // abandoned when pre-render fails or produces an empty rectangle).
    // Premiere Pro: PF_Cmd_FRAME_SETUP, PF_Cmd_RENDER, PF_Cmd_FRAME_SETDOWN.
    FrameResult renderFrame(const RenderOptions& options = {});
    // Smart pre-render only; the frame is then abandoned. After Effects only
    // (throws std::logic_error in Premiere Pro).
    FrameResult preRenderOnly(const RenderOptions& options = {});
    // PF_Cmd_RENDER with params[] and a zeroed output world, in either host.
    FrameResult renderWithRenderCommand(const RenderOptions& options = {});

    // Renders the frames from `threads` threads at once, as a host rendering
    // several frames in parallel does: each thread takes the next frame of the
    // list and sends its own commands (as renderFrame) to this instance, with
    // in_data's sequence_data null in smart pre-render and smart render, as
    // After Effects hands its render threads none (the effect reads it through
    // the Effect Sequence Data suite). Each
    // finished frame goes to `done` with its index in the list, on the thread
    // that rendered it, so calls to `done` may overlap and come in any order.
    // When `done` throws, no further frame is started and the first exception
    // is rethrown once every thread has stopped. Values, layers and faults
    // must not change while it runs.
    using FrameDone = std::function<void(std::size_t index, FrameResult&& frame)>;
    void renderFrames(const std::vector<RenderOptions>& frames, int threads, const FrameDone& done);

    PF_Handle sequenceData() const;
    std::vector<std::uint8_t> sequenceDataBytes() const;  // empty when there is none

    // Hidden flags set through the Dynamic Stream suite, by position.
    std::optional<bool> hidden(int position) const;  // nullopt: never set
    std::vector<DynamicFlagCall> dynamicFlagCalls() const;

    PF_ProgPtr effectRef() const;

private:
    friend class Host;
    explicit EffectInstance(std::shared_ptr<detail::InstanceState> state);
    std::shared_ptr<detail::InstanceState> state_{};
};

class Host {
public:
    // Loads the module (a relative path, even a bare file name, is taken from
    // the working folder; UTF-8), reads its property list and finds the entry
    // point the list names for 64-bit Windows; throws ModuleError otherwise.
    explicit Host(const std::string& modulePath, HostOptions options = {});
    ~Host();  // globalSetdown() when set up and not yet set down, then unloads
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    CommandResult globalSetup();
    CommandResult paramsSetup();  // the host declares position 0, the input layer, first
    CommandResult about();        // text in out.return_msg
    // Sets down the live instances, sends PF_Cmd_GLOBAL_SETDOWN, then checks
    // that every handle was disposed.
    CommandResult globalSetdown();

    EffectInstance createInstance();  // PF_Cmd_SEQUENCE_SETUP
    // PF_Cmd_SEQUENCE_RESETUP, with a handle holding the stored bytes or with
    // no sequence data at all.
    EffectInstance restoreInstance(std::optional<std::vector<std::uint8_t>> storedSequenceData);

    const std::vector<DeclaredParam>& params() const;  // position order; [0] is the input layer
    const DeclaredParam& paramById(int id) const;      // throws std::invalid_argument
    int positionOfId(int id) const;                    // throws std::invalid_argument
    int reportedParamCount() const;                    // out_data->num_params of PARAMS_SETUP
    const PF_OutData& globalSetupOutput() const;

    AEGP_PluginID registeredPluginId() const;  // 0 until AEGP_RegisterWithAEGP gave one
    std::string registeredName() const;
    const std::vector<std::string>& aegpCalls() const;  // AEGP function names in call order

    A_long timeStep() const;
    A_u_long timeScale() const;
    HostApp app() const;
    HostFaults& faults();

    // The user cancels after the effect's next `calls` abort calls: those
    // answer PF_Err_NONE, every later one PF_Interrupt_CANCEL. nullopt: no
    // cancel (except through HostOptions::abortFlag). The progress callback
    // answers PF_Interrupt_CANCEL while HostOptions::abortFlag reads true.
    // (64-bit counts: a long render asks more often than a 32-bit long holds.)
    void abortAfter(std::optional<std::int64_t> calls);
    std::int64_t abortCalls() const;  // abort calls the effect made so far

    // Strict-host findings, in the order seen.
    const std::vector<std::string>& violations() const;
    void clearViolations();
    std::size_t liveHandleCount() const;

private:
    std::shared_ptr<detail::HostState> state_{};
};

}  // namespace zarnet::standin
