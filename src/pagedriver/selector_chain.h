#pragma once
// A selector string as the steps of a locator chain.

#include <string>
#include <vector>

#include "pagedriver/locator.h"

namespace pagedriver {

// The control parts of a chain (see locator.h).
inline constexpr const char* kEnterFrame = "control=enter-frame";
inline constexpr const char* kEnterShadowRoot = "control=enter-shadow-root";

// Splits selector at its top-level ">>" (outside quotes, brackets and
// parentheses) into steps: "nth=N" narrows the step before it, the control
// parts become steps of their kind, everything else is one query step.
// Throws SelectorError for an empty part, a control part with no element
// before it or nothing after it, or nth= without a whole number.
std::vector<Locator::Step> parse_selector_chain(const std::string& selector);

// Appends the steps of selector to steps (a locator's chain) and checks the
// joined chain.
void append_selector_chain(std::vector<Locator::Step>& steps, const std::string& selector);

}  // namespace pagedriver
