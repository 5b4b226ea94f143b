// The tree hole: the circle geometry of the beam, the eyes, the choice of animals, their
// reactions, and the scene played through the harness from the character's intro to the
// finish dialog, with the darkness read back from its render texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "engine/audio/sound_log.h"
#include "engine/base/random.h"
#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/nodes/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/animation.h"
#include "scenes/p006/p006.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// Absolute tolerance for the geometry checks. It suits coordinates of a few tens; the beam tests
// work in hundreds and use a looser 0.05.
constexpr float kEps = 1e-3f;

// Compares x and y separately with non-fatal checks, so a wrong x does not hide a wrong y, and the
// label tells which case failed.
void expectNear(const Vec2& got, const Vec2& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}

using kqtest::worldOf;

// The centre of an animal's touch area, in world space.
Vec2 areaCentre(KQSkeletonAnimation* animal) {
    // Read afresh from the area node at the time of the call. The result goes stale once the
    // animal moves, so callers ask again before each tap.
    const Rect r = P006::dataOf(animal)->area->getContentRectInWorld();
    return Vec2(r.getMidX(), r.getMidY());
}

// Track 0 may be idle and an entry may carry no animation, so both are checked before the name is
// read.
std::string current(KQSkeletonAnimation* skeleton) {
    skel::TrackEntry* entry = skeleton->getCurrent(0);
    return entry && entry->getAnimation() ? entry->getAnimation()->getName() : "";
}

// Counts exact key matches over the whole log, adding each comparison as 0 or 1. The total keeps
// growing until the log is cleared, so callers compare with an earlier count or clear first.
int played(const std::string& key) {
    int n = 0;
    for (const SoundLogEntry& e : soundLog()) n += e.key == key;
    return n;
}

}  // namespace

// ---- the geometry of the beam ----

TEST(P006Geometry, SimilitudePointTakesTheLargerCircleFirst) {
    // Radii 4 and 2, centres 10 apart: the point lies 20 from the larger centre.
    expectNear(GetAPointForTwoCircle(Vec2(0, 0), Vec2(10, 0), 4, 2), Vec2(20, 0), "larger first");
    // The same two circles in swapped order. The distances to the centres must have the ratio of
    // the radii: 20 / (20 - 10) = 4 / 2, so the answer stays at x = 20.
    expectNear(GetAPointForTwoCircle(Vec2(10, 0), Vec2(0, 0), 2, 4), Vec2(20, 0), "larger second");
    // A start value that neither call could produce by accident, so an untouched output can be
    // told from a written one.
    Vec2 out(7, 7);
    CalThecircleV(out, Vec2(3, 3), Vec2(3, 3), 4, 2);
    expectNear(out, Vec2(7, 7), "coincident centres leave it");
    // With equal radii the outer tangents run parallel and meet nowhere, so there is no point to
    // write.
    CalThecircleV(out, Vec2(0, 0), Vec2(10, 0), 3, 3);
    expectNear(out, Vec2(7, 7), "equal radii leave it");
}

// From (2, 0) the unit circle is touched where the cosine is radius / distance = 1 / 2, giving x =
// 0.5 and y = ±√3 / 2. The order counts too: t1 is the upper point here and t2 the lower.
TEST(P006Geometry, TangentPoints) {
    Vec2 t1, t2;
    ASSERT_TRUE(circle_tangent_points(Vec2(0, 0), 1, Vec2(2, 0), t1, t2));
    expectNear(t1, Vec2(0.5f, std::sqrt(3.0f) / 2), "t1");
    expectNear(t2, Vec2(0.5f, -std::sqrt(3.0f) / 2), "t2");
    Vec2 a(9, 9), b(8, 8);
    // The point lies 1 from the centre of a circle of radius 2. No tangent passes through an inner
    // point, so the call reports false and leaves both outputs alone.
    EXPECT_FALSE(circle_tangent_points(Vec2(0, 0), 2, Vec2(1, 0), a, b));
    expectNear(a, Vec2(9, 9), "inside: t1 untouched");
    expectNear(b, Vec2(8, 8), "inside: t2 untouched");
}

// Checks the four corners by their properties and not by fixed coordinates: two lie on the light's
// circle, two on the eye's, and taken in order they form a convex outline.
TEST(P006Geometry, BeamCornersGoRoundTheOutline) {
    struct Case {
        const char* what;
        Vec2 light;
        float rL;
        Vec2 eye;
        float rE;
    };
    // Besides either circle being the larger, the cases cover radii where the similitude point
    // fails. Equal radii have none, and radii 0.00001 apart with centres about 472 apart put it
    // roughly a thousand million units away, where float precision is lost.
    const Case cases[] = {
        {"light larger", Vec2(700, 420), 90, Vec2(230, 380), 22},
        {"eye larger", Vec2(700, 420), 9, Vec2(230, 380), 22},
        {"equal radii", Vec2(700, 420), 22, Vec2(230, 380), 22},
        {"radii a hair apart", Vec2(700, 420), 22.00001f, Vec2(230, 380), 22},
        {"growing light meets the eye", Vec2(500, 100), 22 * 1.0f, Vec2(230, 380), 22.0f},
    };
    for (const Case& c : cases) {
        Vec2 q[4];
        ASSERT_TRUE(BeamCorners(c.light, c.rL, c.eye, c.rE, q)) << c.what;
        // Corners 0 and 1 belong to the light and 2 and 3 to the eye. Callers that draw the quad
        // depend on this order.
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(q[i].distance(c.light), c.rL, 0.05f) << c.what << " corner " << i;
        for (int i = 2; i < 4; ++i) EXPECT_NEAR(q[i].distance(c.eye), c.rE, 0.05f) << c.what << " corner " << i;
        // Every turn of the outline goes the same way: a convex band a fan fills whole.
        int sign = 0;
        // The cross product of two successive edges gives the direction of the turn between them.
        // The indices wrap at 4, so the closing edge from corner 3 to corner 0 is tested as well.
        for (int i = 0; i < 4; ++i) {
            const Vec2 a = q[(i + 1) % 4] - q[i], b = q[(i + 2) % 4] - q[(i + 1) % 4];
            const float cross = a.x * b.y - a.y * b.x;
            // Must come before the sign is taken: a NaN compares false with 0, would count as -1
            // at all four turns and so pass for a convex outline.
            ASSERT_TRUE(std::isfinite(cross)) << c.what;
            const int s = cross > 0 ? 1 : -1;
            if (sign == 0) sign = s;
            EXPECT_EQ(s, sign) << c.what << " turn " << i;
        }
    }
    // No beam at all: one centre on the other, or one circle inside the other.
    Vec2 q[4] = {Vec2(1, 1), Vec2(1, 1), Vec2(1, 1), Vec2(1, 1)};
    EXPECT_FALSE(BeamCorners(Vec2(5, 5), 9, Vec2(5, 5), 22, q));
    // The corners started at (1, 1), so finding zeros proves that the refusal clears the array and
    // does not merely leave it as it was.
    for (const Vec2& v : q) expectNear(v, Vec2(0, 0), "zero distance");
    // The centres are 10 apart and 10 + 22 = 32 is less than 90, so the eye lies wholly inside the
    // light and no outer tangent exists.
    EXPECT_FALSE(BeamCorners(Vec2(0, 0), 90, Vec2(10, 0), 22, q));
}

// The shift is a fifteenth of the finger's distance, capped at 10: 75 gives 5, 150 gives 10 and
// 300 still gives 10. The last case turns the frame by 90 degrees, so a shift of (0, 10) becomes
// (-10, 0).
TEST(P006Geometry, EyesMoveAtMostTenUnitsTowardsTheFinger) {
    struct Case {
        float dx, dy, rotation;
        Vec2 want;
    };
    // A rest position other than the origin, so that a result forgetting to add the rest would
    // fail.
    const Vec2 rest(5, -3);
    // x goes against dx and y with dy, as the bones of the figures are drawn.
    const Case cases[] = {
        {0, 0, 0, rest},
        {75, 0, 0, rest + Vec2(-5, 0)},
        {150, 0, 0, rest + Vec2(-10, 0)},
        {300, 0, 0, rest + Vec2(-10, 0)},
        {0, -300, 0, rest + Vec2(0, -10)},
        {0, 150, 90, rest + Vec2(-10, 0)},
    };
    for (const Case& c : cases) {
        const Vec2 got = EyeOffsetPosition(rest, c.dx, c.dy, c.rotation);
        EXPECT_NEAR(got.x, c.want.x, kEps) << c.dx << "," << c.dy;
        EXPECT_NEAR(got.y, c.want.y, kEps) << c.dx << "," << c.dy;
    }
}

// ---- the scene ----

namespace {

// Opens what the choice of animals holds for a table of its own.
class ChoosingScene : public P006 {
public:
    using P006::chooseAnimals;
};

// Fixture for tests that play the whole scene. A test calls enter() first, which fills h and s,
// then waitForLight() before it taps an animal; the other helpers use both pointers unchecked.
class TreeHole : public ::testing::Test {
protected:
    // Launches, walks through the home screen and enters the scene. A null return means a step
    // failed, so tests wrap the call in ASSERT_TRUE. The gl flag is needed just where pixels are
    // read back, and the seed goes to the harness before launch.
    P006* enter(bool gl = false, long seed = 1) {
        kqtest::HarnessOptions options;
        options.gl = gl;
        options.seed = seed;
        h = std::make_unique<SceneHarness>(options);
        if (!h->launch() || !h->runToHome() || !h->enterScene(P006::kNumber)) return nullptr;
        // The tree hole hangs as a child under the running scene, so it has to be searched for by
        // type among the children.
        for (Node* child : Director::getInstance()->getRunningScene()->getChildren())
            if (auto* scene = dynamic_cast<P006*>(child)) return s = scene;
        ADD_FAILURE() << "the running scene holds no tree hole";
        return nullptr;
    }
    // The scene keeps the switch in the sprite's user string: empty means on, any text means off.
    // Visibility and scale say nothing about it here.
    bool lightIsOn() { return s->getFlashlight()->getUserString().empty(); }
    bool waitForLight(double bound = 10) {
        // Being switched on is not enough: the spot must also have reached full scale, or its
        // radius would still be changing under the test.
        if (!h->runUntil([&] { return lightIsOn() && s->getFlashlight()->getScale() == 1.0f; }, bound, "the light"))
            return false;
        // Two more frames let the scene act on the full-sized light before the test goes on.
        h->step(2);
        return true;
    }
    // Moves the spot onto the animal with a tap, and waits until it reacts.
    bool lightUntilItReacts(KQSkeletonAnimation* animal, double bound = 60) {
        // One tap is enough, because the spot stays where it was put. The bound is long since an
        // animal may first have to finish what it is doing before it can react.
        h->tapAt(areaCentre(animal));
        return h->runUntil([&] { return P006::dataOf(animal)->reacting; }, bound,
                           "animal " + std::to_string(animal->getTag()) + " to react");
    }
    // The tap on an already lit animal picks it. The picked pointer is set within the tap, but the
    // state changes only when the pull has ended, so the two are checked in turn. If another
    // animal was picked, the call returns false at once without waiting.
    bool pick(KQSkeletonAnimation* animal) {
        h->tapAt(areaCentre(animal));
        return s->getPickedAnimal() == animal &&
               h->runUntil([&] { return P006::dataOf(animal)->state == P006::kStatePicked; }, 5, "the pull");
    }
    // The darkness's pixel at a design point (its image has the first row at the top).
    Color4B darknessAt(const Vec2& p) {
        // The caller owns the returned image, which is reference counted, so the deleter calls
        // release() and not delete.
        std::unique_ptr<Image, void (*)(Image*)> image(s->getDarkness()->newImage(true),
                                                       [](Image* i) { i->release(); });
        // Design y grows upwards and image rows grow downwards: y = 0 reads the last row, height -
        // 1. One design unit is taken as one pixel, with fractions cut off.
        const int x = static_cast<int>(p.x), y = image->getHeight() - 1 - static_cast<int>(p.y);
        // Four bytes a pixel in the order red, green, blue, alpha, with rows packed without
        // padding.
        const unsigned char* px = image->getData() + (y * image->getWidth() + x) * 4;
        return Color4B(px[0], px[1], px[2], px[3]);
    }

    // Owns the running game. The scene pointer below is borrowed from it and is of no use once the
    // harness is gone.
    std::unique_ptr<SceneHarness> h;
    P006* s = nullptr;
};

}  // namespace

TEST_F(TreeHole, ThePlaythroughFromTheIntroToTheFinish) {
    ASSERT_TRUE(enter());
    KQSkeletonAnimation* npc = s->getCharacter();
    ASSERT_NE(npc, nullptr);
    // The character is one of two, and its name decides which sound and voice keys are expected
    // below.
    const bool girl = npc->getName() == "nela";
    EXPECT_FALSE(lightIsOn());
    EXPECT_FALSE(s->getSceneJson()->getSubLayer("touchlayer")->isEnabled());
    // The character walks in, cheers and speaks once the cheer is over.
    ASSERT_TRUE(h->runUntil([&] { return current(npc) == "aniSmile01"; }, 5, "the smile"));
    EXPECT_FALSE(lightIsOn());
    ASSERT_TRUE(waitForLight());
    EXPECT_EQ(played(girl ? "P006:011" : "P006:012"), 1);
    ASSERT_TRUE(h->runUntil([&] { return played(girl ? "Voice:girl_p006_01" : "Voice:boy_p006_02") == 1; }, 5,
                            "the voice after the cheer"));
    h->advance(0.3);
    EXPECT_TRUE(s->getSceneJson()->getSubLayer("touchlayer")->isEnabled());

    // A copy, so the loop keeps its order and length whatever the scene does with its own lists as
    // animals are placed.
    const std::vector<KQSkeletonAnimation*> animals = s->getChosenAnimals();
    ASSERT_EQ(animals.size(), 5u);
    KQLayer* tray = s->getSceneJson()->getSubLayer("layer_shadowpos");
    // The tray's resting place, taken before the first pick. Both its raised position, 320 higher,
    // and its return are measured against it.
    const Vec2 trayOut = tray->getPosition();
    Node* clickGood = s->getSceneJson()->getSubNode("pos_clickgood");
    // A round starts with the light on and an empty hand. All but the last end by waiting for the
    // light again, which the next round's tap relies on.
    for (size_t i = 0; i < animals.size(); ++i) {
        KQSkeletonAnimation* animal = animals[i];
        P006::SAnimalData* data = P006::dataOf(animal);
        const std::string who = "animal " + std::to_string(animal->getTag());
        ASSERT_TRUE(lightUntilItReacts(animal)) << who;
        ASSERT_TRUE(pick(animal)) << who;
        EXPECT_FALSE(lightIsOn()) << who;
        EXPECT_FALSE(s->getSceneJson()->getSubLayer("touchlayer")->isEnabled()) << who;
        EXPECT_NEAR(tray->getPosition().y, trayOut.y + 320, 1) << who;
        EXPECT_NEAR(worldOf(animal).distance(worldOf(clickGood) + data->offset), 0, 1) << who;
        // On another place first (the last animal's others are taken): sent back.
        KQSprite* other = nullptr;
        // Takes the first place that is not the animal's own: goods1, or goods2 when goods1 is its
        // own. That place may have been filled in an earlier round.
        for (int g = 1; g <= 5 && !other; ++g) {
            auto* item = s->getSceneJson()->getSubSprite("goods" + std::to_string(g));
            if (item != data->item) other = item;
        }
        // The log is not cleared between rounds, so the check after the drag is for one more than
        // this count.
        const int wrong = played("Common:008");
        h->dragTo(animal->getName() + "/area", worldOf(other));
        EXPECT_EQ(played("Common:008"), wrong + 1) << who;
        h->advance(0.3);
        // After the refusal the animal plays its other click animation and is back at the
        // pulled-out position, still holding on to its offset.
        EXPECT_EQ(current(animal), "aniClick2") << who;
        EXPECT_NEAR(worldOf(animal).distance(worldOf(clickGood) + data->offset), 0, 1) << who;
        // A wrong drop must not use up a place: this animal's shadow and those of the waiting ones
        // are still shown.
        EXPECT_TRUE(data->item->isVisible()) << who;
        for (KQSkeletonAnimation* waiting : s->getWaitingAnimals())
            EXPECT_TRUE(P006::dataOf(waiting)->item->isVisible()) << who;
        // Then on its own shadow: placed, the tray goes out and the character cheers.
        h->dragTo(animal->getName() + "/area", worldOf(data->item));
        // A placed animal is moved under the parent of its shadow, so it travels with the tray
        // when that slides out.
        EXPECT_EQ(animal->getParent(), data->item->getParent()) << who;
        const bool last = i + 1 == animals.size();
        ASSERT_TRUE(h->runUntil([&] { return current(npc) == "aniSmile02"; }, 5, "the cheer")) << who;
        EXPECT_NEAR(tray->getPosition().y, trayOut.y, 1) << who;
        // After the last animal the light stays off and the finish follows, so waiting for the
        // light there would run into its time limit.
        if (!last) {
            EXPECT_EQ(s->getPickedAnimal(), nullptr) << who;
            EXPECT_FALSE(s->isGameFinished()) << who;
            ASSERT_TRUE(waitForLight()) << who;
        }
    }
    // The praise came with the last drop; the finish waits for the cheer's end.
    EXPECT_NE(s->getScoreJson()->getPositionX(), PBase::kScoreParkedAt);
    // Checked while the cheer is still playing. Together with the wait below it shows that the
    // finish follows the cheer and does not come with the drop.
    EXPECT_FALSE(s->isGameFinished());
    ASSERT_TRUE(h->runUntil([&] { return s->isGameFinished(); }, 5, "the finish"));
    EXPECT_FALSE(lightIsOn());
}

TEST_F(TreeHole, TheLightGoingOffLeavesNothingLitToPickInTheDark) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitForLight());
    h->advance(0.3);
    // Two idling animals whose areas overlap, both in the spot.
    std::vector<KQSkeletonAnimation*> idlers;
    for (KQSkeletonAnimation* a : s->getChosenAnimals())
        if (!P006::IsFlyingAnimal(a) && a->getTag() != 10) idlers.push_back(a);
    // Flying animals hide and number 10 leaves after its look, so neither can be relied on to lie
    // still in the spot. The test needs two others.
    ASSERT_GE(idlers.size(), 2u) << "the seed gives fewer than two animals that stay out";
    KQSkeletonAnimation *front = idlers[0], *back = idlers[1];
    // Thirty units apart is near enough for the areas to overlap. The steps that follow let the
    // areas catch up with the new position before it is read.
    back->setPosition(front->getPosition() + Vec2(30, 0));
    h->step(2);
    const Vec2 both = (areaCentre(front) + areaCentre(back)) * 0.5f;
    h->tapAt(both);
    // The first tap only moves the spot. Both animals must be lit before the second tap, or the
    // pick would prove nothing about the one left behind.
    ASSERT_TRUE(h->runUntil([&] { return P006::dataOf(front)->lit && P006::dataOf(back)->lit; }, 2, "both lit"));
    h->tapAt(both);
    KQSkeletonAnimation* picked = s->getPickedAnimal();
    // Which of the two overlapping animals wins is left open, and the rest of the test follows
    // whichever it was.
    ASSERT_TRUE(picked == front || picked == back);
    KQSkeletonAnimation* other = picked == front ? back : front;
    // Picking puts the light out, so the other animal must lose its lit mark as well. A mark left
    // over would let the tap during the cheer pick it in the dark.
    EXPECT_FALSE(P006::dataOf(other)->lit);
    // Placed; during the cheer a tap on the other animal is refused.
    ASSERT_TRUE(h->runUntil([&] { return P006::dataOf(picked)->state == P006::kStatePicked; }, 5, "the pull"));
    h->dragTo(picked->getName() + "/area", worldOf(P006::dataOf(picked)->item));
    ASSERT_TRUE(h->runUntil([&] { return current(s->getCharacter()) == "aniSmile02"; }, 5, "the cheer"));
    h->tapAt(areaCentre(other));
    EXPECT_EQ(s->getPickedAnimal(), nullptr);
    EXPECT_EQ(P006::dataOf(other)->state, P006::kStateWaiting);
    ASSERT_TRUE(waitForLight());
    // The refused tap must not take effect late either, once the light has come back.
    EXPECT_EQ(s->getPickedAnimal(), nullptr);
}

TEST_F(TreeHole, TheSpotStaysAboveTheBannerAndTheEyesComeBack) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitForLight());
    h->advance(0.3);
    KQSkeletonAnimation* npc = s->getCharacter();
    skel::Bone* eye = npc->findBone("eyel");
    ASSERT_NE(eye, nullptr);
    const Vec2 rest(eye->x, eye->y);
    // The spot's centre may come no lower than the banner's height plus half the light's radius.
    const float lowest = s->GetAdsH() + s->getLightRadius() * 0.5f;
    KQSpriteEx* light = s->getFlashlight();
    // Heights at the bottom edge, one unit under the limit, exactly on it and above it. The first
    // three end at the limit, the last is kept as tapped, and x is followed in all four.
    const float ys[] = {0, lowest - 1, lowest, lowest + 50};
    for (float y : ys) {
        h->tapAt(Vec2(640, y));
        EXPECT_NEAR(worldOf(light).y, std::max(y, lowest), 0.01f) << y;
        EXPECT_NEAR(worldOf(light).x, 640, 0.01f) << y;
    }
    // A finger far off turns each eye the whole 10 units.
    h->tapAt(Vec2(1300, 700));
    const float moved = Vec2(eye->x, eye->y).distance(rest);
    // The cap of 10 is reached from a distance of 150 on, and this finger is much farther away
    // than that.
    EXPECT_NEAR(moved, 10, 0.01f);
    // Once an animal is picked they come back 1 unit every 0.01 s.
    for (KQSkeletonAnimation* animal : s->getChosenAnimals()) {
        if (P006::IsFlyingAnimal(animal) || animal->getTag() == 10) continue;
        ASSERT_TRUE(lightUntilItReacts(animal));
        // Read after the animal has reacted but before the pick, so it holds the eye still turned
        // towards the spot.
        const Vec2 before(eye->x, eye->y);
        h->tapAt(areaCentre(animal));
        ASSERT_EQ(s->getPickedAnimal(), animal);
        const float off = before.distance(rest);
        h->step(1);
        EXPECT_LT(Vec2(eye->x, eye->y).distance(rest), off);
        // 0.2 s holds 20 steps of 1 unit, twice what the largest shift of 10 needs. The bounds
        // below allow less than one step of remainder on each axis.
        h->advance(0.2);
        EXPECT_LT(std::fabs(eye->x - rest.x), 1.0f);
        EXPECT_LT(std::fabs(eye->y - rest.y), 1.0f);
        // One animal is enough. Returning here also keeps the skip below for the case where no
        // animal qualified.
        return;
    }
    GTEST_SKIP() << "the seed gives no animal that stays out";
}

// Reads single pixels of the darkness texture, so it enters with gl on. Alpha 0 means a hole to
// the scene behind, opaque black means dark, and opaque bright means the lit picture of the beam.
TEST_F(TreeHole, TheDarknessHasAHoleAtTheSpotAndLightThroughTheBeam) {
    ASSERT_TRUE(enter(true));
    // The eye sprite depends on the character. The names are spelled as the scene's layout has
    // them, so they must not be tidied here alone.
    KQSprite* eye = s->getSceneJson()->getSubSprite(s->getCharacter()->getName() == "tobin" ? "eyelight_boy"
                                                                                            : "eeylight_gril");
    const Vec2 eyeAt = worldOf(eye);
    const Vec2 spot = worldOf(s->getFlashlight());
    const Vec2 far(1300, 700);
    // Light off: black everywhere, the spot and the eye included.
    for (const Vec2& p : {spot, eyeAt, far, (spot + eyeAt) * 0.5f}) {
        const Color4B c = darknessAt(p);
        EXPECT_EQ(c.a, 255) << p.x << "," << p.y;
        EXPECT_EQ(c.r + c.g + c.b, 0) << p.x << "," << p.y;
    }
    ASSERT_TRUE(waitForLight());
    // At the spot the darkness is cut away, unlike in the beam, where it stays opaque and carries
    // the bright picture.
    EXPECT_EQ(darknessAt(spot).a, 0) << "the hole";
    const Color4B farOff = darknessAt(far);
    EXPECT_EQ(farOff.a, 255);
    EXPECT_EQ(farOff.r + farOff.g + farOff.b, 0);
    // The lit picture shines through the eye circle and along the beam's middle.
    const Vec2 towardsSpot = (spot - eyeAt) * (1.0f / spot.distance(eyeAt));
    for (const Vec2& p : {eyeAt, eyeAt + towardsSpot * 60, (spot + eyeAt) * 0.5f}) {
        const Color4B c = darknessAt(p);
        EXPECT_EQ(c.a, 255) << p.x << "," << p.y;
        EXPECT_GT(c.r, 200) << p.x << "," << p.y;
    }
    // The band is lit from edge to edge, on both sides of its middle line.
    const Vec2 side(-towardsSpot.y, towardsSpot.x);
    const float rL = s->getLightRadius(), rE = s->getEyeRadius();
    for (float along : {0.25f, 0.5f, 0.75f}) {
        // The band widens evenly from the eye to the light. With radii 22 and 90, halfway along
        // gives 22 + 68 * 0.5 = 56, and the samples at 0.6 of that lie about 34 to either side,
        // well within the edges.
        const float half = rE + (rL - rE) * along;
        for (float across : {-0.6f, 0.6f}) {
            const Vec2 p = eyeAt + (spot - eyeAt) * along + side * (half * across);
            EXPECT_GT(darknessAt(p).r, 200) << along << " " << across;
        }
    }
    // Beside the beam it stays dark.
    EXPECT_EQ(darknessAt((spot + eyeAt) * 0.5f + side * 150).r, 0);
}

// Two passes: flying animals still in hiding are lit without reacting, then the ones that stay out
// react under the spot and stop when it leaves. Animals in neither condition are passed over.
TEST_F(TreeHole, AnimalsReactOnlyFromIdleAndStopWhenTheLightLeaves) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitForLight());
    h->advance(0.3);
    for (KQSkeletonAnimation* animal : s->getChosenAnimals()) {
        P006::SAnimalData* data = P006::dataOf(animal);
        const std::string who = "animal " + std::to_string(animal->getTag());
        if (!P006::IsFlyingAnimal(animal)) continue;
        // A hiding flying animal is lit where it hides, but does not react before it idles.
        if (current(animal) != "aniIn" || animal->getCurrent(0)->getTimeScale() != 0) continue;
        // A coming-in animation with time scale 0 is a flying animal held still in its hiding
        // place, which is the state this tap needs.
        h->tapAt(areaCentre(animal));
        h->step(3);
        EXPECT_TRUE(data->lit) << who;
        EXPECT_FALSE(data->reacting) << who;
    }
    for (KQSkeletonAnimation* animal : s->getChosenAnimals()) {
        if (P006::IsFlyingAnimal(animal) || animal->getTag() == 10) continue;
        P006::SAnimalData* data = P006::dataOf(animal);
        // One the spot found at its rest may be past its look already.
        if (data->reacting) continue;
        ASSERT_TRUE(lightUntilItReacts(animal));
        EXPECT_EQ(current(animal), "aniLook");
        // Routines that end in an endless idle: leaving the light ends the reaction there.
        if (animal->getTag() == 9) continue;
        // Waits until the look has run out. Number 9 was skipped above because its routine is a
        // look alone, with no idle queued behind it.
        ASSERT_TRUE(h->runUntil([&] { return current(animal) == "aniIdle"; }, 10, "the idle"));
        EXPECT_TRUE(data->reacting);
        // Moves the spot to a far corner; a few frames later both the lit mark and the reaction
        // must be gone, though the idle itself would go on without end.
        h->tapAt(Vec2(1300, 700));
        h->step(3);
        EXPECT_FALSE(data->lit);
        EXPECT_FALSE(data->reacting);
    }
}

// ---- the choice of animals and the routines by number ----

TEST(P006Choice, MutexRowsHoldOverManySeedsAndEveryPlaceIsFilled) {
    // Needed for its launch alone. The scenes below are created directly and never entered, since
    // the choice is already made when the node is created.
    SceneHarness h;
    ASSERT_TRUE(h.launch());
    std::set<std::vector<int>> orders;
    for (long seed = 1; seed <= 40; ++seed) {
        engine::seedRandom(seed);
        RefPtr<Node> node(P006::createSceneNode(nullptr));
        auto* scene = dynamic_cast<P006*>(node.get());
        ASSERT_NE(scene, nullptr);
        std::set<int> numbers;
        std::vector<int> places;
        for (KQSkeletonAnimation* a : scene->getChosenAnimals()) {
            numbers.insert(a->getTag());
            places.push_back(static_cast<int>(P006::dataOf(a)->item->getPositionX()));
        }
        // A set drops duplicates, so a size of five proves five different animals.
        EXPECT_EQ(numbers.size(), 5u) << seed;
        EXPECT_FALSE(numbers.count(1) && numbers.count(8)) << seed;
        // Numbers 2, 3 and 9 shut each other out, so at most one of the three counts may be 1.
        EXPECT_LE(numbers.count(2) + numbers.count(3) + numbers.count(9), 1u) << seed;
        std::vector<int> sorted = places;
        std::sort(sorted.begin(), sorted.end());
        // Equal places stand side by side after sorting, and unique() returns the end only if
        // there were none: no two animals share a shadow's x.
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << seed;
        // Stores the unsorted list, because the order in which the animals got their places is
        // what should vary from seed to seed.
        orders.insert(places);
        node->cleanup();
    }
    EXPECT_GT(orders.size(), 10u) << "the places are not drawn at random";
}

// The pool can satisfy two at most: one of 1 and 8, and one of 2, 3 and 9. Asking for four must
// therefore stop at two and log it, not loop on or break the rule.
TEST(P006Choice, TooFewAdmissibleAnimalsEndTheChoiceWithALogLine) {
    SceneHarness h;
    ASSERT_TRUE(h.launch());
    std::vector<RefPtr<KQSkeletonAnimation>> held;
    std::vector<KQSkeletonAnimation*> pool;
    for (int n : {1, 8, 2, 3, 9}) {
        KQSkeletonAnimation* a = KQSkeletonAnimation::createWithFile("game/skeleton/p006_treehole/ani01", 1);
        // All five share one skeleton file; the tag alone makes them different animals for the
        // choice.
        ASSERT_NE(a, nullptr);
        a->setTag(n);
        // Holds a reference to each animal, since the pool has bare pointers that would not keep
        // them alive.
        held.emplace_back(a);
        pool.push_back(a);
    }
    for (long seed : {1, 2, 3}) {
        engine::seedRandom(seed);
        // A new capture for each seed, so a line logged in an earlier round cannot satisfy this
        // one.
        kqtest::LogCapture log;
        auto* scene = new ChoosingScene();
        const std::vector<KQSkeletonAnimation*> chosen = scene->chooseAnimals(pool, 4);
        EXPECT_EQ(chosen.size(), 2u) << seed;
        EXPECT_TRUE(log.contains("too few animals")) << seed;
        EXPECT_TRUE(scene->chooseAnimals({}, 1).empty());
        scene->release();
    }
}

// Starts each routine by hand and compares its sound and its whole animation queue with the table.
// Animals without a row are passed over.
TEST(P006Routines, EachNumberReactsWithItsSoundAndAnimations) {
    struct Row {
        int number;
        const char* sound;
        std::vector<const char*> steps;  // the playing one, then the queued ones
    };
    const std::vector<Row> rows = {
        {2, "P006:017", {"aniLook", "aniOut", "aniIdle"}},
        {4, nullptr, {"aniLook", "aniIdle", "aniIdle", "aniOut"}},
        {6, "P006:008", {"aniLook", "aniOut", "aniIdle"}},
        {7, nullptr, {"aniLook", "aniIdle", "aniIdle", "aniLook", "aniOut"}},
        {8, "P006:018", {"aniLook", "aniIdle", "aniOut"}},
        {9, "P006:019", {"aniLook"}},
        {10, "P006:020", {"aniLook"}},
        {11, "P006:006", {"aniLook", "aniIdle"}},
        {12, "P006:005", {"aniLook", "aniIdle"}},
        {13, "P006:007", {"aniLook", "aniIdle"}},
        {14, "P006:006", {"aniLook", "aniIdle"}},
        {15, "P006:021", {"aniLook", "aniIdle"}},
        {16, nullptr, {"aniLook", "aniIdle"}},
    };
    SceneHarness h;
    ASSERT_TRUE(h.launch());
    std::set<int> seen;
    // A scene holds just five animals, so seeds are tried until all the rows have been met. The
    // limit of 60 ends the search, and the last check then fails if one is still missing.
    for (long seed = 1; seed <= 60 && seen.size() < rows.size(); ++seed) {
        engine::seedRandom(seed);
        RefPtr<Node> node(P006::createSceneNode(nullptr));
        auto* scene = dynamic_cast<P006*>(node.get());
        for (KQSkeletonAnimation* animal : scene->getChosenAnimals()) {
            auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.number == animal->getTag(); });
            if (row == rows.end() || seen.count(row->number)) continue;
            seen.insert(row->number);
            // Leaves only this routine's sounds in the log, which lets a row without a sound
            // demand an empty one.
            clearSoundLog();
            // Normally the light sets this mark. No light plays here, so the test puts the animal
            // in the state the routine expects.
            P006::dataOf(animal)->reacting = true;
            scene->PlayAniByState(animal);
            if (row->sound) EXPECT_EQ(played(row->sound), 1) << row->number;
            else EXPECT_TRUE(soundLog().empty()) << row->number;
            // Follows the track from the playing entry through its successors. A null inside the
            // loop means the queue is too short, and anything left after it means it is too long.
            skel::TrackEntry* entry = animal->getCurrent(0);
            for (const char* step : row->steps) {
                ASSERT_NE(entry, nullptr) << row->number << " " << step;
                EXPECT_EQ(entry->getAnimation()->getName(), step) << row->number;
                entry = entry->getNext();
            }
            EXPECT_EQ(entry, nullptr) << row->number;
        }
        node->cleanup();
    }
    EXPECT_EQ(seen.size(), rows.size());
}

// Looks for scenes that drew animals 10 and 1, adds them to the running scene and checks the
// timing of the two special routines directly on the animals.
TEST(P006Routines, AnimalTenIsPickableOnlyWhilePresentAndAnimalOneSoundsInItsWindows) {
    SceneHarness h;
    ASSERT_TRUE(h.launch());
    P006* with10 = nullptr;
    P006* with1 = nullptr;
    std::vector<RefPtr<Node>> held;
    // One scene may hold both animals. Its node then stands twice in the list, and the check
    // before the second addChild keeps it from getting a parent twice.
    for (long seed = 1; seed <= 200 && (!with10 || !with1); ++seed) {
        engine::seedRandom(seed);
        RefPtr<Node> node(P006::createSceneNode(nullptr));
        auto* scene = dynamic_cast<P006*>(node.get());
        for (KQSkeletonAnimation* a : scene->getChosenAnimals()) {
            if (a->getTag() == 10 && !with10) with10 = scene, held.push_back(node);
            if (a->getTag() == 1 && !with1) with1 = scene, held.push_back(node);
        }
    }
    ASSERT_NE(with10, nullptr);
    ASSERT_NE(with1, nullptr);

    // Both run, so their areas follow their bones.
    ASSERT_TRUE(h.runToHome());
    Director::getInstance()->getRunningScene()->addChild(with10);
    if (with1 != with10) Director::getInstance()->getRunningScene()->addChild(with1);
    h.step(2);

    // Animal 10: after its look it is gone until 30 % into its next coming in.
    KQSkeletonAnimation* ten = with10->getSceneJson()->getSubSkeleton("ani10");
    P006::SAnimalData* data = P006::dataOf(ten);
    data->reacting = true;
    with10->PlayAniByState(ten);
    // The end of the look takes the animal away, and it stays away through its first wait until
    // the next coming in.
    ASSERT_TRUE(h.runUntil([&] { return !data->present; }, 2, "the look's end"));
    ASSERT_TRUE(h.runUntil([&] { return current(ten) == "aniIn"; }, 10, "coming in again"));
    const float in = ten->getAnimation("aniIn")->getDuration();
    EXPECT_FALSE(data->present);
    // Two advances of 20 % each straddle the 30 % mark: at about 20 % the animal is still absent,
    // at about 40 % it is back.
    h.advance(0.2 * static_cast<double>(in));
    EXPECT_FALSE(data->present);
    h.advance(0.2 * static_cast<double>(in));
    EXPECT_TRUE(data->present);

    // Animal 1: its coming-in sound only between 10 % and 70 % of "aniIn", once; then once
    // more while it goes out.
    KQSkeletonAnimation* one = with1->getSceneJson()->getSubSkeleton("ani1");
    P006::SAnimalData* d1 = P006::dataOf(one);
    with1->getFlashlight()->setPosition(areaCentre(one));
    const float d = one->getAnimation("aniIn")->getDuration();
    struct Window {
        const char* animation;
        float at;  // share of the animation's length
        int sounds;
    };
    // The counts are running totals. The first sound falls at 0.3 and is not repeated at 0.5 or
    // 0.8; going out adds the second at 0.1, and 0.5 leaves it at two.
    const Window windows[] = {{"aniIn", 0.05f, 0}, {"aniIn", 0.3f, 1}, {"aniIn", 0.5f, 1}, {"aniIn", 0.8f, 1},
                              {"aniOut", 0.1f, 2}, {"aniOut", 0.5f, 2}};
    clearSoundLog();
    for (const Window& w : windows) {
        // Starts the animation anew and sets its time by hand, so the sound check can be called at
        // an exact share of the length without running frames.
        skel::TrackEntry* entry = one->playAnimation(w.animation, false, 0);
        entry->setTime(w.at * (std::string(w.animation) == "aniIn" ? d : one->getAnimation("aniOut")->getDuration()));
        with1->PlayShingThingsSound(one);
        EXPECT_EQ(played("P006:016"), w.sounds) << w.animation << " " << w.at;
    }
    EXPECT_TRUE(d1->inSoundPlayed && d1->outSoundPlayed);
    // Out of the spot nothing sounds.
    d1->inSoundPlayed = d1->outSoundPlayed = false;
    // Both played marks were just reset, so the spot's distance is the one thing left that can
    // keep the sound from playing.
    with1->getFlashlight()->setPosition(Vec2(1300, 760));
    one->playAnimation("aniOut", false, 0);
    with1->PlayShingThingsSound(one);
    EXPECT_EQ(played("P006:016"), 2);
    for (RefPtr<Node>& n : held) n->cleanup();
}
