/*
 * Turns argv into a CommandLine in two steps. CLI11 first collects most option values as text in
 * local strings; once the parse has succeeded, the texts of the options that were given are
 * converted and stored. Optional fields left empty let main fall back to the scene and then to the
 * RenderSettings defaults. A help request prints to out and yields nullopt, while arguments CLI11
 * rejects end in a RenderError.
 */
#include "render/command_line.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "render/render_error.h"

namespace zarnet {
namespace {

// Options arrive as text and go through the same parsers as scene values,
// so both report problems in the same words.
template <typename T, typename Parse>
void convert(const CLI::App& app, const std::string& text, const char* option, Parse parse, std::optional<T>& field) {
    // The count decides, not the text: an empty value that was given still reaches the parser, and
    // an absent option leaves the field as it was.
    if (app.count(option) > 0) field = parse(text, option);
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::ostream& out) {
    CLI::App app{"Renders the Zarnet smoke effect into image files, from a scene file or the built-in scene.",
                 "zarnet-render"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    // Options added after this inherit it, so it has to come first; the help then shows only the
    // defaults written in the descriptions.
    app.option_defaults()->always_capture_default(false);

    CommandLine cl;
    std::string scene, frame, frames, width, height, fps, depth, downsample, host, format, source, collider, plugin,
        threads;
    // Starts as the default folder, so copying outDir back after the parse is right with or
    // without --out.
    std::string outDir = cl.outDir.string();
    app.add_option("SCENE.json", scene, "Scene file (default: the built-in scene)");
    auto* frameOpt = app.add_option("--frame", frame, "One frame to render")->type_name("K");
    auto* framesOpt = app.add_option("--frames", frames, "Frames to render (default: the scene's, else 0-59)")
                          ->type_name("A-B");
    // Both options fill cl.frames, so giving the two together must fail in the parse; otherwise
    // the later conversion would silently win.
    frameOpt->excludes(framesOpt);
    app.add_option("--width", width, "Composition width in pixels (default: the scene's, else 1920)")->type_name("W");
    app.add_option("--height", height, "Composition height in pixels (default: the scene's, else 1080)")->type_name("H");
    app.add_option("--fps", fps, "Frames per second (default: the scene's, else 30)")->type_name("N");
    app.add_option("--depth", depth, "Bits per channel of the worlds: 8, 16 or 32 (default 8)")->type_name("8|16|32");
    app.add_option("--downsample", downsample, "Resolution factor, e.g. 1/2 (default 1/1)")->type_name("N/D");
    // Without allow_extra_args(false) one --set would go on taking the words after it: in "--set
    // a=1 scene.json" the scene file would become a second setting.
    app.add_option("--set", cl.sets,
                   "A parameter by ID, or by name where unique (group/name otherwise); repeatable")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    app.add_option("--source", source, "A source layer from an image file, centred, at 100 %")->type_name("IMG");
    app.add_option("--collider", collider, "A collider layer from an image file, centred, at 100 %")->type_name("IMG");
    app.add_option("--host", host, "Which host to stand in for: ae or premiere (default ae)")->type_name("ae|premiere");
    app.add_option("--format", format, "Output format: png, exr or raw (default png)")->type_name("png|exr|raw");
    app.add_option("--out", outDir, "Output folder (default ./out)")->type_name("DIR");
    app.add_option("--plugin", plugin, "The effect module (default: the one built with the program)")->type_name("PATH");
    app.add_option("--threads", threads, "Frames rendered at once, each on its own thread, as a host does (default 1)")
        ->type_name("N");
    app.add_flag("--contact-sheet", cl.contactSheet, "Also write contact_sheet.png: the frames in a grid");
    app.add_flag("--quiet", cl.quiet, "No progress on stderr");
    app.add_flag("--list-params", cl.listParams, "List the effect's parameters with their IDs and ranges, then exit");

    try {
        // CallForHelp derives from ParseError, so it has to be caught first or --help would be
        // reported as an error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        throw RenderError(std::string(e.what()) + " (--help lists the options)");
    }

    if (app.count("SCENE.json") > 0) cl.scenePath = scene;
    convert(app, frame, "--frame", parseSingleFrame, cl.frames);
    convert(app, frames, "--frames", parseFrameRange, cl.frames);
    convert(app, width, "--width", parseCompEdge, cl.width);
    convert(app, height, "--height", parseCompEdge, cl.height);
    convert(app, fps, "--fps", parseFps, cl.fps);
    convert(app, depth, "--depth", parseDepth, cl.depth);
    convert(app, downsample, "--downsample", parseDownsample, cl.downsample);
    convert(app, host, "--host", parseHost, cl.host);
    // Assigned without convert, so the value CommandLine starts with stays when the option is
    // absent.
    if (app.count("--format") > 0) cl.format = parseFormat(format, "--format");
    if (app.count("--threads") > 0) cl.threads = parseThreads(threads, "--threads");
    if (app.count("--source") > 0) cl.sourceImage = source;
    if (app.count("--collider") > 0) cl.colliderImage = collider;
    if (outDir.empty()) throw RenderError("--out: the output folder name is empty");
    cl.outDir = outDir;
    // Stays empty without --plugin, which main takes to mean the default module.
    cl.plugin = plugin;
    return cl;
}

}  // namespace zarnet
