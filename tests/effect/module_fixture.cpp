#include "tests/effect/module_fixture.h"

#include <algorithm>

namespace zarnet::testing {

std::unique_ptr<standin::Host> loadedHost(standin::HostOptions options) {
    auto host = std::make_unique<standin::Host>(MODULE_PATH, options);
    host->globalSetup();
    host->paramsSetup();
    return host;
}

::testing::AssertionResult strictHostHappy(const standin::Host& host) {
    if (host.violations().empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    // One failure message collects the whole list of violations.
    for (const std::string& v : host.violations()) failure << v << "\n";
    return failure;
}

// A world without bytes passes too.
bool allZero(const standin::World& world) {
    return std::all_of(world.bytes().begin(), world.bytes().end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace zarnet::testing
