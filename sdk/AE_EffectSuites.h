#pragma once
// Effect-side suites acquired through the basic suite.

#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

// The instance's sequence data for render threads, which the host may call
// with in_data->sequence_data null; the data must not be written there.
#define kPFEffectSequenceDataSuite "PF Effect Sequence Data Suite"
#define kPFEffectSequenceDataSuiteVersion1 1
typedef struct {
    PF_Err (*PF_GetConstSequenceData)(PF_ProgPtr effect_ref, PF_ConstHandle* sequence_data);
} PF_EffectSequenceDataSuite1;

#ifdef __cplusplus
}
#endif
