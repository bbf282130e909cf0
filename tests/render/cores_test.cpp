// The frame files' default threads: two cores are left to the effect's
// device and the movie, each core beyond them takes a file, at most four;
// and the cores counted are the ones this process may run on.

#include <sched.h>

#include <gtest/gtest.h>

#include "render/cli/cores.h"

namespace zarnet {
namespace {

TEST(Cores, EachCoreBeyondTwoTakesAFrameFileUpToFour) {
    const struct {
        int cores, files;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {15, 4}, {64, 4}};
    for (const auto& c : cases) EXPECT_EQ(defaultEncodeThreads(c.cores), c.files) << c.cores << " cores";
}

// Narrowed to one core, as taskset does, the count follows; then put back.
TEST(Cores, TheCountIsOfTheCoresThisThreadMayRunOn) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableCores(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace zarnet
