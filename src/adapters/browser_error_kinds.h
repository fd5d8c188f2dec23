#pragma once
// Lets errors of the browser layer be recorded with their own kind names
// ("TimeoutError: ...") wherever Quillcast describes an error.

namespace qc {

// Registers the resolver once; calling it again changes nothing.
void register_browser_error_kinds();

}  // namespace qc
