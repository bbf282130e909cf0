#pragma once
// The real module, loaded into the host stand-in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/host.h"

namespace zarnet::testing {

inline const std::string MODULE_PATH = ZARNET_MODULE_PATH;

// A host with the module set up and its controls declared.
std::unique_ptr<standin::Host> loadedHost(standin::HostOptions options = {});

// The host found nothing to complain about.
::testing::AssertionResult strictHostHappy(const standin::Host& host);

bool allZero(const standin::World& world);

// A suite whose tests share one loaded host, set up once for the suite.
class SharedHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host = loadedHost(); }
    static void TearDownTestSuite() { host.reset(); }
    inline static std::unique_ptr<standin::Host> host;
};

// Parameter IDs the tests set (equal to positions except 33/34).
inline constexpr int ID_SOURCE_LAYER = 2;
inline constexpr int ID_SOURCE_POINT = 3;
inline constexpr int ID_ENABLE_POINT2 = 5;
inline constexpr int ID_SOURCE_POINT2 = 6;
inline constexpr int ID_FORCE = 11;
inline constexpr int ID_INTENSITY = 12;
inline constexpr int ID_LIFE = 14;
inline constexpr int ID_WIND_X = 22;
inline constexpr int ID_BUOYANCY = 24;
inline constexpr int ID_COLLIDER_LAYER = 50;
inline constexpr int ID_COLOR_MODE = 55;
inline constexpr int ID_COLOR = 56;
inline constexpr int ID_QUALITY = 77;
inline constexpr int ID_ANIMATED_CONTROLS = 78;

}  // namespace zarnet::testing
