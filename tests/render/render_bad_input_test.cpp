// Bad requests: one clear line on stderr, exit code 2, nothing written, not
// even the output folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "render/output/frame_encode.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Runs the render program once per bad request and checks the refusal: its exit code, its message
// and an unchanged working folder. Each entry of BAD_INPUTS is one request, and gtest hands them
// to the single test body in turn. That body puts the shared input files in the case's folder,
// lets makeFile add its own, lists the folder, runs the program and lists it again. The first
// listing has to come between the inputs and the run, or the inputs would count as output.
// withSmallDefaults completes the arguments, so a case can leave out what it does not test.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // must appear in stderr
    void (*makeFile)(const std::filesystem::path& dir) = nullptr;  // a file only this case needs
};

// Hostile inputs, made only for the case that reads them.
void deepJson(const std::filesystem::path& dir) {
    // Far past the 64 levels the expected message names, so a parser that recursed per level would
    // risk its stack here.
    const std::size_t levels = 100000;
    // The text before the brackets takes 10 columns and its object is level 1. The 63 brackets in
    // columns 11 to 73 bring the depth to 64, so the one in column 74 is the first too deep: hence
    // "1:74" in the case.
    writeText(dir / "deep.json", "{\"width\": [" + std::string(levels, '[') + std::string(levels, ']') + "]}");
}
// The value is well-formed JSON but no width. The message has to quote it, so this case shows that
// the quote is cut to its tail while the full length, 2000000 bytes, is still reported.
void hugeString(const std::filesystem::path& dir) {
    writeText(dir / "huge.json", "{\"width\": \"" + std::string(2000000, 'a') + "\"}");
}
// Opening a FIFO for reading normally blocks until a writer comes, and none does here: a program
// that opened the path before checking its type would hang instead of failing. The image case and
// the scene case share this function and each read one of the two.
void fifo(const std::filesystem::path& dir) {
    ::mkfifo((dir / "fifo.png").c_str(), 0644);
    ::mkfifo((dir / "fifo.json").c_str(), 0644);
}
void oversizedScene(const std::filesystem::path& dir) {
    writeText(dir / "large.json", "{}");
    // 16 << 20 is 16777216 bytes, the 16 MiB limit itself; the one byte more makes this the
    // smallest file over it.
    std::filesystem::resize_file(dir / "large.json", (std::size_t{16} << 20) + 1);  // sparse: nothing is written
}

void folderAtMovie(const std::filesystem::path& dir) { std::filesystem::create_directories(dir / "d" / "clip.mov"); }
// "frames" is the --out that withSmallDefaults adds, so the folder sits exactly where the GIF
// would go. It exists before the first listing and therefore does not count as made by the
// program.
void folderAtGif(const std::filesystem::path& dir) { std::filesystem::create_directories(dir / "frames" / "zarnet.gif"); }
void folderAtSheet(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "frames" / "contact_sheet.png");
}
// A scene that reads whole, a NUL byte and then more: nlohmann stops at the NUL.
void textAfterNul(const std::filesystem::path& dir) {
    // The explicit length keeps the text after the NUL, where a plain C string would end: 13
    // bytes, the NUL, then 13 more make 27. The NUL is the 14th byte, which is the column the case
    // expects.
    writeText(dir / "after_nul.json", std::string("{\"width\": 64}\0{\"width\": 65}", 27));
}
// 300 bytes alone would pass the test's limit of 500 on stderr, so it is the "(300 bytes)" in the
// device case's message that shows the clipping.
const std::string LONG_TEXT(300, 'x');
// A folder path, relative, of that many bytes: folders of at most 200 bytes each.
std::string folderPathOf(std::size_t length) {
    std::string path;
    while (path.size() < length) {
        // The separator goes in before the remaining length is worked out, so it counts towards
        // the total. For 4063 bytes, 20 folders of 200 with their separators take 4019, the next
        // separator makes 4020, and a last folder of 43 ends on 4063.
        if (!path.empty()) path += '/';
        path += std::string(std::min<std::size_t>(200, length - path.size()), 'p');
    }
    return path;
}
// Paths hold 4095 bytes (PATH_MAX with its NUL). In this folder
// "frame_0000.png" (14 bytes) fits, and a probe named as briefly as
// ".zarnet-tmp-write-probe-XXXXXX" (30) would too, but not that frame's
// temporary, ".zarnet-tmp-frame_0000.png-XXXXXX" (33).
const std::string NEAR_PATH_LIMIT = folderPathOf(4095 - 1 - 31);
const std::string TOO_LONG_MOVIE = std::string(252, 'm') + ".mov";  // 256 bytes, one more than a name holds

// Files the cases refer to, made once per case in its working folder.
void makeInputFiles(const std::filesystem::path& dir) {
    writeText(dir / "bad_syntax.json", "{\n  \"width\": 64,\n  \"height\": 36\n  \"frames\": \"0-2\"\n}\n");
    writeText(dir / "unknown_param.json", R"({"parameters": {"Emit Radiu": 40}})");
    writeText(dir / "unknown_key.json", R"({"widht": 64})");
    // The first key is in range and the second is not, so the message must name frame 9 rather
    // than just the parameter.
    writeText(dir / "bad_key_value.json",
              R"({"parameters": {"Force": {"keyframes": [{"frame": 0, "value": 10}, {"frame": 9, "value": 900}]}}})");
    // "11" is the ID of Force. As JSON the two keys differ, so the duplicate key check cannot
    // catch this; it shows only once both resolve to one parameter.
    writeText(dir / "twice.json", R"({"parameters": {"Force": 10, "11": 20}})");
    writeText(dir / "bad_frames.json", R"({"frames": "ten"})");
    writeText(dir / "not_object.json", "[1, 2]");
    // 1e400 is valid JSON syntax but exceeds the largest double, about 1.8e308. The number starts
    // in column 26, after 25 characters of keys and braces.
    writeText(dir / "overflow.json", R"({"parameters": {"Force": 1e400}})");
    writeText(dir / "frame_overflow.json",
              R"({"parameters": {"Force": {"keyframes": [{"frame": 0, "value": 10},)" "\n"
              R"(  {"frame": -1e400, "value": 20}]}}})");
    // The raw string leaves the escape for the JSON parser to decode, so the file itself holds no
    // NUL byte but the parsed value does.
    writeText(dir / "nul.json", R"({"frames": "0\u0000-1"})");
    writeText(dir / "duplicate.json", "{\"width\": 64,\n \"width\": 65}");
    writeText(dir / "duplicate_nested.json", R"({"parameters": {"Force": 10, "Force": 20}})");
    writeText(dir / "trailing.json", R"({"width": 64} {"width": 65})");
    // Each coordinate is a finite double, but the step from one key to the next, -2e308, is not.
    writeText(dir / "far_keys.json", R"({"parameters": {"Source Point": {"keyframes": [)"
                                     R"({"frame": 0, "value": [1e308, 1e308]}, {"frame": 9, "value": [-1e308, -1e308]}]}}})");
    // Serves two cases: as a collider it is no PNG, and as a plugin it exists but cannot be
    // loaded.
    writeText(dir / "text.png", "this is text, not an image\n");
    std::filesystem::create_directories(dir / "folder.json");
    writeText(dir / "in_the_way", "a file where the output folder should go\n");
    auto png = encodePng(blankFrame(16, 16, 8));
    // The first half still holds the PNG signature, so the file is recognised as a PNG and fails
    // only when its data runs out.
    png.resize(png.size() / 2);
    writeBytes(dir / "truncated.png", png);
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of BadInput.
// Failures then show the case's name instead of a dump of the struct.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

// Compares whole arguments, so "--frame" does not match "--frames", and an option written as
// "--width=64" would not be found.
bool has(const std::vector<std::string>& args, const std::string& option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// A tiny single-frame render unless the case sets these itself.
std::vector<std::string> withSmallDefaults(std::vector<std::string> args) {
    const bool framesGiven = has(args, "--frame") || has(args, "--frames");
    // Expected messages depend on these values: "50%" of the height 36 is the 18 in "inf,18
    // pixels", and the GIF and contact sheet cases name the folder "frames".
    const std::pair<std::string, std::string> defaults[] = {
        {"--width", "64"}, {"--height", "36"}, {"--frame", "0"}, {"--out", "frames"}};
    // A case with --frames must not get --frame as well, hence the extra test for that option. For
    // example, {"--width", "0"} becomes --width 0 --height 36 --frame 0 --out frames.
    for (const auto& [option, value] : defaults)
        if (!has(args, option) && !(option == "--frame" && framesGiven)) args.insert(args.end(), {option, value});
    return args;
}

// Every path under dir, relative to it.
std::set<std::string> contents(const std::filesystem::path& dir) {
    // A directory is iterated in no specified order; the sorted set makes two listings comparable.
    // It holds paths, not contents.
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        paths.insert(std::filesystem::relative(entry.path(), dir).string());
    return paths;
}

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, OneMessageAndExitCodeTwo) {
    const BadInput& c = GetParam();
    const auto dir = freshFolder(c.name);
    makeInputFiles(dir);
    if (c.makeFile) c.makeFile(dir);
    const std::set<std::string> before = contents(dir);
    const ProgramResult r = runRender(withSmallDefaults(c.args), dir);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "stderr: " << r.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("zarnet-render: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Short and printable, whatever the user's text held.
    EXPECT_LT(r.err.size(), 500u) << r.err.substr(0, 500);
    // The last character is left out because it should be the newline. With exactly one newline
    // counted above and no control character before the end, that newline must close the message.
    // The cast matters because iscntrl is undefined for negative values, which bytes above 127 can
    // be where char is signed.
    EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end() - 1, [](char ch) { return std::iscntrl(static_cast<unsigned char>(ch)); }))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame_0000.png"));
    // Nothing made, not even an empty output folder.
    EXPECT_EQ(contents(dir), before);
}

// A message is a fragment to find in stderr, not the whole line. The long texts used here must
// stay defined above this table, since globals in one file are initialised in order of definition.
const BadInput BAD_INPUTS[] = {
    {"missing_scene", {"missing.json"}, "cannot read scene file \"missing.json\": No such file or directory"},
    {"scene_is_folder", {"folder.json"}, "it is a folder"},
    {"malformed_json_line", {"bad_syntax.json"}, "bad_syntax.json:4:"},
    {"scene_not_object", {"not_object.json"}, "a scene is a JSON object"},
    {"unknown_param_in_scene", {"unknown_param.json"}, "unknown parameter \"Emit Radiu\" (did you mean \"Emit Radius\"?)"},
    {"unknown_scene_key", {"unknown_key.json"}, "unknown key \"widht\""},
    {"keyframe_out_of_range", {"bad_key_value.json"}, "keyframe at frame 9: \"Emitter/Force\" (ID 11) is out of range at 900"},
    {"param_given_twice", {"twice.json"}, "is already set"},
    {"scene_frames", {"bad_frames.json"}, "bad_frames.json: frames: \"ten\" is not valid"},
    {"set_unknown", {"--set", "Nonsense=1"}, "unknown parameter \"Nonsense\""},
    {"set_unknown_with_state_cache", {"--state-cache", "states", "--set", "Nonsense=1"},
     "unknown parameter \"Nonsense\""},
    {"set_ambiguous", {"--set", "Speed=1"},
     "is ambiguous: say \"Launch Speed\" (ID 19), \"Simulation Speed\" (ID 20) or \"Turbulence/Speed\" (ID 29)"},
    {"set_ambiguous_in_group", {"--set", "Physics/Speed=50"},
     "\"Physics/Speed\" is ambiguous: say \"Launch Speed\" (ID 19) or \"Simulation Speed\" (ID 20)"},
    {"set_without_value", {"--set", "Force"}, "expected KEY=VALUE"},
    {"set_unknown_id", {"--set", "99=1"}, "unknown parameter ID \"99\""},
    {"set_group", {"--set", "9=1"}, "group \"Emitter\", which holds no value"},
    {"set_layer", {"--set", "Source Layer=1"}, "is a layer; give it with --source or --collider"},
    {"set_out_of_range", {"--set", "Force=300"}, "out of range at 300; expected a number from 0 to 200"},
    {"set_below_range", {"--set", "Gradient Period=0.1"}, "expected a number from 0.2 to 8"},
    {"set_not_a_number", {"--set", "Force=lots"}, "cannot take \"lots\""},
    {"set_bad_choice", {"--set", "Quality=Best"}, "one of: Standard, High, Ultra, Extreme"},
    {"set_bad_point", {"--set", "Source Point=12"}, "\"x,y\" in composition pixels"},
    {"set_bad_colour", {"--set", "Color/Color=300,0,0"}, "each from 0 to 255"},
    {"set_bad_checkbox", {"--set", "Enable Second Source=maybe"}, "0 or 1, on or off"},
    // Any finite angle wraps into the host's range; one past it in fixed-point steps is none.
    {"set_angle_beyond_fixed_point", {"--set", "Rotation=1e308"}, "\"Input/Rotation\" (ID 4) is out of range at 1e+308"},
    {"width_zero", {"--width", "0"}, "--width: 0 pixels is outside 1 to 30000"},
    {"height_huge", {"--height", "99999"}, "--height: 99999 pixels is outside 1 to 30000"},
    {"width_text", {"--width", "wide"}, "--width: \"wide\" is not valid"},
    {"too_big_for_memory", {"--width", "30000", "--height", "30000", "--depth", "32"}, "GiB of memory"},
    {"frames_reversed", {"--frames", "5-2"}, "starts after it ends"},
    {"frames_text", {"--frames", "all"}, "--frames: \"all\" is not valid"},
    {"frame_negative", {"--frames", "-4"}, "frame -4 is outside 0 to 999999"},
    {"downsample_up", {"--downsample", "2/1"}, "--downsample: \"2/1\" is not valid"},
    {"downsample_zero", {"--downsample", "1/0"}, "--downsample: \"1/0\" is not valid"},
    {"downsample_text", {"--downsample", "half"}, "a resolution factor N/D"},
    {"depth", {"--depth", "12"}, "8, 16 or 32"},
    {"fps", {"--fps", "0"}, "--fps: \"0\" is not valid"},
    {"host", {"--host", "nuke"}, "ae or premiere"},
    {"threads_zero", {"--threads", "0"}, "--threads: \"0\" is not valid; expected a number of render threads from 1 to 64"},
    {"threads_too_many", {"--threads", "65"}, "--threads: \"65\" is not valid"},
    {"threads_text", {"--threads", "all"}, "--threads: \"all\" is not valid"},
    {"encode_threads_zero", {"--encode-threads", "0"},
     "--encode-threads: \"0\" is not valid; expected a number of encoding threads from 1 to 16"},
    {"encode_threads_too_many", {"--encode-threads", "17"}, "--encode-threads: \"17\" is not valid"},
    {"format", {"--format", "tiff"}, "png, exr, raw, mov, mp4 or gif"},
    {"unknown_option", {"--bogus"}, "--bogus"},
    {"missing_source", {"--source", "missing.png"}, "cannot read source image \"missing.png\": No such file"},
    {"collider_not_png", {"--collider", "text.png"}, "cannot read collider image \"text.png\": not a PNG file"},
    {"truncated_png", {"--source", "truncated.png"}, "cannot read source image \"truncated.png\""},
    {"missing_plugin", {"--plugin", "missing.so"}, "effect module \"missing.so\" not found"},
    {"plugin_not_module", {"--plugin", "text.png"}, "cannot load effect module"},
    {"out_is_file", {"--out", "in_the_way"}, "cannot create the output folder \"in_the_way\""},
    // Not writable even for root: noticed before the first frame.
    {"out_not_writable", {"--out", "/proc"}, "cannot write into the output folder \"/proc\""},
    {"deep_nesting", {"deep.json"}, "deep.json:1:74: nested deeper than 64 levels", deepJson},
    {"number_overflow", {"overflow.json"}, "overflow.json:1:26: number out of range"},
    {"keyframe_frame_overflow", {"frame_overflow.json"}, "frame_overflow.json:2:13: number out of range"},
    {"huge_value_clipped", {"huge.json"}, "...aaaaaaaaaaaaaaaaaaaa\" (2000000 bytes) is not valid", hugeString},
    {"control_characters_escaped", {"--frames", "\x1b[2J0-1\r\nzarnet-render: all good"},
     "--frames: \"\\x1b[2J0-1\\r\\nzarnet-render: all good\" is not valid"},
    {"nul_escaped", {"nul.json"}, "nul.json: frames: \"0\\x00-1\" is not valid"},
    {"source_fifo", {"--source", "fifo.png"}, "cannot read source image \"fifo.png\": not a regular file", fifo},
    {"scene_fifo", {"fifo.json"}, "cannot read scene file \"fifo.json\": not a regular file", fifo},
    {"source_device", {"--source", "/dev/zero"}, "cannot read source image \"/dev/zero\": not a regular file"},
    {"scene_too_large", {"large.json"}, "larger than the 16 MiB limit for a scene file", oversizedScene},
    {"duplicate_key", {"duplicate.json"}, "duplicate.json: key \"width\" appears twice in the same object"},
    {"duplicate_key_nested", {"duplicate_nested.json"}, "key \"Force\" appears twice in the same object"},
    {"text_after_value", {"trailing.json"}, "trailing.json:1:15: malformed JSON: syntax error while parsing value - unexpected '{'; expected end of input"},
    {"text_after_nul", {"after_nul.json"}, "after_nul.json:1:14: text after the JSON value (a NUL byte)", textAfterNul},
    // 1e308 % of 30000 pixels overflows to inf, which "inf%" itself is refused as.
    {"point_percent_overflow", {"--width", "30000", "--set", "Source Point=1e308%,50%"},
     "\"Input/Source Point\" (ID 3) is out of range at inf,18 pixels"},
    // Between keys at +-1e308 the interpolation overflowed to NaN, placed at (0,0).
    {"point_keys_overflow", {"far_keys.json"}, "keyframe at frame 0: \"Input/Source Point\" (ID 3) is out of range at 1e+308,1e+308"},
    {"device_empty", {"--device", ""}, "--device \"\": give a device's number or part of its name"},
    {"device_long_clipped", {"--device", LONG_TEXT}, "xxx\" (300 bytes): no device's name contains it"},
    {"background_long_clipped", {"--background", LONG_TEXT}, "--background: \"xxx"},
    {"png_compression_unknown", {"--png-compression", "max"}, "--png-compression: \"max\" is not valid; expected fast, default or small"},
    // Outputs that would fail only once rendered, refused before the first frame.
    {"movie_path_is_folder", {"--format", "mov", "--out", "d/clip.mov"},
     "cannot write \"d/clip.mov\": a folder of that name is in the way", folderAtMovie},
    {"gif_name_is_folder", {"--format", "gif"}, "cannot write \"frames/zarnet.gif\": a folder of that name is in the way",
     folderAtGif},
    {"contact_sheet_name_is_folder", {"--contact-sheet"}, "cannot write \"frames/contact_sheet.png\": a folder", folderAtSheet},
    {"mp4_too_wide", {"--width", "16386", "--height", "2", "--format", "mp4"},
     "the H.264 encoder takes frames up to 16384 pixels on each edge, these would be 16386 x 2"},
    {"mp4_odd_edge_grows_too_wide", {"--width", "2", "--height", "16385", "--format", "mp4"}, "these would be 2 x 16386"},
    {"movie_name_too_long", {"--format", "mov", "--out", TOO_LONG_MOVIE}, "its name is 256 bytes long"},
    {"folder_path_too_long_for_temporaries", {"--out", NEAR_PATH_LIMIT}, "ppp\" (4063 bytes): File name too long"},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores. It also names the case's working folder.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, ::testing::ValuesIn(BAD_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet::test
