#pragma once
// The one clock (advanced by Director::step) and the settable calendar source.
#include <cstdint>
#include <ctime>
#include <functional>

namespace engine {

class Clock {
public:
    // Milliseconds and seconds since the process started counting frames.
    static int64_t millisecond();
    static double seconds();
    static int64_t microsecond();
    // Director::step calls this with the frame's delta; tests may call it directly.
    static void advance(double dt);
    // Tests only: start from a given millisecond.
    static void reset(int64_t ms = 0);
};

struct Date {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday
};

// Calendar reads (day of play, album file names) go through here. The default reads the
// system clock in the local time zone; tests fix the epoch seconds (and TZ).
class DateSource {
public:
    static std::time_t nowEpoch();
    static Date now();
    static Date fromEpoch(std::time_t t);
    static void setEpoch(std::time_t t);
    static void setProvider(std::function<std::time_t()> provider);
    static void clear();
};

}  // namespace engine
