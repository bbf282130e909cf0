/*
 * Turns a farm request into the option lists and shell scripts of two or three sbatch submissions,
 * without running anything or touching a file. planFarmJobs checks the request, then builds each
 * command from the program and scene, the stage's own arguments and the caller's extra ones,
 * quoting each word on its way into the script. The jobs hand work to each other through folders:
 * the simulation and the chunks name the same state cache, and the movie reads the output folder
 * the chunks write to. Which job waits for which is carried only by the order of the returned
 * list.
 */
#include "render/farm/farm_plan.h"

#include <algorithm>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"

namespace zarnet {
namespace {

// Options each job's command line sets from the request; given again after
// `--` they would contradict it.
constexpr std::string_view FARM_OWNED[] = {"--frames", "--frame", "--format", "--out", "--state-cache",
                                           "--from-frames"};

// Each word brings its own leading space, so the result can directly follow "exec" or another
// piece of the command, and an empty list adds nothing.
std::string words(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += " " + shellQuoted(arg);
    return line;
}

// Picks one half of the formats in the order given: for png,mov,mp4 it returns "png" with movies
// false and "mov,mp4" with movies true.
std::string formatList(const std::vector<OutputFormat>& formats, bool movies) {
    std::string list;
    for (const OutputFormat f : formats)
        if (isMovieFormat(f) == movies) list += (list.empty() ? "" : ",") + std::string(formatExtension(f));
    return list;
}

bool wantsMovie(const FarmRequest& request) {
    return std::any_of(request.formats.begin(), request.formats.end(), isMovieFormat);
}

// The start of every job's command: the program and the scene.
std::vector<std::string> renderCommand(const FarmRequest& request) {
    std::vector<std::string> args{request.render.string()};
    if (request.scene) args.push_back(request.scene->string());
    return args;
}

// `what` lands in a shell comment, so it must stay on one line, and a $ in it is not expanded. set
// -eu ends the script at a failed command or an unset variable.
std::string scriptHead(std::string_view what) {
    return "#!/bin/sh\n# " + std::string(what) + "\nset -eu\n";
}

std::string rangeText(int64_t first, int64_t last) { return std::to_string(first) + "-" + std::to_string(last); }

}  // namespace

std::string shellQuoted(std::string_view text) {
    // Words of these characters alone mean themselves to the shell.
    constexpr std::string_view PLAIN =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
    // Empty text must fall through to the quotes: written bare, the word would vanish from the
    // command line.
    if (!text.empty() && text.find_first_not_of(PLAIN) == std::string_view::npos) return std::string(text);
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped
        // quote added and a new part opened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string_view stageName(FarmStage stage) {
    // There is no default case, so a compiler can warn about a stage added later; the simulation
    // shares the return after the switch.
    switch (stage) {
        case FarmStage::chunks: return "chunks";
        case FarmStage::movie: return "movie";
        case FarmStage::simulation: break;
    }
    return "simulation";
}

int64_t chunkCount(const FarmRequest& request) {
    // Division rounded up, which needs chunk >= 1 and last >= first. Frames 0-99 in chunks of 30
    // give (99 - 0 + 30) / 30 = 4, the last chunk holding only 90-99.
    return (request.last - request.first + request.chunk) / request.chunk;
}

// Stops at the first rule broken. planFarmJobs calls it too, so a request built without the
// command line meets the same rules.
void checkFarmRequest(const FarmRequest& request) {
    if (request.first < 0 || request.last < request.first || request.last > MAX_FRAME)
        throw RenderError("--frames: expected a range A-B with 0 <= A <= B <= " + std::to_string(MAX_FRAME));
    if (request.chunk < 1) throw RenderError("--chunk: expected at least 1 frame per chunk");
    // Without png, exr or raw alone still pass; only a movie or an empty list is refused.
    if (std::find(request.formats.begin(), request.formats.end(), OutputFormat::png) == request.formats.end()) {
        if (wantsMovie(request))
            throw RenderError("--format: a farm movie is encoded from the PNG frame files; add png");
        if (request.formats.empty()) throw RenderError("--format: name the frame files to write, e.g. png");
    }
    // Slurm reads % in a job's folder and log paths as a pattern (%j: the
    // job id), and the jobs run in the output folder.
    if (request.out.string().find('%') != std::string::npos)
        throw RenderError("--out " + quoteText(request.out.string()) +
                          ": Slurm reads % in a job's folder as a pattern; choose a folder without %");
    // Catches both "--out DIR" and "--out=DIR". The = is part of the prefix, so a longer option
    // that merely begins with an owned name is let through.
    for (const std::string& arg : request.renderArgs)
        for (const std::string_view owned : FARM_OWNED)
            if (arg == owned || arg.starts_with(std::string(owned) + "="))
                throw RenderError("after --: " + quoteText(arg) +
                                  " is set by zarnet-farm itself for each job; use its own options");
    const std::string& name = request.name;
    // The empty name needs its own test because all_of holds for no characters. The name also
    // becomes part of the log file names through %x, so neither a slash nor a % may get in.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        }))
        throw RenderError("--name: " + quoteText(name) +
                          " is not valid; expected letters, digits, - or _ (it names the Slurm jobs)");
}

std::vector<FarmJob> planFarmJobs(const FarmRequest& request) {
    checkFarmRequest(request);
    const std::string frames = rangeText(request.first, request.last);
    const std::string logs = std::string(FARM_LOG_FOLDER) + "/";
    // Every job works in the output folder and logs into its farm-logs/,
    // the log named by Slurm's patterns (%x job name, %j job id, %A_%a array
    // job and task).
    const auto common = [&](FarmStage stage, const std::string& log) {
        // --parsable gives the bare id that the submission reads back. --kill-on-invalid-dep makes
        // Slurm drop a job whose predecessor failed instead of leaving it pending. The
        // simulation's job name is the short "sim", not its stageName.
        std::vector<std::string> options{"--parsable", "--job-name=" + request.name + "-" +
                                                           (stage == FarmStage::simulation ? "sim" : std::string(stageName(stage))),
                                         "--chdir=" + request.out.string(), "--output=" + logs + log,
                                         "--kill-on-invalid-dep=yes"};
        options.insert(options.end(), request.sbatchArgs.begin(), request.sbatchArgs.end());
        return options;
    };
    std::vector<FarmJob> jobs;

    std::vector<std::string> sim = renderCommand(request);
    // One pass over the whole range. The caller's arguments are repeated in each stage's command,
    // so sizes and settings agree between them.
    sim.insert(sim.end(), {"--frames", frames, "--format", "none", "--state-cache", request.cache.string()});
    sim.insert(sim.end(), request.renderArgs.begin(), request.renderArgs.end());
    // exec puts the renderer in the shell's place, so its exit status is the job's, which is what
    // afterok looks at.
    jobs.push_back({FarmStage::simulation, common(FarmStage::simulation, "%x-%j.log"),
                    scriptHead("The simulation of frames " + frames + ", writing its states to the cache.") + "exec" +
                        words(sim) + "\n"});

    // Chunk i of the array: frames first + i * chunk on, at most chunk of them.
    std::vector<std::string> chunk = renderCommand(request);
    // Kept apart from the words before the range: "$first-$last" has to be expanded by the shell,
    // while words() would put it in single quotes.
    std::vector<std::string> after{"--format", formatList(request.formats, false), "--state-cache",
                                   request.cache.string(), "--out", request.out.string()};
    after.insert(after.end(), request.renderArgs.begin(), request.renderArgs.end());
    const std::string count = std::to_string(request.chunk);
    // Each task finds its range from its index. For frames 10-50 in chunks of 20, task 0 renders
    // 10-29 and task 2 starts at 10 + 2 * 20 = 50; its computed end of 69 is cut back to 50.
    std::string chunkScript =
        scriptHead("Chunk $SLURM_ARRAY_TASK_ID of frames " + frames + ", " + count +
                   " frames each, from the states in the cache.") +
        "first=$((" + std::to_string(request.first) + " + SLURM_ARRAY_TASK_ID * " + count + "))\n" +
        "last=$((first + " + count + " - 1))\n" + "if [ \"$last\" -gt " + std::to_string(request.last) +
        " ]; then last=" + std::to_string(request.last) + "; fi\n" + "exec" + words(chunk) +
        " --frames \"$first-$last\"" + words(after) + "\n";
    auto chunkOptions = common(FarmStage::chunks, "%x-%A_%a.log");
    // Indices start at 0 to match the script's arithmetic, so three chunks are 0-2.
    chunkOptions.push_back("--array=0-" + std::to_string(chunkCount(request) - 1));
    jobs.push_back({FarmStage::chunks, chunkOptions, chunkScript});

    if (wantsMovie(request)) {
        std::vector<std::string> movie = renderCommand(request);
        // The output folder is both where the frame files are read and where the movie goes. No
        // state cache is named, as this stage encodes finished frames.
        movie.insert(movie.end(), {"--frames", frames, "--from-frames", request.out.string(), "--format",
                                   formatList(request.formats, true), "--out", request.out.string()});
        movie.insert(movie.end(), request.renderArgs.begin(), request.renderArgs.end());
        jobs.push_back({FarmStage::movie, common(FarmStage::movie, "%x-%j.log"),
                        scriptHead("The movie of frames " + frames + ", encoded from the chunks' PNG files.") +
                            "exec" + words(movie) + "\n"});
    }
    return jobs;
}

}  // namespace zarnet
