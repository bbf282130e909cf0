// zarnet-farm against a stand-in sbatch on PATH that keeps what it was given
// (its arguments and the script on its standard input) and answers job ids
// 101, 102, ...: the jobs, their dependencies and array; the scripts run by
// sh with a stand-in zarnet-render that records its arguments, so paths
// with spaces, quotes, $(...), backticks and newlines arrive as one
// argument each and run nothing; chunk ranges for each array task; a
// refused submission cancels the jobs before it; and refusals.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Arguments written NUL-terminated, one file per call, numbered in order.
const char* const FAKE_SBATCH = R"(#!/bin/sh
dir=$(dirname "$0")
n=$(( $(cat "$dir/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$dir/count"
printf '%s\0' "$@" >"$dir/sbatch_$n.args"
cat >"$dir/sbatch_$n.sh"
if [ -f "$dir/refuse_$n" ]; then echo "sbatch: error: refused" >&2; exit 1; fi
echo "$((100 + n));cluster"
)";

// Each call overwrites scancel.args beside the script, so the file holds the latest call's
// arguments and exists only once something has been cancelled.
const char* const FAKE_SCANCEL = R"(#!/bin/sh
printf '%s\0' "$@" >"$(dirname "$0")/scancel.args"
)";

// Records its arguments, NUL-terminated, into the file $RECORD names.
const char* const FAKE_RENDER = R"(#!/bin/sh
printf '%s\0' "$@" >"$RECORD"
)";

// Opened as binary so the NUL bytes in the records survive. A missing file reads as an empty
// string, not an error.
std::string slurpText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> recordedArgs(const std::filesystem::path& path) {
    const std::string text = slurpText(path);
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(text.substr(start, end - start));
    return args;
}

void writeProgram(const std::filesystem::path& path, const char* text) {
    writeText(path, text);
    chmod(path.c_str(), 0755);
}

// A test folder with the stand-ins in bin/, first on PATH.
struct FarmFolder {
    // Must stay declared before bin, whose initialiser uses it: members are initialised in
    // declaration order.
    std::filesystem::path dir = freshFolder("farm");
    std::filesystem::path bin = dir / "bin";
    FarmFolder() {
        std::filesystem::create_directories(bin);
        writeProgram(bin / "sbatch", FAKE_SBATCH);
        writeProgram(bin / "scancel", FAKE_SCANCEL);
        // Placed outside bin, so a PATH search does not find it; the tests name it with --render
        // fake-render.
        writeProgram(dir / "fake-render", FAKE_RENDER);
    }
    ProgramResult farm(std::vector<std::string> args) const {
        return runProgram(ZARNET_FARM_PROGRAM, args, dir,
                          {"PATH=" + bin.string() + ":" + std::getenv("PATH")});
    }
    std::vector<std::string> sbatchArgs(int n) const { return recordedArgs(bin / ("sbatch_" + std::to_string(n) + ".args")); }
    std::filesystem::path script(int n) const { return bin / ("sbatch_" + std::to_string(n) + ".sh"); }
    // Runs a submitted script as a node would, with the array task given.
    std::vector<std::string> runScript(int n, int task = -1) const {
        std::vector<std::string> env{"RECORD=" + (dir / "record").string()};
        // The default of -1 leaves the variable unset, which is how the simulation and movie
        // scripts are run; only the chunk script is given a task.
        if (task >= 0) env.push_back("SLURM_ARRAY_TASK_ID=" + std::to_string(task));
        // Without this, a script that never started the render would return the arguments of the
        // run before it, and the comparison could pass.
        std::filesystem::remove(dir / "record");
        const ProgramResult r = runProgram("/bin/sh", {script(n).string()}, dir, env);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a vector cannot do.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return recordedArgs(dir / "record");
    }
};

// Compares whole arguments, so "--array=0-3" is not satisfied by "--array=0-30".
bool has(const std::vector<std::string>& args, const std::string& arg) {
    return std::find(args.begin(), args.end(), arg) != args.end();
}

TEST(Farm, SubmitsTheSimulationThenTheChunkArrayThenTheMovieEachAfterTheOneBefore) {
    const FarmFolder f;
    const ProgramResult r = f.farm({"scene.json", "--frames", "0-119", "--chunk", "30", "--cache", "cache", "--out",
                                    "out", "--format", "png,mov", "--render", "fake-render", "--sbatch",
                                    "--partition=farm", "--name", "shot7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "simulation 101\nchunks 102\nmovie 103\n");
    EXPECT_EQ(slurpText(f.bin / "count"), "3\n");
    const auto sim = f.sbatchArgs(1), chunks = f.sbatchArgs(2), movie = f.sbatchArgs(3);
    for (const auto& args : {sim, chunks, movie}) {
        EXPECT_TRUE(has(args, "--parsable"));
        EXPECT_TRUE(has(args, "--partition=farm"));
        EXPECT_TRUE(has(args, "--chdir=" + (f.dir / "out").string()));
    }
    EXPECT_TRUE(has(sim, "--job-name=shot7-sim"));
    // The simulation goes in first and has no job to wait for, so no form of dependency may
    // appear.
    EXPECT_FALSE(std::any_of(sim.begin(), sim.end(), [](const std::string& a) { return a.starts_with("--dependency"); }));
    EXPECT_TRUE(has(chunks, "--array=0-3"));
    EXPECT_TRUE(has(chunks, "--dependency=afterok:101"));
    EXPECT_TRUE(has(movie, "--dependency=afterok:102"));
    EXPECT_TRUE(std::filesystem::is_directory(f.dir / "out/farm-logs"));

    const std::string scene = (f.dir / "scene.json").string();
    const std::string cache = (f.dir / "cache").string(), out = (f.dir / "out").string();
    // The simulation covers the whole range but writes no images: its format is none and its
    // result goes to the state cache that the chunks are then given.
    EXPECT_EQ(f.runScript(1), (std::vector<std::string>{scene, "--frames", "0-119", "--format", "none",
                                                        "--state-cache", cache}));
    // Task 3 starts at 3 * 30 = 90. Of "png,mov" the chunks get only png; the movie job below gets
    // mov and reads the frames back from the output folder.
    EXPECT_EQ(f.runScript(2, 3), (std::vector<std::string>{scene, "--frames", "90-119", "--format", "png",
                                                           "--state-cache", cache, "--out", out}));
    EXPECT_EQ(f.runScript(3), (std::vector<std::string>{scene, "--frames", "0-119", "--from-frames", out, "--format",
                                                        "mov", "--out", out}));
}

// Frames 5 to 104 are 100 frames, so chunks of 30 need four tasks. Task k starts at 5 + 30k,
// giving 5, 35, 65 and 95; a full last chunk would run to 124, so it is cut to 104.
TEST(Farm, EachArrayTaskRendersItsOwnFramesAndTheLastChunkStopsAtTheRangesEnd) {
    const FarmFolder f;
    const ProgramResult r = f.farm({"--frames", "5-104", "--chunk", "30", "--cache", "c", "--out", "o", "--render",
                                    "fake-render", "--", "--width", "160", "--set", "Emit Radius=60"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "simulation 101\nchunks 102\n");  // no movie asked for
    EXPECT_TRUE(has(f.sbatchArgs(2), "--array=0-3"));
    const std::vector<std::string> ranges = {"5-34", "35-64", "65-94", "95-104"};
    for (int task = 0; task < 4; ++task) {
        const auto args = f.runScript(2, task);
        ASSERT_GE(args.size(), 2u);
        EXPECT_EQ(args[0], "--frames");  // the built-in scene: no scene argument
        EXPECT_EQ(args[1], ranges[std::size_t(task)]);
        // The render's own arguments reach every job, the simulation's too.
        EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()),
                  (std::vector<std::string>{"--width", "160", "--set", "Emit Radius=60"}));
    }
    const auto sim = f.runScript(1);
    EXPECT_EQ(std::vector<std::string>(sim.end() - 4, sim.end()),
              (std::vector<std::string>{"--width", "160", "--set", "Emit Radius=60"}));
}

TEST(Farm, PathsAndArgumentsReachTheRenderAsGivenAndRunNothing) {
    const FarmFolder f;
    // Each name would change the command if a shell read it unquoted or an option parser took it
    // for its own: quotes, substitutions, a command separator, a variable, a glob, and text that
    // looks like an option.
    const std::vector<std::string> hostile = {
        "it's", "say \"hi\"", "$(touch injected)", "`touch injected`", "a;touch injected", "$HOME", "line\nbreak",
        "back\\slash", "'", "*", "--", "-x"};
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(f.bin / "count");
        const ProgramResult r =
            f.farm({"s " + name + ".json", "--frames", "0-9", "--chunk", "5", "--cache", "cache " + name, "--out",
                    "out " + name, "--format", "png,mp4", "--render", "fake-render", "--", "--set", "Color=" + name});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string scene = (f.dir / ("s " + name + ".json")).string(), cache = (f.dir / ("cache " + name)).string(),
                          out = (f.dir / ("out " + name)).string();
        EXPECT_EQ(f.runScript(1), (std::vector<std::string>{scene, "--frames", "0-9", "--format", "none",
                                                            "--state-cache", cache, "--set", "Color=" + name}));
        EXPECT_EQ(f.runScript(2, 1), (std::vector<std::string>{scene, "--frames", "5-9", "--format", "png",
                                                               "--state-cache", cache, "--out", out, "--set",
                                                               "Color=" + name}));
        EXPECT_EQ(f.runScript(3), (std::vector<std::string>{scene, "--frames", "0-9", "--from-frames", out, "--format",
                                                            "mp4", "--out", out, "--set", "Color=" + name}));
        EXPECT_TRUE(has(f.sbatchArgs(1), "--chdir=" + out));
    }
    // The scripts ran in this folder, so a touch that got executed would leave its file here.
    // Whole file names are compared because folders such as "out $(touch injected)" contain the
    // word legitimately.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.dir))
        EXPECT_NE(entry.path().filename(), "injected") << entry.path();
}

TEST(Farm, ARefusedSubmissionCancelsTheJobsAlreadyTaken) {
    const FarmFolder f;
    writeText(f.bin / "refuse_3", "");
    const ProgramResult r = f.farm({"--frames", "0-9", "--chunk", "5", "--cache", "c", "--out", "o", "--format",
                                    "png,mov", "--render", "fake-render"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "simulation 101\nchunks 102\n");
    EXPECT_NE(r.err.find("did not take the movie job"), std::string::npos) << r.err;
    // Both ids arrive in a single scancel call, since a second call would have overwritten the
    // first one's record.
    EXPECT_EQ(recordedArgs(f.bin / "scancel.args"), (std::vector<std::string>{"101", "102"}));
}

TEST(Farm, DryRunPrintsTheScriptsAndSubmitsNothing) {
    const FarmFolder f;
    const ProgramResult r = f.farm({"--frames", "0-59", "--chunk", "20", "--cache", "c", "--out", "o", "--format",
                                    "png,gif", "--render", "fake-render", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(f.bin / "count"));
    EXPECT_FALSE(std::filesystem::exists(f.dir / "o"));
    // With nothing submitted there are no job ids, so the dependencies show placeholders. Sixty
    // frames in chunks of 20 make tasks 0 to 2.
    for (const std::string said : {"# simulation job: sbatch", "# chunks job: sbatch", "--array=0-2",
                                   "--dependency=afterok:<simulation job id>", "# movie job: sbatch",
                                   "--dependency=afterok:<chunks job id>", "--format none", "--from-frames"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
}

TEST(Farm, RefusesWhatItCannotSubmit) {
    const FarmFolder f;
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<std::string> base = {"--cache", "c", "--render", "fake-render"};
    const std::vector<Case> cases = {
        {{"--frames", "0-9", "--chunk", "0"}, "--chunk: \"0\" is not valid"},
        {{"--frames", "0-9,20", "--chunk", "5"}, "expected one range A-B"},
        {{"--frames", "9-2", "--chunk", "5"}, "starts after it ends"},
        {{"--frames", "0-9", "--chunk", "5", "--format", "exr,mov"}, "add png"},
        {{"--frames", "0-9", "--chunk", "5", "--name", "my shot"}, "--name: \"my shot\" is not valid"},
        {{"--frames", "0-9", "--chunk", "5", "--", "--frames", "3"}, "\"--frames\" is set by zarnet-farm"},
        {{"--frames", "0-9", "--chunk", "5", "--", "--out=x"}, "\"--out=x\" is set by zarnet-farm"},
        {{"--chunk", "5"}, "--frames is required"},
        {{"--frames", "0-9", "--chunk", "5", "--out", "100%"}, "choose a folder without %"},
    };
    for (const Case& c : cases) {
        auto args = c.args;
        // Inserted in front, because anything appended to a case containing "--" would land among
        // the render's own arguments.
        args.insert(args.begin(), base.begin(), base.end());
        // Only an exact "--out" counts as given: the "100%" case keeps its own folder, while the
        // "--out=x" case still gets this one and is refused for the argument after "--".
        if (!has(args, "--out")) args.insert(args.begin(), {"--out", "o"});
        const ProgramResult r = f.farm(args);
        // Arguments that are refused exit with 2, unlike a submission that sbatch turns down,
        // which exits with 1.
        EXPECT_EQ(r.exitCode, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // Checked once after all the cases: a single submission from any of them would have left the
    // file.
    EXPECT_FALSE(std::filesystem::exists(f.bin / "count"));
}

}  // namespace
}  // namespace zarnet::test
