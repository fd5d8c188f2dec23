#pragma once
#include <string>

namespace pagedriver {

class PageSession;

// Sends key events to the focused element of a page.
//
// Key names follow the DOM `key` values: "Enter", "Escape", "Backspace",
// "Delete", "Tab", "ArrowLeft", "Home", "End", "PageUp", "F1", single
// characters ("a", "A", "1", "#"), and the modifiers "Shift", "Control",
// "Alt", "Meta". A chord joins keys with "+": "Control+A", "Shift+Tab".
class Keyboard {
public:
    // Presses and releases a key or chord. Throws Error for an unknown key.
    void press(const std::string& key_or_chord, int delay_ms = 0);
    // Types text one character at a time (key down/up per character; text
    // outside the keyboard, such as CJK, is inserted per character), waiting
    // delay_ms between characters.
    void type(const std::string& text, int delay_ms = 0);
    // Inserts text as one input, without key events.
    void insert_text(const std::string& text);
    void down(const std::string& key);
    void up(const std::string& key);

private:
    friend class Page;
    explicit Keyboard(PageSession& session) : session_(session) {}
    PageSession& session_;
};

}  // namespace pagedriver
