// Outputs taking the frames beside the render: each stream sees every frame
// once, in list order; a frame is done only after the last stream took it;
// a push waits while the pipeline is full; a failure on either side stops
// the other without leaving anyone waiting. Each frame here carries its
// index as its width.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "render/session/encode_pipeline.h"

namespace zarnet {
namespace {

FrameImage numbered(std::size_t index) { return FrameImage{int32_t(index), 1, 8, {}}; }

// What the streams and the hooks saw, in the order it happened.
struct Log {
    std::mutex mutex;
    std::vector<std::string> events;
    void add(const std::string& event) {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> taken(const std::string& stream) {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> seen;
        for (const auto& e : events)
            if (e.rfind(stream + " ", 0) == 0) seen.push_back(e);
        return seen;
    }
};

std::string errorOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Streams of different speeds: each takes 0..COUNT-1 in order with the
// frame pushed under that index, and frame i's done comes after all three
// took it and after frame i - 1's.
TEST(EncodePipeline, EveryStreamTakesEveryFrameInOrderAndTheFrameIsDoneAfterTheLast) {
    constexpr std::size_t COUNT = 40;
    Log log;
    std::vector<FrameStream> streams;
    for (const char* name : {"files", "movie", "sheet"})
        streams.push_back([&log, name = std::string(name)](std::size_t i, const FrameImage& frame) {
            if (name == "movie") std::this_thread::sleep_for(std::chrono::microseconds(300));
            EXPECT_EQ(frame.width, int32_t(i)) << name;
            log.add(name + " " + std::to_string(i));
        });
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) { log.add("done " + std::to_string(i)); };
    hooks.failed = [] { ADD_FAILURE() << "nothing failed"; };
    {
        EncodePipeline pipeline(std::move(streams), 2, hooks);
        for (std::size_t i = 0; i < COUNT; ++i) pipeline.push(numbered(i));
        pipeline.finish();
    }
    for (const char* name : {"files", "movie", "sheet", "done"}) {
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < COUNT; ++i) expected.push_back(std::string(name) + " " + std::to_string(i));
        EXPECT_EQ(log.taken(name), expected);
    }
    for (std::size_t i = 0; i < COUNT; ++i) {
        const auto at = [&](const std::string& event) {
            return std::find(log.events.begin(), log.events.end(), event) - log.events.begin();
        };
        const auto done = at("done " + std::to_string(i));
        for (const char* name : {"files", "movie", "sheet"})
            EXPECT_LT(at(std::string(name) + " " + std::to_string(i)), done) << name << " " << i;
    }
}

// Depth 2 with the only stream held at frame 0: two frames go in, the
// third waits until the stream lets frame 0 go.
TEST(EncodePipeline, APushWaitsWhileTheDeepestFramesAreHeld) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<FrameStream> streams{[open](std::size_t i, const FrameImage&) {
        if (i == 0) open.wait();
    }};
    EncodePipeline pipeline(std::move(streams), 2, {});
    pipeline.push(numbered(0));
    pipeline.push(numbered(1));
    std::atomic<bool> third{false};
    std::jthread producer([&] {
        pipeline.push(numbered(2));
        third = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(third) << "a third frame held while two are";
    gate.set_value();
    producer.join();
    EXPECT_TRUE(third);
    pipeline.finish();
}

// The encoder dies while the render waits on a full pipeline: the waiting
// push throws its error, and so does every later push and finish; the
// other stream stops; frames past the failure are never done; the render
// hears of it once.
TEST(EncodePipeline, AFailingStreamReleasesTheWaitingPushAndStopsTheRest) {
    Log log;
    std::vector<FrameStream> streams{
        [](std::size_t i, const FrameImage&) {
            if (i == 3) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the producer is waiting by now
                throw std::runtime_error("the movie failed at frame 3");
            }
        },
        [&log](std::size_t i, const FrameImage&) { log.add("files " + std::to_string(i)); }};
    std::atomic<int> failedCalls{0};
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) { log.add("done " + std::to_string(i)); };
    hooks.failed = [&] { ++failedCalls; };
    EncodePipeline pipeline(std::move(streams), 1, hooks);
    std::string thrown;
    std::size_t pushed = 0;
    try {
        for (; pushed < 100; ++pushed) pipeline.push(numbered(pushed));
    } catch (const std::runtime_error& e) {
        thrown = e.what();
    }
    EXPECT_EQ(thrown, "the movie failed at frame 3");
    EXPECT_EQ(pushed, 4u) << "depth 1: frame 4 waits for frame 3";
    EXPECT_THROW(pipeline.push(numbered(pushed)), std::runtime_error);
    EXPECT_EQ(errorOf(pipeline.failure()), "the movie failed at frame 3");
    EXPECT_THROW(pipeline.finish(), std::runtime_error);
    EXPECT_EQ(failedCalls, 1);
    EXPECT_EQ(log.taken("done"), (std::vector<std::string>{"done 0", "done 1", "done 2"}));
    for (const auto& event : log.taken("files")) EXPECT_LE(std::stoi(event.substr(6)), 3) << event;
}

// The render fails while a stream is busy: the stream stops at its next
// frame, nothing more is done, the first failure is the one kept, and a
// pipeline given up without finish still ends its threads.
TEST(EncodePipeline, AFailureOfTheRenderStopsTheStreamsAtTheirNextFrame) {
    std::promise<void> gate, entered;
    std::shared_future<void> open = gate.get_future().share();
    Log log;
    std::vector<FrameStream> streams{[&log, &entered, open](std::size_t i, const FrameImage&) {
        if (i == 0) {
            entered.set_value();
            open.wait();
        }
        log.add("files " + std::to_string(i));
    }};
    std::atomic<int> failedCalls{0};
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) { log.add("done " + std::to_string(i)); };
    hooks.failed = [&] { ++failedCalls; };
    {
        EncodePipeline pipeline(std::move(streams), 2, hooks);
        pipeline.push(numbered(0));
        pipeline.push(numbered(1));
        entered.get_future().wait();
        pipeline.fail(std::make_exception_ptr(std::runtime_error("frame 2: the effect's render failed")));
        pipeline.fail(std::make_exception_ptr(std::runtime_error("a later failure")));
        gate.set_value();
        EXPECT_THROW(pipeline.push(numbered(2)), std::runtime_error);
        EXPECT_EQ(errorOf(pipeline.failure()), "frame 2: the effect's render failed");
    }
    EXPECT_EQ(failedCalls, 1);
    EXPECT_EQ(log.taken("files"), (std::vector<std::string>{"files 0"}));
    EXPECT_TRUE(log.taken("done").empty());
}

// A stream on three threads: three frames are prepared at once (each
// prepare waits until the other two have begun), the later ones finish
// their preparing first, yet the commits and the frames' done come in list
// order, each frame's commit before its done.
TEST(EncodePipeline, ASpreadStreamPreparesFramesAtOnceAndCommitsThemInListOrder) {
    constexpr std::size_t COUNT = 12, THREADS = 3;
    Log log;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t begun = 0, finished = 0;
    bool apart = false;  // a prepare gave up waiting for the others
    std::vector<SpreadStream> streams{{[&](std::size_t i, const FrameImage& frame) -> FrameCommit {
                                           EXPECT_EQ(frame.width, int32_t(i));
                                           std::unique_lock<std::mutex> lock(mutex);
                                           ++begun;
                                           changed.notify_all();
                                           const std::size_t round = i / THREADS * THREADS;
                                           // Together: the round's three have all begun ...
                                           if (!changed.wait_for(lock, std::chrono::seconds(20),
                                                                 [&] { return begun >= round + THREADS || apart; })) {
                                               apart = true;
                                               changed.notify_all();
                                           }
                                           // ... and the round's last finishes first, its first last.
                                           const std::size_t after = round + (THREADS - 1 - i % THREADS);
                                           changed.wait(lock, [&] { return finished >= after || apart; });
                                           ++finished;
                                           changed.notify_all();
                                           log.add("prepared " + std::to_string(i));
                                           return [&log, i] { log.add("commit " + std::to_string(i)); };
                                       },
                                       THREADS}};
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) { log.add("done " + std::to_string(i)); };
    hooks.failed = [] { ADD_FAILURE() << "nothing failed"; };
    {
        EncodePipeline pipeline(std::move(streams), 1, hooks);
        for (std::size_t i = 0; i < COUNT; ++i) pipeline.push(numbered(i));
        pipeline.finish();
    }
    EXPECT_FALSE(apart) << "the stream's threads did not prepare three frames at once";
    std::vector<std::string> inOrder;
    for (std::size_t i = 0; i < COUNT; ++i) {
        inOrder.push_back("commit " + std::to_string(i));
        inOrder.push_back("done " + std::to_string(i));
    }
    std::vector<std::string> seen;
    for (const auto& event : log.events)
        if (event.rfind("prepared ", 0) != 0) seen.push_back(event);
    EXPECT_EQ(seen, inOrder);
    EXPECT_EQ(log.taken("prepared").front(), "prepared 2") << "the round's last frame is prepared first";
}

// Frame 2's commit fails while frames 3 and 4 are prepared beside it: their
// commits never run (their files would be past the failure), the error is
// the render's, and frames 0 and 1 alone are done.
TEST(EncodePipeline, ASpreadStreamDropsTheCommitsAfterAFailure) {
    Log log;
    std::promise<void> laterPrepared;
    std::shared_future<void> later = laterPrepared.get_future().share();
    std::atomic<int> prepared{0};
    std::vector<SpreadStream> streams{{[&](std::size_t i, const FrameImage&) -> FrameCommit {
                                           if (i == 3 || i == 4) {
                                               if (++prepared == 2) laterPrepared.set_value();
                                           }
                                           return [&log, i, later] {
                                               if (i == 2) {
                                                   // 3 and 4 are ready to commit by now.
                                                   EXPECT_EQ(later.wait_for(std::chrono::seconds(20)),
                                                             std::future_status::ready);
                                                   throw std::runtime_error("cannot write frame 2");
                                               }
                                               log.add("commit " + std::to_string(i));
                                           };
                                       },
                                       3}};
    PipelineHooks hooks;
    hooks.frameDone = [&](std::size_t i) { log.add("done " + std::to_string(i)); };
    std::atomic<int> failedCalls{0};
    hooks.failed = [&] { ++failedCalls; };
    EncodePipeline pipeline(std::move(streams), 3, hooks);
    try {
        for (std::size_t i = 0; i < 5; ++i) pipeline.push(numbered(i));
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(pipeline.finish(), std::runtime_error);
    EXPECT_EQ(errorOf(pipeline.failure()), "cannot write frame 2");
    EXPECT_EQ(failedCalls, 1);
    EXPECT_EQ(log.taken("commit"), (std::vector<std::string>{"commit 0", "commit 1"}));
    EXPECT_EQ(log.taken("done"), (std::vector<std::string>{"done 0", "done 1"}));
}

}  // namespace
}  // namespace zarnet
