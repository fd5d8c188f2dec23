/*
 * Formats the current second through the reentrant calendar conversions, and stretches or shrinks
 * waits by one factor kept for the whole process; monotonic_ms ignores that factor.
 */
#include "core/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/cancellation.h"

namespace qc {

namespace {

std::tm utc_tm(std::time_t t) {
    std::tm out{};
#ifdef _WIN32
    gmtime_s(&out, &t);
#else
    gmtime_r(&t, &out);
#endif
    return out;
}

std::tm local_tm(std::time_t t) {
    std::tm out{};
#ifdef _WIN32
    localtime_s(&out, &t);
#else
    localtime_r(&t, &out);
#endif
    return out;
}

std::string format_tm(const std::tm& tm, const char* pattern) {
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return std::string(buffer, n);
}

}  // namespace

std::string utc_now_iso() {
    return format_tm(utc_tm(std::time(nullptr)), "%Y-%m-%dT%H:%M:%S+00:00");
}

std::string local_compact_stamp() {
    return format_tm(local_tm(std::time(nullptr)), "%Y%m%d-%H%M%S");
}

double time_scale() {
    static const double scale = [] {
        const char* raw = std::getenv("PUBLISHER_TIME_SCALE");
        if (!raw || !*raw) return 1.0;
        char* end = nullptr;
        double value = std::strtod(raw, &end);
        // The whole text must be a number of at least zero: "0.5" halves waits and "0" removes
        // them, while "2x", "-1" and "nan" all give 1.
        return (end && *end == '\0' && value >= 0.0) ? value : 1.0;
    }();
    return scale;
}

bool scaled_sleep_ms(double nominal_ms, const CancellationToken* token) {
    // The cast drops fractions, so 5 ms at scale 0.1 becomes 0 and returns true without sleeping
    // when there is no token.
    auto real_ms = static_cast<long long>(nominal_ms * time_scale());
    if (token) return token->wait_for_ms(real_ms);
    if (real_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(real_ms));
    return true;
}

long long monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qc
