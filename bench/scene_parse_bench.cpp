// Prints the CPU time zarnet-render's scene reader takes for large scene
// files, up to the 16 MiB size limit. Reading is linear in the file's
// length: each row's MB/s should be about the same.
//
//   scene_parse_bench

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "render/cli/render_error.h"
#include "render/scene/scene.h"

namespace zarnet {
namespace {

constexpr std::size_t SCENE_LIMIT = std::size_t{16} << 20;

// [{},{},...]: the most values per byte a file can hold (not a scene: the
// reader refuses it after reading all of it).
std::string emptyObjects(std::size_t count) {
    std::string text = "[";
    text.reserve(3 * count + 2);
    for (std::size_t i = 0; i < count; ++i) text += i ? ",{}" : "{}";
    return text + "]";
}

// One animated parameter with a keyframe at each frame: a scene as a user
// might export it.
std::string keyframes(std::size_t count) {
    std::string text = R"({"parameters": {"Force": {"keyframes": [)";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::string(R"({"frame":)") + std::to_string(i) + R"(,"value":)" +
                std::to_string(i % 10) + "}";
    return text + "]}}}";
}

struct Row {
    const char* what;
    std::string text;
};

double cpuSecondsToParse(const std::string& text) {
    const std::clock_t start = std::clock();
    try {
        parseScene(text, "bench.json", ".");
    } catch (const RenderError&) {
        // the array of objects is read whole before it is refused
    }
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace
}  // namespace zarnet

int main() {
    using namespace zarnet;
    const Row rows[] = {
        {"300,000 empty objects", emptyObjects(300'000)},
        {"600,000 empty objects", emptyObjects(600'000)},
        {"16 MiB of empty objects", emptyObjects((SCENE_LIMIT - 2) / 3)},
        {"590,000 keyframes", keyframes(590'000)},
    };
    std::printf("%-26s %12s %10s %8s\n", "scene", "bytes", "CPU s", "MB/s");
    for (const Row& row : rows) {
        if (row.text.size() > SCENE_LIMIT) std::printf("(%s is over the size limit)\n", row.what);
        const double seconds = cpuSecondsToParse(row.text);
        std::printf("%-26s %12zu %10.3f %8.1f\n", row.what, row.text.size(), seconds,
                    double(row.text.size()) / 1e6 / seconds);
    }
    return 0;
}
