#pragma once
// Random numbers. The 48-bit family is the C library's (srand48/lrand48/drand48, one
// process-wide state); the uniform generator below is the engine's own; `RandomDevice`
// stands in for the platform's random device. Tests seed all three with one call.
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace engine {

class RandomHelper {
public:
    static std::mt19937& engine();
    static void seed(uint32_t value);
    // Inclusive integer range; a reversed range is swapped.
    static int random_int(int min, int max);
    // Half-open real range [min, max).
    static float random_real(float min, float max);
    static float random_0_1();
};

// The platform's random device, used where a generator is seeded from one: a drop-in for
// std::random_device (`std::mt19937 g(engine::RandomDevice{}())`). Every object draws from
// one process-wide source: the system's device by default, a fixed sequence after
// seedRandom, or a source set by hand. Thread-safe.
class RandomDevice {
public:
    using result_type = uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()();
    // Always 0, as the system device reports for a source it cannot measure.
    double entropy() const { return 0.0; }

    using Source = std::function<result_type()>;
    // Replaces the process-wide source; null brings the system's device back.
    static void setSource(Source source);
    // True while the system's device is the source.
    static bool isSystemSource();
};

// Seeds the C library's 48-bit family and the engine's generator, and makes the random
// device a fixed sequence of that seed, so that every later draw repeats.
void seedRandom(long seed);

}  // namespace engine
