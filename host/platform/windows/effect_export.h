#pragma once
// Marks the module's one exported function. Once one symbol is exported
// explicitly the linker exports no other.
#define ZARNET_EXPORT __declspec(dllexport)
