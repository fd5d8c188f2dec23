#pragma once
// Timestamps and the one clock through which every fixed wait passes.

#include <string>

namespace qc {

class CancellationToken;

// Current UTC time to whole seconds, e.g. "2026-03-14T01:15:02+00:00".
std::string utc_now_iso();

// Current local time as "YYYYMMDD-HHMMSS".
std::string local_compact_stamp();

// Factor from PUBLISHER_TIME_SCALE (default 1, read once). Applied to real
// waits only; counted seconds in messages and events stay nominal.
double time_scale();

// Sleeps `nominal_ms` scaled by time_scale(). Returns early (false) when the
// token is cancelled; true when the whole wait passed.
bool scaled_sleep_ms(double nominal_ms, const CancellationToken* token = nullptr);

// Milliseconds of a monotonic clock.
long long monotonic_ms();

}  // namespace qc
