#pragma once
#include <string>

namespace pagedriver {

// States a selector's first match can be waited for.
enum class WaitState {
    Attached,  // present in the document
    Detached,  // not present
    Visible,   // present, rendered, non-empty box and not visibility:hidden
    Hidden,    // not present or not visible
};

std::string wait_state_name(WaitState state);

// Action time-out used when a caller passes none, in milliseconds.
inline constexpr int kDefaultTimeoutMs = 30000;

}  // namespace pagedriver
