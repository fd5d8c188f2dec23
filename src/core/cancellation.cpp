/*
 * Implements a one-way stop signal that threads can poll, wait on or attach callbacks to. One
 * mutex guards the flag and the callback map. cancel() sets the flag and empties the map in the
 * same locked step, so a callback is either taken there or run by add_callback itself.
 */
#include "core/cancellation.h"

#include <chrono>
#include <vector>

namespace qc {

void CancellationToken::cancel() {
    std::vector<std::function<void()>> to_run;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        for (auto& [id, callback] : callbacks_) to_run.push_back(std::move(callback));
        callbacks_.clear();
    }
    changed_.notify_all();
    // Run without the lock, so a callback may use the token without deadlock.
    for (auto& callback : to_run) callback();
}

bool CancellationToken::is_cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool CancellationToken::wait_for_ms(long long ms) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return cancelled_; });
}

int CancellationToken::add_callback(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            int id = next_id_++;
            callbacks_.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    // Registered ids start at 1, so 0 tells CancellationCallback there is nothing to remove.
    return 0;
}

void CancellationToken::remove_callback(int id) {
    std::lock_guard lock(mutex_);
    callbacks_.erase(id);
}

CancellationCallback::CancellationCallback(CancellationToken* token, std::function<void()> callback)
    : token_(token) {
    if (token_) id_ = token_->add_callback(std::move(callback));
}

CancellationCallback::~CancellationCallback() {
    if (token_ && id_) token_->remove_callback(id_);
}

}  // namespace qc
