#pragma once
// The contract every publishing adapter meets; the runner relies on nothing else.

#include "adapters/run_observer.h"
#include "core/cancellation.h"
#include "core/publish_result.h"
#include "core/publish_task.h"

namespace qc {

class PublishAdapter {
public:
    virtual ~PublishAdapter() = default;

    // Returns when the task can be run; raises ValidationError saying what is wrong.
    virtual void validate_task(const PublishTask& task, bool windows_paths_ok) = 0;

    // Runs the task on the caller's thread (may take minutes) and returns its
    // result, or raises an error of any kind.
    virtual PublishResult run(const PublishTask& task, bool windows_paths_ok) = 0;

    // A token another thread may cancel to end the run at once; the run then
    // ends through its normal error path. Null: not cancellable.
    void set_cancellation(CancellationToken* token) { cancellation_ = token; }
    CancellationToken* cancellation() const { return cancellation_; }

    // Receives the run's console lines and steps instead of the console.
    // Null: lines go to the adapter's console.
    void set_observer(RunObserver* observer) { observer_ = observer; }
    RunObserver* observer() const { return observer_; }

private:
    CancellationToken* cancellation_ = nullptr;
    RunObserver* observer_ = nullptr;
};

}  // namespace qc
