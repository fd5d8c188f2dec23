/*
 * Names a caught exception by asking the error itself first, then the registered resolvers in
 * order of registration, then falling back to a generic name.
 */
#include "core/errors.h"

#include <mutex>
#include <new>
#include <vector>

namespace qc {

namespace {
std::mutex resolvers_mutex;
std::vector<ErrorKindResolver>& resolvers() {
    // Built on first use, so a registration made during static initialisation finds a ready list.
    static std::vector<ErrorKindResolver> list;
    return list;
}
}  // namespace

void add_error_kind_resolver(ErrorKindResolver resolver) {
    std::lock_guard lock(resolvers_mutex);
    for (auto known : resolvers())
        if (known == resolver) return;
    resolvers().push_back(resolver);
}

std::string error_kind(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->kind();
    {
        // Resolvers run with this non-recursive mutex held, so one must not call
        // add_error_kind_resolver.
        std::lock_guard lock(resolvers_mutex);
        for (auto resolve : resolvers()) {
            std::string kind = resolve(error);
            if (!kind.empty()) return kind;
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "MemoryError";
    return "RuntimeError";
}

std::string describe_error(const std::exception& error) {
    return error_kind(error) + ": " + error.what();
}

}  // namespace qc
