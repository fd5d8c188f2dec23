#pragma once
// What a browser run reads from its surroundings: the switches that let it
// run off Windows, and the descriptions recorded in its first step record.

#include <string>

namespace qc {

// PUBLISHER_BROWSER_ANY_OS set (not empty, not "0"): browser adapters run on
// systems other than Windows too.
bool browser_any_os_enabled();

// True when the environment variable `name` is a switch that is on
// (see switch_is_on).
bool environment_switch_on(const std::string& name);

// The program and the runtime it was built with, e.g. "Quillcast 0.1.0 (Qt 6.4.2)".
std::string runtime_version();

// One line naming the operating system and its version.
std::string operating_system_description();

}  // namespace qc
