// zarnet-farm: submits a render split over a Slurm cluster as three steps
// of zarnet-render command lines (farm_plan.h), or prints them.

#include <iostream>

#include <CLI/CLI.hpp>

#include "render/cli/quote.h"
#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"
#include "render/cli/text_parse.h"
#include "render/farm/farm_plan.h"
#include "render/farm/sbatch_run.h"

namespace zarnet {
namespace {

// A RenderError ends the program with 2 wherever it was raised, even when the log folder cannot be
// made; 1 is left for a job sbatch did not take and for unexpected exceptions.
constexpr int EXIT_BAD_INPUT = 2;
constexpr int EXIT_SUBMIT_FAILED = 1;

// The zarnet-render beside this program, as installed and as built.
std::filesystem::path renderBesideUs() {
    // With an error_code a failed lookup does not throw a filesystem exception, so the user gets a
    // RenderError naming the option to use instead of an internal error.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw RenderError("--render: cannot find this program's folder; name zarnet-render with --render");
    return self.parent_path() / "zarnet-render";
}

// Nodes start in their own folders: every path they get is absolute.
std::filesystem::path absoluteFrom(const std::string& text, const char* option) {
    // lexically_normal works on the text alone, so the path need not exist yet: from /home/a,
    // ../cache becomes /home/cache.
    if (text.empty()) throw RenderError(std::string(option) + ": the path is empty");
    return std::filesystem::absolute(text).lexically_normal();
}

struct Options {
    FarmRequest request;
    bool dryRun = false;
};

// Gives nothing when help was printed, and throws RenderError for a request that cannot be used.
// The texts are converted one by one first; checkFarmRequest comes last because it judges the
// values together.
std::optional<Options> parse(int argc, char** argv) {
    // What follows `--` goes to every zarnet-render as it stands.
    int ours = argc;
    // Only the first -- splits the line; a later one is passed on like any other argument. For
    // "zarnet-farm --frames 0-9 -- --set a=1", ours is 3: CLI11 sees the first three words, and
    // --set and a=1 go to the renders.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--") {
            ours = i;
            break;
        }
    CLI::App app{"Submits a Zarnet render to Slurm: a simulation job that fills a shared state cache, a job array "
                 "of chunks rendering frame files from it, and a job encoding the movie from the frame files. "
                 "Arguments after -- go to every zarnet-render (--set, --width, ...).",
                 "zarnet-farm"};
    app.set_help_flag("-h,--help", "Show this help and exit");
    // Ranges, numbers and paths are taken as plain text and converted below, so a bad one is
    // refused with a message that names its option.
    std::string scene, frames, chunk, cache, out, format = "png", render, name = "zarnet";
    std::vector<std::string> sbatch;
    Options o;
    app.add_option("SCENE.json", scene, "Scene file (default: the built-in scene)");
    app.add_option("--frames", frames, "The frame range to render, A-B")->type_name("A-B")->required();
    app.add_option("--chunk", chunk, "Frames per chunk job")->type_name("N")->required();
    app.add_option("--cache", cache, "The state cache folder, shared by every node")->type_name("DIR")->required();
    app.add_option("--out", out, "Output folder, shared by every node: frame files, the movie, farm-logs/")
        ->type_name("DIR")
        ->required();
    app.add_option("--format", format,
                   "Frame files png, exr, raw and movies mov, mp4, gif, comma-separated; a movie needs png "
                   "(default png)")
        ->type_name("png,mov,...");
    app.add_option("--render", render, "The zarnet-render the nodes run (default: the one beside this program)")
        ->type_name("PATH");
    // Without allow_extra_args(false) a vector option would also take the words after its value,
    // and a scene file behind it would be lost to sbatch.
    app.add_option("--sbatch", sbatch, "An option for every sbatch, e.g. --sbatch=--partition=farm; repeatable")
        ->type_name("OPTION")
        ->allow_extra_args(false);
    app.add_option("--name", name, "Job names: NAME-sim, NAME-chunks, NAME-movie (default zarnet)")->type_name("NAME");
    app.add_flag("--dry-run", o.dryRun, "Print the sbatch command lines and scripts instead of submitting them");
    try {
        app.parse(ours, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError in CLI11, so it must be caught first; otherwise
        // --help would end as a refused request.
        std::cout << app.help();
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        throw RenderError(printableLine(e.what(), 200) + " (--help lists the options)");
    }

    FarmRequest& r = o.request;
    // The comma test refuses lists such as 1-5,9: only the first and last frame are kept, and each
    // chunk job works out its frames from them by arithmetic, which leaves no room for gaps.
    const FrameList list = parseFrameList(frames, "--frames");
    if (frames.find(',') != std::string::npos || list.front() > list.back())
        throw RenderError("--frames: " + quoteText(frames) + " is not valid; expected one range A-B");
    r.first = list.front();
    r.last = list.back();
    const auto n = parseInteger(chunk);
    if (!n || *n < 1 || *n > MAX_LISTED_FRAMES)
        throw RenderError("--chunk: " + quoteText(chunk) + " is not valid; expected a number of frames, 1 or more");
    r.chunk = *n;
    r.cache = absoluteFrom(cache, "--cache");
    r.out = absoluteFrom(out, "--out");
    if (!scene.empty()) r.scene = absoluteFrom(scene, "SCENE.json");
    // The program's own folder is looked up only when --render is not given, so naming one also
    // works where /proc cannot be read.
    r.render = render.empty() ? renderBesideUs() : absoluteFrom(render, "--render");
    r.formats = parseFormatList(format, "--format");
    r.sbatchArgs = sbatch;
    r.name = name;
    // Starts past the -- itself. Without one, ours equals argc and nothing is added.
    for (int i = ours + 1; i < argc; ++i) r.renderArgs.emplace_back(argv[i]);
    checkFarmRequest(r);
    return o;
}

// Quoted for reading and pasting only: submit hands sbatch its arguments as a vector, without this
// step. An option --chdir=/data/my film is shown as '--chdir=/data/my film'.
std::string commandText(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + shellQuoted(a);
    return line;
}

// The job id sbatch --parsable prints: "123" or "123;cluster".
std::optional<std::string> jobId(const std::string& out) {
    // With neither character in the answer, substr takes all of it. An empty or non-numeric rest
    // gives no id, so unexpected text never ends up in a later job's --dependency.
    std::string id = out.substr(0, out.find_first_of(";\n"));
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return id;
}

// Relies on the order of the jobs, since each is made to wait for the one before it. Standard
// output gets one "stage id" line per accepted job, and all complaints go to standard error.
int submit(const std::vector<FarmJob>& jobs) {
    std::vector<std::string> submitted;
    for (const FarmJob& job : jobs) {
        std::vector<std::string> argv{"sbatch"};
        argv.insert(argv.end(), job.options.begin(), job.options.end());
        // The first job waits for nothing. If the simulation is 100 and the chunks are 101, the
        // chunks get afterok:100 and the movie afterok:101; afterok on an array waits until all
        // its tasks have succeeded.
        if (!submitted.empty()) argv.push_back("--dependency=afterok:" + submitted.back());
        const CommandResult r = runCommand(argv, job.script);
        const auto id = r.exitCode == 0 ? jobId(r.out) : std::nullopt;
        if (!id) {
            std::cerr << "zarnet-farm: sbatch did not take the " << stageName(job.stage) << " job ("
                      << (r.exitCode < 0 ? "sbatch could not be run: is Slurm's client installed?"
                                         : "exit code " + std::to_string(r.exitCode) + ", answer " +
                                               quoteText(r.out))
                      << ")\n";
            // Half a farm render is none: the jobs already taken go too.
            if (!submitted.empty()) {
                // One scancel takes all the ids. Its outcome changes only the message, not the
                // exit code, and the ids are listed either way so that the user can look them up
                // or cancel them by hand.
                std::vector<std::string> cancel{"scancel"};
                cancel.insert(cancel.end(), submitted.begin(), submitted.end());
                const CommandResult c = runCommand(cancel, "");
                std::cerr << "zarnet-farm: " << (c.exitCode == 0 ? "cancelled" : "could not cancel")
                          << " the jobs already submitted:";
                for (const auto& s : submitted) std::cerr << " " << s;
                std::cerr << "\n";
            }
            return EXIT_SUBMIT_FAILED;
        }
        submitted.push_back(*id);
        // Flushed at once, so this id is already out while the next sbatch runs.
        std::cout << stageName(job.stage) << " " << *id << "\n" << std::flush;
    }
    return 0;
}

// Parsing and planning neither write files nor call Slurm, so a dry run can return before the log
// folder is made and leave nothing behind.
int run(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 0;
    const auto jobs = planFarmJobs(options->request);
    if (options->dryRun) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // The dependency is added outside commandText: real ids exist only after submission,
            // and quoting would wrap the placeholder's angle brackets.
            std::vector<std::string> argv{"sbatch"};
            argv.insert(argv.end(), jobs[i].options.begin(), jobs[i].options.end());
            std::cout << (i ? "\n" : "") << "# " << stageName(jobs[i].stage) << " job: " << commandText(argv)
                      << (i ? " --dependency=afterok:<" + std::string(stageName(jobs[i - 1].stage)) + " job id>" : "")
                      << " < script\n"
                      << jobs[i].script;
        }
        return 0;
    }
    // The logs' folder must be there before a job starts.
    std::error_code ec;
    // This also makes the output folder itself, which the jobs start in through --chdir. Folders
    // that already exist are no error.
    std::filesystem::create_directories(options->request.out / FARM_LOG_FOLDER, ec);
    if (ec)
        throw RenderError("--out: cannot make " + quoteText((options->request.out / FARM_LOG_FOLDER).string()) +
                          ": " + ec.message());
    return submit(jobs);
}

}  // namespace
}  // namespace zarnet

int main(int argc, char** argv) {
    try {
        return zarnet::run(argc, argv);
    } catch (const zarnet::RenderError& e) {
        std::cerr << "zarnet-farm: " << zarnet::printableLine(e.what()) << "\n";
        return zarnet::EXIT_BAD_INPUT;
    } catch (const std::exception& e) {
        std::cerr << "zarnet-farm: internal error: " << zarnet::printableLine(e.what()) << "\n";
    }
    // Reached only after an internal error, whose handler does not return a code of its own.
    return zarnet::EXIT_SUBMIT_FAILED;
}
