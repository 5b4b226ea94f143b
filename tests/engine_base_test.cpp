/*
 * Checks the engine's base layer one piece at a time: reference counting with the autorelease
 * pool, two containers, clock and date, random sources, log capture and 2D transforms. Results are
 * held against a standard container, a second way of computing them, or values worked out by hand.
 * Much of this state is shared by the whole process, so tests set the clock, epoch or seed before
 * they rely on it, and in the random tests the order of draws is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/base/pointer_map.h"
#include "engine/base/small_vector.h"
#include "engine/engine.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Counts live instances, so a test can tell that an object was deleted without touching it
// afterwards. The tests compare with absolute numbers, so each has to leave the count at 0.
struct Counted : Ref {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    bool init() { return true; }
};
int Counted::alive = 0;

}  // namespace

TEST(Ref, AutoreleasePoolDrainsOnce) {
    Counted* c = createWithInit<Counted>();
    ASSERT_NE(c, nullptr);
    // The new object's one reference belongs to the pool. This second one keeps it alive when the
    // pool lets go; the release below is then the last and deletes it.
    c->retain();
    EXPECT_EQ(c->getReferenceCount(), 2u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(c->getReferenceCount(), 1u);
    EXPECT_EQ(Counted::alive, 1);
    c->release();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Ref, RetainingVectorAndPointer) {
    {
        Vector<Counted> v;
        {
            // Pointer, vector and pool hold one reference each, three in all. Clearing the pool
            // leaves 2, and leaving this scope leaves the vector's own.
            RefPtr<Counted> p(createWithInit<Counted>());
            v.pushBack(p);
            AutoreleasePool::getInstance()->clear();
            EXPECT_EQ(p->getReferenceCount(), 2u);
        }
        EXPECT_EQ(v.front()->getReferenceCount(), 1u);
        // Copying the vector retains its elements instead of cloning them, so the count rises to 2
        // while the number of live objects stays the same.
        Vector<Counted> copy = v;
        EXPECT_EQ(v.front()->getReferenceCount(), 2u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// Inserts and erases, with keys crowded into few slots so that runs wrap and shift, agree
// with a standard map at every step (and the key-only set with its keys).
TEST(PointerMap, AgreesWithStandardMap) {
    // Supplies addresses to use as keys; the ints are not read. It must not be resized, or the
    // keys would change.
    std::vector<int> storage(600);
    PointerMap<int> map;
    PointerSet set;
    std::unordered_map<const void*, int> model;
    unsigned seed = 7;
    // A fixed seed replays the same steps on every run. The low 8 bits are shifted away because
    // they repeat quickly in a generator of this kind.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 600; };
    for (int round = 0; round < 20000; ++round) {
        const void* key = &storage[next()];
        if (next() % 3 == 0) {
            // The set goes first because the next line removes the key from the model that gives
            // the expected answer.
            EXPECT_EQ(set.erase(key), model.count(key) == 1);
            EXPECT_EQ(map.erase(key), model.erase(key) == 1);
        } else {
            map[key] = round;
            set.insert(key);
            model[key] = round;
        }
        ASSERT_EQ(map.size(), model.size());
        ASSERT_EQ(set.size(), model.size());
        // A separate draw, so lookups also cover keys this round did not touch, absent ones among
        // them.
        const void* probe = &storage[next()];
        const int* found = map.find(probe);
        auto it = model.find(probe);
        ASSERT_EQ(found != nullptr, it != model.end()) << round;
        ASSERT_EQ(set.contains(probe), it != model.end()) << round;
        if (found) {
            ASSERT_EQ(*found, it->second);
        }
    }
    for (auto& [key, value] : model) ASSERT_EQ(*map.find(key), value);
    map.clear();
    EXPECT_EQ(map.find(&storage[0]), nullptr);
    EXPECT_FALSE(map.erase(&storage[0]));
}

// Across the step from inline room to the heap: contents, copies and a cut tail.
TEST(SmallVector, InlineAndHeapAgree) {
    // With inline room for 2, the counts 0 to 2 stay inside the object while 3 and 9 need the
    // heap.
    for (size_t count : {0u, 1u, 2u, 3u, 9u}) {
        SmallVector<int, 2> v;
        for (size_t i = 0; i < count; ++i) v.push_back(static_cast<int>(i * 10));
        ASSERT_EQ(v.size(), count);
        SmallVector<int, 2> copy = v;
        // Given three elements first, so it is already past its inline room when v is assigned.
        // Assignment must then drop old values for small counts and grow for 9.
        SmallVector<int, 2> assigned;
        assigned.push_back(-1);
        assigned.push_back(-2);
        assigned.push_back(-3);
        assigned = v;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(v[i], static_cast<int>(i * 10)) << count;
            EXPECT_EQ(copy[i], v[i]) << count;
            EXPECT_EQ(assigned[i], v[i]) << count;
        }
        EXPECT_EQ(assigned.size(), count);
        // The argument is the new end. For 9 elements 4 remain, and the push below must land at
        // index 4, over the cut tail.
        v.truncate(v.begin() + count / 2);
        EXPECT_EQ(v.size(), count / 2);
        v.push_back(7);
        EXPECT_EQ(v[count / 2], 7);
        EXPECT_EQ(copy.size(), count);  // the copy kept its own storage
    }
}

TEST(Clock, AdvancesInWholeMicroseconds) {
    Clock::reset(0);
    // A sixtieth of a second is 16666.67 microseconds. Cutting each step to 16666 would total
    // 999960 and read as 999 ms, so the fraction must not simply be dropped.
    for (int i = 0; i < 60; ++i) Clock::advance(1.0 / 60);
    EXPECT_EQ(Clock::millisecond(), 1000);
    // A negative step leaves the clock where it is; time does not run backwards.
    Clock::advance(-5);
    EXPECT_EQ(Clock::millisecond(), 1000);
}

TEST(DateSource, FixedEpochInZone) {
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone. The chosen instant is exactly midnight in UTC, so
    // any zone west of it would still give the last day of 2025.
    tzset();
    DateSource::setEpoch(1767225600);  // 2026-01-01 00:00:00 UTC
    Date d = DateSource::now();
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    DateSource::clear();
}

namespace {

// One draw of every random family, in a fixed order: the device seeds a generator the way a
// shuffle does, so the last value shows whether the seeded generator repeats too.
std::vector<uint64_t> drawEveryFamily() {
    std::vector<uint64_t> out;
    // The order of the draws matters: lrand48 and drand48 advance the same C library state.
    out.push_back(static_cast<uint64_t>(lrand48()));
    out.push_back(static_cast<uint64_t>(drand48() * 1e9));
    out.push_back(static_cast<uint64_t>(RandomHelper::random_int(0, 1 << 30)));
    RandomDevice device;
    out.push_back(device());
    std::mt19937 seeded(device());
    out.push_back(seeded());
    return out;
}

}  // namespace

TEST(Random, OneSeedRepeatsEveryFamilyAndTheDevice) {
    // Needs the system source still in place, since seeding replaces it.
    ASSERT_TRUE(RandomDevice::isSystemSource());
    seedRandom(42);
    EXPECT_FALSE(RandomDevice::isSystemSource());
    const std::vector<uint64_t> first = drawEveryFamily();
    seedRandom(42);
    EXPECT_EQ(drawEveryFamily(), first);
    seedRandom(43);
    EXPECT_NE(drawEveryFamily(), first);
    // Seeds that differ only above 32 bits must not give the device the same sequence.
    seedRandom(42 + (1L << 40));
    RandomDevice device;
    const uint32_t wide = device();
    seedRandom(42);
    EXPECT_NE(device(), wide);
}

TEST(Random, DrawingTheDeviceLeavesTheEngineSequenceAlone) {
    seedRandom(7);
    // Braces evaluate their items from left to right, so the three draws are stored in the order
    // they were made.
    const int expected[3] = {RandomHelper::random_int(0, 1000000), RandomHelper::random_int(0, 1000000),
                             RandomHelper::random_int(0, 1000000)};
    seedRandom(7);
    RandomDevice device;
    for (int i = 0; i < 3; ++i) {
        // If the device shared state with the engine's generator, this extra draw would shift the
        // numbers that follow.
        device();
        EXPECT_EQ(RandomHelper::random_int(0, 1000000), expected[i]);
    }
}

TEST(Random, SourceSetByHandAndTheSystemDeviceBack) {
    uint32_t next = 10;
    // The source refers to a local variable, so it has to be taken out again before the test ends;
    // setting null below does that and brings the system source back.
    RandomDevice::setSource([&next] { return next++; });
    RandomDevice device;
    EXPECT_EQ(device(), 10u);
    EXPECT_EQ(RandomDevice{}(), 11u);  // every object draws from the one source
    RandomDevice::setSource(nullptr);
    EXPECT_TRUE(RandomDevice::isSystemSource());
    // The system device: three equal draws of 32 bits would be a one in 2^64 chance.
    const uint32_t a = device();
    const uint32_t b = device();
    const uint32_t c = device();
    EXPECT_FALSE(a == b && b == c);
}

TEST(Log, CaptureSeesTagAndText) {
    kqtest::LogCapture capture;
    logf(LogLevel::Debug, "KQUtils", "%s: %s", "fn", "message");
    // Given without a tag, so the line is expected under "engine".
    log("engine line %d", 3);
    EXPECT_TRUE(capture.contains("fn: message", "KQUtils"));
    EXPECT_TRUE(capture.contains("engine line 3", "engine"));
}

TEST(Math, AffineAndMatrixAgree) {
    // The same transform is then applied as an affine and as a matrix, and the two results are
    // compared with each other.
    AffineTransform t = AffineTransformScale(AffineTransformRotate(AffineTransformTranslate(AffineTransform::IDENTITY, 10, 20), kPi / 2), 2, 3);
    Mat4 m = Mat4::fromAffine(t);
    Vec2 p = PointApplyAffineTransform(Vec2(1, 1), t);
    Vec2 q = m.transformPoint(Vec2(1, 1));
    EXPECT_NEAR(p.x, q.x, 1e-4);
    EXPECT_NEAR(p.y, q.y, 1e-4);
    Vec2 back = PointApplyAffineTransform(p, AffineTransformInvert(t));
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 1, 1e-4);
    // Starts false, so the inversion has to report success itself.
    bool ok = false;
    Mat4 inv = m.getInversed(&ok);
    ASSERT_TRUE(ok);
    Mat4 id = m * inv;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], Mat4::IDENTITY.m[i], 1e-5);
}

TEST(Math, RectOfRotatedRectIsItsBounds) {
    AffineTransform rot = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 4);
    // Turned by 45 degrees about the origin, the square has its corners at x = 0, 1.41, 0 and
    // -1.41. The bounds are therefore 2.83 wide and centred on x = 0.
    Rect r = RectApplyAffineTransform(Rect(0, 0, 2, 2), rot);
    EXPECT_NEAR(r.size.width, 2 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(r.getMidX(), 0, 1e-4);
}
