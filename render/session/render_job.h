#pragma once
// Renders the frames of a prepared effect session into files: one file per
// frame and format, the movies, all written atomically, progress on stderr,
// and the contact sheet.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/cli/progress.h"
#include "render/session/effect_session.h"
#include "render/cli/render_settings.h"

namespace zarnet {

struct RenderJob {
    RenderSettings settings;
    std::vector<OutputFormat> formats{OutputFormat::png};
    std::filesystem::path outDir = "out";  // --out: a folder, or a movie's file (see output_plan.h)
    bool contactSheet = false;
    bool quiet = false;
    ProgressForm progress = ProgressForm::text;
    std::array<uint8_t, 3> background{0, 0, 0};  // behind the smoke in mp4 and gif
    int threads = 1;                             // frames rendered at once (--threads)
    PngCompression pngCompression = PngCompression::standard;  // PNG frame files (not the contact sheet)
    ExrValues exrValues = ExrValues::display;                  // EXR frame files (--exr)
    std::vector<bool> restarts;  // frames the solver simulates again from 0 (restart_rule.h), for the time left
    int encodeThreads = 1;       // frame files and ProRes frames encoded at once (--encode-threads), still written in list order
};

// "frame_0007.png"
std::string frameFileName(int64_t frame, OutputFormat format);

// Refuses what could not be written at the end of the render, before any
// frame is rendered: a movie or contact sheet whose name a folder takes or
// is too long, a frame size a movie's encoder refuses. The output folder
// need not exist yet. Throws RenderError saying what and why.
void checkOutputs(const RenderJob& job);

// The longest name among the files the render writes into its output
// folder: the last frame's files, the movies, the contact sheet.
std::string longestOutputName(const RenderJob& job);

// Renders from job.threads threads at once while the outputs encode the
// frames before on threads of their own (encode_pipeline.h); files, movies,
// the contact sheet and the progress lines still take the frames in the
// order of the list, each once every frame before it is written, so the
// files on disk are always the list's first frames, and a frame's progress
// line comes once every output has it. Throws RenderError when a frame
// fails or an output cannot be written, Interrupted on a signal (the frames
// in hand stop within a step and are not written); either stops the
// rendering and the encoding. The output folder must exist.
void renderFrames(EffectSession& session, const RenderJob& job);

// The job's movies and contact sheet made from the PNG frame files a render
// wrote into framesDir (frame_0000.png, ...), for the frames of the job's
// list in its order, with the same bytes as when encoded while rendering
// (frame_read.h says when). The job's formats are movies only. Throws
// RenderError naming the missing files before anything is encoded, or a
// file that cannot be read or differs in size or depth from the first.
void encodeFromFrameFiles(const RenderJob& job, const std::filesystem::path& framesDir);

}  // namespace zarnet
