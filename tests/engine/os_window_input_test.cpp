// The desktop window's events become the engine's own: mouse in window points with the window's
// size, fingers scaled from fractions to the touched window, mouse events made up from touches
// dropped, keys named, window and program events kept; the display hands them to on_input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/os/sdl_display.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

namespace {

// A hidden 90 x 160 window of the off-screen driver (no GL needed to turn events).
struct WindowInput : ::testing::Test {
    // The driver name has to be in the environment before the video subsystem starts, because SDL
    // picks its driver then. A fatal failure or a skip in here keeps the test body from running,
    // but TearDown still runs.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            inited = true;
            window = SDL_CreateWindow("input test", 0, 0, 90, 160, SDL_WINDOW_HIDDEN);
        }
        // Covers both a failed start and a failed window creation, since window stays null in
        // either case. In CI this is a failure, so a broken setup can't pass as a skip; elsewhere
        // the test is skipped.
        if (!window) {
            const std::string why = std::string("no window: ") + SDL_GetError();
            if (in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        id = SDL_GetWindowID(window);
    }
    // Either step of SetUp may have failed, so each is undone only if it succeeded. The window
    // goes before the subsystem that owns it.
    void TearDown() override {
        if (window) SDL_DestroyWindow(window);
        if (inited) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* window = nullptr;
    bool inited = false;
    uint32_t id = 0;
};

// SDL_Event is a union, so it is zeroed whole before the button fields are set. A which of 0
// stands for a real mouse; SDL_TOUCH_MOUSEID marks an event SDL made up from a touch.
SDL_Event mouse_button(uint32_t type, uint8_t button, int x, int y, uint32_t window, uint32_t which = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = window;
    e.button.which = which;
    return e;
}

// Only the keycode is filled in and the scancode stays zero, so the engine key must be found from
// keysym.sym.
SDL_Event key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// The window id and both data fields stay zero, so a size reported for such an event can't have
// come from the event itself.
SDL_Event window_event(uint8_t what) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

}  // namespace

TEST_F(WindowInput, MouseKeepsWindowPointsAndTouchEchoesAreDropped) {
    InputEvent out;
    ASSERT_TRUE(sdl_input_event(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, id), window, out));
    EXPECT_EQ(out.kind, InputKind::POINTER_DOWN);
    EXPECT_EQ(out.pointer, PointerType::MOUSE);
    EXPECT_EQ(out.button, BUTTON_LEFT);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    EXPECT_FLOAT_EQ(out.view_w, 90.0f);
    EXPECT_FLOAT_EQ(out.view_h, 160.0f);
    ASSERT_TRUE(sdl_input_event(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2, id), window, out));
    EXPECT_EQ(out.kind, InputKind::POINTER_UP);
    EXPECT_EQ(out.button, BUTTON_RIGHT);
    // An unknown window: the size is left unknown rather than guessed.
    ASSERT_TRUE(sdl_input_event(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5, 0), window, out));
    EXPECT_EQ(out.button, BUTTON_MIDDLE);
    EXPECT_FLOAT_EQ(out.view_w, 0.0f);
    // Mouse events that SDL makes up from touches are left to the finger events.
    EXPECT_FALSE(sdl_input_event(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 10, id, SDL_TOUCH_MOUSEID),
                                 window, out));
    EXPECT_FALSE(sdl_input_event(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 10, id, SDL_TOUCH_MOUSEID),
                                 window, out));
    SDL_Event motion;
    SDL_zero(motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(sdl_input_event(motion, window, out));
    // The same motion is now accepted: the source alone decided the rejection above.
    motion.motion.which = 0;
    motion.motion.x = 33;
    motion.motion.windowID = id;
    ASSERT_TRUE(sdl_input_event(motion, window, out));
    EXPECT_EQ(out.kind, InputKind::POINTER_MOVE);
    EXPECT_FLOAT_EQ(out.x, 33.0f);
}

TEST_F(WindowInput, FingersAreScaledToTheWindowAndKeepTheirId) {
    struct Case {
        uint32_t type;
        InputKind kind;
    };
    for (const Case c : {Case{SDL_FINGERDOWN, InputKind::POINTER_DOWN}, Case{SDL_FINGERMOTION, InputKind::POINTER_MOVE},
                         Case{SDL_FINGERUP, InputKind::POINTER_UP}}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = c.type;
        e.tfinger.fingerId = 7;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.25f;
        e.tfinger.windowID = 0;  // not named: the display's own window is the one touched
        InputEvent out;
        ASSERT_TRUE(sdl_input_event(e, window, out)) << c.type;
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.pointer, PointerType::TOUCH);
        EXPECT_EQ(out.pointer_id, 7);
        // SDL gives finger positions as fractions of the window: 0.5 * 90 = 45 across and 0.25 *
        // 160 = 40 down.
        EXPECT_FLOAT_EQ(out.x, 45.0f);
        EXPECT_FLOAT_EQ(out.y, 40.0f);
        EXPECT_FLOAT_EQ(out.view_w, 90.0f);
        EXPECT_FLOAT_EQ(out.view_h, 160.0f);
    }
}

TEST_F(WindowInput, KeysAndWindowEventsAreNamed) {
    struct KeyCase {
        SDL_Keycode sym;
        Key key;
    };
    // Escape and the system back key stay two different keys. Caps Lock has no engine name, yet
    // its event is still delivered, as UNKNOWN, instead of being dropped.
    const KeyCase keys[] = {
        {SDLK_ESCAPE, Key::ESCAPE}, {SDLK_AC_BACK, Key::BACK}, {SDLK_RETURN, Key::ENTER}, {SDLK_SPACE, Key::SPACE},
        {SDLK_F1, Key::F1},         {SDLK_F3, Key::F3},        {SDLK_F12, Key::F12},      {SDLK_a, Key::A},
        {SDLK_z, Key::Z},           {SDLK_0, Key::NUM_0},      {SDLK_9, Key::NUM_9},      {SDLK_LEFT, Key::LEFT},
        {SDLK_CAPSLOCK, Key::UNKNOWN},
    };
    for (const KeyCase& c : keys) {
        InputEvent out;
        ASSERT_TRUE(sdl_input_event(key(c.sym), window, out)) << c.sym;
        EXPECT_EQ(out.kind, InputKind::KEY_DOWN) << c.sym;
        EXPECT_EQ(out.key, c.key) << c.sym;
        EXPECT_FALSE(out.repeat);
    }
    InputEvent out;
    ASSERT_TRUE(sdl_input_event(key(SDLK_SPACE, true), window, out));
    EXPECT_TRUE(out.repeat);

    // When used is false the kind is a filler and is not compared, as in the window-moved row.
    struct EventCase {
        SDL_Event e;
        bool used;
        InputKind kind;
    };
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_Event bg = quit;
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_Event fg = quit;
    fg.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_Event text = quit;
    text.type = SDL_TEXTINPUT;
    // The text field is a fixed array inside the event; one letter's few UTF-8 bytes and the
    // closing zero fit in it.
    std::strcpy(text.text.text, "ấ");
    const EventCase events[] = {
        {quit, true, InputKind::QUIT},
        {bg, true, InputKind::BACKGROUND},
        {fg, true, InputKind::FOREGROUND},
        {text, true, InputKind::TEXT},
        {window_event(SDL_WINDOWEVENT_FOCUS_LOST), true, InputKind::FOCUS_LOST},
        {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), true, InputKind::FOCUS_GAINED},
        {window_event(SDL_WINDOWEVENT_LEAVE), true, InputKind::POINTER_LEAVE},
        {window_event(SDL_WINDOWEVENT_SIZE_CHANGED), true, InputKind::RESIZE},
        {window_event(SDL_WINDOWEVENT_MOVED), false, InputKind::QUIT},
    };
    for (const EventCase& c : events) {
        InputEvent ev;
        // The number after the slash is a window event code only for SDL_WINDOWEVENT rows; for the
        // others it is whatever byte the union holds there.
        EXPECT_EQ(sdl_input_event(c.e, window, ev), c.used) << c.e.type << "/" << int(c.e.window.event);
        if (c.used) {
            EXPECT_EQ(ev.kind, c.kind) << c.e.type << "/" << int(c.e.window.event);
        }
    }
    InputEvent typed;
    ASSERT_TRUE(sdl_input_event(text, window, typed));
    EXPECT_EQ(typed.text, "ấ");
}

TEST(WindowDisplayInput, PolledEventsReachOnInputWithTheContentSize) {
    ZUL_REQUIRE_GL(gl, 90, 160);
    SceneTree tree;
    // Polled before on_input is set, so start-up events are drained and don't add to the count
    // checked below.
    gl.display->poll_events(tree);  // what the window produced on its own first
    std::vector<InputEvent> seen;
    gl.display->on_input = [&seen](const InputEvent& e) { seen.push_back(e); };
    // Differs from the 90 x 160 asked for above, so the resize check can tell the content size
    // from the window's.
    gl.display->set_capture_size(120, 80);
    SDL_Event f12 = key(SDLK_F12);
    SDL_PushEvent(&f12);
    SDL_Event resized = window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    // SDL copies a pushed event into its queue, so these locals needn't outlive the call.
    SDL_PushEvent(&resized);
    SDL_Event moved = window_event(SDL_WINDOWEVENT_MOVED);
    SDL_PushEvent(&moved);
    EXPECT_TRUE(gl.display->poll_events(tree));
    // Three events were pushed, but the move has no engine counterpart and never reaches on_input.
    // The assert also guards the indexing that follows.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, InputKind::KEY_DOWN);
    EXPECT_EQ(seen[0].key, Key::F12);
    EXPECT_EQ(seen[1].kind, InputKind::RESIZE);
    EXPECT_EQ(seen[1].width, 120);
    EXPECT_EQ(seen[1].height, 80);
    EXPECT_EQ(gl.display->content_width(), 120);
    EXPECT_EQ(gl.display->content_height(), 80);
    // A size of 0 x 0 ends the override, and the content width is the window's own again.
    gl.display->set_capture_size(0, 0);
    EXPECT_EQ(gl.display->content_width(), gl.display->width());
    // The callback holds a reference to the local seen, so it is cleared before that vector goes
    // away.
    gl.display->on_input = nullptr;
}
