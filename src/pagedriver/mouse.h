#pragma once
#include <string>

namespace pagedriver {

class PageSession;

enum class MouseButton { Left, Right, Middle };

// Mouse events at viewport coordinates (CSS pixels).
class Mouse {
public:
    // Moves to (x, y), presses and releases the button there.
    void click(double x, double y, MouseButton button = MouseButton::Left, int click_count = 1);
    void move(double x, double y);
    void down(MouseButton button = MouseButton::Left, int click_count = 1);
    void up(MouseButton button = MouseButton::Left, int click_count = 1);

private:
    friend class Page;
    explicit Mouse(PageSession& session) : session_(session) {}
    PageSession& session_;
};

}  // namespace pagedriver
