// The engine's own input and window events, as every display backend delivers them (the desktop
// window, the browser page, a test). Plain data with no platform type in it: the interface and
// the game read only these, so a new backend needs nothing above the platform layer.
#pragma once
#include <cstdint>
#include <string>

namespace zul {

enum class InputKind : uint8_t {
    POINTER_DOWN,   // a mouse button or a finger went down at (x, y)
    POINTER_MOVE,   // the mouse or a finger moved to (x, y)
    POINTER_UP,     // the button or finger was released at (x, y)
    POINTER_LEAVE,  // the mouse left the window: nothing is under it any more
    WHEEL,          // the wheel turned by wheel_y notches (positive: away from the user) at (x, y)
    KEY_DOWN,       // a key went down (repeat: held down and repeated by the system)
    KEY_UP,
    TEXT,           // text typed (UTF-8 in `text`)
    RESIZE,         // the content size changed to width x height pixels
    FOCUS_LOST,     // the window no longer has the keyboard focus
    FOCUS_GAINED,
    BACKGROUND,     // the program is about to be hidden or suspended: save now
    FOREGROUND,     // the program is shown again
    QUIT,           // the user asked to close the program
};

enum class PointerType : uint8_t { MOUSE, TOUCH };

// Keys the engine names; others arrive as UNKNOWN with the backend's own code in `scancode`.
enum class Key : uint16_t {
    UNKNOWN,
    ESCAPE,
    BACK,  // the system's back key (phones)
    ENTER,
    SPACE,
    TAB,
    BACKSPACE,
    DELETE,
    LEFT,
    RIGHT,
    UP,
    DOWN,
    HOME,
    END,
    PAGE_UP,
    PAGE_DOWN,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    NUM_0,  // NUM_0 .. NUM_9 follow each other, as do A .. Z
    NUM_1,
    NUM_2,
    NUM_3,
    NUM_4,
    NUM_5,
    NUM_6,
    NUM_7,
    NUM_8,
    NUM_9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

// Mouse buttons as the interface counts them.
constexpr int BUTTON_LEFT = 1;
constexpr int BUTTON_MIDDLE = 2;
constexpr int BUTTON_RIGHT = 3;

// One event. Pointer positions are in window units (points on the desktop, CSS pixels in a
// page) with the window's size in the same units beside them in view_w x view_h, so that a
// receiver can map them onto the frame however it is fitted into the window; a size of zero
// means "unknown" (the receiver then takes the units as frame pixels).
struct InputEvent {
    InputKind kind = InputKind::POINTER_MOVE;
    // Pointer events and the wheel.
    PointerType pointer = PointerType::MOUSE;
    int64_t pointer_id = 0;  // the finger for touches (each finger keeps its id); 0 for the mouse
    int button = BUTTON_LEFT;
    float x = 0.0f;
    float y = 0.0f;
    float view_w = 0.0f;
    float view_h = 0.0f;
    float wheel_y = 0.0f;
    // Keys.
    Key key = Key::UNKNOWN;
    int scancode = 0;
    bool repeat = false;
    // TEXT: what was typed.
    std::string text;
    // RESIZE: the new content size in pixels.
    int width = 0;
    int height = 0;
};

}  // namespace zul
