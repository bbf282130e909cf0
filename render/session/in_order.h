#pragma once
// Frames finish on several render threads in any order; files and movies
// take them in the order of the list. Each finished item is handed in with
// its index; whatever is now due goes to the sink, in index order, on the
// thread that completed the run. The sink is never called on two threads at
// once. A thread whose item lies `window` or more past the next one due
// waits, so at most `window` finished items are held.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace zarnet {

template <typename T>
class InOrder {
public:
    using Sink = std::function<void(std::size_t index, T&& item)>;

    InOrder(std::size_t window, Sink sink) : window_(window < 1 ? 1 : window), sink_(std::move(sink)) {}

    // Rethrows the first failure (of the sink or told by fail) once there was one.
    void deliver(std::size_t index, T item) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The item due next never waits, so the thread holding it always comes in.
        changed_.wait(lock, [&] { return failure_ || index < next_ + window_; });
        if (failure_) std::rethrow_exception(failure_);
        held_.emplace(index, std::move(item));
        try {
            for (auto due = held_.find(next_); due != held_.end(); due = held_.find(next_)) {
                T ready = std::move(due->second);
                held_.erase(due);
                sink_(next_, std::move(ready));
                ++next_;
            }
        } catch (...) {
            failure_ = std::current_exception();
            held_.clear();
            changed_.notify_all();
            throw;
        }
        changed_.notify_all();
    }

    // An item that will never come (its frame failed): the held ones are
    // dropped and every waiting and later deliver throws `failure`.
    void fail(std::exception_ptr failure) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
        held_.clear();
        changed_.notify_all();
    }

    // Items handed to the sink so far.
    std::size_t done() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return next_;
    }

private:
    const std::size_t window_;
    Sink sink_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::size_t, T> held_;
    std::size_t next_ = 0;
    std::exception_ptr failure_;
};

}  // namespace zarnet
