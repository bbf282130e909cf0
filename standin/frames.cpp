// One frame from start to end: smart pre-render and smart render (After
// Effects), or frame set-up, render and set-down (Premiere Pro and the
// render command).

#include "standin/host_state.h"

#include <algorithm>

namespace zarnet::standin::detail {
namespace {

// Reads the output record of the render command alone: text the effect leaves after pre-render,
// frame set-up or set-down is not kept.
void keepMessage(FrameResult& result, const PF_OutData& out) {
    // Bounded by the record, whether or not the effect ended the text.
    const char* msg = out.return_msg;
    result.renderMessage.assign(msg, std::find(msg, msg + sizeof out.return_msg, '\0'));
    result.renderMessageIsError = (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
}

}  // namespace

// A failed pre-render shows in preRenderErr only: renderErr stays PF_Err_NONE and rendered stays
// false, so a caller has to look at all three. With `abandon` the frame ends after pre-render but
// still passes through the release of its data.
FrameResult smartFrame(InstanceState& instance, const RenderOptions& options, bool abandon, bool renderThread) {
    HostState& host = *instance.host;
    FrameResult result;
    FrameState frame;
    // The frame state holds a pointer to this local result, so both must stay in place until the
    // last command has returned.
    frame.result = &result;
    frame.options = options;
    frame.renderThread = renderThread;
    const Layer& input = instance.layers.at(instance.inputLayerId);
    const PF_LRect full{0, 0, scaledExtent(input.width, options.downsample),
                        scaledExtent(input.height, options.downsample)};
    const short bitdepth = static_cast<short>(options.depth);

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = full;
    preInput.output_request.channel_mask = 0xF;  // alpha, red, green, blue
    preInput.bitdepth = bitdepth;
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, preRenderCallbacks()};
    frame.phase = FramePhase::PreRender;
    result.preRenderErr = instanceCommand(instance, PF_Cmd_SMART_PRE_RENDER, options.frame, nullptr, nullptr,
                                          &preExtra, &frame).err;
    result.preRenderOutput = preOutput;

    const PF_LRect& rect = preOutput.result_rect;
    // The effect fills in result_rect itself, so an empty or inverted one is stopped here, before
    // it could reach World as a zero or negative size.
    const bool render = !abandon && result.preRenderErr == PF_Err_NONE && rect.right > rect.left &&
                        rect.bottom > rect.top;
    if (render) {
        // Sized by the effect's rectangle, not by the request: {20, 10, 120, 60} gives a world of
        // 100 by 50.
        result.output = World(rect.right - rect.left, rect.bottom - rect.top, options.depth, options.rowPaddingBytes);
        PF_SmartRenderInput smartInput{};
        smartInput.output_request = preInput.output_request;
        smartInput.output_request.rect = rect;
        smartInput.bitdepth = bitdepth;
        smartInput.pre_render_data = preOutput.pre_render_data;
        PF_SmartRenderExtra smartExtra{&smartInput, smartRenderCallbacks()};
        frame.phase = FramePhase::SmartRender;
        const CommandResult rendered = instanceCommand(instance, PF_Cmd_SMART_RENDER, options.frame, nullptr,
                                                       nullptr, &smartExtra, &frame);
        result.renderErr = rendered.err;
        keepMessage(result, rendered.out);
        result.rendered = true;
    }
    frame.phase = FramePhase::None;

    // Runs for rendered, failed, empty and abandoned frames alike, because the effect may have
    // allocated its data before any of these was decided.
    if (preOutput.pre_render_data != nullptr) {
        if (preOutput.delete_pre_render_data_func != nullptr) {
            // The function is called directly rather than through instanceCommand, so an exception
            // not caught here would leave smartFrame and lose the finished result.
            try {
                preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
            } catch (...) {
                host.violation("an exception left delete_pre_render_data_func");
            }
            result.preRenderDataDeleted = true;
        } else if (!render) {
            // Reported only when smart render was not sent: otherwise that command received the
            // pointer and may have released the data itself.
            host.violation("pre-render data of an abandoned frame leaks: no delete_pre_render_data_func");
        }
    }
    return result;
}

FrameResult renderCommandFrame(InstanceState& instance, const RenderOptions& options) {
    FrameResult result;
    FrameState frame;
    frame.result = &result;
    frame.options = options;
    frame.phase = FramePhase::Render;
    const Layer& input = instance.layers.at(instance.inputLayerId);
    result.output = World(scaledExtent(input.width, options.downsample), scaledExtent(input.height, options.downsample),
                          options.depth, options.rowPaddingBytes);
    // Holds the parameter values at this frame. All three commands use its pointers, so it must
    // outlive the set-down.
    ParamArray params(instance, options.frame, options);
    PF_LayerDef* output = &result.output.effectWorld();
    const PF_Err setupErr = instanceCommand(instance, PF_Cmd_FRAME_SETUP, options.frame, params.pointers.data(),
                                            output, nullptr, &frame).err;
    if (setupErr == PF_Err_NONE) {
        const CommandResult rendered = instanceCommand(instance, PF_Cmd_RENDER, options.frame,
                                                       params.pointers.data(), output, nullptr, &frame);
        result.renderErr = rendered.err;
        keepMessage(result, rendered.out);
        result.rendered = true;
        // Sent even when the render command failed, since it pairs with the successful set-up.
        // After a failed set-up neither command is sent, and renderErr carries the set-up's error
        // with rendered left false.
        instanceCommand(instance, PF_Cmd_FRAME_SETDOWN, options.frame, params.pointers.data(), output, nullptr, &frame);
    } else {
        result.renderErr = setupErr;
    }
    return result;
}

}  // namespace zarnet::standin::detail
