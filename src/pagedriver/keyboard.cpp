/*
 * Turns key names, chords and text into input commands for one page session. press() splits a
 * chord and builds on down() and up(), which update the held modifiers in the session and send one
 * event each. type() sends a down and up pair for each character the layout knows and falls back
 * to insert_text() for the rest. Because the held modifiers live in the session, a modifier left
 * down affects later calls too.
 */
#include "pagedriver/keyboard.h"

#include <vector>

#include "pagedriver/errors.h"
#include "pagedriver/key_definitions.h"
#include "pagedriver/page_session.h"

namespace pagedriver {

namespace {

// "Control+A" -> {"Control", "A"}; a "+" right after a separator is the key.
std::vector<std::string> split_chord(const std::string& chord) {
    // The search for a separator starts one character past the start of each key, so a key is
    // never empty and may itself be "+". "Control++" finds the separator at 7, takes "Control",
    // and then takes the "+" at 8 as the key.
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < chord.size()) {
        size_t plus = chord.find('+', start + 1);
        if (plus == std::string::npos) plus = chord.size();
        keys.push_back(chord.substr(start, plus - start));
        start = plus + 1;
    }
    return keys;
}

KeyDefinition require_key(const std::string& name) {
    auto key = find_key(name);
    if (!key) throw Error("Unknown key: \"" + name + "\"");
    return *key;
}

// Splits UTF-8 text into characters (code point sequences).
std::vector<std::string> utf8_characters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 starts two bytes, 0xE4 three and
        // 0xF0 four. A stray continuation byte counts as one character, so the loop always
        // advances, and substr() clips a sequence cut off at the end.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

// Sends one event, with text only on a key down that produces some. Shift doesn't suppress text:
// modifiers 8 leave 0 after masking, while Control with Shift (10) leaves 2 and makes the event a
// rawKeyDown.
void dispatch_key(PageSession& session, const char* type, const KeyDefinition& key, int modifiers) {
    nlohmann::json params = {{"type", type},
                             {"modifiers", modifiers},
                             {"key", key.key},
                             {"code", key.code},
                             {"windowsVirtualKeyCode", key.key_code},
                             {"nativeVirtualKeyCode", key.key_code},
                             {"location", key.location}};
    // With Control, Alt or Meta held a key produces no text; the page sees a
    // shortcut, as with a real keyboard.
    bool produces_text = !key.text.empty() && (modifiers & ~kModifierShift) == 0;
    if (std::string(type) == "keyDown") {
        if (produces_text) {
            params["text"] = key.text;
            params["unmodifiedText"] = key.text;
        } else {
            params["type"] = "rawKeyDown";
        }
    }
    session.send("Input.dispatchKeyEvent", params);
}

}  // namespace

void Keyboard::down(const std::string& key_name) {
    KeyDefinition key = require_key(key_name);
    // The bit is set before sending, so the key down of Shift itself already reports Shift as
    // held.
    session_.held_modifiers |= modifier_bit(key_name);
    dispatch_key(session_, "keyDown", key, session_.held_modifiers);
}

void Keyboard::up(const std::string& key_name) {
    KeyDefinition key = require_key(key_name);
    // The bit is cleared first, so the key up of a modifier no longer reports it as held.
    session_.held_modifiers &= ~modifier_bit(key_name);
    dispatch_key(session_, "keyUp", key, session_.held_modifiers);
}

void Keyboard::press(const std::string& key_or_chord, int delay_ms) {
    std::vector<std::string> keys = split_chord(key_or_chord);
    if (keys.empty()) throw Error("Unknown key: \"" + key_or_chord + "\"");
    // All names are checked before the first key goes down, so an unknown key throws without
    // leaving modifiers held.
    for (const auto& key : keys) require_key(key);
    std::string main_key = keys.back();
    keys.pop_back();
    // Modifiers go down in the order written and come up in reverse, so "Control+Shift+a" releases
    // A, then Shift, then Control.
    for (const auto& modifier : keys) down(modifier);
    // Shift with a letter gives the capital, as on a keyboard.
    if ((session_.held_modifiers & kModifierShift) && main_key.size() == 1 && main_key[0] >= 'a' && main_key[0] <= 'z')
        main_key[0] = static_cast<char>(main_key[0] - 'a' + 'A');
    // By now the main key of "Shift+a" has become "A", so the event carries the capital as its key
    // and text. A Shift held by an earlier down() has the same effect.
    down(main_key);
    if (delay_ms > 0) session_.sleep(delay_ms);
    up(main_key);
    for (auto modifier = keys.rbegin(); modifier != keys.rend(); ++modifier) up(*modifier);
}

void Keyboard::type(const std::string& text, int delay_ms) {
    bool first = true;
    for (const std::string& character : utf8_characters(text)) {
        // The delay falls between characters only, so three characters wait twice.
        if (!first && delay_ms > 0) session_.sleep(delay_ms);
        first = false;
        if (auto key = find_key(character); key && character.size() == 1) {
            // Dispatches directly and leaves the held modifiers as they are: a typed "A" sends the
            // capital without pressing Shift, and a Control still held from down() turns the
            // characters into shortcuts.
            dispatch_key(session_, "keyDown", *key, session_.held_modifiers);
            dispatch_key(session_, "keyUp", *key, session_.held_modifiers);
        } else {
            insert_text(character);
        }
    }
}

void Keyboard::insert_text(const std::string& text) {
    session_.send("Input.insertText", {{"text", text}});
}

}  // namespace pagedriver
