#pragma once
// A scene as written in a scene file (or built in): every setting optional,
// parameter values still as text until the effect's controls are known.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/cli/render_settings.h"

namespace zarnet {

struct Vec2 {
    double x = 0;
    double y = 0;
};

// An image placed in the composition as a layer.
struct Vec2Key {
    double frame = 0;
    Vec2 value;
};

struct LayerSpec {
    std::filesystem::path image;     // absolute, or relative to the working folder
    std::optional<Vec2> position;    // composition pixels; the composition centre when absent
    Vec2 scale{100, 100};            // percent
    std::optional<Vec2> anchor;      // layer pixels; the image centre when absent
    bool textLayer = false;
    // Keyframes in frame order, linear between keys as a point control's;
    // where given they replace the value above.
    std::vector<Vec2Key> positionKeys, scaleKeys, anchorKeys;
    bool moves() const { return !positionKeys.empty() || !scaleKeys.empty() || !anchorKeys.empty(); }
};

struct KeyText {
    double frame = 0;   // the key sits at time frame / fps
    std::string value;  // as a user writes it on the command line
};

// One parameter as given: a constant (one key) or keyframes in frame order.
struct ParamEntry {
    std::string key;    // ID, name or group/name
    std::vector<KeyText> keys;
    bool animated = false;
    std::string where;  // for messages: "scene.json: parameters \"Force\""
};

struct Scene {
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<FrameRate> fps;
    std::optional<FrameList> frames;
    std::optional<int32_t> depth;
    std::optional<Ratio> downsample;
    std::optional<HostKind> host;
    std::vector<ParamEntry> params;
    std::optional<LayerSpec> source;
    std::optional<LayerSpec> collider;
};

// Reads and checks a scene file; image paths become relative to its folder.
// Throws RenderError with the file's name, and the line for malformed JSON.
Scene loadSceneFile(const std::filesystem::path& path);
// The same from text; `name` stands for the file in messages.
Scene parseScene(std::string_view text, std::string_view name, const std::filesystem::path& baseDir);

}  // namespace zarnet
