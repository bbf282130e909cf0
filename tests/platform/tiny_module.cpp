// The smallest effect module: answers every command with no error. Built
// with broken or missing property lists to test how a host refuses them.
#include "AE_Effect.h"
#include "effect_export.h"

extern "C" ZARNET_EXPORT PF_Err EffectMain(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) {
    return PF_Err_NONE;
}
