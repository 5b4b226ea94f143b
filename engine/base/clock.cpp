/*
 * Holds engine time as one atomic microsecond counter that moves only when advanced or reset, and
 * reads calendar time separately from a replaceable provider or the system clock.
 */
#include "engine/base/clock.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace engine {
namespace {

std::atomic<int64_t> g_micros{0};

std::mutex& dateMutex() {
    static std::mutex m;
    return m;
}
std::function<std::time_t()>& provider() {
    static std::function<std::time_t()> p;
    return p;
}

}  // namespace

int64_t Clock::microsecond() { return g_micros.load(std::memory_order_relaxed); }
int64_t Clock::millisecond() { return microsecond() / 1000; }
double Clock::seconds() { return static_cast<double>(microsecond()) / 1e6; }

void Clock::advance(double dt) {
    if (!(dt > 0)) return;  // negative and NaN deltas never move time backwards
    // Each delta is rounded to a whole microsecond, so 1/60 second adds 16667. The atomic add
    // keeps concurrent advances from losing time.
    g_micros.fetch_add(static_cast<int64_t>(std::llround(dt * 1e6)), std::memory_order_relaxed);
}

void Clock::reset(int64_t ms) { g_micros.store(ms * 1000, std::memory_order_relaxed); }

std::time_t DateSource::nowEpoch() {
    std::function<std::time_t()> p;
    {
        // The provider is copied under the lock and called outside it, so it may itself replace or
        // clear the provider without deadlock.
        std::lock_guard<std::mutex> lock(dateMutex());
        p = provider();
    }
    return p ? p() : std::time(nullptr);
}

Date DateSource::fromEpoch(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    Date d;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.weekday = tm.tm_wday;
    return d;
}

Date DateSource::now() { return fromEpoch(nowEpoch()); }

void DateSource::setEpoch(std::time_t t) {
    setProvider([t] { return t; });
}

void DateSource::setProvider(std::function<std::time_t()> p) {
    std::lock_guard<std::mutex> lock(dateMutex());
    provider() = std::move(p);
}

void DateSource::clear() { setProvider(nullptr); }

}  // namespace engine
