// An effect module whose global set-up fails with the host's "internal
// structure damaged" code: what the program says for an effect's error.

#include "sdk/AE_EffectCB.h"

extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData*, PF_OutData*,
                                                                    PF_ParamDef*[], PF_LayerDef*, void*) {
    return cmd == PF_Cmd_GLOBAL_SETUP ? PF_Err_INTERNAL_STRUCT_DAMAGED : PF_Err_NONE;
}
