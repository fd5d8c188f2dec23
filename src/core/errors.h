#pragma once
// The error kinds every layer raises. Wherever a caught error is recorded or
// shown it is written as "Kind: message" (see describe_error).

#include <exception>
#include <stdexcept>
#include <string>

namespace qc {

// Base of all Quillcast errors: a message plus a stable kind name.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual std::string kind() const { return "Error"; }
};

#define QC_DECLARE_ERROR(Name, Base)                                      \
    class Name : public Base {                                            \
    public:                                                               \
        explicit Name(const std::string& message) : Base(message) {}      \
        std::string kind() const override { return #Name; }               \
    };

// Invalid input: a bad value, field, format, path or reference. Exit code 2.
QC_DECLARE_ERROR(ValidationError, Error)
// A stored task, input file or folder that does not exist.
QC_DECLARE_ERROR(NotFoundError, Error)
// A video id the materials library lacks.
QC_DECLARE_ERROR(KeyNotFoundError, Error)
// A file or folder that could not be created, read, written or renamed.
QC_DECLARE_ERROR(FileSystemError, Error)
// A record whose JSON has the wrong shape (for example an array, not an object).
QC_DECLARE_ERROR(TypeError, Error)
// A task (or queue) that another process is running right now.
QC_DECLARE_ERROR(BusyError, Error)
// A run stopped on the user's request.
QC_DECLARE_ERROR(CancelledError, Error)

#undef QC_DECLARE_ERROR

// Kind name of any exception: ours carry one; layers with error classes of
// their own (the browser layer) register a resolver; others get a generic name.
std::string error_kind(const std::exception& error);

// A resolver returns the kind name of errors it knows, or an empty string.
using ErrorKindResolver = std::string (*)(const std::exception&);
void add_error_kind_resolver(ErrorKindResolver resolver);

// "Kind: message", the form in which errors are recorded and shown.
std::string describe_error(const std::exception& error);

}  // namespace qc
