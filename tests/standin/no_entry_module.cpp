// A loadable module that exports no EffectMain.
extern "C" __attribute__((visibility("default"))) int notAnEffect() { return 0; }
