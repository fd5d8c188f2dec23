/*
 * Gives the error describer a resolver that asks browser errors for their own kind.
 */
#include "adapters/browser_error_kinds.h"

#include "core/errors.h"
#include "pagedriver/errors.h"

namespace qc {

namespace {

// An empty text means the error is not from the browser layer.
std::string pagedriver_kind(const std::exception& error) {
    if (const auto* browser_error = dynamic_cast<const pagedriver::Error*>(&error)) return browser_error->kind();
    return {};
}

}  // namespace

void register_browser_error_kinds() { add_error_kind_resolver(&pagedriver_kind); }

}  // namespace qc
