#include "engine/base/random.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct DeviceState {
    std::mutex mutex;
    RandomDevice::Source source;  // empty: the system's device
    std::unique_ptr<std::random_device> system;
};

DeviceState& device() {
    static DeviceState state;
    return state;
}

}  // namespace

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

RandomDevice::result_type RandomDevice::operator()() {
    DeviceState& d = device();
    // Held during the draw too, so a source set by hand needs no lock of its own.
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.source) return d.source();
    if (!d.system) d.system = std::make_unique<std::random_device>();
    return (*d.system)();
}

void RandomDevice::setSource(Source source) {
    DeviceState& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.source = std::move(source);
}

bool RandomDevice::isSystemSource() {
    DeviceState& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    return !d.source;
}

void seedRandom(long seed) {
    srand48(seed);
    RandomHelper::seed(static_cast<uint32_t>(seed));
    // A generator of its own, so that drawing seeds never moves the engine's sequence. The
    // seed is folded so that seeds differing only above bit 31 stay apart.
    const uint64_t wide = static_cast<uint64_t>(seed);
    auto generator = std::make_shared<std::mt19937>(static_cast<uint32_t>(wide ^ (wide >> 32) ^ 0x9E3779B9u));
    RandomDevice::setSource([generator] { return (*generator)(); });
}

}  // namespace engine
