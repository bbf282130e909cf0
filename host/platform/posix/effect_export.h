#pragma once
// Marks the module's one exported function; every other symbol is hidden by
// the build's default visibility.
#define ZARNET_EXPORT __attribute__((visibility("default")))
