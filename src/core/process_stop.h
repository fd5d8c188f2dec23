#pragma once
// Ending a child program politely. The parent asks a process to stop
// (request_process_stop); a program that watches for that request
// (StopRequestWatch) cancels its work, closes what it opened and exits on its
// own. Killing (kill_process) is the last resort.
//
// On POSIX systems the request is SIGTERM (SIGINT and SIGHUP count too). On
// Windows, where a program without a console window receives no console
// signal, it is a named event of the process ("Local\QuillcastStop-<pid>"),
// and console control events (Ctrl+C, Ctrl+Break, closing) count too.

#include <memory>

#include "core/cancellation.h"

namespace qc {

using ProcessId = long long;

// While alive, a stop request to this process cancels `token` instead of
// ending the process at once. One watch at a time per process.
class StopRequestWatch {
public:
    explicit StopRequestWatch(CancellationToken& token);
    ~StopRequestWatch();
    StopRequestWatch(const StopRequestWatch&) = delete;
    StopRequestWatch& operator=(const StopRequestWatch&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Asks process `pid` to stop; false when the request could not be delivered
// (no such process, or on Windows a process that does not watch for it).
bool request_process_stop(ProcessId pid);

// Ends process `pid` at once; false when there was nothing to end.
bool kill_process(ProcessId pid);

// True while process `pid` runs (an ended process that was not yet reaped
// counts as ended).
bool process_running(ProcessId pid);

}  // namespace qc
