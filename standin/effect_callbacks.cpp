// The callbacks the effect reaches through in_data: parameter checkouts and
// declarations, and memory handles. Each checks what a strict host would and
// records misuse.

#include <cstring>
#include <string>

#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

// Prefers the host named by the reference and falls back to this thread's active host, so that a
// null reference can still be reported somewhere.
HostState* hostOf(PF_ProgPtr ref) {
    if (ref != nullptr && ref->host != nullptr) return ref->host;
    return activeHost();
}

}  // namespace

// The common entry check of callbacks that take an effect_ref. It returns the running command's
// context, or null after recording a violation; with no host at all there is nowhere to record, so
// it returns null silently. A reference belonging to a host other than the active one counts as a
// call outside a command.
CallContext* contextFor(PF_ProgPtr ref, const char* what) {
    HostState* host = hostOf(ref);
    if (host == nullptr) return nullptr;
    if (ref == nullptr) {
        host->violation(std::string(what) + " called with a null effect_ref");
        return nullptr;
    }
    if (activeHost() != host || activeContext() == nullptr) {
        host->violation(std::string(what) + " called outside a command");
        return nullptr;
    }
    return activeContext();
}

namespace {

// ---- interact callbacks ----

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long what_time, A_long time_step, A_u_long time_scale,
                     PF_ParamDef* param) {
    CallContext* context = contextFor(ref, "checkout_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    InstanceState* instance = ref->instance;
    ParamCheckoutRecord record{index, what_time, time_step, time_scale, PF_Err_NONE};
    // Exits after this point go through finish, so a frame's log holds failed checkouts with their
    // error code as well as successful ones. Commands without a frame log nothing.
    auto finish = [&](PF_Err err) {
        record.err = err;
        if (context->frame != nullptr) context->frame->result->paramCheckouts.push_back(record);
        return err;
    };
    if (instance == nullptr) {
        host.violation("checkout_param during a module-level command");
        return finish(PF_Err_BAD_CALLBACK_PARAM);
    }
    if (param == nullptr || time_scale == 0) {
        host.violation("checkout_param with a null record or a zero time scale");
        return finish(PF_Err_BAD_CALLBACK_PARAM);
    }
    if (index < 0 || index >= static_cast<int>(host.params.size())) {
        host.violation("checkout_param of position " + std::to_string(index) + ", which does not exist");
        return finish(PF_Err_INVALID_INDEX);
    }
    // A configured fault returns its error before anything is borrowed, so the effect owes no
    // check-in for it and no violation is recorded.
    if (auto fault = host.faults.paramCheckout.find(index); fault != host.faults.paramCheckout.end()) {
        return finish(fault->second);
    }
    // Reusing a record that is still checked out is reported but not refused: the new checkout
    // replaces the old entry, and one check-in then settles it.
    if (context->outstanding.count(param) != 0) {
        host.violation("checkout_param into a record still checked out (position " +
                       std::to_string(context->outstanding[param].position) + ")");
    }
    OutstandingParam outstanding{index, nullptr};
    *param = paramRecord(*instance, index, host.frameOf(what_time, time_scale), context->format, &outstanding.world);
    // The key is the address of the effect's own record. Check-in must pass that same address; a
    // copy of the record at another address is not recognised.
    context->outstanding[param] = std::move(outstanding);
    return finish(PF_Err_NONE);
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    CallContext* context = contextFor(ref, "checkin_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // erase returns the number of entries removed, so 0 means the record was never checked out or
    // has already been checked in.
    if (context->outstanding.erase(param) == 0) {
        ref->host->violation("checkin_param of a record that is not checked out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err abortCallback(PF_ProgPtr ref) {
    if (contextFor(ref, "abort") == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    return ref->host->abortAnswer();
}

PF_Err progressCallback(PF_ProgPtr ref, A_long count, A_long total) {
    CallContext* context = contextFor(ref, "progress");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    // Only commands that carry a frame may report progress, since the listener below is told the
    // frame number.
    if (context->frame == nullptr) {
        host.violation("progress called outside a frame's render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Accepts 0 through total, both ends included: 0 of 10 and 10 of 10 pass, while 11 of 10 and 0
    // of 0 are misuse.
    if (total <= 0 || count < 0 || count > total) {
        host.violation("progress of " + std::to_string(count) + " out of " + std::to_string(total));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (host.options.progress) host.options.progress(context->frame->options.frame, count, total);
    return host.progressAnswer();
}

// Splits at every bar and keeps empty pieces: "A|B" gives two choices, "A|" gives "A" and an empty
// one. An empty text gives one empty choice, not zero, which matters for the count comparison in
// addParam.
std::vector<std::string> splitChoices(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    CallContext* context = contextFor(ref, "add_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    if (context->cmd != PF_Cmd_PARAMS_SETUP) {
        host.violation("add_param outside PF_Cmd_PARAMS_SETUP");
        return PF_Err_INVALID_CALLBACK;
    }
    // The next free position equals the number of parameters declared so far, because each
    // successful call appends exactly one.
    const int position = static_cast<int>(host.params.size());
    if (def == nullptr) {
        host.violation("add_param with a null record");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // An index of -1 means append. Another index that differs from the next position is reported,
    // but the parameter is still appended at the end.
    if (index != -1 && index != position) {
        host.violation("add_param at index " + std::to_string(index) + " while appending position " +
                       std::to_string(position));
    }
    // Returns before anything is stored, so the list does not grow and a repeated call would meet
    // the same position and the same fault.
    if (host.faults.addParamFailsAtPosition == position) return host.faults.addParamError;

    DeclaredParam param;
    param.position = position;
    param.def = *def;
    // strnlen stops at the size of the field, so a name that fills it without a terminating zero
    // is not read past its end.
    param.name.assign(def->name_do_not_use_directly, strnlen(def->name_do_not_use_directly, sizeof def->name_do_not_use_directly));
    if (def->param_type == PF_Param_POPUP) {
        // The stored record drops the effect's pointer, since the effect's text need not outlive
        // this call. The text itself is kept in choicesText; a null pointer leaves that empty.
        param.def.u.pd.u.namesptr = nullptr;
        if (def->u.pd.u.namesptr != nullptr) param.choicesText = def->u.pd.u.namesptr;
        param.choices = splitChoices(param.choicesText);
        if (static_cast<int>(param.choices.size()) != def->u.pd.num_choices) {
            host.violation("popup \"" + param.name + "\" declares " + std::to_string(def->u.pd.num_choices) +
                           " choices but names " + std::to_string(param.choices.size()));
        }
    } else if (def->param_type == PF_Param_CHECKBOX) {
        param.def.u.bd.u.nameptr = nullptr;
        if (def->u.bd.u.nameptr != nullptr) param.checkboxLabel = def->u.bd.u.nameptr;
    }
    // Compares the new id with those already declared, before the new one joins the list. Position
    // 0 is left out of the comparison. A duplicate is reported and still appended.
    for (const DeclaredParam& other : host.params) {
        if (other.position > 0 && other.id() == param.id()) {
            host.violation("parameter id " + std::to_string(param.id()) + " declared twice (positions " +
                           std::to_string(other.position) + " and " + std::to_string(position) + ")");
        }
    }
    host.params.push_back(std::move(param));
    return PF_Err_NONE;
}

// ---- memory handles ----

PF_Handle newHandleCallback(A_u_longlong size) {
    // Memory callbacks receive no effect_ref, so the thread's active host is the only way to find
    // the table. Outside a command there is none and the effect gets null.
    HostState* host = activeHost();
    if (host == nullptr || host->faults.newHandleFails) return nullptr;
    return host->newHandle(static_cast<std::size_t>(size));
}

// Callers hold host.mutex: other render threads lock and unlock handles too.
HandleRecord* findHandle(HostState& host, PF_Handle handle, const char* what) {
    // Compares the pointer value only and does not read through it, so a disposed or foreign
    // handle can be looked up and reported.
    auto found = host.handles.find(handle);
    if (found == host.handles.end()) {
        host.violation(std::string(what) + " of a handle the host did not give out (or already disposed)");
        return nullptr;
    }
    return found->second.get();
}

void* lockHandle(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return nullptr;
    const std::lock_guard<std::recursive_mutex> lock(host->mutex);
    HandleRecord* record = findHandle(*host, handle, "host_lock_handle");
    // The lookup comes first, so a bad handle is reported even while lock failures are being
    // injected. An injected failure leaves the lock count unchanged, and the effect owes no
    // unlock.
    if (record == nullptr || host->faults.lockHandleFails) return nullptr;
    ++record->locks;
    return record->block;
}

void unlockHandle(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return;
    const std::lock_guard<std::recursive_mutex> lock(host->mutex);
    HandleRecord* record = findHandle(*host, handle, "host_unlock_handle");
    if (record == nullptr) return;
    // Locks nest: two locks need two unlocks. The count stops at 0, where a further unlock is
    // reported instead.
    if (record->locks == 0) {
        host->violation("host_unlock_handle of a handle that is not locked");
        return;
    }
    --record->locks;
}

void disposeHandleCallback(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return;
    const std::lock_guard<std::recursive_mutex> lock(host->mutex);
    // Only known handles reach disposeHandle, so a second dispose of the same handle is recorded
    // as misuse.
    if (findHandle(*host, handle, "host_dispose_handle") != nullptr) host->disposeHandle(handle);
}

A_u_longlong handleSize(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return 0;
    const HandleRecord* record = findHandle(*host, handle, "host_get_handle_size");
    return record != nullptr ? record->bytes.size() : 0;
}

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    // Filled by name: the host's record has more members than the effect uses.
    PF_InteractCallbacks table{};
    table.checkout_param = checkoutParam;
    table.checkin_param = checkinParam;
    table.add_param = addParam;
    table.abort = abortCallback;
    table.progress = progressCallback;
    return table;
}

PF_UtilCallbacks* utilCallbacks() {
    // Built once, on first use, and shared by all commands, because in_data carries a pointer to
    // it. Members not named here stay null.
    static PF_UtilCallbacks table = [] {
        PF_UtilCallbacks t{};
        t.host_new_handle = newHandleCallback;
        t.host_lock_handle = lockHandle;
        t.host_unlock_handle = unlockHandle;
        t.host_dispose_handle = disposeHandleCallback;
        t.host_get_handle_size = handleSize;
        return t;
    }();
    return &table;
}

}  // namespace zarnet::standin::detail
