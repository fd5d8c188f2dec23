#pragma once
// Adapter names and the adapters they make.

#include <memory>
#include <string>
#include <vector>

#include "adapters/publish_adapter.h"

namespace qc {

// "dry-run" then the five browser adapters, in platform order.
const std::vector<std::string>& adapter_names();

// A new adapter for `name`; ValidationError "unknown adapter: NAME" otherwise.
std::unique_ptr<PublishAdapter> make_adapter(const std::string& name);

}  // namespace qc
