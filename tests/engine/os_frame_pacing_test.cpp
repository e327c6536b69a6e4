// Frame pacing: the rate rule of menus and popups (the ambient rate until input or a tween that
// ends), the busy share of the battery saver (a slow frame rests in proportion), and which
// tweens count as transient motion.
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"

using namespace zul;

// Checks two rules that need no window or clock, the frame rate to run at and the interval between
// frames, and then which tweens the tree reports as motion that will end. In the rate table 100000
// ms stands for no recent input. The lively time after input excludes its end: one millisecond
// before the limit still gives the cap, the limit itself gives the ambient rate.
TEST(FramePacing, AmbientScreensRunSlowlyUntilSomethingLivelyHappens) {
    struct Case {
        int cap;
        bool ambient, transient;
        int64_t since_input_ms;
        int want;
        const char* what;
    } cases[] = {
        {60, false, false, 100000, 60, "a battle runs at the cap"},
        {60, true, false, 100000, Display::AMBIENT_FPS, "a still menu runs at the ambient rate"},
        {60, true, true, 100000, 60, "a toast or a popup's entrance lifts it"},
        {60, true, false, 0, 60, "input lifts it at once"},
        {60, true, false, Display::LIVELY_AFTER_INPUT_MS - 1, 60, "and for a moment after"},
        {60, true, false, Display::LIVELY_AFTER_INPUT_MS, Display::AMBIENT_FPS, "then it falls back"},
        {10, true, false, 100000, 10, "a cap below the ambient rate stays"},
        {0, false, false, 0, 1, "a broken cap is at least 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::pace_rule(c.cap, c.ambient, c.transient, c.since_input_ms), c.want) << c.what;
}

// The interval is the longer of 1000 / fps and work / share, and at most 1000 ms. So 60 ms at a
// share of 0.5 gives 120, 90 ms at 0.25 gives 360, and 5000 ms at 0.5 would give 10000 but stops
// at 1000. A share of 1.0 switches the work part off: 60 ms of work still gives 33.3 and not 60.
TEST(FramePacing, TheBusyShareRestsSlowFramesInProportion) {
    struct Case {
        int fps;
        double work_ms, share, want;
        const char* what;
    } cases[] = {
        {30, 10.0, 0.5, 1000.0 / 30.0, "a fast frame keeps the cap's interval"},
        {30, 60.0, 0.5, 120.0, "a 60 ms frame rests 60 ms"},
        {30, 60.0, 1.0, 1000.0 / 30.0, "no share, no rest"},
        {60, 90.0, 0.25, 360.0, "a quarter share rests three times the work"},
        {30, 5000.0, 0.5, 1000.0, "never more than a second between frames"},
        {30, -1.0, 0.5, 1000.0 / 30.0, "odd work times change nothing"},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Display::paced_interval_ms(c.fps, c.work_ms, c.share), c.want) << c.what;
}

TEST(FramePacing, OnlyTweensThatEndAreTransientMotion) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("n");
    EXPECT_FALSE(tree.has_transient_tweens());
    tree.create_tween(n)->method([](double) {}, 0.5).set_loops(0);  // a pulse: loops for ever
    EXPECT_FALSE(tree.has_transient_tweens()) << "looping motion is ambient";
    tree.create_tween(n)->method([](double) {}, 0.2);  // a toast's slide
    // No frame has run since the tween was made: it counts from its creation, not from its first
    // step.
    EXPECT_TRUE(tree.has_transient_tweens());
    tree.paused = true;
    EXPECT_FALSE(tree.has_transient_tweens()) << "a tween standing still with its paused owner does not move";
    tree.paused = false;
    // Twenty frames make one second, past the 0.2 s slide and also past a full 0.5 s round of the
    // pulse, which must still be there afterwards.
    for (int i = 0; i < 20; ++i) tree.frame(0.05);
    EXPECT_FALSE(tree.has_transient_tweens()) << "once it ended, only the pulse is left";
    EXPECT_EQ(tree.tween_count(), 1u);
}
