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

// States of a page's main-frame document that navigations wait for.
enum class LoadState {
    DomContentLoaded,  // the document is parsed and its deferred scripts ran
    Load,              // its images, styles and frames have loaded too
};

// "domcontentloaded", "load": the names used in messages.
std::string load_state_name(LoadState state);

// Action time-out used when a caller passes none, in milliseconds.
inline constexpr int kDefaultTimeoutMs = 30000;

}  // namespace pagedriver
