#pragma once
// A farm render as Slurm batch jobs: one simulation pass that fills the
// shared state cache, an array of chunks that render frame files from it,
// and, when a movie is asked for, one job that encodes it from the frame
// files. Each job is one zarnet-render command line; Slurm schedules,
// retries and reports them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/cli/render_settings.h"

namespace zarnet {

struct FarmRequest {
    std::filesystem::path render;              // the zarnet-render program the nodes run
    std::optional<std::filesystem::path> scene;  // none: the built-in scene
    int64_t first = 0;                         // frames first..last
    int64_t last = 0;
    int64_t chunk = 1;                         // frames per chunk job
    std::filesystem::path cache;               // --state-cache, shared by every node
    std::filesystem::path out;                 // frame files, the movie and the jobs' logs
    std::vector<OutputFormat> formats{OutputFormat::png};  // frame files; movies made from the PNGs
    std::vector<std::string> renderArgs;       // given to every zarnet-render (--set, --width, ...)
    std::vector<std::string> sbatchArgs;       // given to every sbatch (--partition, --time, ...)
    std::string name = "zarnet";               // job names: NAME-sim, NAME-chunks, NAME-movie
};

enum class FarmStage { simulation, chunks, movie };

// One sbatch submission: its options (before the dependency, which needs
// the job before it) and the batch script it reads on standard input.
struct FarmJob {
    FarmStage stage = FarmStage::simulation;
    std::vector<std::string> options;
    std::string script;
};

// The folder under `out` the jobs write their logs to.
inline constexpr std::string_view FARM_LOG_FOLDER = "farm-logs";

// Throws RenderError for a request that cannot be run: no frames, a chunk
// under 1, a movie without PNG frames, a render argument the farm sets
// itself, an output folder with % in its path.
void checkFarmRequest(const FarmRequest& request);

// The jobs in submission order: simulation, chunks, then the movie if asked.
std::vector<FarmJob> planFarmJobs(const FarmRequest& request);

// How many chunk jobs the array holds.
int64_t chunkCount(const FarmRequest& request);

// `text` as one word of POSIX shell: as it stands when it holds only letters,
// digits and _@%+=:,./-, else in single quotes, each quote of its own written
// '\''. Nothing in it is expanded.
std::string shellQuoted(std::string_view text);

std::string_view stageName(FarmStage stage);

}  // namespace zarnet
