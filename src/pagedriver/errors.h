#pragma once
// Errors of the browser layer. Every error carries a stable kind name so that
// callers can record it as "Kind: message" without knowing the class.

#include <stdexcept>
#include <string>

namespace pagedriver {

// Base of every error this library raises.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual std::string kind() const { return "Error"; }
};

#define PAGEDRIVER_DECLARE_ERROR(Name, Base)                              \
    class Name : public Base {                                            \
    public:                                                               \
        explicit Name(const std::string& message) : Base(message) {}      \
        std::string kind() const override { return #Name; }               \
    };

// A wait or an action did not complete within its time-out. The message names
// the operation, the selector (where there is one) and the time-out in ms.
PAGEDRIVER_DECLARE_ERROR(TimeoutError, Error)
// The browser exited, crashed, or the context was closed (possibly by another
// thread) while the call was pending or before it started.
PAGEDRIVER_DECLARE_ERROR(BrowserClosedError, Error)
// The page (tab) the call addresses was closed.
PAGEDRIVER_DECLARE_ERROR(TargetClosedError, Error)
// The browser could not be started or connected to. The message carries the
// browser's own reason (its standard error output) where it gave one.
PAGEDRIVER_DECLARE_ERROR(LaunchError, Error)
// The profile folder is in use by another running browser.
PAGEDRIVER_DECLARE_ERROR(ProfileInUseError, LaunchError)
// A single-element action matched more than one element on a locator that was
// not narrowed with first(), last() or nth().
PAGEDRIVER_DECLARE_ERROR(StrictModeError, Error)
// A selector string that is not one of the supported forms.
PAGEDRIVER_DECLARE_ERROR(SelectorError, Error)
// A script passed to evaluate() threw, or its result could not be returned.
PAGEDRIVER_DECLARE_ERROR(EvaluationError, Error)
// Navigation failed (for example the address could not be resolved).
PAGEDRIVER_DECLARE_ERROR(NavigationError, Error)
// The element does not support the action (fill on a checkbox, files on a
// non-file input, input_value on a div, ...).
PAGEDRIVER_DECLARE_ERROR(ElementError, Error)
// The browser answered a protocol command with an error.
PAGEDRIVER_DECLARE_ERROR(ProtocolError, Error)

#undef PAGEDRIVER_DECLARE_ERROR

}  // namespace pagedriver
