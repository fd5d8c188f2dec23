/*
 * Turns mouse calls into Input.dispatchMouseEvent commands on the page's session. The pointer
 * position is kept in the session, where move() stores it and down() and up() read it back, so a
 * press lands where the last move ended. click() strings the three together.
 */
#include "pagedriver/mouse.h"

#include "pagedriver/page_session.h"

namespace pagedriver {

namespace {

const char* button_name(MouseButton button) {
    switch (button) {
    case MouseButton::Left: return "left";
    case MouseButton::Right: return "right";
    case MouseButton::Middle: return "middle";
    }
    return "left";
}

// The protocol's "buttons" field is a bit mask of the buttons held down, while "button" names the
// one that changed.
int button_bit(MouseButton button) {
    switch (button) {
    case MouseButton::Left: return 1;
    case MouseButton::Right: return 2;
    case MouseButton::Middle: return 4;
    }
    return 1;
}

}  // namespace

void Mouse::move(double x, double y) {
    session_.mouse_x = x;
    session_.mouse_y = y;
    session_.send("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
}

void Mouse::down(MouseButton button, int click_count) {
    session_.send("Input.dispatchMouseEvent", {{"type", "mousePressed"},
                                               {"x", session_.mouse_x},
                                               {"y", session_.mouse_y},
                                               {"button", button_name(button)},
                                               {"buttons", button_bit(button)},
                                               {"clickCount", click_count}});
}

void Mouse::up(MouseButton button, int click_count) {
    session_.send("Input.dispatchMouseEvent", {{"type", "mouseReleased"},
                                               {"x", session_.mouse_x},
                                               {"y", session_.mouse_y},
                                               {"button", button_name(button)},
                                               {"buttons", 0},
                                               {"clickCount", click_count}});
}

void Mouse::click(double x, double y, MouseButton button, int click_count) {
    move(x, y);
    // A double click (click_count 2) sends press 1, release 1, press 2, release 2; a count of 0
    // just moves the pointer.
    for (int count = 1; count <= click_count; ++count) {
        down(button, count);
        up(button, count);
    }
}

}  // namespace pagedriver
