#include "engine/base/random.h"

#include <cstdlib>
#include <utility>

namespace engine {

std::mt19937& RandomHelper::engine() {
    static std::mt19937 generator(5489u);
    return generator;
}

void RandomHelper::seed(uint32_t value) { engine().seed(value); }

int RandomHelper::random_int(int min, int max) {
    if (min > max) std::swap(min, max);
    std::uniform_int_distribution<int> dist(min, max);
    return dist(engine());
}

float RandomHelper::random_real(float min, float max) {
    if (min > max) std::swap(min, max);
    if (min == max) return min;
    std::uniform_real_distribution<float> dist(min, max);
    return dist(engine());
}

float RandomHelper::random_0_1() { return random_real(0.0f, 1.0f); }

void seedRandom(long seed) {
    srand48(seed);
    RandomHelper::seed(static_cast<uint32_t>(seed));
}

}  // namespace engine
