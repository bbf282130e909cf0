#include "host/sequence.h"

#include <cstring>

namespace zarnet {

PF_Err sequenceSetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state) {
    const PF_UtilCallbacks* utils = in_data.utils;
    if (!utils || !utils->host_new_handle || !utils->host_lock_handle || !utils->host_unlock_handle)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_Handle handle = utils->host_new_handle(SEQUENCE_DATA_BYTES);
    if (!handle) return PF_Err_OUT_OF_MEMORY;
    if (void* data = utils->host_lock_handle(handle)) {
        std::memcpy(data, &state.nextInstanceId, sizeof state.nextInstanceId);
        ++state.nextInstanceId;
        utils->host_unlock_handle(handle);
    }
    out_data.sequence_data = handle;
    return PF_Err_NONE;
}

PF_Err sequenceResetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state) {
    if (!in_data.sequence_data) return sequenceSetup(in_data, out_data, state);
    // Stored data of another size (another version, a damaged project) holds
    // no id of ours, and reading 8 bytes from it would overrun: start afresh.
    const PF_UtilCallbacks* utils = in_data.utils;
    if (!utils || !utils->host_get_handle_size ||
        utils->host_get_handle_size(in_data.sequence_data) == SEQUENCE_DATA_BYTES)
        return PF_Err_NONE;
    // Dropped first, so that no later command reads it should the new one fail.
    if (utils->host_dispose_handle) utils->host_dispose_handle(in_data.sequence_data);
    out_data.sequence_data = nullptr;
    return sequenceSetup(in_data, out_data, state);
}

PF_Err sequenceSetdown(const PF_InData& in_data, PF_OutData& out_data) {
    if (in_data.sequence_data) {
        if (in_data.utils && in_data.utils->host_dispose_handle)
            in_data.utils->host_dispose_handle(in_data.sequence_data);
        out_data.sequence_data = nullptr;
    }
    return PF_Err_NONE;
}

}  // namespace zarnet
