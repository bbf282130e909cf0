/*
 * Turns the notice a render leaves behind into text in return_msg. A set-up failure takes
 * precedence and is repeated for each frame that carries it; a quality fallback is told once per
 * pair, remembered as a bit in the shared ModuleState.
 */
#include "host/frame_notice.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/param_table.h"

namespace zarnet {
namespace {

constexpr int32_t LOWEST_QUALITY = 1;
constexpr int32_t HIGHEST_QUALITY = 4;

void putMessage(PF_OutData& out_data, const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof out_data.return_msg - 1);
    std::memcpy(out_data.return_msg, text.data(), n);
    out_data.return_msg[n] = '\0';
}

// True the first time a pair is asked about while the module is loaded.
bool firstTimeTold(ModuleState& state, int32_t asked, int32_t rendered) {
    // Asked 4 and rendered 3 give bit 4 * 5 + 3 = 23. The caller lets through only rendered <
    // asked <= 4, so the shift stays below 32.
    const uint32_t bit = uint32_t(1) << (asked * (HIGHEST_QUALITY + 1) + rendered);
    // Setting and testing in one atomic step lets just one of several render threads see the bit
    // clear.
    return (state.toldFallbacks.fetch_or(bit) & bit) == 0;
}

}  // namespace

std::string setupFailureMessage(const FrameNotice& notice, std::size_t maxBytes) {
    std::string text = "the GPU could not be set up: " + notice.setupFailure;
    if (!notice.buildLog.empty()) text += "; the compiler said:";
    text = text.substr(0, maxBytes);
    std::string_view log = notice.buildLog;
    // Goes on only while there is room for the '\r' and at least one more byte.
    for (bool first = true; !log.empty() && text.size() + 1 < maxBytes; first = false) {
        const std::size_t end = std::min(log.find('\n'), log.size());
        std::string_view line = log.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The last line may lack a newline; the clamp then empties the log and ends the loop.
        log.remove_prefix(std::min(end + 1, log.size()));
        // Whole lines only, but the first is cut rather than left out.
        if (!first && text.size() + 1 + line.size() > maxBytes) break;
        text += '\r';
        text += line.substr(0, maxBytes - text.size());
    }
    return text;
}

void tellFrameNotice(const FrameNotice& notice, PF_Err err, PF_OutData& out_data, ModuleState& state) {
    if (!notice.setupFailure.empty()) {
        putMessage(out_data, setupFailureMessage(notice, PF_MAX_EFFECT_MSG_LEN));
        out_data.out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return;
    }
    const int32_t asked = notice.askedQuality;
    const int32_t rendered = notice.renderedQuality;
    // These tests come before firstTimeTold, which marks the pair as told: a failed frame must not
    // use up the note.
    if (err != PF_Err_NONE || rendered < LOWEST_QUALITY || rendered >= asked || asked > HIGHEST_QUALITY) return;
    if (!firstTimeTold(state, asked, rendered)) return;
    putMessage(out_data, "the GPU has no room for quality " + qualityName(asked) + ": frames asked at " +
                             qualityName(asked) + " are rendered at " + qualityName(rendered));
}

}  // namespace zarnet
