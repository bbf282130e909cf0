// Frames finished on several threads reach the files in list order: the
// sink sees each index once, in order, one call at a time; a thread far
// ahead waits for its turn; a failure releases the waiting threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render/session/in_order.h"

namespace zarnet {
namespace {

TEST(InOrder, HandsOverInIndexOrderWhateverOrderTheyCome) {
    std::vector<std::pair<std::size_t, int>> seen;
    InOrder<int> inOrder(8, [&](std::size_t i, int&& item) { seen.emplace_back(i, item); });
    for (const std::size_t i : {2u, 0u, 3u, 1u, 4u}) inOrder.deliver(i, int(i) * 10);
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, int>>{{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}}));
    EXPECT_EQ(inOrder.done(), 5u);
}

TEST(InOrder, ManyThreadsInAnyOrderOneSinkCallAtATime) {
    constexpr std::size_t COUNT = 400;
    std::vector<std::size_t> seen;
    std::atomic<int> inSink{0};
    bool overlapped = false;
    InOrder<std::size_t> inOrder(3, [&](std::size_t i, std::size_t&& item) {
        overlapped |= ++inSink > 1;
        EXPECT_EQ(item, i);
        seen.push_back(i);
        --inSink;
    });
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < COUNT; i = next++) inOrder.deliver(i, std::size_t(i));
        });
    threads.clear();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) EXPECT_EQ(seen[i], i);
}

// A sink with real work (about a millisecond, as writing a file takes): the
// threads that arrive meanwhile must wait for it, not call it alongside or
// pass it, and nothing is handed over twice.
TEST(InOrder, ASlowSinkIsNeverEnteredTwiceAndKeepsListOrder) {
    constexpr std::size_t COUNT = 120;
    std::mutex seenMutex;  // guards seen even when the sink is entered twice
    std::vector<std::size_t> seen;
    std::atomic<int> inSink{0};
    std::atomic<int> mostInSink{0};
    InOrder<std::size_t> inOrder(4, [&](std::size_t i, std::size_t&& item) {
        const int now = ++inSink;
        for (int most = mostInSink; now > most && !mostInSink.compare_exchange_weak(most, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            const std::lock_guard<std::mutex> lock(seenMutex);
            seen.push_back(item);
        }
        EXPECT_EQ(item, i);
        --inSink;
    });
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < COUNT; i = next++) inOrder.deliver(i, std::size_t(i));
        });
    threads.clear();
    EXPECT_EQ(mostInSink, 1) << "the sink was entered on two threads at once";
    std::vector<std::size_t> inListOrder(COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) inListOrder[i] = i;
    EXPECT_EQ(seen, inListOrder);
    EXPECT_EQ(inOrder.done(), COUNT);
}

// Index 2 is outside a window of 2 past index 0: it waits until 0 arrives.
TEST(InOrder, AnItemTooFarAheadWaitsForItsTurn) {
    std::vector<std::size_t> seen;
    InOrder<int> inOrder(2, [&](std::size_t i, int&&) { seen.push_back(i); });
    inOrder.deliver(1, 1);
    std::atomic<bool> delivered{false};
    std::jthread ahead([&] {
        inOrder.deliver(2, 2);
        delivered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(delivered) << "held until the first item comes";
    inOrder.deliver(0, 0);
    ahead.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
}

// The frame due next failed: the thread waiting behind it stops with that
// failure, as does every later delivery; nothing more reaches the sink.
TEST(InOrder, AFailureReleasesTheWaitingAndStopsTheRest) {
    std::vector<std::size_t> seen;
    InOrder<int> inOrder(1, [&](std::size_t i, int&&) { seen.push_back(i); });
    std::atomic<bool> threw{false};
    std::jthread waiting([&] {
        try {
            inOrder.deliver(1, 1);
        } catch (const std::runtime_error&) {
            threw = true;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    inOrder.fail(std::make_exception_ptr(std::runtime_error("frame 0 failed")));
    waiting.join();
    EXPECT_TRUE(threw);
    EXPECT_THROW(inOrder.deliver(0, 0), std::runtime_error);
    EXPECT_TRUE(seen.empty());

    InOrder<int> failingSink(4, [](std::size_t i, int&&) {
        if (i == 1) throw std::runtime_error("disk full");
    });
    failingSink.deliver(0, 0);
    EXPECT_THROW(failingSink.deliver(1, 1), std::runtime_error);
    EXPECT_THROW(failingSink.deliver(2, 2), std::runtime_error);
    EXPECT_EQ(failingSink.done(), 1u);
}

}  // namespace
}  // namespace zarnet
