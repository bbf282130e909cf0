/*
 * Sorts the requested formats into per-frame formats and movies, and gives each movie its path.
 * The extension of the output path decides first whether that path is a movie file or a folder;
 * this one answer then fixes the folder and the movies' names. Paths are only computed here, not
 * created.
 */
#include "render/output/output_plan.h"

#include <algorithm>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/text_parse.h"

namespace zarnet {
namespace {

// The movie format whose extension ends the name, if any.
std::optional<OutputFormat> movieNamed(const std::filesystem::path& out) {
    // Lower case lets "clip.MP4" match too; a path without an extension gives an empty string,
    // which matches nothing.
    const std::string ext = lowerCase(out.extension().string());
    for (const OutputFormat f : {OutputFormat::mov, OutputFormat::mp4, OutputFormat::gif})
        if (ext == "." + std::string(formatExtension(f))) return f;
    return std::nullopt;
}

}  // namespace

OutputPlan planOutputs(const std::filesystem::path& out, const std::vector<OutputFormat>& formats) {
    OutputPlan plan;
    const auto named = movieNamed(out);
    if (named && std::find(formats.begin(), formats.end(), *named) == formats.end())
        throw RenderError("--out " + quoteText(out.string()) + " names a ." + std::string(formatExtension(*named)) +
                          " file, but --format does not include " + std::string(formatExtension(*named)));
    plan.folder = named ? out.parent_path() : out;
    // A bare "clip.mov" has an empty parent path.
    if (plan.folder.empty()) plan.folder = ".";
    for (const OutputFormat f : formats) {
        if (!isMovieFormat(f)) {
            plan.frameFormats.push_back(f);
            continue;
        }
        const std::string ext(formatExtension(f));
        // An empty optional equals no format, so a folder path falls through to the last branch.
        if (f == named)
            plan.movies.emplace_back(f, out);
        else if (named)
            plan.movies.emplace_back(f, plan.folder / (out.stem().string() + "." + ext));
        else
            plan.movies.emplace_back(f, plan.folder / ("zarnet." + ext));
    }
    return plan;
}

}  // namespace zarnet
