// The developer frame statistics: periods, averages (the shadow pass kept apart from the other
// 3D draws), the console line, and a clock that goes back.
#include <gtest/gtest.h>

#include "engine/render/frame_stats.h"

using namespace zul;

namespace {

FrameSample sample(double ms, int calls, int shadow, int ui, int64_t tris) {
    FrameSample s;
    s.draw_ms = ms;
    s.draw_calls = calls;
    s.shadow_draw_calls = shadow;
    s.ui_draw_calls = ui;
    s.triangles = tris;
    return s;
}

}  // namespace

TEST(FrameStats, APeriodAveragesItsFramesAndTheLineTellsThem) {
    FrameStatsMeter m(1.0);
    EXPECT_FALSE(m.add(sample(99.0, 999, 9, 9, 9), 10.0)) << "the first frame only starts the period";
    EXPECT_FALSE(m.add(sample(10.0, 100, 40, 20, 1000), 10.25));
    EXPECT_FALSE(m.add(sample(20.0, 80, 40, 30, 3000), 10.5));
    EXPECT_FALSE(m.add(sample(10.0, 90, 40, 20, 2000), 10.75));
    ASSERT_TRUE(m.add(sample(40.0, 90, 40, 10, 2000), 11.0));
    const FrameAverages& a = m.averages();
    EXPECT_EQ(a.frames, 4);
    EXPECT_DOUBLE_EQ(a.frame_ms, 250.0);
    EXPECT_DOUBLE_EQ(a.draw_ms, 20.0);
    EXPECT_DOUBLE_EQ(a.max_draw_ms, 40.0);
    EXPECT_DOUBLE_EQ(a.draw_calls_3d, 50.0);
    EXPECT_DOUBLE_EQ(a.shadow_draw_calls, 40.0);
    EXPECT_DOUBLE_EQ(a.ui_draw_calls, 20.0);
    EXPECT_DOUBLE_EQ(a.total_draw_calls(), 110.0);
    EXPECT_DOUBLE_EQ(a.triangles, 2000.0);
    EXPECT_EQ(m.line(), "STATS fps=4.0 frame_ms=250.0 draw_ms=20.0 (max 40.0) draws=110 (3d=50 shadow=40 ui=20) "
                        "triangles=2000 fragments=n/a samples=n/a shadow_map=0 scale=1.00 msaa=1x")
        << "counts the driver did not give are n/a, never a number";

    // The next period starts from the closing frame and knows nothing of the last one.
    EXPECT_FALSE(m.add(sample(5.0, 10, 0, 2, 10), 11.5));
    ASSERT_TRUE(m.add(sample(5.0, 10, 0, 4, 10), 12.0));
    EXPECT_EQ(m.averages().frames, 2);
    EXPECT_DOUBLE_EQ(m.averages().max_draw_ms, 5.0);
    EXPECT_DOUBLE_EQ(m.averages().ui_draw_calls, 3.0);
}

TEST(FrameStats, AClockThatGoesBackStartsAgainAndOddInputIsHarmless) {
    FrameStatsMeter m(0.0);  // no period: one second
    m.add(sample(1.0, 1, 0, 1, 1), 5.0);
    EXPECT_FALSE(m.add(sample(1.0, 1, 0, 1, 1), 4.0)) << "a clock that went back restarts the period";
    EXPECT_FALSE(m.add(sample(1.0, 1, 0, 1, 1), 4.9));
    ASSERT_TRUE(m.add(sample(1.0, 3, 5, 1, 1), 5.0));
    EXPECT_EQ(m.averages().frames, 2);
    EXPECT_DOUBLE_EQ(m.averages().draw_calls_3d, 0.5) << "more shadow than total counts no negative 3D draws";
}

TEST(FrameStats, DriverCountsAverageOverTheFramesThatHaveThem) {
    FrameStatsMeter m(1.0);
    auto counted = [](int64_t frags, int64_t samples) {
        FrameSample s = sample(10.0, 10, 2, 1, 100);
        s.fragments = frags;
        s.samples = samples;
        s.shadow_map = 1024;
        s.render_scale = 0.7f;
        return s;
    };
    m.add(counted(1, 1), 0.0);
    m.add(counted(1000, 4000), 0.4);
    m.add(counted(-1, 2000), 0.8);  // a frame whose fragments were not counted
    ASSERT_TRUE(m.add(counted(3000, 6000), 1.2));
    EXPECT_DOUBLE_EQ(m.averages().fragments, 2000.0) << "a frame without counts is left out, not counted as 0";
    EXPECT_DOUBLE_EQ(m.averages().samples, 4000.0);
    const std::string line = m.line();
    EXPECT_NE(line.find(" fragments=2000 samples=4000 shadow_map=1024 scale=0.70 msaa=1x"), std::string::npos) << line;
}
