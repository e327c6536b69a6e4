// Quality of the 3D scene: the setting's words, the density cap of high-density screens, and
// Auto's stepping fed frame intervals (down when over the budget, a try of the better step after
// a run that held it, a doubled wait after a try that failed, pauses ignored).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/render_quality.h"

using namespace zul;

namespace {

constexpr double BUDGET = 1000.0 / 60.0;

// Feeds `windows` whole windows of frames of `ms` each; returns the steps after each window.
std::vector<int> feed_windows(AutoQuality& a, double ms, int windows, int window = 30) {
    std::vector<int> steps;
    for (int w = 0; w < windows; ++w) {
        for (int i = 0; i < window; ++i) a.feed(ms, BUDGET);
        steps.push_back(a.step());
    }
    return steps;
}

}  // namespace

TEST(RenderQuality, ChoiceWordsRoundTripAndOthersAreRefused) {
    for (GraphicsChoice c : {GraphicsChoice::AUTO, GraphicsChoice::HIGH, GraphicsChoice::LOW}) {
        GraphicsChoice back = c == GraphicsChoice::LOW ? GraphicsChoice::HIGH : GraphicsChoice::LOW;
        ASSERT_TRUE(parse_graphics_choice(graphics_choice_name(c), back));
        EXPECT_EQ(back, c);
    }
    GraphicsChoice keep = GraphicsChoice::HIGH;
    for (const char* bad : {"", "HIGH", "medium", "low ", "1"}) {
        EXPECT_FALSE(parse_graphics_choice(bad, keep)) << bad;
        EXPECT_EQ(keep, GraphicsChoice::HIGH);
    }
}

TEST(RenderQuality, LowDrawsFewerPixelsWithASmallerMapAndNoMultisampling) {
    const RenderQuality high = quality_step(QUALITY_HIGH), low = quality_step(QUALITY_LOW);
    EXPECT_FLOAT_EQ(high.render_scale, 1.0f);
    EXPECT_FLOAT_EQ(low.render_scale, 0.7f);
    EXPECT_LT(low.shadow_map_size, high.shadow_map_size);
    EXPECT_FALSE(low.msaa);
    EXPECT_EQ(quality_step(99).render_scale, low.render_scale) << "steps past the ladder are its ends";
    EXPECT_EQ(quality_step(-3).render_scale, high.render_scale);
}

TEST(RenderQuality, DensityIsCappedAtTwoPixelsPerPoint) {
    struct Case {
        double scale;
        float want;
    } cases[] = {{1.0, 1.0f}, {2.0, 1.0f}, {3.0, 2.0f / 3.0f}, {4.0, 0.5f}, {0.0, 1.0f}, {-2.0, 1.0f},
                 {std::numeric_limits<double>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(density_cap(c.scale), c.want) << c.scale;
}

TEST(RenderQuality, AutoStepsDownWhileOverTheBudgetAndStaysAtLow) {
    AutoQuality a;
    EXPECT_EQ(a.step(), QUALITY_HIGH);
    // 110 ms frames: one step per window, then Low holds.
    EXPECT_EQ(feed_windows(a, 110.0, 4), (std::vector<int>{1, 2, 2, 2}));
    // Frames near the budget but not over its margin change nothing.
    EXPECT_EQ(feed_windows(a, BUDGET * 1.2, 10), std::vector<int>(10, 2));
}

TEST(RenderQuality, AutoTriesTheBetterStepAfterHoldingAndWaitsLongerAfterAFailedTry) {
    AutoQuality a;
    feed_windows(a, 100.0, 2);  // down to Low
    ASSERT_EQ(a.step(), QUALITY_LOW);
    // Four windows at the budget: a try of the step above.
    EXPECT_EQ(feed_windows(a, BUDGET, 4), (std::vector<int>{2, 2, 2, 1}));
    // That step is too slow: back down at once, and the next try waits twice as long.
    EXPECT_EQ(feed_windows(a, 30.0, 1), (std::vector<int>{2}));
    std::vector<int> held = feed_windows(a, BUDGET, 8);
    EXPECT_EQ(held, (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 1}));
    // This time the better step holds: it stays, and later tries go on up.
    std::vector<int> up = feed_windows(a, BUDGET, 9);
    EXPECT_EQ(up.front(), 1);
    EXPECT_EQ(up.back(), QUALITY_HIGH);
}

TEST(RenderQuality, AutoIgnoresPausesAndOddIntervalsAndJudgesTheMedian) {
    AutoQuality a;
    // Long gaps (a load, the program in the background) are not frames.
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(a.feed(2000.0, BUDGET));
    for (double odd : {0.0, -5.0, std::nan("")}) EXPECT_FALSE(a.feed(odd, BUDGET));
    EXPECT_FALSE(a.feed(16.0, 0.0)) << "no budget, no judgement";
    EXPECT_EQ(a.step(), QUALITY_HIGH);
    // A few slow frames in a window at the budget do not move the median.
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 30; ++i) a.feed(i < 10 ? 200.0 : BUDGET, BUDGET);
    EXPECT_EQ(a.step(), QUALITY_HIGH);
    // A window in progress is forgotten when the battle stops.
    for (int i = 0; i < 29; ++i) a.feed(100.0, BUDGET);
    a.restart_window();
    EXPECT_FALSE(a.feed(100.0, BUDGET));
    EXPECT_EQ(a.step(), QUALITY_HIGH);
}
