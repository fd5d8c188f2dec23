#pragma once
// The error of a run step that could not be done as the task asks (a cover
// that could not be set, a time the page did not keep): the run stops before
// the publish click and its message says what to do.

#include "core/errors.h"

namespace qc {

class PublishStepRefused : public Error {
public:
    explicit PublishStepRefused(const std::string& message) : Error(message) {}
    std::string kind() const override { return "PublishStepRefused"; }
};

}  // namespace qc
