#pragma once
// Random numbers. The 48-bit family is the C library's (srand48/lrand48/drand48, one
// process-wide state); the uniform generator below is the engine's own. Tests seed both.
#include <cstdint>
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

// Seeds the C library's 48-bit family and the engine's generator at once.
void seedRandom(long seed);

}  // namespace engine
