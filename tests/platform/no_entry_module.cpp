// A module that exports no entry point at all, though its property list names one.
extern "C" int zarnetNotAnEntryPoint() { return 0; }
