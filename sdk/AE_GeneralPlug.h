/*
 * Lets the effect reach its own parameters and layers from the outside. Registration yields a
 * plug-in id; with that id an effect handle is obtained for the running instance, from it a stream
 * handle per parameter, and from a stream either a value or a visibility flag. Effect handles,
 * streams and stream values are each given back through their own dispose call. The suite records
 * are tables of function pointers matched by position alone, so slots must not be added, removed
 * or reordered.
 */
#pragma once
// AEGP suites the effect uses: registration, effect and stream handles,
// dynamic stream flags and layer lookups. Each suite is declared from its
// first slot up to the last one the effect calls; the host's record goes on.

#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_long AEGP_PluginID;
typedef struct _AEGP_GlobalRefcon* AEGP_GlobalRefcon;
// Handles: the host gives out the address of its pointer to the object.
typedef struct _AEGP_Effect** AEGP_EffectRefH;
// Handles point to distinct incomplete types, so the compiler rejects a layer passed where a
// stream is wanted, and nothing here can look inside the objects.
typedef struct _AEGPp_Stream** AEGP_StreamRefH;
typedef struct _AEGP_Layer** AEGP_LayerH;
typedef struct _AEGP_Comp** AEGP_CompH;
typedef struct _AEGP_MarkerVal* AEGP_MarkerValP;
typedef struct _AEGP_MaskOutline** AEGP_MaskOutlineValH;
typedef struct _AEGP_TextDocument** AEGP_TextDocumentH;
typedef void* A_Handle;
typedef A_Handle AEGP_ArbBlockVal;
typedef A_long AEGP_LayerIDVal;
typedef A_long AEGP_MaskIDVal;
typedef A_u_long AEGP_DynStreamFlags;
typedef A_long AEGP_ObjectType;
typedef A_short AEGP_LTimeMode;
typedef A_long AEGP_LayerStream;
typedef A_long AEGP_StreamType;

// Says which clock the A_Time passed beside it is measured on, the layer's own or the
// composition's.
enum { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

enum {
    AEGP_LayerStream_NONE = -1,
    AEGP_LayerStream_ANCHORPOINT = 0,
    AEGP_LayerStream_POSITION = 1,
    AEGP_LayerStream_SCALE = 2,
    AEGP_LayerStream_ROTATION = 3,
    AEGP_LayerStream_OPACITY = 4
};

enum {
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
    AEGP_ObjectType_VECTOR = 4
};

// Each value is a single bit, and AEGP_SetDynamicStreamFlag takes one of them per call with the on
// or off state as a separate argument. The highest, 1L << 16, is 65536, so a 16-bit type could not
// hold them.
enum {
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1L << 0,
    AEGP_DynStreamFlag_HIDDEN = 1L << 1,
    AEGP_DynStreamFlag_DISABLED = 1L << 4,
    AEGP_DynStreamFlag_ELIDED = 1L << 5,
    AEGP_DynStreamFlag_SHOWN_WHEN_EMPTY = 1L << 10,
    AEGP_DynStreamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 16
};

// Tells a reader which member of AEGP_StreamVal2 holds the value. Numbering runs on from 0 without
// gaps, so OneD is 5 and TEXT_DOCUMENT is 12; inserting an entry in the middle would renumber
// those after it.
enum {
    AEGP_StreamType_NO_DATA = 0,
    AEGP_StreamType_ThreeD_SPATIAL,
    AEGP_StreamType_ThreeD,
    AEGP_StreamType_TwoD_SPATIAL,
    AEGP_StreamType_TwoD,
    AEGP_StreamType_OneD,
    AEGP_StreamType_COLOR,
    AEGP_StreamType_ARB,
    AEGP_StreamType_MARKER,
    AEGP_StreamType_LAYER_ID,
    AEGP_StreamType_MASK_ID,
    AEGP_StreamType_MASK,
    AEGP_StreamType_TEXT_DOCUMENT
};

typedef struct {
    A_FpLong x, y;
} AEGP_TwoDVal;

typedef struct {
    A_FpLong x, y, z;
} AEGP_ThreeDVal;

typedef A_FpLong AEGP_OneDVal;
typedef A_FpLong AEGP_FourDVal[4];

// Alpha comes first, so a positional initializer must list alpha, red, green, blue.
typedef struct {
    A_FpLong alphaF, redF, greenF, blueF;
} AEGP_ColorVal;

// The union carries no tag: the reader must know the stream's type before choosing a member. Its
// largest members are four doubles, 32 bytes, and a host writing a value may touch any of them, so
// callers must provide the whole union and not just the member they expect.
typedef union {
    AEGP_FourDVal four_d;
    AEGP_ThreeDVal three_d;
    AEGP_TwoDVal two_d;
    AEGP_OneDVal one_d;
    AEGP_ColorVal color;
    AEGP_ArbBlockVal arbH;
    AEGP_MarkerValP markerP;
    AEGP_LayerIDVal layer_id;
    AEGP_MaskIDVal mask_id;
    AEGP_MaskOutlineValH mask;
    AEGP_TextDocumentH text_documentH;
} AEGP_StreamVal2;

// Keeps the value together with the stream it was read from. The dispose call receives only this
// record, so streamH must still be intact when the value is given back.
typedef struct {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal2 val;
} AEGP_StreamValue2;

#define kAEGPUtilitySuite "AEGP Utility Suite"
// The number in the macro's name follows the record type, while its value is what AcquireSuite is
// asked for: AEGP_UtilitySuite6 is requested as version 13.
#define kAEGPUtilitySuiteVersion6 13
typedef struct {
    // These nine slots only hold their places. They keep AEGP_RegisterWithAEGP tenth, which puts
    // it 72 bytes into the record where function pointers take 8 bytes.
    A_UncalledProc AEGP_ReportInfo;
    A_UncalledProc AEGP_ReportInfoUnicode;
    A_UncalledProc AEGP_GetDriverPluginInitFuncVersion;
    A_UncalledProc AEGP_GetDriverImplementationVersion;
    A_UncalledProc AEGP_StartQuietErrors;
    A_UncalledProc AEGP_EndQuietErrors;
    A_UncalledProc AEGP_GetLastErrorMessage;
    A_UncalledProc AEGP_StartUndoGroup;
    A_UncalledProc AEGP_EndUndoGroup;
    // Must come before the calls that take an AEGP_PluginID, since the id they want is the one
    // written here.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_nameZ,
                                   AEGP_PluginID* plugin_id);
} AEGP_UtilitySuite6;

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
typedef struct {
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_pp_ref, AEGP_LayerH* layerPH);
    // Creates a handle that the caller owns and must pass to AEGP_DisposeEffect, on error paths
    // too.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_pp_ref,
                                        AEGP_EffectRefH* effect_refPH);
    // Time is a count of units and the units per second: what_timeL 50 with time_scaleLu 25 is two
    // seconds.
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_pp_ref, A_long what_timeL, A_u_long time_scaleLu,
                                          A_Time* comp_timePT);
} AEGP_PFInterfaceSuite1;

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion4 4
typedef struct {
    A_UncalledProc AEGP_GetLayerNumEffects;
    A_UncalledProc AEGP_GetLayerEffectByIndex;
    A_UncalledProc AEGP_GetInstalledKeyFromLayerEffect;
    A_UncalledProc AEGP_GetEffectParamUnionByIndex;
    A_UncalledProc AEGP_GetEffectFlags;
    A_UncalledProc AEGP_SetEffectFlags;
    A_UncalledProc AEGP_ReorderEffect;
    A_UncalledProc AEGP_EffectCallGeneric;
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect_refH);
} AEGP_EffectSuite4;

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion2 7
#define kAEGPStreamSuiteVersion6 11
// The older suite version is enough for hiding controls.
typedef struct {
    A_UncalledProc AEGP_IsStreamLegal;
    A_UncalledProc AEGP_CanVaryOverTime;
    A_UncalledProc AEGP_GetValidInterpolations;
    A_UncalledProc AEGP_GetNewLayerStream;
    A_UncalledProc AEGP_GetEffectNumParamStreams;
    // The stream returned belongs to the caller and goes back through AEGP_DisposeStream.
    // Parameter indexes count from 0, which is the effect's input layer.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_UncalledProc AEGP_GetNewMaskStream;
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
} AEGP_StreamSuite2;

// Starts with the same eight slots as AEGP_StreamSuite2 and adds the reading of values after them.
// The two are still acquired separately, as versions 7 and 11, and a table obtained for one
// version must be read through its own type.
typedef struct {
    A_UncalledProc AEGP_IsStreamLegal;
    A_UncalledProc AEGP_CanVaryOverTime;
    A_UncalledProc AEGP_GetValidInterpolations;
    A_UncalledProc AEGP_GetNewLayerStream;
    A_UncalledProc AEGP_GetEffectNumParamStreams;
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_UncalledProc AEGP_GetNewMaskStream;
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
    A_UncalledProc AEGP_GetStreamName;
    A_UncalledProc AEGP_GetStreamUnitsText;
    A_UncalledProc AEGP_GetStreamProperties;
    A_UncalledProc AEGP_IsStreamTimevarying;
    A_UncalledProc AEGP_GetStreamType;
    // Fills a record supplied by the caller, which is then due to AEGP_DisposeStreamValue in
    // addition to the stream's own disposal.
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                    AEGP_LTimeMode time_mode, const A_Time* timePT,
                                    A_Boolean pre_expressionB, AEGP_StreamValue2* valueP);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* valueP);
    A_UncalledProc AEGP_SetStreamValue;
    // Reads a layer property straight from the layer handle, so there is no stream to open or
    // dispose. It writes a bare AEGP_StreamVal2, and the type comes back separately through
    // stream_typeP0, which may be null when the caller does not need it.
    A_Err (*AEGP_GetLayerStreamValue)(AEGP_LayerH layerH, AEGP_LayerStream which_stream,
                                      AEGP_LTimeMode time_mode, const A_Time* timePT,
                                      A_Boolean pre_expressionB, AEGP_StreamVal2* stream_valP,
                                      AEGP_StreamType* stream_typeP0);
} AEGP_StreamSuite6;

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion2 2
typedef struct {
    A_UncalledProc AEGP_GetNewStreamRefForLayer;
    A_UncalledProc AEGP_GetStreamDepth;
    A_UncalledProc AEGP_GetStreamGroupingType;
    A_UncalledProc AEGP_GetNumStreamsInGroup;
    A_UncalledProc AEGP_GetDynamicStreamFlags;
    // one_flag selects the bit and setB its new state, so clearing a flag means passing that flag
    // with setB false, not passing zero.
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag,
                                       A_Boolean undoableB, A_Boolean setB);
} AEGP_DynamicStreamSuite2;

#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion8 14
// Just three slots are typed for calling, the 7th, 29th and 46th. The long run of placeholders
// between them is what keeps those positions right.
typedef struct {
    A_UncalledProc AEGP_GetCompNumLayers;
    A_UncalledProc AEGP_GetCompLayerByIndex;
    A_UncalledProc AEGP_GetActiveLayer;
    A_UncalledProc AEGP_GetLayerIndex;
    A_UncalledProc AEGP_GetLayerSourceItem;
    A_UncalledProc AEGP_GetLayerSourceItemID;
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layerH, AEGP_CompH* compPH);
    A_UncalledProc AEGP_GetLayerName;
    A_UncalledProc AEGP_GetLayerQuality;
    A_UncalledProc AEGP_SetLayerQuality;
    A_UncalledProc AEGP_GetLayerFlags;
    A_UncalledProc AEGP_SetLayerFlag;
    A_UncalledProc AEGP_IsLayerVideoReallyOn;
    A_UncalledProc AEGP_IsLayerAudioReallyOn;
    A_UncalledProc AEGP_GetLayerCurrentTime;
    A_UncalledProc AEGP_GetLayerInPoint;
    A_UncalledProc AEGP_GetLayerDuration;
    A_UncalledProc AEGP_SetLayerInPointAndDuration;
    A_UncalledProc AEGP_GetLayerOffset;
    A_UncalledProc AEGP_SetLayerOffset;
    A_UncalledProc AEGP_GetLayerStretch;
    A_UncalledProc AEGP_SetLayerStretch;
    A_UncalledProc AEGP_GetLayerTransferMode;
    A_UncalledProc AEGP_SetLayerTransferMode;
    A_UncalledProc AEGP_IsAddLayerValid;
    A_UncalledProc AEGP_AddLayer;
    A_UncalledProc AEGP_ReorderLayer;
    A_UncalledProc AEGP_GetLayerMaskedBounds;
    A_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layerH, AEGP_ObjectType* object_type);
    A_UncalledProc AEGP_IsLayer3D;
    A_UncalledProc AEGP_IsLayer2D;
    A_UncalledProc AEGP_IsVideoActive;
    A_UncalledProc AEGP_IsLayerUsedAsTrackMatte;
    A_UncalledProc AEGP_DoesLayerHaveTrackMatte;
    A_UncalledProc AEGP_ConvertCompToLayerTime;
    A_UncalledProc AEGP_ConvertLayerToCompTime;
    A_UncalledProc AEGP_GetLayerDancingRandValue;
    A_UncalledProc AEGP_GetLayerID;
    A_UncalledProc AEGP_GetLayerToWorldXform;
    A_UncalledProc AEGP_GetLayerToWorldXformFromView;
    A_UncalledProc AEGP_SetLayerName;
    A_UncalledProc AEGP_GetLayerParent;
    A_UncalledProc AEGP_SetLayerParent;
    A_UncalledProc AEGP_DeleteLayer;
    A_UncalledProc AEGP_DuplicateLayer;
    // Turns the layer_id read from a layer parameter into a handle. The id is looked up within one
    // composition, which is why AEGP_GetLayerParentComp is needed first.
    A_Err (*AEGP_GetLayerFromLayerID)(AEGP_CompH parent_compH, AEGP_LayerIDVal id,
                                      AEGP_LayerH* layerPH);
} AEGP_LayerSuite8;

#ifdef __cplusplus
}
#endif
