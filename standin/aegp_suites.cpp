// The host's basic suite, the Effect Sequence Data suite and the AEGP suites
// the effect uses, answered from the instance's in-memory composition. Every
// handle given out is tracked so the host can report the ones never disposed.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "AE_EffectSuites.h"
#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

// Serves as the one error code of the basic suite below, for failed allocations and unbalanced
// releases as well as unknown suites. Its top byte is under 0x80, so it fits a signed 32-bit
// SPErr.
constexpr SPErr SUITE_NOT_FOUND = 0x53214664;  // 'S!Fd'

// The version is part of the key, so "AEGP Stream Suite/7" and "AEGP Stream Suite/11" are counted
// as separate suites.
std::string suiteKey(const char* name, int32_t version) { return std::string(name) + "/" + std::to_string(version); }

// Opens each AEGP callback below: finds the active host and logs the function's name. Logging
// comes before the callback checks its arguments, so refused calls appear in aegpCalls too. With
// no active host it returns null, which the callbacks turn into A_Err_PARAMETER. The lock covers
// the log entry only and is released on return.
HostState* calling(const char* function) {
    HostState* host = activeHost();
    if (host != nullptr) {
        const std::lock_guard<std::recursive_mutex> lock(host->mutex);
        host->aegpCalls.emplace_back(function);
    }
    return host;
}

// The command the AEGP call belongs to: handles given out must be disposed within it.
CallContext* commandOf(HostState& host, const char* function) {
    // A null result has already been recorded as a violation; the callbacks only need to fail the
    // call.
    CallContext* context = activeContext();
    if (context == nullptr) host.violation(std::string(function) + " called outside a command");
    return context;
}

// Records a wrong id but does not stop the caller, so the call still goes through. Id 0 is
// reported even when registeredId is also 0, which catches calls made before any registration.
void checkPluginId(HostState& host, AEGP_PluginID id, const char* function) {
    if (id != host.registeredId || id == 0) {
        host.violation(std::string(function) + " called with plug-in id " + std::to_string(id) +
                       " (registered: " + std::to_string(host.registeredId) + ")");
    }
}

InstanceState* instanceOf(PF_ProgPtr ref) { return ref != nullptr ? ref->instance : nullptr; }

// Creates the layer object on first request and reuses it afterwards, so one id in one instance
// gives the same handle each time. A handle is the address of a pointer to the object, which the
// object supplies itself through its self member. The objects belong to the instance, not to a
// command, and so layer handles have no dispose call.
AEGP_LayerH layerHandle(HostState& host, InstanceState& instance, int id) {
    const std::lock_guard<std::recursive_mutex> lock(host.mutex);
    auto& layer = instance.layerHandles[id];
    if (!layer) {
        layer = std::make_unique<_AEGP_Layer>(_AEGP_Layer{nullptr, &instance, id});
        layer->self = layer.get();
    }
    return &layer->self;
}

// A missing time or a zero scale counts as frame 0, so frameOf is not handed a scale of 0.
double frameOfTime(const HostState& host, const A_Time* time) {
    if (time == nullptr || time->scale == 0) return 0;
    return host.frameOf(time->value, time->scale);
}

// ---- Utility ----

A_Err registerWithAegp(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
    HostState* host = calling("AEGP_RegisterWithAEGP");
    if (host == nullptr || id == nullptr) return A_Err_PARAMETER;
    // The simulated failure leaves before registeredId and the output id are written, so both keep
    // their earlier values.
    if (host->options.registerWithAegpFails) return A_Err_GENERIC;
    host->registeredId = host->options.aegpPluginId;
    host->registeredName = name != nullptr ? name : "";
    *id = host->registeredId;
    return A_Err_NONE;
}

// ---- PF Interface ----

A_Err getEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer) {
    HostState* host = calling("AEGP_GetEffectLayer");
    // Commands are not consulted here: the handle comes from the instance's own cache and needs no
    // disposal.
    InstanceState* instance = instanceOf(ref);
    if (host == nullptr || instance == nullptr || layer == nullptr) return A_Err_PARAMETER;
    *layer = layerHandle(*host, *instance, instance->inputLayerId);
    return A_Err_NONE;
}

// Makes a fresh handle on each call, even for the same instance, and stores it in the command's
// liveEffects. Two calls therefore need two disposals.
A_Err getNewEffectForEffect(AEGP_PluginID id, PF_ProgPtr ref, AEGP_EffectRefH* effect) {
    HostState* host = calling("AEGP_GetNewEffectForEffect");
    InstanceState* instance = instanceOf(ref);
    if (host == nullptr || instance == nullptr || effect == nullptr) return A_Err_PARAMETER;
    checkPluginId(*host, id, "AEGP_GetNewEffectForEffect");
    CallContext* command = commandOf(*host, "AEGP_GetNewEffectForEffect");
    if (command == nullptr) return A_Err_PARAMETER;
    auto owned = std::make_unique<_AEGP_Effect>(_AEGP_Effect{nullptr, instance});
    // The self pointer has to be set before its address is handed out. Moving the unique_ptr into
    // the map afterwards moves only the ownership, so the address in *effect stays valid.
    owned->self = owned.get();
    *effect = &owned->self;
    command->liveEffects.emplace(*effect, std::move(owned));
    return A_Err_NONE;
}

// Copies value and scale unchanged: 50 at scale 25 comes back as 50 at scale 25.
A_Err convertEffectToCompTime(PF_ProgPtr ref, A_long what_time, A_u_long time_scale, A_Time* comp_time) {
    HostState* host = calling("AEGP_ConvertEffectToCompTime");
    if (host == nullptr || instanceOf(ref) == nullptr || comp_time == nullptr) return A_Err_PARAMETER;
    // Layers start at composition time 0, so layer and composition time agree.
    *comp_time = A_Time{what_time, time_scale};
    return A_Err_NONE;
}

// ---- Effect ----

A_Err disposeEffect(AEGP_EffectRefH effect) {
    HostState* host = calling("AEGP_DisposeEffect");
    CallContext* command = host != nullptr ? commandOf(*host, "AEGP_DisposeEffect") : nullptr;
    if (command == nullptr) return A_Err_PARAMETER;
    // The handle is looked up by its address and not dereferenced, so a stale one is detected
    // without touching freed memory. Erasing the entry also destroys the object, and a second
    // disposal then finds nothing and is reported.
    if (command->liveEffects.erase(effect) == 0) {
        host->violation("AEGP_DisposeEffect of an effect handle that is not live");
        return A_Err_PARAMETER;
    }
    return A_Err_NONE;
}

// ---- Stream ----

A_Err getNewEffectStreamByIndex(AEGP_PluginID id, AEGP_EffectRefH effect, PF_ParamIndex index,
                                AEGP_StreamRefH* stream) {
    HostState* host = calling("AEGP_GetNewEffectStreamByIndex");
    if (host == nullptr || stream == nullptr) return A_Err_PARAMETER;
    *stream = nullptr;
    checkPluginId(*host, id, "AEGP_GetNewEffectStreamByIndex");
    CallContext* command = commandOf(*host, "AEGP_GetNewEffectStreamByIndex");
    if (command == nullptr) return A_Err_PARAMETER;
    // This test must precede the dereference of effect further down, because a disposed handle
    // points into freed memory.
    if (command->liveEffects.count(effect) == 0) {
        host->violation("AEGP_GetNewEffectStreamByIndex with an effect handle that is not live");
        return A_Err_PARAMETER;
    }
    // With five parameters, indexes 0 to 4 are accepted. A bad index is an ordinary error and is
    // not recorded as a violation.
    if (index < 0 || index >= static_cast<int>(host->params.size())) return A_Err_PARAMETER;
    auto owned = std::make_unique<_AEGPp_Stream>(_AEGPp_Stream{nullptr, (*effect)->instance, index});
    owned->self = owned.get();
    *stream = &owned->self;
    // Keyed by handle, so opening the same parameter twice gives two streams, each to be disposed.
    command->liveStreams.emplace(*stream, std::move(owned));
    return A_Err_NONE;
}

// Removes the stream alone. A value read from it stays in liveStreamValues until
// disposeStreamValue is called, which still works afterwards because it compares the handle
// without following it.
A_Err disposeStream(AEGP_StreamRefH stream) {
    HostState* host = calling("AEGP_DisposeStream");
    CallContext* command = host != nullptr ? commandOf(*host, "AEGP_DisposeStream") : nullptr;
    if (command == nullptr) return A_Err_PARAMETER;
    if (command->liveStreams.erase(stream) == 0) {
        host->violation("AEGP_DisposeStream of a stream that is not live");
        return A_Err_PARAMETER;
    }
    return A_Err_NONE;
}

// Evaluates the stream's parameter at the requested time and stores the result in the union member
// that fits the parameter's type. The time mode and the pre-expression flag are ignored; layer and
// composition time are the same here.
A_Err getNewStreamValue(AEGP_PluginID id, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time, A_Boolean,
                        AEGP_StreamValue2* value) {
    HostState* host = calling("AEGP_GetNewStreamValue");
    if (host == nullptr || value == nullptr) return A_Err_PARAMETER;
    checkPluginId(*host, id, "AEGP_GetNewStreamValue");
    CallContext* command = commandOf(*host, "AEGP_GetNewStreamValue");
    if (command == nullptr) return A_Err_PARAMETER;
    if (command->liveStreams.count(stream) == 0) {
        host->violation("AEGP_GetNewStreamValue of a stream that is not live");
        return A_Err_PARAMETER;
    }
    const InstanceState& instance = *(*stream)->instance;
    const double frame = frameOfTime(*host, time);
    const ParamValue v = valueAt(instance, (*stream)->position, frame);
    *value = AEGP_StreamValue2{};
    // disposeStreamValue finds the value again by this handle, so it has to be set after the
    // record is cleared.
    value->streamH = stream;
    // The parameter's declared type picks the union member, and a reader must pick by the same
    // rule. Layer parameters take their id from layerIdAt instead of v. Colors hold alpha in w and
    // red, green, blue in x, y, z on a 0 to 255 scale, and are divided down to 0 to 1: 255 becomes
    // 1.0 and 51 becomes 0.2. Types not listed come back as the single number in x.
    switch (host->params.at((*stream)->position).type()) {
        case PF_Param_LAYER: value->val.layer_id = layerIdAt(instance, (*stream)->position, frame); break;
        case PF_Param_POINT: value->val.two_d = AEGP_TwoDVal{v.x, v.y}; break;
        case PF_Param_COLOR: value->val.color = AEGP_ColorVal{v.w / 255.0, v.x / 255.0, v.y / 255.0, v.z / 255.0}; break;
        default: value->val.one_d = v.x; break;
    }
    // Reached only on success, so a failed read leaves nothing to dispose.
    command->liveStreamValues.insert(stream);
    return A_Err_NONE;
}

A_Err disposeStreamValue(AEGP_StreamValue2* value) {
    HostState* host = calling("AEGP_DisposeStreamValue");
    if (host == nullptr || value == nullptr) return A_Err_PARAMETER;
    CallContext* command = commandOf(*host, "AEGP_DisposeStreamValue");
    if (command == nullptr) return A_Err_PARAMETER;
    // Only streamH identifies the value; the number stored in the record plays no part.
    auto found = command->liveStreamValues.find(value->streamH);
    if (found == command->liveStreamValues.end()) {
        host->violation("AEGP_DisposeStreamValue of a value that is not live");
        return A_Err_PARAMETER;
    }
    command->liveStreamValues.erase(found);
    return A_Err_NONE;
}

// Samples the layer's transform at the given time and returns one property of it. Nothing is
// allocated or tracked, so no command is needed and no disposal follows.
A_Err getLayerStreamValue(AEGP_LayerH layerH, AEGP_LayerStream which, AEGP_LTimeMode, const A_Time* time, A_Boolean,
                          AEGP_StreamVal2* value, AEGP_StreamType* type) {
    HostState* host = calling("AEGP_GetLayerStreamValue");
    if (host == nullptr || layerH == nullptr || value == nullptr) return A_Err_PARAMETER;
    // Takes instance and layer id from the handle. The at lookup throws for an id the instance
    // does not have, so handles must be made for existing layers, as getLayerFromLayerId ensures.
    const LayerTransform layer = transformAt((*layerH)->instance->layers.at((*layerH)->layerId), frameOfTime(*host, time));
    switch (which) {
        case AEGP_LayerStream_POSITION:
            value->three_d = AEGP_ThreeDVal{layer.positionX, layer.positionY, 0};
            if (type != nullptr) *type = AEGP_StreamType_ThreeD_SPATIAL;
            return A_Err_NONE;
        case AEGP_LayerStream_ANCHORPOINT:
            value->three_d = AEGP_ThreeDVal{layer.anchorX, layer.anchorY, 0};
            if (type != nullptr) *type = AEGP_StreamType_ThreeD_SPATIAL;
            return A_Err_NONE;
        case AEGP_LayerStream_SCALE:
            // Scale is in percent, so the missing third axis is 100, meaning unscaled, where
            // position and anchor use 0.
            value->three_d = AEGP_ThreeDVal{layer.scaleX, layer.scaleY, 100};
            if (type != nullptr) *type = AEGP_StreamType_ThreeD;
            return A_Err_NONE;
        // Rotation and opacity end up here too; value and type are left untouched.
        default:
            return A_Err_PARAMETER;
    }
}

// ---- Dynamic Stream ----

A_Err setDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable, A_Boolean set) {
    HostState* host = calling("AEGP_SetDynamicStreamFlag");
    CallContext* command = host != nullptr ? commandOf(*host, "AEGP_SetDynamicStreamFlag") : nullptr;
    if (command == nullptr) return A_Err_PARAMETER;
    // Checked before the stream is dereferenced below, since a disposed handle no longer points to
    // an object.
    if (command->liveStreams.count(stream) == 0) {
        host->violation("AEGP_SetDynamicStreamFlag on a stream that is not live");
        return A_Err_PARAMETER;
    }
    InstanceState& instance = *(*stream)->instance;
    // Every accepted call is logged with its flag and both booleans, including flags that change
    // nothing in the model.
    instance.flagCalls.push_back(DynamicFlagCall{(*stream)->position, flag, undoable != 0, set != 0});
    // Only the hidden flag alters state, and it is compared for equality: hidden is 2, so a
    // combination such as hidden with elided, 34, would be logged but hide nothing.
    if (flag == AEGP_DynStreamFlag_HIDDEN) instance.hidden[(*stream)->position] = set != 0;
    return A_Err_NONE;
}

// ---- Layer ----

A_Err getLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp) {
    // The composition is a member of the instance, so its handle stays valid as long as the
    // instance does and is not tracked for disposal.
    HostState* host = calling("AEGP_GetLayerParentComp");
    if (host == nullptr || layer == nullptr || comp == nullptr) return A_Err_PARAMETER;
    *comp = &(*layer)->instance->comp.self;
    return A_Err_NONE;
}

A_Err getLayerFromLayerId(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer) {
    HostState* host = calling("AEGP_GetLayerFromLayerID");
    if (host == nullptr || comp == nullptr || layer == nullptr) return A_Err_PARAMETER;
    *layer = nullptr;
    // Without this test layerHandle would create an object for any id, and the later at lookups on
    // that handle would throw.
    if ((*comp)->instance->layers.count(id) == 0) return A_Err_PARAMETER;
    *layer = layerHandle(*host, *(*comp)->instance, id);
    return A_Err_NONE;
}

// Distinguishes text layers from everything else, which is reported as AV.
A_Err getLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type) {
    HostState* host = calling("AEGP_GetLayerObjectType");
    if (host == nullptr || layer == nullptr || type == nullptr) return A_Err_PARAMETER;
    *type = (*layer)->instance->layers.at((*layer)->layerId).isText ? AEGP_ObjectType_TEXT : AEGP_ObjectType_AV;
    return A_Err_NONE;
}

// ---- Effect Sequence Data ----

// The instance's sequence data, read-only, for commands whose in_data carries
// none (a render thread's).
PF_Err getConstSequenceData(PF_ProgPtr ref, PF_ConstHandle* sequenceData) {
    // Uses activeHost directly instead of calling, so this query does not show up in aegpCalls.
    HostState* host = activeHost();
    InstanceState* instance = instanceOf(ref);
    if (host == nullptr || instance == nullptr || sequenceData == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *sequenceData = instance->sequenceData;
    return PF_Err_NONE;
}

// ---- tables ----

// Slots the effect never calls stay null.
AEGP_UtilitySuite6 utilitySuite() {
    // The empty braces set the whole table to null before the one function is filled in.
    AEGP_UtilitySuite6 suite{};
    suite.AEGP_RegisterWithAEGP = registerWithAegp;
    return suite;
}

AEGP_PFInterfaceSuite1 pfInterfaceSuite() {
    AEGP_PFInterfaceSuite1 suite{};
    suite.AEGP_GetEffectLayer = getEffectLayer;
    suite.AEGP_GetNewEffectForEffect = getNewEffectForEffect;
    suite.AEGP_ConvertEffectToCompTime = convertEffectToCompTime;
    return suite;
}

AEGP_EffectSuite4 effectSuite() {
    AEGP_EffectSuite4 suite{};
    suite.AEGP_DisposeEffect = disposeEffect;
    return suite;
}

// Installs the same two functions as streamSuite6, so streams opened through either version land
// in the same liveStreams and can be disposed through the other.
AEGP_StreamSuite2 streamSuite2() {
    AEGP_StreamSuite2 suite{};
    suite.AEGP_GetNewEffectStreamByIndex = getNewEffectStreamByIndex;
    suite.AEGP_DisposeStream = disposeStream;
    return suite;
}

AEGP_StreamSuite6 streamSuite6() {
    AEGP_StreamSuite6 suite{};
    suite.AEGP_GetNewEffectStreamByIndex = getNewEffectStreamByIndex;
    suite.AEGP_DisposeStream = disposeStream;
    suite.AEGP_GetNewStreamValue = getNewStreamValue;
    suite.AEGP_DisposeStreamValue = disposeStreamValue;
    suite.AEGP_GetLayerStreamValue = getLayerStreamValue;
    return suite;
}

AEGP_DynamicStreamSuite2 dynamicStreamSuite() {
    AEGP_DynamicStreamSuite2 suite{};
    suite.AEGP_SetDynamicStreamFlag = setDynamicStreamFlag;
    return suite;
}

AEGP_LayerSuite8 layerSuite() {
    AEGP_LayerSuite8 suite{};
    suite.AEGP_GetLayerParentComp = getLayerParentComp;
    suite.AEGP_GetLayerFromLayerID = getLayerFromLayerId;
    suite.AEGP_GetLayerObjectType = getLayerObjectType;
    return suite;
}

// The tables live as long as the program, so the pointers findSuite returns remain usable after
// the suite is released.
const PF_EffectSequenceDataSuite1 SEQUENCE_DATA{getConstSequenceData};
const AEGP_UtilitySuite6 UTILITY = utilitySuite();
const AEGP_PFInterfaceSuite1 PF_INTERFACE = pfInterfaceSuite();
const AEGP_EffectSuite4 EFFECT = effectSuite();
const AEGP_StreamSuite2 STREAM_7 = streamSuite2();
const AEGP_StreamSuite6 STREAM_11 = streamSuite6();
const AEGP_DynamicStreamSuite2 DYNAMIC_STREAM = dynamicStreamSuite();
const AEGP_LayerSuite8 LAYER = layerSuite();

// Name and version must both match exactly; there is no fallback to a near version. "AEGP Stream
// Suite" with 11 finds STREAM_11, while asking for 6, the number in the record's type name, finds
// nothing.
const void* findSuite(const std::string& name, int32_t version) {
    struct Entry {
        const char* name;
        int32_t version;
        const void* suite;
    };
    static const Entry entries[] = {
        {kPFEffectSequenceDataSuite, kPFEffectSequenceDataSuiteVersion1, &SEQUENCE_DATA},
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6, &UTILITY},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &PF_INTERFACE},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion4, &EFFECT},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion2, &STREAM_7},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion6, &STREAM_11},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, &DYNAMIC_STREAM},
        {kAEGPLayerSuite, kAEGPLayerSuiteVersion8, &LAYER},
    };
    for (const Entry& entry : entries) {
        // name is a std::string, so this compares text and a caller may pass its own copy of the
        // suite name.
        if (name == entry.name && version == entry.version) return entry.suite;
    }
    return nullptr;
}

// Lets the options simulate hosts that lack suites. As Premiere Pro the host refuses names
// beginning with "AEGP ", while the sequence data suite stays available unless listed. An entry in
// missingSuites with version -1 removes all versions of that name, any other number just that
// version.
bool suiteMissing(const HostState& host, const std::string& name, int32_t version) {
    if (host.options.app == HostApp::PremierePro && name.rfind("AEGP ", 0) == 0) return true;
    return std::any_of(host.options.missingSuites.begin(), host.options.missingSuites.end(), [&](const SuiteId& id) {
        return id.name == name && (id.version == -1 || id.version == version);
    });
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    HostState* host = activeHost();
    // Cleared first, so a caller that ignores the error finds null and not an old pointer.
    if (suite != nullptr) *suite = nullptr;
    if (host == nullptr || name == nullptr || suite == nullptr) return SUITE_NOT_FOUND;
    const void* found = suiteMissing(*host, name, version) ? nullptr : findSuite(name, version);
    if (found == nullptr) return SUITE_NOT_FOUND;
    // Counts the acquisition against the current command. Outside a command the suite is still
    // handed out, but uncounted.
    if (CallContext* command = activeContext()) ++command->suites[suiteKey(name, version)];
    *suite = found;
    return kSPNoError;
}

// Undoes one acquisition made within the same command. Two acquisitions need two releases, and
// releasing in a later command does not balance an earlier one.
SPErr releaseSuite(const char* name, int32_t version) {
    HostState* host = activeHost();
    if (host == nullptr || name == nullptr) return SUITE_NOT_FOUND;
    const std::string key = suiteKey(name, version);
    CallContext* command = activeContext();
    // Looking up an unknown key creates it with a count of 0, so a suite never acquired fails the
    // same test as one released too often.
    if (command == nullptr || command->suites[key] <= 0) {
        host->violation("ReleaseSuite of " + key + " more often than it was acquired");
        return SUITE_NOT_FOUND;
    }
    --command->suites[key];
    return kSPNoError;
}

SPErr allocateBlock(size_t size, void** block) {
    if (block == nullptr) return SUITE_NOT_FOUND;
    *block = std::malloc(size);
    // A null from malloc is reported as an error, whatever size was asked for.
    return *block != nullptr ? kSPNoError : SUITE_NOT_FOUND;
}

// Freeing null is allowed and does nothing, so this call has no failure case.
SPErr freeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}

// The block may move, so callers must continue with *out. If realloc fails for a nonzero size,
// *out is null while the old block remains allocated and is still the caller's to free.
SPErr reallocateBlock(void* block, size_t size, void** out) {
    if (out == nullptr) return SUITE_NOT_FOUND;
    *out = std::realloc(block, size);
    return *out != nullptr ? kSPNoError : SUITE_NOT_FOUND;
}

SPErr undefined() { return SUITE_NOT_FOUND; }

}  // namespace

// Returns the same table on each call; callers must not free it. The initializer is positional, so
// its order has to follow the slots of SPBasicSuite.
SPBasicSuite* basicSuite() {
    // IsEqual, whose answer differs in size between the host's platforms, is
    // never called by the effect and stays null.
    static SPBasicSuite suite{acquireSuite, releaseSuite, nullptr, allocateBlock, freeBlock, reallocateBlock, undefined};
    return &suite;
}

}  // namespace zarnet::standin::detail
