#pragma once
// The video upload of a run did not finish: the platform showed an upload
// error, the upload stopped advancing, or the platform kept saying it was
// unfinished. Its message names the last percentage seen and what to do.

#include "core/errors.h"

namespace qc {

class VideoUploadError : public Error {
public:
    explicit VideoUploadError(const std::string& message) : Error(message) {}
    std::string kind() const override { return "VideoUploadError"; }
};

}  // namespace qc
