#pragma once
// What the fake effect module reports back through its frame's cache
// identity, and the misbehaviours it can be told to commit.

#include <cstdint>

namespace zarnet::standin::fake {

// Parameter positions (IDs equal positions except 6 and 7, which are crossed).
constexpr int AMOUNT = 1;      // float slider 0..100, default 10
constexpr int SOURCE = 2;      // layer, default none
constexpr int CENTER = 3;      // point, default 25 %, 50 %
constexpr int ANGLE = 4;       // angle, default 90 degrees
constexpr int ENABLE = 5;      // checkbox, default off, supervised
constexpr int MODE = 6;        // popup "One|Two|Three", default 2 (ID 7)
constexpr int TINT = 7;        // colour, default 255, 50, 150 (ID 6)
constexpr int PARAM_COUNT = 8; // with the input layer

enum Misbehaviour : unsigned {
    LEAK_HANDLE = 1u << 0,          // sequence set-up allocates a second handle never disposed
    UNDECLARED_CHECKOUT = 1u << 1,  // smart render checks out layer id 7
    NO_CHECKIN = 1u << 2,           // pre-render keeps a parameter checked out
    SUITE_UNRELEASED = 1u << 3,     // global set-up never releases the Utility suite
    KEEP_SEQUENCE_DATA = 1u << 4,   // sequence set-down leaves its handle alone
    NO_DELETE_FUNC = 1u << 5,       // pre-render hands its data over without a release function
    STREAM_LEAK = 1u << 6,          // the visibility update never disposes its stream
    REPLACE_SEQUENCE_DATA = 1u << 7,  // pre-render hands back no sequence data
};

// Mixed into every frame's identity by the fake's pre-render, in this layout.
#pragma pack(push, 1)
struct Probe {
    double amount;
    std::int32_t centerX, centerY;  // 16.16 as checked out
    std::int32_t angle;             // 16.16 degrees
    std::int32_t enable, mode;
    std::uint8_t tint[4];           // alpha, red, green, blue
    std::int32_t sourceErr, sourceRefWidth;
    std::int32_t sourceRect[4];     // result_rect: left, top, right, bottom
    std::int32_t inputRect[4];
    std::int32_t currentTime, timeStep, timeScale;
};
#pragma pack(pop)

// What the fake's smart render learned about the Source layer through the
// AEGP suites (exported as fakeEffectPlacement).
struct Placement {
    int queried;  // 1 once a query ran to the end
    int layerId;  // the parameter's stream value
    double position[2], scale[2], anchor[2];
    int objectType;
    int compTime, compScale;
};

}  // namespace zarnet::standin::fake

// Exported by the fake module: selects the misbehaviours (a Misbehaviour mask).
extern "C" typedef void (*FakeEffectSetModeFunc)(unsigned mode);
