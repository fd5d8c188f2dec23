#pragma once
// The US keyboard layout: what the browser needs to know about a key to
// produce the same events a real key press would.

#include <optional>
#include <string>

namespace pagedriver {

struct KeyDefinition {
    std::string key;   // DOM key value, e.g. "a", "A", "Enter"
    std::string code;  // DOM code, e.g. "KeyA", "Enter"
    int key_code = 0;  // Windows virtual key code
    std::string text;  // text the key inserts; empty for none
    int location = 0;  // 1 for the left modifier keys
};

// Modifier bits of the protocol's Input events.
inline constexpr int kModifierAlt = 1;
inline constexpr int kModifierControl = 2;
inline constexpr int kModifierMeta = 4;
inline constexpr int kModifierShift = 8;

// The definition of a key name ("Enter", "a", "#", "F5"); nothing when the
// layout has no such key. "ControlOrMeta" is Meta on macOS, Control elsewhere.
std::optional<KeyDefinition> find_key(const std::string& name);

// The modifier bit of a modifier key name, 0 for other keys.
int modifier_bit(const std::string& name);

}  // namespace pagedriver
