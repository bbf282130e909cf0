#pragma once
// Encoding beside rendering. Rendered frames come in, in list order; each
// output stream (the frame files, each movie, the contact sheet) takes
// every frame in that order on a thread of its own, so the render thread
// goes on with the next frame while the last ones are encoded. A stream
// may be spread over several threads that work on consecutive frames at
// once and finish them in list order. A frame is done once every stream has
// taken it. At most `depth` frames are held; a push beyond that waits for
// the slowest stream.
//
// The first failure, of a stream or told by fail(), stops every stream at
// its next frame and is what push and finish throw from then on.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "render/output/frame_image.h"

namespace zarnet {

// Takes frame `index` of the list; throws to stop the render.
using FrameStream = std::function<void(std::size_t index, const FrameImage& frame)>;

// A stream spread over `threads` threads: `prepare` works on up to that
// many frames at once, in any order, and hands back the step that finishes
// its frame (puts its files in place); the steps run in list order, one at
// a time, and a frame is taken once its step returned. A step not yet run
// when the stream stops is dropped unrun. Either throws to stop the render.
using FrameCommit = std::function<void()>;
struct SpreadStream {
    std::function<FrameCommit(std::size_t index, const FrameImage& frame)> prepare;
    std::size_t threads = 1;
};
// A stream on one thread that takes each frame whole.
SpreadStream onOneThread(FrameStream take);

struct PipelineHooks {
    // Frame `index` is done in every stream: called in list order, one call
    // at a time, on the thread of the stream that took it last. Not called
    // once there was a failure.
    std::function<void(std::size_t index)> frameDone;
    // The first failure was just recorded: the frames being rendered can stop.
    std::function<void()> failed;
};

class EncodePipeline {
public:
    // depth: frames held at most (at least 1, and at least the threads of
    // the widest stream, which would otherwise wait for frames).
    EncodePipeline(std::vector<SpreadStream> streams, std::size_t depth, PipelineHooks hooks);
    // Streams on one thread each.
    EncodePipeline(std::vector<FrameStream> streams, std::size_t depth, PipelineHooks hooks);
    // Stops each stream after the frame it is on, and waits for them.
    ~EncodePipeline() = default;
    EncodePipeline(const EncodePipeline&) = delete;
    EncodePipeline& operator=(const EncodePipeline&) = delete;

    // The next frame of the list. Waits while `depth` frames are held;
    // throws the first failure once there was one.
    void push(FrameImage frame);
    // A failure outside the streams (a frame that could not be rendered, a
    // signal): the streams stop at their next frame. The first one is kept.
    void fail(std::exception_ptr failure);
    // The first failure, or null.
    std::exception_ptr failure() const;
    // No more frames: waits until every stream took every frame pushed, then
    // throws the first failure if there was one.
    void finish();

private:
    // One of the stream's threads.
    void run(const std::stop_token& stop, std::size_t stream);
    // Under the lock: hands the frames every stream has taken to frameDone
    // and lets them go. True when frameDone threw the first failure.
    bool retireTaken();
    // Under the lock; true when this is the first failure.
    bool record(std::exception_ptr failure);

    std::vector<SpreadStream> streams_;
    const std::size_t depth_;
    PipelineHooks hooks_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<const FrameImage>> held_;  // frames first_, first_ + 1, ...
    std::size_t first_ = 0;
    std::vector<std::size_t> next_;     // per stream: the index it takes next (its frames before are taken)
    std::vector<std::size_t> claimed_;  // per stream: the index its next free thread prepares
    bool closed_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> threads_;  // last: stopped and joined before the rest goes
};

}  // namespace zarnet
