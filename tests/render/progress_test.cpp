// The estimate of the time left: the first frame carries the set-up; later
// frames cost a fixed part plus a part per simulation step, each running the
// steps from the frame before. Timed on a fake clock.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/cli/progress.h"

namespace zarnet {
namespace {

using std::chrono::duration_cast;

ProgressClock::time_point at(double seconds) {
    return ProgressClock::time_point(duration_cast<ProgressClock::duration>(std::chrono::duration<double>(seconds)));
}

// A scratch stream for the lines, closed however the test ends.
using Stream = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
Stream scratchStream() { return Stream(std::tmpfile(), &std::fclose); }

std::string streamText(const Stream& f) {
    std::rewind(f.get());
    std::string text;
    for (int c; (c = std::fgetc(f.get())) != EOF;) text += static_cast<char>(c);
    return text;
}

// Costs a render could show: set-up seconds, then per-frame costs that wander.
struct CostCase {
    const char* name;
    double setUp;
    std::vector<double> frames;  // seconds of each frame after the set-up
};

TEST(Progress, EstimateIsWithinTwiceTheTruthFromTheSecondFrameOn) {
    const std::vector<CostCase> cases = {
        {"long set-up, steady frames", 40.0, std::vector<double>(60, 0.5)},
        {"no set-up, steady frames", 0.0, std::vector<double>(30, 2.0)},
        {"frames that wander by a third", 10.0, {1.0, 1.3, 0.7, 1.2, 0.8, 1.3, 0.7, 1.0, 1.1, 0.9, 1.0, 1.2}},
        {"a slow second frame", 5.0, {1.0, 1.8, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
    };
    for (const auto& c : cases) {
        const int64_t n = static_cast<int64_t>(c.frames.size());
        Progress p = startProgress(frameRange(100, 100 + n - 1), true, nullptr, at(0));
        double clock = c.setUp;
        for (int64_t i = 0; i < n; ++i) {
            clock += c.frames[static_cast<std::size_t>(i)];
            reportFrameDone(p, 100 + i, at(clock));
            double truth = 0;
            for (int64_t j = i + 1; j < n; ++j) truth += c.frames[static_cast<std::size_t>(j)];
            const auto estimate = estimatedRestSeconds(p.fit, double(n - 1 - i), p.stepsLeft);
            if (i == 0) {
                EXPECT_FALSE(estimate) << c.name << ": one frame cannot tell set-up from frame cost";
                continue;
            }
            ASSERT_TRUE(estimate) << c.name;
            if (truth == 0) {
                EXPECT_EQ(*estimate, 0) << c.name;
                continue;
            }
            EXPECT_LE(*estimate, 2 * truth) << c.name << " after frame " << i;
            EXPECT_GE(*estimate, truth / 2) << c.name << " after frame " << i;
        }
    }
}

// The seconds of each "about ... left" in the lines, as formatDuration writes
// them ("4.2 s", "3 min 05 s", "1 h 02 min"); a line without one gives -1.
std::vector<double> secondsLeftPerLine(const std::string& text) {
    std::vector<double> left;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t about = line.find("about ");
        if (about == std::string::npos) {
            left.push_back(-1);
            continue;
        }
        double a = 0, b = 0;
        const char* rest = line.c_str() + about + 6;
        if (std::sscanf(rest, "%lf h %lf min", &a, &b) == 2 && std::strstr(rest, " h "))
            left.push_back(a * 3600 + b * 60);
        else if (std::sscanf(rest, "%lf min %lf s", &a, &b) == 2 && std::strstr(rest, " min "))
            left.push_back(a * 60 + b);
        else if (std::sscanf(rest, "%lf s", &a) == 1)
            left.push_back(a);
        else
            left.push_back(-1);
    }
    return left;
}

// Lists that are not one frame after another, timed on a fake clock at
// 0.3 s per frame plus 0.15 s per step it runs, the steps counted by hand for
// a solver that goes on from the frame before and keeps a copy of the state
// after every fourth step (steps 3, 7, 11, ...): a frame past the one before
// runs the steps between; one further back starts from the latest copy at or
// before it. What the lines say is left stays within twice the truth from
// the second frame on.
TEST(Progress, LinesEstimateStridedAndScrubbedListsWithinTwiceTheTruth) {
    struct ListCase {
        const char* name;
        FrameList frames;
        std::vector<double> trueSteps;  // per frame, counted by hand
    };
    const std::vector<ListCase> cases = {
        {"every tenth frame", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {1, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {"forward jumps, each a frame back", {0, 40, 39, 80, 79, 120, 119, 160, 159, 200},
         {1, 40, 0, 41, 0, 41, 0, 41, 0, 41}},
        {"scrubbed back and replayed", {0, 30, 28, 29, 30, 60, 58, 59, 60, 90}, {1, 30, 1, 1, 1, 30, 3, 1, 1, 30}},
        {"backwards in tens", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, {101, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1}},
    };
    constexpr double PER_FRAME = 0.3, PER_STEP = 0.15;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.frames.size(), c.trueSteps.size());
        const Stream f = scratchStream();
        ASSERT_NE(f, nullptr);
        Progress p = startProgress(c.frames, false, f.get(), at(0));
        std::vector<double> cost;
        for (const double steps : c.trueSteps) cost.push_back(PER_FRAME + PER_STEP * steps);
        double clock = 2.0;  // set-up
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            clock += cost[i];
            reportFrameDone(p, c.frames[i], at(clock));
        }
        const std::vector<double> left = secondsLeftPerLine(streamText(f));
        ASSERT_EQ(left.size(), c.frames.size()) << streamText(f);
        for (std::size_t i = 1; i + 1 < c.frames.size(); ++i) {
            double truth = 0;
            for (std::size_t j = i + 1; j < c.frames.size(); ++j) truth += cost[j];
            EXPECT_LE(left[i], 2 * truth) << "after frame " << c.frames[i];
            EXPECT_GE(left[i], truth / 2) << "after frame " << c.frames[i];
        }
    }
}

TEST(Progress, LinesSayTheFrameTheRestAndTheTotals) {
    const Stream f = scratchStream();
    ASSERT_NE(f, nullptr);
    Progress p = startProgress(frameRange(0, 3), false, f.get(), at(0));
    reportFrameDone(p, 0, at(10.0));  // set-up and frame 0
    reportFrameDone(p, 1, at(12.0));
    reportFrameDone(p, 2, at(14.0));
    reportFrameDone(p, 3, at(16.0));
    finishProgress(p, at(16.0));
    EXPECT_EQ(streamText(f),
              "frame 0 done (1 of 4), elapsed 10.0 s, time left known after the next frame\n"
              "frame 1 done (2 of 4), elapsed 12.0 s, about 4.0 s left\n"
              "frame 2 done (3 of 4), elapsed 14.0 s, about 2.0 s left\n"
              "frame 3 done (4 of 4), elapsed 16.0 s\n"
              "rendered 4 frames in 16.0 s, 4.0 s per frame\n");
}

// Inside a long frame: a plain line of steps only after 2 s without a line
// and since the frame's first step, none once all steps are done (the
// frame's own line follows). A frame of one step after a long set-up shows none.
TEST(Progress, StepLinesComeNowAndThenInsideALongFrame) {
    const Stream f = scratchStream();
    ASSERT_NE(f, nullptr);
    Progress p = startProgress({0, 400}, false, f.get(), at(0));
    reportSteps(p, 0, 0, 1, at(9.9));
    reportSteps(p, 0, 1, 1, at(10.0));
    reportFrameDone(p, 0, at(10.0));
    const std::pair<double, int64_t> steps[] = {{10.0, 0},   {11.0, 100}, {12.5, 150},
                                                {14.0, 199}, {14.5, 210}, {20.0, 400}};
    for (const auto& [seconds, done] : steps) reportSteps(p, 400, done, 400, at(seconds));
    reportFrameDone(p, 400, at(20.0));
    EXPECT_EQ(streamText(f),
              "frame 0 done (1 of 2), elapsed 10.0 s, time left known after the next frame\n"
              "frame 400: step 150/400\n"
              "frame 400: step 210/400\n"
              "frame 400 done (2 of 2), elapsed 20.0 s\n");
}

// A terminal redraws its one line, at most every tenth of a second.
TEST(Progress, StepsRedrawTheTerminalLine) {
    const Stream f = scratchStream();
    ASSERT_NE(f, nullptr);
    Progress p = startProgress({39}, false, f.get(), at(0));
    p.terminal = true;
    reportSteps(p, 39, 0, 40, at(1.0));
    reportSteps(p, 39, 1, 40, at(1.05));
    reportSteps(p, 39, 12, 40, at(1.2));
    reportSteps(p, 39, 13, 40, at(1.25));
    reportFrameDone(p, 39, at(2.0));
    finishProgress(p, at(2.0));
    EXPECT_EQ(streamText(f),
              "\r\033[Kframe 39: step 12/40"
              "\r\033[Kframe 39 done (1 of 1), elapsed 2.0 s\n"
              "rendered 1 frame in 2.0 s, 2.0 s per frame\n");
}

TEST(Progress, QuietSaysNothing) {
    const Stream f = scratchStream();
    ASSERT_NE(f, nullptr);
    Progress p = startProgress(frameRange(0, 1), true, f.get(), at(0));
    reportFrameDone(p, 0, at(1));
    reportSteps(p, 1, 5, 10, at(5));
    EXPECT_EQ(streamText(f), "");
}

TEST(Progress, RestFollowsFixedPlusPerStepCost) {
    // Frames 0-3 of a 0-9 render at 2 s per frame plus 0.5 s per step.
    FrameTimeFit fit;
    for (int k = 0; k < 4; ++k) addFrameTime(fit, k + 1, 2.0 + 0.5 * (k + 1));
    // Frames 4-9 left: 6 frames, 5 + 6 + ... + 10 = 45 steps.
    EXPECT_NEAR(estimatedRestSeconds(fit, 6, 45).value(), 6 * 2.0 + 45 * 0.5, 1e-9);
}

TEST(Progress, OneFrameSoFarStillGivesAnEstimate) {
    FrameTimeFit fit;
    addFrameTime(fit, 1, 3.0);  // one step and the frame's own work
    EXPECT_NEAR(estimatedRestSeconds(fit, 1, 2).value(), 1.5 * (1 + 2), 1e-9);
    EXPECT_EQ(estimatedRestSeconds(fit, 0, 0), 0.0);
    EXPECT_FALSE(estimatedRestSeconds(FrameTimeFit{}, 5, 15)) << "no frame after the first timed yet";
}

TEST(Progress, NoisyEarlyFramesFallBackToSteps) {
    FrameTimeFit fit;
    addFrameTime(fit, 1, 0.8);  // the first frame warms caches up and looks dearer than the second
    addFrameTime(fit, 2, 0.6);
    EXPECT_NEAR(estimatedRestSeconds(fit, 1, 3).value(), 1.4 / 5 * 4, 1e-9);
}

TEST(Progress, StepsGoOnFromTheFrameBefore) {
    // In order one step each; back to an earlier frame a few from a kept copy;
    // forward within what was simulated at most the distance.
    const std::vector<double> steps = plannedSteps({5, 6, 7, 20, 3, 4, 19, 25});
    EXPECT_EQ(steps, (std::vector<double>{6, 1, 1, 13, 2, 1, 2, 5}));
    EXPECT_EQ(plannedSteps({39, 20, 38}), (std::vector<double>{40, 2, 2}));
}

TEST(Progress, DurationsReadAsTime) {
    EXPECT_EQ(formatDuration(4.24), "4.2 s");
    EXPECT_EQ(formatDuration(185), "3 min 05 s");
    EXPECT_EQ(formatDuration(3720), "1 h 02 min");
}

}  // namespace
}  // namespace zarnet
