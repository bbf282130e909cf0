/*
 * Turns the program's arguments into a CommandLine, or into a RenderError that says what is wrong
 * with them. CLI11 first takes most values as plain text, while the flags and the --set entries go
 * straight into the struct. After the parse, the options that were given are converted one by one,
 * and rules that span several options are checked along the way. progressFormAsked is a separate,
 * forgiving scan of the same arguments that does not depend on the full parse succeeding.
 */
#include "render/cli/command_line.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

// Options arrive as text and go through the same parsers as scene values,
// so both report problems in the same words.
template <typename T, typename Parse>
void convert(const CLI::App& app, const std::string& text, const char* option, Parse parse, std::optional<T>& field) {
    // Asks CLI11 whether the option was given instead of looking at the text, which is also empty
    // when it was not. An absent option leaves the field as it is, and the option's name goes to
    // the parser for its message.
    if (app.count(option) > 0) field = parse(text, option);
}

}  // namespace

// Never refuses anything: an unknown form such as xml simply gives text, and the full parse
// reports it later through parseProgressForm. Both spellings count, so --progress json
// --progress=text ends as text.
ProgressForm progressFormAsked(int argc, const char* const* argv) {
    ProgressForm form = ProgressForm::text;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;  // what follows is a scene's name
        std::string_view value;
        // The value is skipped along with its option, so it is not looked at again as an argument.
        // A --progress at the very end has no value and leaves the form found so far.
        if (arg == "--progress" && i + 1 < argc)
            value = argv[++i];
        else if (arg.starts_with("--progress="))
            value = arg.substr(std::string_view("--progress=").size());
        else
            continue;
        // The last one counts, as for the parser.
        form = value == "json" ? ProgressForm::json : ProgressForm::text;
    }
    return form;
}

// Declares the options, lets CLI11 parse, then converts. The conversions run in the fixed order
// below, so of several bad values the first in that order is reported, not the first one typed.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::ostream& out) {
    CLI::App app{"Renders the Zarnet smoke effect into image files, from a scene file or the built-in scene.",
                 "zarnet-render"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    // Must come before the options are added, since they take this setting over when created. The
    // defaults are written by hand in the help texts, as many of them depend on the scene.
    app.option_defaults()->always_capture_default(false);

    CommandLine cl;
    // CLI11 keeps references to these strings and fills them during app.parse, so they and the
    // ones declared further down must stay alive until then.
    std::string pngCompression, exrValues;
    std::string scene, frame, frames, width, height, fps, depth, downsample, host, format, source, collider, plugin,
        threads, encodeThreads, progress;
    // Starts from the struct's own default, so it can be copied back at the end whether or not
    // --out was given.
    std::string outDir = cl.outDir.string();
    std::string background;
    app.add_option("SCENE.json", scene, "Scene file (default: the built-in scene)");
    auto* frameOpt = app.add_option("--frame", frame, "One frame to render")->type_name("K");
    auto* framesOpt = app.add_option("--frames", frames,
                                     "Frames and ranges to render, in this order, e.g. 0-9,30,12-14 "
                                     "(default: the scene's, else 0-59)")
                          ->type_name("LIST");
    // Both options end up in cl.frames. Excluding one another keeps the second conversion from
    // overwriting the first.
    frameOpt->excludes(framesOpt);
    app.add_option("--width", width, "Composition width in pixels (default: the scene's, else 1920)")->type_name("W");
    app.add_option("--height", height, "Composition height in pixels (default: the scene's, else 1080)")->type_name("H");
    app.add_option("--fps", fps, "Frames per second: whole (30), a ratio (30000/1001) or a decimal (29.97) (default: the scene's, else 30)")->type_name("RATE");
    app.add_option("--depth", depth, "Bits per channel of the worlds: 8, 16 or 32 (default 8)")->type_name("8|16|32");
    app.add_option("--downsample", downsample, "Resolution factor, e.g. 1/2 (default 1/1)")->type_name("N/D");
    // An option bound to a vector would otherwise go on taking the arguments after it. With one
    // value per --set, the scene in "--set a=1 scene.json" is still read as the positional
    // argument.
    app.add_option("--set", cl.sets,
                   "A parameter by ID, or by name where unique (group/name otherwise); repeatable")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    app.add_option("--source", source, "A source layer from an image file, centred, at 100 %")->type_name("IMG");
    app.add_option("--collider", collider, "A collider layer from an image file, centred, at 100 %")->type_name("IMG");
    app.add_option("--host", host, "Which host to stand in for: ae or premiere (default ae)")->type_name("ae|premiere");
    app.add_option("--format", format,
                   "Output formats, comma-separated: frame files png, exr, raw; movies mov (ProRes 4444 with "
                   "alpha), mp4 (H.264 over --background), gif (default png); none: a simulation pass that "
                   "steps the frames and writes only their states to --state-cache, no files")
        ->type_name("png,mov,...|none");
    std::string stateCache;
    app.add_option("--state-cache", stateCache,
                   "Folder of simulation states: written as the frames are simulated, and a frame starts from "
                   "the latest matching state before it instead of frame 0; safe to delete")
        ->type_name("DIR");
    app.add_option("--background", background, "Colour behind the smoke in mp4 and gif (default #000000)")
        ->type_name("#rrggbb");
    app.add_option("--png-compression", pngCompression,
                   "PNG frame files: fast (larger files), default, or small (slower); the pixels are the same")
        ->type_name("fast|default|small");
    app.add_option("--exr", exrValues,
                   "EXR frame files: display (the PNGs' sRGB values, 32-bit float) or linear (decoded to linear "
                   "light, half float) (default display)")
        ->type_name("display|linear");
    app.add_option("--out", outDir,
                   "Output folder (default ./out), or a movie's file name ending in .mov, .mp4 or .gif")
        ->type_name("DIR|FILE");
    std::string fromFrames;
    app.add_option("--from-frames", fromFrames,
                   "Make the movies (and contact sheet) from the PNG frame files a render wrote into DIR, "
                   "for the listed frames, instead of rendering; --format names movies only")
        ->type_name("DIR");
    app.add_option("--threads", threads,
                   "Frames rendered at once, as a host's render threads do; files and movies still come in "
                   "list order (default 1)")
        ->type_name("N");
    app.add_option("--encode-threads", encodeThreads,
                   "Frame files, and ProRes frames, encoded at once; still written in list order (default: one "
                   "per core beyond two that the program may use, at most 4, at least 1)")
        ->type_name("N");
    app.add_option("--plugin", plugin, "The effect module (default: the one built with the program)")->type_name("PATH");
    app.add_flag("--contact-sheet", cl.contactSheet, "Also write contact_sheet.png: the frames in a grid, each labelled with its number");
    // Kept in a variable so that --progress can exclude it: asking for a progress form and for
    // silence together is refused.
    auto* quietOpt = app.add_flag("--quiet", cl.quiet, "No progress and no device line on stderr");
    app.add_option("--progress", progress,
                   "How progress, warnings and errors are written on stderr: text, or json (one JSON object "
                   "per line, with a summary at the end) for scripts (default text)")
        ->type_name("text|json")
        ->excludes(quietOpt);
    // The listing flags are only noted here. The remaining options are still converted, so a
    // malformed --width is an error even together with --list-params.
    app.add_flag("--list-params", cl.listParams,
                 "List the effect's controls with their IDs, ranges, defaults and meaning, then exit");
    app.add_flag("--markdown", cl.markdown, "With --list-params: as a Markdown table");
    std::string device;
    app.add_option("--device", device, "The OpenCL device, by number or name from --list-devices")
        ->type_name("N|TEXT");
    app.add_flag("--list-devices", cl.listDevices, "List the OpenCL devices the ICD loader offers, then exit (exit code 1 when it offers none)");
    app.add_flag("--allow-no-device", cl.allowNoDevice,
                 "Without an OpenCL device, write the effect's transparent frames instead of stopping");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler has to stand before the general one,
        // or a request for help would end as an error.
        out << app.help();
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // CLI11's messages can quote what the user typed, so the text goes through printableLine
        // before it becomes part of the error.
        throw RenderError(printableLine(e.what(), 200) + " (--help lists the options)");
    }

    // Without a scene argument the path stays unset, which differs from a path that is empty.
    if (app.count("SCENE.json") > 0) cl.scenePath = scene;
    convert(app, frame, "--frame", parseSingleFrame, cl.frames);
    convert(app, frames, "--frames", parseFrameList, cl.frames);
    convert(app, width, "--width", parseCompEdge, cl.width);
    convert(app, height, "--height", parseCompEdge, cl.height);
    convert(app, fps, "--fps", parseFps, cl.fps);
    convert(app, depth, "--depth", parseDepth, cl.depth);
    convert(app, downsample, "--downsample", parseDownsample, cl.downsample);
    convert(app, host, "--host", parseHost, cl.host);
    // The fields for --threads, --progress, --format and the picture options are plain values with
    // defaults, which convert cannot fill because it takes an optional. They are overwritten only
    // when the option was given.
    if (app.count("--threads") > 0) cl.threads = parseThreads(threads, "--threads");
    if (app.count("--encode-threads") > 0) cl.encodeThreads = parseEncodeThreads(encodeThreads, "--encode-threads");
    if (app.count("--progress") > 0) cl.progress = parseProgressForm(progress, "--progress");
    if (app.count("--format") > 0) cl.formats = parseFormatList(format, "--format");
    if (app.count("--background") > 0) cl.background = parseBackground(background, "--background");
    if (app.count("--png-compression") > 0)
        cl.pngCompression = parsePngCompression(pngCompression, "--png-compression");
    if (app.count("--exr") > 0) cl.exrValues = parseExrValues(exrValues, "--exr");
    if (app.count("--source") > 0) cl.sourceImage = source;
    if (app.count("--collider") > 0) cl.colliderImage = collider;
    // The text begins as the default folder name, so it can be empty only when --out was given an
    // empty value.
    if (outDir.empty()) throw RenderError("--out: the output folder name is empty");
    if (app.count("--state-cache") > 0) {
        if (stateCache.empty()) throw RenderError("--state-cache: the folder name is empty");
        cl.stateCache = stateCache;
    }
    // The list starts with png, so it is empty only after --format none. No frames are shaded
    // then, and a sheet would have nothing to show.
    if (cl.formats.empty() && cl.contactSheet)
        throw RenderError("--contact-sheet: --format none shades no frames to put on a sheet");
    cl.outDir = outDir;
    // Needs no count test: an option that was not given leaves the text empty, and an empty path
    // already stands for the built-in module.
    cl.plugin = plugin;
    if (app.count("--from-frames") > 0) {
        if (fromFrames.empty()) throw RenderError("--from-frames: the frames folder name is empty");
        // --format has to be given explicitly because the default list holds png. Without the
        // count test, a bare --from-frames would fail in the loop below with a complaint about a
        // png the user never asked for.
        if (app.count("--format") == 0 || cl.formats.empty())
            throw RenderError("--from-frames needs --format with the movies to make: mov, mp4 or gif");
        // One frame-file format refuses the whole list: mov,png stops at png although mov alone
        // would be accepted.
        for (const OutputFormat f : cl.formats)
            if (!isMovieFormat(f))
                throw RenderError("--from-frames makes movies from frame files: --format " +
                                  std::string(formatExtension(f)) + " is a frame file; list only mov, mp4 or gif");
        cl.fromFrames = fromFrames;
    }
    // Kept as typed; whether it is a number or part of a name is not decided here.
    if (app.count("--device") > 0) cl.device = device;
    return cl;
}

}  // namespace zarnet
