#pragma once

namespace pagedriver {

// The selector engine script (selector_engine.js), evaluated once in each
// page's isolated world. It defines the hidden global __pagedriver.
const char* selector_engine_source();

}  // namespace pagedriver
