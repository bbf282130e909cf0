/*
 * Checks how a parameter's value is found at a given frame and how numbers become 16.16 fixed
 * point. A Track starts with a constant, follows its keys once some are set, and returns to a
 * constant through setConstant. The caller passes the interpolation to each lookup, and
 * interpolationFor picks it from the parameter type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "standin/param_value.h"
#include "standin/world.h"

namespace zarnet::standin {
namespace {

struct InterpolationCase {
    double frame;
    Interpolation interpolation;
    double expectedX;
};

// Keys at frames 10 (value 0) and 20 (value 100).
TEST(TrackTest, LinearBetweenKeysHeldOtherwiseAndClampedOutsideTheKeys) {
    // The constant -5 lies outside the keyed values, so it would show if it leaked through before
    // the first key. The later key is set first, so insertion order must not matter.
    Track track(ParamValue::number(-5));
    track.setKey(20, ParamValue::number(100));
    track.setKey(10, ParamValue::number(0));
    // At frame 12.5 a quarter of the way is done, (12.5 - 10) / 10, which gives 25 of 100. Hold
    // keeps the earlier key's value right up to frame 20.
    const InterpolationCase cases[] = {
        {0, Interpolation::Linear, 0},     {0, Interpolation::Hold, 0},      // before the first key
        {10, Interpolation::Linear, 0},    {12.5, Interpolation::Linear, 25},
        {12.5, Interpolation::Hold, 0},    {19.99, Interpolation::Hold, 0},
        {20, Interpolation::Hold, 100},    {20, Interpolation::Linear, 100},
        {35, Interpolation::Linear, 100},  {35, Interpolation::Hold, 100},  // after the last key
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(track.at(c.frame, c.interpolation).x, c.expectedX)
            << "frame " << c.frame << (c.interpolation == Interpolation::Hold ? " hold" : " linear");
    }
}

TEST(TrackTest, ConstantUntilKeyedAndSetConstantDropsKeys) {
    Track track(ParamValue::point(3, 4));
    EXPECT_EQ(track.at(50, Interpolation::Linear), ParamValue::point(3, 4));
    track.setKey(0, ParamValue::point(0, 0));
    track.setKey(10, ParamValue::point(10, -20));
    EXPECT_EQ(track.at(5, Interpolation::Linear), ParamValue::point(5, -10));  // both coordinates move
    // The new constant is also of another kind, a color instead of a point, so nothing of the old
    // keys may remain.
    track.setConstant(ParamValue::color(1, 2, 3));
    EXPECT_FALSE(track.animated());
    EXPECT_EQ(track.at(5, Interpolation::Linear), ParamValue::color(1, 2, 3));
}

TEST(TrackTest, InterpolationFollowsTheParameterKind) {
    for (PF_ParamType type : {PF_Param_FLOAT_SLIDER, PF_Param_SLIDER, PF_Param_ANGLE, PF_Param_POINT, PF_Param_COLOR}) {
        EXPECT_EQ(interpolationFor(type), Interpolation::Linear) << type;
    }
    // These are choices rather than quantities: halfway between popup entries 1 and 3 is not a
    // meaningful mix of them.
    for (PF_ParamType type : {PF_Param_POPUP, PF_Param_CHECKBOX, PF_Param_LAYER}) {
        EXPECT_EQ(interpolationFor(type), Interpolation::Hold) << type;
    }
}

TEST(FixedPointTest, SixteenDotSixteenBothWays) {
    struct Case {
        double value;
        PF_Fixed fixed;
    };
    // Each value is a whole number of 1/65536 steps, so the way back is exact: -270.25 * 65536 =
    // -17711104.
    const Case cases[] = {{0, 0}, {1, 65536}, {-1, -65536}, {0.5, 32768}, {90, 90 << 16}, {-270.25, -17711104},
                          {1.0 / 65536, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(toFixed(c.value), c.fixed) << c.value;
        EXPECT_DOUBLE_EQ(fromFixed(c.fixed), c.value) << c.value;
    }
    EXPECT_EQ(toFixed(0.3 / 65536), 0);  // rounds to the nearest step
    EXPECT_EQ(toFixed(0.7 / 65536), 1);
    // Beyond the range it saturates, as a host's field does, never wraps.
    EXPECT_EQ(toFixed(32768), 0x7fffffff);
    EXPECT_EQ(toFixed(2147483648.0), 0x7fffffff);
    // The lowest 32-bit value, written as a subtraction because the literal 0x80000000 would be
    // unsigned.
    EXPECT_EQ(toFixed(-1e308), -0x7fffffff - 1);
    // NaN passes no range comparison, and converting it to an integer is undefined in C++, so it
    // needs a result of its own.
    EXPECT_EQ(toFixed(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace zarnet::standin
