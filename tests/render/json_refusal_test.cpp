// Under --progress json every line the program writes on stderr is one JSON
// object, refusals of the command line itself included: a script reads them
// with a JSON parser and must never meet plain text.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace zarnet::test {
namespace {

TEST(JsonRefusals, EveryRefusalIsOneJsonObject) {
    const auto dir = freshFolder("json_refusals");
    writeText(dir / "broken.json", "{\"width\": 64,\n \"height\": }");
    const std::vector<std::vector<std::string>> cases = {
        {"--progress", "json", "--no-such-option"},
        {"--no-such-option", "--progress", "json"},  // before the form is named
        {"--progress=json", "--width", "12x"},
        {"--progress", "json", "--frames", "5-1"},
        {"--progress", "json", "--fps", "0"},
        {"--progress", "json", "--frame", "1", "--frames", "2"},
        {"--progress", "json", "--set", "No Such Control=1"},
        {"--progress", "json", "broken.json"},
        {"--progress", "text", "--progress", "json", "--depth", "7"},  // the last form counts
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = runRender(args, dir);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        std::istringstream lines(r.err);
        int objects = 0;
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(j.is_object()) << "not a JSON object: " << line;
            EXPECT_EQ(j.value("event", ""), "error") << line;
            EXPECT_FALSE(j.value("message", "").empty()) << line;
            ++objects;
        }
        EXPECT_EQ(objects, 1) << r.err;
    }
}

}  // namespace
}  // namespace zarnet::test
