// The scene reader's nesting limit counts brackets of the JSON structure
// only: brackets inside strings, after escaped quotes too, are text.

#include <gtest/gtest.h>

#include <string>

#include "render/cli/render_error.h"
#include "render/scene/scene.h"

namespace zarnet::test {
namespace {

// What parseScene says: empty when the scene reads.
std::string readProblem(const std::string& text) {
    try {
        parseScene(text, "s.json", ".");
        return "";
    } catch (const RenderError& e) {
        return e.what();
    }
}

TEST(SceneRead, BracketsInsideStringsAreNotNesting) {
    const std::string deep(70, '[');
    const std::string closed(70, ']');
    struct Case {
        const char* name;
        std::string text;
        std::string problem;  // empty: the scene reads
    };
    const Case cases[] = {
        {"after an escaped quote", R"({"description": "6\" wide )" + deep + R"(", "width": 64})", ""},
        {"after two escaped quotes", R"({"description": "\"\" )" + deep + closed + deep + R"(", "width": 64})", ""},
        {"after an escaped backslash and quote", R"({"description": "a\\\" )" + deep + R"(", "width": 64})", ""},
        // The string ends after an escaped backslash: what follows is structure.
        {"after a string ending in a backslash", R"({"description": "C:\\", "width": )" + deep + closed + "}",
         "s.json:1:97: nested deeper than 64 levels"},
        // 64 levels read (then fail on the value); the 65th is refused where it opens.
        {"64 levels", R"({"width": )" + std::string(63, '[') + std::string(63, ']') + "}", "s.json: width"},
        {"65 levels", R"({"width": )" + std::string(64, '[') + std::string(64, ']') + "}",
         "s.json:1:74: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = readProblem(c.text);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
            if (c.problem.find("nested") == std::string::npos) {
                EXPECT_EQ(problem.find("nested"), std::string::npos) << problem;
            }
        }
    }
    EXPECT_EQ(parseScene(R"({"description": "6\" wide )" + deep + R"(", "width": 64})", "s.json", ".").width, 64);
}

}  // namespace
}  // namespace zarnet::test
