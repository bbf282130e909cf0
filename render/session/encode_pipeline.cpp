/*
 * Passes pushed frames through a bounded queue to the worker threads of each output stream. A
 * worker claims the next index of its stream, prepares that frame without the lock, waits for its
 * turn and commits; the frame leaves the queue once every stream is past it. Indices are counted
 * from 0 in the order of the pushes. One mutex guards the queue, counters and failure, and one
 * condition variable serves pushers and workers alike, so changes are announced with notify_all.
 */
#include "render/session/encode_pipeline.h"

#include <algorithm>
#include <utility>

namespace zarnet {

namespace {

// Depth 2 with streams of 4 and 1 threads gives 4. Zero is raised to 1, since push would otherwise
// wait for room that never comes.
std::size_t heldAtMost(std::size_t depth, const std::vector<SpreadStream>& streams) {
    std::size_t held = std::max<std::size_t>(depth, 1);
    for (const auto& stream : streams) held = std::max(held, stream.threads);
    return held;
}

std::vector<SpreadStream> onOneThreadEach(std::vector<FrameStream> streams) {
    std::vector<SpreadStream> spread;
    for (auto& take : streams) spread.push_back(onOneThread(std::move(take)));
    return spread;
}

}  // namespace

SpreadStream onOneThread(FrameStream take) {
    // The empty commit tells run that nothing is left to finish; a single thread claims frames in
    // order anyway.
    return {[take = std::move(take)](std::size_t index, const FrameImage& frame) {
                take(index, frame);
                return FrameCommit{};
            },
            1};
}

// The depth is read from streams_, already initialised at that point, because the parameter has
// been moved from. Threads start in the body, once every member they use exists.
EncodePipeline::EncodePipeline(std::vector<SpreadStream> streams, std::size_t depth, PipelineHooks hooks)
    : streams_(std::move(streams)), depth_(heldAtMost(depth, streams_)), hooks_(std::move(hooks)),
      next_(streams_.size(), 0), claimed_(streams_.size(), 0) {
    for (std::size_t s = 0; s < streams_.size(); ++s)
        for (std::size_t t = 0; t < std::max<std::size_t>(streams_[s].threads, 1); ++t)
            threads_.emplace_back([this, s](const std::stop_token& stop) { run(stop, s); });
}

EncodePipeline::EncodePipeline(std::vector<FrameStream> streams, std::size_t depth, PipelineHooks hooks)
    : EncodePipeline(onOneThreadEach(std::move(streams)), depth, std::move(hooks)) {}

void EncodePipeline::push(FrameImage frame) {
    auto held = std::make_shared<const FrameImage>(std::move(frame));
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || held_.size() < depth_; });
    if (failure_) std::rethrow_exception(failure_);
    held_.push_back(std::move(held));
    const bool firstFailure = retireTaken();  // with no stream a frame is done as it comes
    changed_.notify_all();
    if (!firstFailure) return;
    // The hook runs unlocked so that it can call back into the pipeline; the mutex is not
    // recursive.
    lock.unlock();
    if (hooks_.failed) hooks_.failed();
    lock.lock();
    std::rethrow_exception(failure_);
}

void EncodePipeline::fail(std::exception_ptr failure) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!record(std::move(failure))) return;
    lock.unlock();
    if (hooks_.failed) hooks_.failed();
}

std::exception_ptr EncodePipeline::failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void EncodePipeline::finish() {
    {
        // Released before the joins, because the workers need the mutex to take the remaining
        // frames and leave.
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
}

void EncodePipeline::run(const std::stop_token& stop, std::size_t stream) {
    const SpreadStream& work = streams_[stream];
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [&] { return failure_ || closed_ || claimed_[stream] < first_ + held_.size(); });
        // Reaching the end of the queue here means it is closed and drained: with first_ 3 and two
        // frames held, a claim of 5 has nothing left.
        if (stop.stop_requested() || failure_ || claimed_[stream] == first_ + held_.size()) return;
        const std::size_t index = claimed_[stream]++;
        // The frame is still queued, since this stream's next_ cannot pass an index that is not
        // finished. With first_ 3, index 4 is held_[1].
        std::shared_ptr<const FrameImage> frame = held_[index - first_];
        lock.unlock();
        std::exception_ptr thrown;
        FrameCommit commit;
        try {
            commit = work.prepare(index, *frame);
        } catch (...) {
            thrown = std::current_exception();
        }
        frame.reset();
        lock.lock();
        if (!thrown) {
            // Finished in list order: the stream's frames before this one first.
            changed_.wait(lock, stop, [&] { return failure_ || next_[stream] == index; });
            if (stop.stop_requested() || failure_) {
                lock.unlock();
                commit = nullptr;  // what it held (files not put in place) goes outside the lock
                return;
            }
            // Commits stay one at a time without the lock: next_ equals this index for this thread
            // alone until it is raised below.
            if (commit) {
                lock.unlock();
                try {
                    commit();
                } catch (...) {
                    thrown = std::current_exception();
                }
                commit = nullptr;
                lock.lock();
            }
        }
        bool firstFailure = false;
        if (thrown) {
            firstFailure = record(thrown);
        } else {
            // Raised before retireTaken, which takes the lowest next_ of all streams.
            ++next_[stream];
            firstFailure = retireTaken();
            changed_.notify_all();
        }
        if (thrown || firstFailure) {
            lock.unlock();
            if (firstFailure && hooks_.failed) hooks_.failed();
            return;
        }
    }
}

// With first_ 2 and streams at 5 and 3, only frame 2 is retired. frameDone runs under the lock,
// which keeps its calls in order, so it must not call back into the pipeline.
bool EncodePipeline::retireTaken() {
    std::size_t taken = first_ + held_.size();
    for (const std::size_t next : next_) taken = std::min(taken, next);
    while (first_ < taken) {
        const std::size_t index = first_++;
        held_.pop_front();
        if (failure_ || !hooks_.frameDone) continue;
        try {
            hooks_.frameDone(index);
        } catch (...) {
            return record(std::current_exception());
        }
    }
    return false;
}

bool EncodePipeline::record(std::exception_ptr failure) {
    // Waiters cannot look at failure_ until the caller releases the lock, so notifying before it
    // is set loses nothing.
    changed_.notify_all();
    if (failure_) return false;
    failure_ = std::move(failure);
    return true;
}

}  // namespace zarnet
