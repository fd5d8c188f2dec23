/*
 * Turns a key name into the values a key event needs, using a table for named keys, arithmetic for
 * function keys and letters, and a second table for other printable characters. find_key() tries
 * them in that order and returns nothing if none fits. modifier_bit() answers separately which bit
 * a modifier name stands for, and both resolve "ControlOrMeta" by platform in the same way.
 */
#include "pagedriver/key_definitions.h"

#include <map>

namespace pagedriver {

namespace {

// The value side of the named key table, where the DOM key value is the map's key. An empty text
// means that the key inserts nothing.
struct NamedKey {
    const char* code;
    int key_code;
    const char* text;
    int location;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Modifier names stand for the left-hand keys, hence the codes ending in Left and location
// 1.
const std::map<std::string, NamedKey>& named_keys() {
    static const std::map<std::string, NamedKey> keys = {
        {"Enter", {"Enter", 13, "\r", 0}},      {"Tab", {"Tab", 9, "", 0}},
        {"Backspace", {"Backspace", 8, "", 0}}, {"Delete", {"Delete", 46, "", 0}},
        {"Escape", {"Escape", 27, "", 0}},      {"Insert", {"Insert", 45, "", 0}},
        {"ArrowLeft", {"ArrowLeft", 37, "", 0}}, {"ArrowUp", {"ArrowUp", 38, "", 0}},
        {"ArrowRight", {"ArrowRight", 39, "", 0}}, {"ArrowDown", {"ArrowDown", 40, "", 0}},
        {"Home", {"Home", 36, "", 0}},          {"End", {"End", 35, "", 0}},
        {"PageUp", {"PageUp", 33, "", 0}},      {"PageDown", {"PageDown", 34, "", 0}},
        {"Shift", {"ShiftLeft", 16, "", 1}},    {"Control", {"ControlLeft", 17, "", 1}},
        {"Alt", {"AltLeft", 18, "", 1}},        {"Meta", {"MetaLeft", 91, "", 1}},
        {"Space", {"Space", 32, " ", 0}},
    };
    return keys;
}

// Printable characters: base and shifted character per physical key.
struct PrintableKey {
    char base;
    char shifted;
    const char* code;
    int key_code;
};

// Letters are left out because find_key() computes them.
const PrintableKey kPrintable[] = {
    {'`', '~', "Backquote", 192},   {'1', '!', "Digit1", 49},      {'2', '@', "Digit2", 50},
    {'3', '#', "Digit3", 51},       {'4', '$', "Digit4", 52},      {'5', '%', "Digit5", 53},
    {'6', '^', "Digit6", 54},       {'7', '&', "Digit7", 55},      {'8', '*', "Digit8", 56},
    {'9', '(', "Digit9", 57},       {'0', ')', "Digit0", 48},      {'-', '_', "Minus", 189},
    {'=', '+', "Equal", 187},       {'[', '{', "BracketLeft", 219}, {']', '}', "BracketRight", 221},
    {'\\', '|', "Backslash", 220},  {';', ':', "Semicolon", 186},  {'\'', '"', "Quote", 222},
    {',', '<', "Comma", 188},       {'.', '>', "Period", 190},     {'/', '?', "Slash", 191},
    {' ', ' ', "Space", 32},
};

}  // namespace

// Matching is case-sensitive, and an empty name or a single multi-byte character gives nothing.
std::optional<KeyDefinition> find_key(const std::string& name) {
    std::string key = name;
    if (key == "ControlOrMeta") {
#ifdef __APPLE__
        key = "Meta";
#else
        key = "Control";
#endif
    }
    if (auto found = named_keys().find(key); found != named_keys().end()) {
        const NamedKey& named = found->second;
        // Space is the one named key whose DOM key value, a blank, differs from its name.
        return KeyDefinition{key == "Space" ? " " : key, named.code, named.key_code, named.text, named.location};
    }
    // The length check lets a plain "F" fall through to the letters. The key codes are
    // consecutive, so F1 gives 112 and F12 gives 123.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = std::atoi(key.c_str() + 1);
        if (number >= 1 && number <= 12) return KeyDefinition{key, key, 111 + number, "", 0};
    }
    if (key.size() != 1) return std::nullopt;
    char c = key[0];
    // Both cases share the physical key and differ in key and text: "a" and "A" both give KeyA and
    // 65.
    if (c >= 'a' && c <= 'z')
        return KeyDefinition{key, std::string("Key") + static_cast<char>(c - 'a' + 'A'), c - 'a' + 65, key, 0};
    if (c >= 'A' && c <= 'Z') return KeyDefinition{key, std::string("Key") + c, c - 'A' + 65, key, 0};
    // Line breaks in typed text become the Enter key.
    if (c == '\n' || c == '\r') return find_key("Enter");
    for (const auto& printable : kPrintable) {
        // A shifted character keeps its own text but takes the code of its physical key: "#" gives
        // Digit3 and 51 with the text "#".
        if (c == printable.base || c == printable.shifted)
            return KeyDefinition{key, printable.code, printable.key_code, key, 0};
    }
    return std::nullopt;
}

// Must agree with find_key() on "ControlOrMeta", since Keyboard::down() takes the key from one and
// the held bit from the other.
int modifier_bit(const std::string& name) {
    if (name == "Alt") return kModifierAlt;
    if (name == "Control") return kModifierControl;
    if (name == "Meta") return kModifierMeta;
    if (name == "Shift") return kModifierShift;
    if (name == "ControlOrMeta") {
#ifdef __APPLE__
        return kModifierMeta;
#else
        return kModifierControl;
#endif
    }
    return 0;
}

}  // namespace pagedriver
