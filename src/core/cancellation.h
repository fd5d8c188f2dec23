#pragma once
// A cancellation token shared between a run and the thread that may stop it.
// Cancelling wakes every wait on the token and calls the registered callbacks
// (for example closing the browser), each exactly once.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qc {

class CancellationToken {
public:
    CancellationToken() = default;
    CancellationToken(const CancellationToken&) = delete;
    CancellationToken& operator=(const CancellationToken&) = delete;

    // Marks the token cancelled, wakes waiters, runs callbacks. Thread-safe.
    void cancel();
    bool is_cancelled() const;

    // Waits up to `ms` real milliseconds; false when cancelled meanwhile.
    bool wait_for_ms(long long ms) const;

    // Registers a callback run on cancel (at once if already cancelled).
    // Returns an id for remove_callback.
    int add_callback(std::function<void()> callback);
    void remove_callback(int id);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool cancelled_ = false;
    int next_id_ = 1;
    std::map<int, std::function<void()>> callbacks_;
};

// Removes its callback from the token when it goes out of scope.
class CancellationCallback {
public:
    CancellationCallback(CancellationToken* token, std::function<void()> callback);
    ~CancellationCallback();
    CancellationCallback(const CancellationCallback&) = delete;
    CancellationCallback& operator=(const CancellationCallback&) = delete;

private:
    CancellationToken* token_;
    int id_ = 0;
};

}  // namespace qc
