/*
 * Maps wait and load states to their lower-case names.
 */
#include "pagedriver/wait_state.h"

namespace pagedriver {

std::string wait_state_name(WaitState state) {
    switch (state) {
    case WaitState::Attached: return "attached";
    case WaitState::Detached: return "detached";
    case WaitState::Visible: return "visible";
    case WaitState::Hidden: return "hidden";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a state that is not handled.
    return "visible";
}

std::string load_state_name(LoadState state) {
    return state == LoadState::Load ? "load" : "domcontentloaded";
}

}  // namespace pagedriver
