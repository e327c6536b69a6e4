// The node tree, scheduler, coroutines, signals and tweens of the engine core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"

using namespace zul;

namespace {

// Drives a SceneTree with fixed time steps and checks when coroutines, signals, nodes and tweens
// run. spawn runs a coroutine up to its first wait, and tree.frame or a signal's emit moves it on,
// so results are read between those calls. spawn is not handed a tree, so the tests that use it
// build their SceneTree first. The coroutine lambdas take pointers as parameters and capture
// nothing: parameters are copied into the coroutine, while captures would die with the temporary
// lambda at the end of the spawn statement.
Task<int> add_after_wait(int a, int b, double sec) {
    co_await wait(sec);
    co_return a + b;
}

// Passes through the three kinds of step in order: running at once, waiting for a frame, and
// awaiting another task that waits and then returns a value. The log is borrowed and must outlive
// the coroutine.
Task<void> record_sequence(std::vector<std::string>* log) {
    log->push_back("start");
    co_await next_frame();
    log->push_back("frame");
    int v = co_await add_after_wait(2, 3, 0.1);
    log->push_back("sum=" + std::to_string(v));
}

}  // namespace

TEST(Scheduler, TaskChainRunsAcrossFrames) {
    SceneTree tree;
    std::vector<std::string> log;
    spawn(record_sequence(&log));
    ASSERT_EQ(log, std::vector<std::string>{"start"});
    tree.frame(0.016);
    EXPECT_EQ(log.back(), "frame");
    // The 0.1 s wait was registered during the first frame. Five frames add 0.08 s, which is too
    // little, and the next five reach 0.16 s.
    for (int i = 0; i < 5; ++i) tree.frame(0.016);
    EXPECT_EQ(log.size(), 2u);  // 0.1 s not reached yet (first tick started after registration)
    for (int i = 0; i < 5; ++i) tree.frame(0.016);
    EXPECT_EQ(log.back(), "sum=5");
    // A finished root task must leave the scheduler, not merely stop running.
    EXPECT_EQ(tree.scheduler().root_count(), 0u);
}

TEST(Scheduler, WaitStandsStillWhilePausedUnlessAlways) {
    SceneTree tree;
    int plain = 0, always = 0;
    spawn([](int* n) -> Task<void> { co_await wait(0.5); ++*n; }(&plain));
    spawn([](int* n) -> Task<void> { co_await wait_always(0.5); ++*n; }(&always));
    tree.paused = true;
    // Six seconds pass, twelve times the wait, so the plain timer is standing still and not just
    // slow.
    for (int i = 0; i < 60; ++i) tree.frame(0.1);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(always, 1);
    tree.paused = false;
    // Six frames give 0.6 s, one frame more than the wait needs, so rounding in the summed steps
    // cannot decide the result.
    for (int i = 0; i < 6; ++i) tree.frame(0.1);
    EXPECT_EQ(plain, 1);
}

TEST(Scheduler, OwnedWaitEndsItsChainWhenOwnerIsFreed) {
    SceneTree tree;
    Node* owner = tree.root()->make_child<Node>("owner");
    bool resumed = false, destroyed = false;
    struct Flag {
        bool* f;
        ~Flag() { *f = true; }
    };
    spawn([](Node* o, bool* r, bool* d) -> Task<void> {
        // The guard lives in the coroutine's own frame. Its destructor runs when that frame is
        // destroyed, even if the code after the wait never does, which is how the test sees the
        // cancelling.
        Flag guard{d};
        co_await wait(o, 1.0);
        *r = true;
    }(owner, &resumed, &destroyed));
    owner->queue_free();
    tree.frame(0.1);  // freed at the end of this frame
    tree.frame(0.1);  // the timer notices and cancels the chain
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(tree.scheduler().root_count(), 0u);
}

TEST(Scheduler, TreeShutdownDestroysWaitingCoroutines) {
    bool destroyed = false;
    struct Flag {
        bool* f;
        ~Flag() { *f = true; }
    };
    {
        // The inner scope ends the tree while the coroutine still has 99.9 s to wait, so only the
        // tree's destruction can set the flag.
        SceneTree tree;
        spawn([](bool* d) -> Task<void> {
            Flag guard{d};
            co_await wait(100.0);
        }(&destroyed));
        tree.frame(0.1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(Signals, OwnerDeathDropsConnectionAndNextResumes) {
    SceneTree tree;
    Signal<int> sig;
    int sum = 0;
    // The node is owned here and is not in the tree, so reset destroys it at once instead of at
    // the end of a frame.
    auto owner = std::make_unique<Node>("o");
    sig.connect(owner.get(), [&](int v) { sum += v; });
    sig.emit(2);
    owner.reset();
    sig.emit(5);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(sig.connection_count(), 0u);

    int woke = 0;
    spawn([](Signal<int>* s, int* w) -> Task<void> {
        co_await s->next();
        ++*w;
        co_await s->next();
        ++*w;
    }(&sig, &woke));
    // The emit itself resumes the coroutine, without a frame. The coroutine then waits for the
    // signal again and must not be woken twice by one emit, so the count is 1 here and 2 after the
    // second.
    sig.emit(1);
    EXPECT_EQ(woke, 1);
    sig.emit(1);
    EXPECT_EQ(woke, 2);
}

TEST(Signals, ConnectDuringEmitWaitsForNextEmit) {
    Signal<> sig;
    int calls = 0;
    sig.connect([&] {
        ++calls;
        // The second emit runs the outer handler again (1 + 1) and the handler added by the first
        // emit (+ 10), which makes 12. The one added during the second emit is not called yet.
        sig.connect([&] { calls += 10; });
    });
    sig.emit();
    EXPECT_EQ(calls, 1);
    sig.emit();
    EXPECT_EQ(calls, 12);
}

TEST(NodeTree, PauseModesAndQueueFree) {
    struct Counter : Node {
        int n = 0;
        void process(double) override { ++n; }
    };
    SceneTree tree;
    auto* pausable = tree.root()->make_child<Counter>();
    auto* ui = tree.root()->make_child<Node>("ui");
    ui->process_mode = ProcessMode::ALWAYS;
    // Sets no process mode of its own: it keeps running in a paused tree because of its parent's
    // ALWAYS.
    auto* under_ui = ui->make_child<Counter>();
    tree.paused = true;
    tree.frame(0.1);
    EXPECT_EQ(pausable->n, 0);
    EXPECT_EQ(under_ui->n, 1);
    tree.paused = false;
    WeakRef<Node> ref(pausable);
    pausable->queue_free();
    EXPECT_TRUE(ref);  // still valid during the frame
    tree.frame(0.1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(tree.root()->child_count(), 1u);
}

TEST(Tweens, SequenceParallelAndPause) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("n");
    double a = 0, b = 0;
    bool done = false;
    Tween* t = tree.create_tween(n);
    t->prop<double>([&](const double& v) { a = v; }, 0.0, 10.0, 1.0);
    // parallel starts this step together with the one before. After 0.5 s a is halfway at 5 while
    // b has already reached its end, and the callback comes only after both.
    t->parallel().prop<double>([&](const double& v) { b = v; }, 0.0, 1.0, 0.5);
    t->callback([&] { done = true; });
    t->finished.connect([&] { done = done && true; });
    tree.frame(0.5);
    EXPECT_NEAR(a, 5.0, 1e-9);
    EXPECT_NEAR(b, 1.0, 1e-9);
    tree.paused = true;
    tree.frame(0.5);
    EXPECT_NEAR(a, 5.0, 1e-9);
    tree.paused = false;
    tree.frame(0.5);
    EXPECT_NEAR(a, 10.0, 1e-9);
    // Now 1.01 s have passed without counting the paused frame, enough for the one-second step and
    // the callback behind it. The tree then drops the finished tween.
    tree.frame(0.01);
    EXPECT_TRUE(done);
    EXPECT_EQ(tree.tween_count(), 0u);
}

TEST(NodeTree, NothingMoreRunsInTheFrameAfterAQuitRequest) {
    // Whatever asks to quit, coroutines, timers, nodes and tweens later in the same frame stay
    // still, so the last thing a developer mode printed is the last line of the run.
    struct Quitter : Node {
        void process(double) override { tree()->quit(3); }
    };
    struct Counter : Node {
        int n = 0;
        void process(double) override { ++n; }
    };
    enum class Who { NODE, FRAME_WAIT, TIMER };
    for (Who who : {Who::NODE, Who::FRAME_WAIT, Who::TIMER}) {
        SCOPED_TRACE(int(who));
        SceneTree tree;
        std::vector<std::string> log;
        // The quitting node must be made before the counter, because the counter is expected not
        // to run after it in the same frame.
        if (who == Who::NODE) tree.root()->make_child<Quitter>();
        auto* late_node = tree.root()->make_child<Counter>();
        // The quitting coroutines are spawned before the two that log, so they wake first. Spawned
        // later, they would find the log already written.
        if (who == Who::FRAME_WAIT)
            spawn([](SceneTree* t) -> Task<void> {
                co_await next_frame();
                t->quit(3);
            }(&tree));
        if (who == Who::TIMER)
            spawn([](SceneTree* t) -> Task<void> {
                co_await wait(0.05);
                t->quit(3);
            }(&tree));
        spawn([](std::vector<std::string>* l) -> Task<void> {
            co_await next_frame();
            l->push_back("frame wait");
        }(&log));
        spawn([](std::vector<std::string>* l) -> Task<void> {
            co_await wait(0.05);
            l->push_back("timer");
        }(&log));
        double tweened = 0.0;
        tree.create_tween(nullptr)->method([&](double f) { tweened = f; }, 0.5);
        // One frame of 0.1 s makes the frame waits and both 0.05 s timers due together, so only
        // the quit request can hold the later ones back.
        tree.frame(0.1);
        EXPECT_TRUE(tree.quit_requested());
        EXPECT_EQ(tree.exit_code(), 3);
        // frame waits run before timers: only a timer's request leaves them done
        EXPECT_EQ(log, who == Who::TIMER ? std::vector<std::string>{"frame wait"} : std::vector<std::string>{});
        EXPECT_EQ(tweened, 0.0);
        EXPECT_EQ(late_node->n, who == Who::NODE ? 0 : 1);  // nodes run before waits and timers
    }
}
