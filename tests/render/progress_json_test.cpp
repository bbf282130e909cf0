// --progress json, read by a JSON parser of its own as a script would: one
// object per line on stderr, the frames in order with the render's steps,
// times and the files each wrote (there on disk), then a summary; nothing on
// stdout. Errors and a missing device come as one object each, with the
// exit codes of a text render.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <sstream>

#include "render/cli/json_line.h"
#include "render/cli/progress.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

using nlohmann::json;

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        try {
            objects.push_back(json::parse(line));
        } catch (const json::exception& e) {
            ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
        }
        EXPECT_TRUE(objects.empty() || objects.back().is_object()) << line;
    }
    return objects;
}

TEST(ProgressJson, EachFrameAndTheSummaryAreOneObjectALine) {
    const auto dir = freshFolder("progress_json");
    const ProgramResult r = runRender({"--width", "32", "--height", "32", "--frames", "0-2", "--set", "77=Standard",
                                       "--format", "png,gif", "--contact-sheet", "--progress", "json", "--out",
                                       "frames"},
                                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto objects = jsonLines(r.err);
    ASSERT_GE(objects.size(), 5u) << r.err;

    EXPECT_EQ(objects.front().value("event", ""), "device") << r.err;
    EXPECT_EQ(objects.front().value("message", "").rfind("device: ", 0), 0u) << r.err;

    std::vector<json> frames;
    for (const auto& o : objects)
        if (o.value("event", "") == "frame") frames.push_back(o);
    ASSERT_EQ(frames.size(), 3u) << r.err;
    double elapsed = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const json& f = frames[i];
        SCOPED_TRACE(f.dump());
        EXPECT_EQ(f.at("frame").get<int64_t>(), int64_t(i));
        EXPECT_EQ(f.at("frames_done").get<int64_t>(), int64_t(i + 1));
        EXPECT_EQ(f.at("frames_total").get<int64_t>(), 3);
        // Frames in order cost a step each: i + 1 of the 3.
        EXPECT_EQ(f.at("steps_done").get<int64_t>(), int64_t(i + 1));
        EXPECT_EQ(f.at("steps_needed").get<int64_t>(), 3);
        EXPECT_GE(f.at("elapsed_s").get<double>(), elapsed);
        elapsed = f.at("elapsed_s").get<double>();
        // Nothing to estimate from before a frame after the first; nothing left after the last.
        if (i == 0) {
            EXPECT_TRUE(f.at("left_s").is_null());
        } else if (i == 1) {
            EXPECT_GE(f.at("left_s").get<double>(), 0.0);
        } else {
            EXPECT_EQ(f.at("left_s").get<double>(), 0.0);
        }
        const auto files = f.at("files").get<std::vector<std::string>>();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(std::filesystem::path(files[0]).filename(), "frame_000" + std::to_string(i) + ".png");
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / files[0])) << files[0];
    }

    const json& summary = objects.back();
    SCOPED_TRACE(summary.dump());
    EXPECT_EQ(summary.value("event", ""), "summary");
    EXPECT_EQ(summary.at("frames").get<int64_t>(), 3);
    const auto files = summary.at("files").get<std::vector<std::string>>();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(std::filesystem::path(files.back()).filename(), "contact_sheet.png");
    for (const auto& file : files) EXPECT_TRUE(std::filesystem::is_regular_file(dir / file)) << file;
    const auto movies = summary.at("movies").get<std::vector<std::string>>();
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(std::filesystem::path(movies[0]).filename(), "zarnet.gif");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / movies[0]));
    EXPECT_GE(summary.at("elapsed_s").get<double>(), elapsed);
    EXPECT_NEAR(summary.at("per_frame_s").get<double>() * 3, summary.at("elapsed_s").get<double>(), 0.01);
}

// Inside a long frame, on a fake clock: a steps object once 2 s pass without
// a line, with that frame's steps, text that needs escaping kept intact.
TEST(ProgressJson, StepsInsideALongFrameAndWarningsAreObjects) {
    using std::chrono::duration_cast;
    const auto at = [](double s) {
        return ProgressClock::time_point(duration_cast<ProgressClock::duration>(std::chrono::duration<double>(s)));
    };
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(f);
    Progress p = startProgress({150}, false, f.get(), at(0), ProgressForm::json);
    reportSteps(p, 150, 0, 151, at(1.0));
    reportSteps(p, 150, 10, 151, at(2.0));   // 1 s into the frame: nothing yet
    reportSteps(p, 150, 40, 151, at(3.5));
    reportLine(p, f.get(), noticeLine(p.form, "warning", "a \"quoted\"\tname\x01", "unused"));
    reportFrameDone(p, 150, at(9.0), {"out/frame_0150.png"});
    finishProgress(p, at(9.5));
    std::rewind(f.get());
    std::string text;
    for (int c; (c = std::fgetc(f.get())) != EOF;) text += static_cast<char>(c);

    const auto objects = jsonLines(text);
    ASSERT_EQ(objects.size(), 4u) << text;
    EXPECT_EQ(objects[0], json::parse(R"({"event":"steps","frame":150,"steps_done":40,"steps_needed":151,"elapsed_s":3.5})"));
    EXPECT_EQ(objects[1].at("message").get<std::string>(), "a \"quoted\"\tname\x01");
    EXPECT_EQ(objects[2].at("steps_done").get<int64_t>(), 151);
    EXPECT_EQ(objects[2].at("steps_needed").get<int64_t>(), 151);
    EXPECT_EQ(objects[2].at("files"), json::parse(R"(["out/frame_0150.png"])"));
    EXPECT_EQ(objects[3].at("event").get<std::string>(), "summary");
    EXPECT_EQ(objects[3].at("files"), json::parse(R"(["out/frame_0150.png"])"));
    EXPECT_EQ(objects[3].at("elapsed_s").get<double>(), 9.5);
}

// Text is UTF-8 as a JSON reader takes it: every whole character kept, the
// last of a string too, and each byte that starts no whole, shortest-form
// character below U+110000 (as a file name may hold) read as U+FFFD.
TEST(ProgressJson, TextKeepsEveryWholeUtf8CharacterAndMarksTheRest) {
    const std::string bad = "\xef\xbf\xbd";  // U+FFFD
    struct Case {
        const char* name;
        std::string text;
        std::string read;  // as a JSON reader decodes it
    };
    const Case cases[] = {
        {"two bytes last", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"three bytes alone", "\xe2\x82\xac", "\xe2\x82\xac"},
        {"four bytes last", "smoke \xf0\x9f\x94\xa5", "smoke \xf0\x9f\x94\xa5"},
        {"first and last", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"U+0800 and U+10FFFF last", "\xe0\xa0\x80\xf4\x8f\xbf\xbf", "\xe0\xa0\x80\xf4\x8f\xbf\xbf"},
        {"cut at the end", "cut \xe2\x82", "cut " + bad + bad},
        {"lone continuation last", "a\x80", "a" + bad},
        {"overlong", "\xc0\xaf", bad + bad},
        {"overlong three bytes", "\xe0\x9f\xbf", bad + bad + bad},
        {"surrogate", "\xed\xa0\x80", bad + bad + bad},
        {"past U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = JsonLine().text("message", c.text).texts("files", {c.text, "x/" + c.text}).str();
        json object;
        ASSERT_NO_THROW(object = json::parse(line)) << line;
        EXPECT_EQ(object.at("message").get<std::string>(), c.read) << line;
        EXPECT_EQ(object.at("files"), json::array({c.read, "x/" + c.read})) << line;
    }
}

TEST(ProgressJson, FailuresAreObjectsWithTheUsualExitCodes) {
    const auto dir = freshFolder("progress_json_errors");
    std::filesystem::create_directories(dir / "vendors");
    const std::vector<std::string> noDevice = {"OCL_ICD_VENDORS=" + (dir / "vendors").string()};
    writeText(dir / "bad.json", "{ \"width\": \"wide\" }");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {"bad scene", {"bad.json", "--progress", "json"}, {}, 2, "width"},
        {"no device", {"--frame", "0", "--width", "16", "--height", "16", "--progress", "json"}, noDevice, 1,
         "no OpenCL device"},
        {"no device to list", {"--list-devices", "--progress", "json"}, noDevice, 1, "pocl-opencl-icd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = runRender(c.args, dir, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        const auto objects = jsonLines(r.err);
        ASSERT_EQ(objects.size(), 1u) << r.err;
        EXPECT_EQ(objects[0].value("event", ""), "error");
        EXPECT_NE(objects[0].value("message", "").find(c.said), std::string::npos) << r.err;
    }
    // Asked for no progress and for progress as JSON: which one is meant is not clear.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--progress", "json", "--quiet"}, std::vector<std::string>{"--progress", "xml"}}) {
        const ProgramResult r = runRender(args, dir);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("--progress"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace zarnet::test
