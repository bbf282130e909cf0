#include <algorithm>
#include <type_traits>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "render/scene/file_read.h"
#include "render/cli/interrupt.h"
#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/scene/scene.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

using nlohmann::json;

constexpr std::size_t MAX_SCENE_BYTES = std::size_t{16} << 20;

[[noreturn]] void fail(const std::string& where, const std::string& problem) {
    throw RenderError(where + ": " + problem);
}

// Line and column of a byte offset (nlohmann counts the failing byte, 1-based).
std::string linePosition(std::string_view text, std::size_t byte) {
    const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const auto before = text.substr(0, end);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto lastBreak = before.rfind('\n');
    const std::size_t column = lastBreak == std::string_view::npos ? end + 1 : end - lastBreak;
    return std::to_string(line) + ":" + std::to_string(column);
}

// nlohmann's message without its tag and its own position prefix.
std::string parseProblem(const std::exception& e) {
    std::string message = e.what();
    if (const auto tag = message.find("] "); tag != std::string::npos) message.erase(0, tag + 2);
    if (const auto column = message.find("column "); column != std::string::npos)
        if (const auto colon = message.find(": ", column); colon != std::string::npos) message.erase(0, colon + 2);
    return printableLine(message, 200);
}

// Scenes nest a few levels; a deeper value is hostile or broken, and refusing
// it before parsing keeps every later step (and its messages) shallow.
constexpr int MAX_JSON_DEPTH = 64;

// The byte offset (1-based, as nlohmann counts) of the bracket that opens
// level MAX_JSON_DEPTH + 1, or 0. Brackets inside strings do not count.
std::size_t tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

// The DOM reader with its errors turned into ours, with the line and column:
// a syntax error, or a number too large for a double (nlohmann reports that
// one without a position through the plain parse call). It also refuses a key
// given twice in one object, keeping the keys of each open object in a set,
// so reading stays linear in the text's length; and it stops for Ctrl-C.
class SceneJsonReader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    SceneJsonReader(json& root, std::string_view text, std::string_view name)
        : json_sax_dom_parser(root), text_(text), name_(name) {}

    bool start_object(std::size_t size) {
        poll();
        // One set per nesting level, kept for the next object at that level:
        // a file of small objects allocates no set for each.
        if (++depth_ > openKeys_.size()) openKeys_.emplace_back();
        return json_sax_dom_parser::start_object(size);
    }
    bool end_object() {
        auto& keys = openKeys_[--depth_];
        // A set grown large is let go rather than cleared, as clearing costs its whole bucket table.
        if (keys.bucket_count() > 64) keys = {};
        else keys.clear();
        return json_sax_dom_parser::end_object();
    }
    bool key(json::string_t& key) {
        poll();
        if (!openKeys_[depth_ - 1].insert(key).second)
            throw RenderError(name_ + ": key " + quoteText(key) + " appears twice in the same object");
        return json_sax_dom_parser::key(key);
    }
    bool start_array(std::size_t size) {
        poll();
        return json_sax_dom_parser::start_array(size);
    }

    // byte: just past the token that failed. A syntax error points at its
    // last byte, as nlohmann does; a number too large at its first.
    template <class Exception>
    bool parse_error(std::size_t byte, const std::string& token, const Exception& e) {
        if (std::is_same_v<Exception, json::out_of_range> && e.id == 406)
            throw RenderError(name_ + ":" + linePosition(text_, byte + 1 - std::min(token.size(), byte)) +
                              ": number out of range");
        throw RenderError(name_ + ":" + linePosition(text_, byte) + ": malformed JSON: " + parseProblem(e));
    }

private:
    // A scene at the size limit reads in well under a second; looking for a
    // signal every few thousand values still stops it at once.
    void poll() {
        if (++events_ % 4096 == 0) stopIfInterrupted();
    }

    std::string_view text_;
    std::string name_;
    std::vector<std::unordered_set<std::string>> openKeys_;  // the keys of each open object, outermost first
    std::size_t depth_ = 0;  // objects open
    std::size_t events_ = 0;
};

json parseJson(std::string_view text, std::string_view name) {
    if (const std::size_t deep = tooDeepAt(text))
        throw RenderError(std::string(name) + ":" + linePosition(text, deep) + ": nested deeper than " +
                          std::to_string(MAX_JSON_DEPTH) + " levels");
    json root;
    SceneJsonReader reader(root, text, name);
    json::sax_parse(text.begin(), text.end(), &reader);
    // nlohmann takes a NUL byte outside a string for the end of the text (one
    // inside a string is an error): whatever follows would go unread.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw RenderError(std::string(name) + ":" + linePosition(text, nul + 1) +
                          ": text after the JSON value (a NUL byte)");
    return root;
}

// A value as a message shows it: its kind for a list or an object, else the
// value itself, quoted and clipped.
std::string shown(const json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return value.empty() ? "an empty list" : "a list";
    if (value.is_string()) return quoteText(value.get<std::string>());
    return quoteText(value.dump());
}

// A scalar as the command line would spell it.
std::string scalarText(const json& value, const std::string& where) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number()) return formatNumber(value.get<double>());
    if (value.is_array() && !value.empty()) {
        std::string text;
        for (const auto& item : value) {
            if (!item.is_number()) fail(where, "a list may hold numbers only, got " + shown(item));
            text += (text.empty() ? "" : ",") + scalarText(item, where);
        }
        return text;
    }
    fail(where, "expected a number, text or a list of numbers, got " + shown(value));
}

void checkKeys(const json& object, const std::string& where, std::initializer_list<std::string_view> known) {
    for (const auto& [key, _] : object.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string list;
        for (const auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        fail(where, "unknown key " + quoteText(key) + "; known keys: " + list);
    }
}

std::optional<Vec2> vec2Text(const std::string& text) {
    const auto parts = splitTrimmed(text, ',');
    const auto x = parseNumber(parts[0]);
    const auto y = parts.size() == 2 ? parseNumber(parts[1]) : x;
    if (!x || !y || parts.size() > 2) return std::nullopt;
    return Vec2{*x, *y};
}

Vec2 vec2(const json& value, const std::string& where) {
    const auto v = vec2Text(scalarText(value, where));
    if (!v) fail(where, "expected [x, y] or one number, got " + shown(value));
    return *v;
}

ParamEntry paramEntry(const std::string& key, const json& value, const std::string& where);

// A placement field: [x, y], or keyframes of them as a control takes them.
void placement(const json& value, const std::string& where, std::optional<Vec2>& constant,
               std::vector<Vec2Key>& keys) {
    if (!value.is_object()) {
        constant = vec2(value, where);
        return;
    }
    const ParamEntry entry = paramEntry("", value, where);
    for (std::size_t i = 0; i < entry.keys.size(); ++i) {
        const auto v = vec2Text(entry.keys[i].value);
        if (!v)
            fail(where + " keyframe " + std::to_string(i + 1),
                 "expected [x, y] or one number, got " + quoteText(entry.keys[i].value));
        keys.push_back({entry.keys[i].frame, *v});
    }
}

LayerSpec layerSpec(const json& value, const std::string& where, const std::filesystem::path& baseDir) {
    LayerSpec layer;
    const json* image = &value;
    if (value.is_object()) {
        checkKeys(value, where, {"image", "position", "scale", "anchor", "text"});
        if (!value.contains("image")) fail(where, "needs \"image\": the path of an image file");
        image = &value.at("image");
        std::optional<Vec2> scale;
        if (value.contains("position"))
            placement(value.at("position"), where + ".position", layer.position, layer.positionKeys);
        if (value.contains("scale")) placement(value.at("scale"), where + ".scale", scale, layer.scaleKeys);
        if (value.contains("anchor"))
            placement(value.at("anchor"), where + ".anchor", layer.anchor, layer.anchorKeys);
        if (scale) layer.scale = *scale;
        if (value.contains("text")) {
            if (!value.at("text").is_boolean()) fail(where + ".text", "expected true or false");
            layer.textLayer = value.at("text").get<bool>();
        }
    }
    if (!image->is_string() || image->get<std::string>().empty())
        fail(where, "expected the path of an image file, or {\"image\": path, ...}");
    layer.image = baseDir / image->get<std::string>();
    return layer;
}

ParamEntry paramEntry(const std::string& key, const json& value, const std::string& where) {
    ParamEntry entry{key, {}, false, where};
    if (!value.is_object()) {
        entry.keys.push_back({0, scalarText(value, where)});
        return entry;
    }
    checkKeys(value, where, {"keyframes"});
    const json* keys = value.contains("keyframes") ? &value.at("keyframes") : nullptr;
    if (!keys || !keys->is_array() || keys->empty())
        fail(where, "expected a value, or {\"keyframes\": [{\"frame\": F, \"value\": V}, ...]}");
    entry.animated = true;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const json& key = (*keys)[i];
        const std::string at = where + " keyframe " + std::to_string(i + 1);
        if (!key.is_object() || !key.contains("frame") || !key.contains("value") || !key.at("frame").is_number())
            fail(at, "expected {\"frame\": F, \"value\": V}, got " + shown(key));
        checkKeys(key, at, {"frame", "value"});
        entry.keys.push_back({key.at("frame").get<double>(), scalarText(key.at("value"), at)});
    }
    std::stable_sort(entry.keys.begin(), entry.keys.end(),
                     [](const KeyText& a, const KeyText& b) { return a.frame < b.frame; });
    for (std::size_t i = 1; i < entry.keys.size(); ++i)
        if (entry.keys[i].frame == entry.keys[i - 1].frame)
            fail(where, "two keyframes at frame " + formatNumber(entry.keys[i].frame));
    return entry;
}

}  // namespace

Scene parseScene(std::string_view text, std::string_view name, const std::filesystem::path& baseDir) {
    const std::string file(name);
    const json root = parseJson(text, name);
    if (!root.is_object()) fail(file, "a scene is a JSON object { ... }");
    checkKeys(root, file,
              {"description", "width", "height", "fps", "frames", "depth", "downsample", "host", "parameters",
               "source", "collider"});

    Scene scene;
    const auto setting = [&](const char* key, auto parse, auto& field) {
        if (!root.contains(key)) return;
        const std::string where = file + ": " + key;
        field = parse(scalarText(root.at(key), where), where);
    };
    setting("width", parseCompEdge, scene.width);
    setting("height", parseCompEdge, scene.height);
    setting("fps", parseFps, scene.fps);
    setting("frames", parseFrameList, scene.frames);
    setting("depth", parseDepth, scene.depth);
    setting("downsample", parseDownsample, scene.downsample);
    setting("host", parseHost, scene.host);

    if (root.contains("parameters")) {
        const json& params = root.at("parameters");
        if (!params.is_object()) fail(file + ": parameters", "expected an object {\"name or ID\": value, ...}");
        for (const auto& [key, value] : params.items())
            scene.params.push_back(paramEntry(key, value, file + ": parameters " + quoteText(key)));
    }
    if (root.contains("source")) scene.source = layerSpec(root.at("source"), file + ": source", baseDir);
    if (root.contains("collider")) scene.collider = layerSpec(root.at("collider"), file + ": collider", baseDir);
    return scene;
}

Scene loadSceneFile(const std::filesystem::path& path) {
    const auto bytes = readWholeFile(path, "scene file", MAX_SCENE_BYTES);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return parseScene(text, printableLine(path.string(), 200), path.parent_path());
}

}  // namespace zarnet
