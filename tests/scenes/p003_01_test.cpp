// The windmill workshop on the sample pack, played through the harness on a headless GL
// context: entry with "aniIn" and the first voice, the icon hints, the arrows, a colour and
// next; the four scissors in seeded order, one cut released at 54 % and finished by a second
// touch; four folds, one released half-way and played back; painting with the pen and the
// finger until 20 % of the sails is painted, a stamp, a rub and next, up to the stick and
// pin stage. Then the tables (arrows, direction test, scissors steps, cut and fold ends,
// the painted share), palette taps while the pen is away, the analytics events, and the
// mended cases: the book leaving, taps on a corner, sails with nothing to count, stamp
// clones and the self-references that kept nodes alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/skeleton/animation_state.h"
#include "play/colouring/draw_layer.h"
#include "play/utils/interaction.h"
#include "play/utils/tip_arrow_sprite.h"
#include "scenes/p003_01/p003_01.h"
#include "support/gl_support.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::soundCount;
using kqtest::worldOf;

namespace {

constexpr int kFinger = 3;

engine::skel::TrackEntry* current(KQSkeletonAnimation* skeleton) {
    return skeleton ? skeleton->getCurrent(0) : nullptr;
}

class WindmillWorkshop : public ::testing::Test {
protected:
    // Into scene 3; pixels (the painted share) need the GL context; front is a fixture
    // folder searched before the sample pack.
    void enter(bool gl = false, const std::string& front = "") {
        kqtest::registerHomeWhereFree();
        kqtest::HarnessOptions options;
        options.gl = gl;
        // A quarter of the pixels to draw: the GL runs are long.
        options.frame = engine::Size(682, 384);
        h = std::make_unique<SceneHarness>(options);
        ASSERT_TRUE(h->launch());
        ASSERT_TRUE(h->runToHome());
        if (!front.empty()) {
            std::vector<std::string> paths = engine::FileUtils::getInstance()->getSearchPaths();
            paths.insert(paths.begin(), front);
            engine::FileUtils::getInstance()->setSearchPaths(paths);
        }
        ASSERT_TRUE(h->enterScene(P003_01::kGameNumber));
        scene = kqtest::playedSceneLayer<P003_01>();
        ASSERT_NE(scene, nullptr);
    }

    bool waitFor(const std::function<bool()>& pred, double bound, const std::string& what) {
        return h->runUntil(pred, bound, what);
    }
    bool nextShown() const { return scene->getNextButton()->isVisible() && scene->getNextButton()->isEnabled(); }
    void pressNext() {
        ASSERT_TRUE(waitFor([&] { return nextShown(); }, 5, "the next button"));
        h->tap("nextButton");
    }
    int hostSaid(const std::string& text) const {
        int n = 0;
        for (const engine::HostCall& call : h->hostCalls())
            if (call.action == 43 && call.text == text) ++n;
        return n;
    }

    // ---- fingers ----
    void down(const Vec2& p) {
        Input::touchBegan(kFinger, p);
        h->step();
    }
    void move(const Vec2& p) {
        Input::touchMoved(kFinger, p);
        h->step();
    }
    void up(const Vec2& p) {
        Input::touchEnded(kFinger, p);
        h->step();
    }

    // ---- the paper ----
    void choosePaper(int colour) {
        ASSERT_TRUE(waitFor([&] { return scene->getColorIcon(0)->isEnabled() && worldOf(scene->getColorIcon(0)).x < 1363; },
                            5, "the book in"));
        h->tapAt(worldOf(scene->getColorIcon(colour)));
        ASSERT_EQ(scene->getPaperColor(), colour);
    }

    // ---- cutting ----
    // The scissors now in play: visible, enabled, not yet cut.
    KQLayer* waitScissors() {
        KQLayer* found = nullptr;
        waitFor(
            [&] {
                for (int i = 0; i < P003_01::kCorners; ++i) {
                    KQLayer* s = scene->getScissors(i);
                    if (s && s->isVisible() && s->isEnabled() && !scene->isCutDone(i) && s->getOpacity() == 255) {
                        found = s;
                        return true;
                    }
                }
                return false;
            },
            6, "scissors in play");
        return found;
    }
    float cutShare(int i) const {
        const Vec2 corner = scene->getCornerPoint(i);
        return corner.distance(worldOf(scene->getScissors(i))) / corner.distance(scene->getCentre());
    }
    // Drags scissors i toward the centre until its share reaches stop or the cut ends:
    // moves of 2 units or more push it 2 units along x, shorter ones by their x part, so
    // the last few are fine.
    void cutTo(int i, float stop, bool release) {
        const Vec2 start = worldOf(scene->getScissors(i));
        const Vec2 corner = scene->getCornerPoint(i);
        const Vec2 inward((scene->getCentre().x - corner.x) / 200, (scene->getCentre().y - corner.y) / 200);
        down(start);
        Vec2 p = start;
        for (int n = 0; n < 400 && cutShare(i) < stop && !scene->isCutDone(i); ++n) {
            p += cutShare(i) < stop - 0.03f ? inward * 3 : inward;
            move(p);
        }
        if (release) up(p);
    }

    // ---- folding ----
    // Corner point i's skeleton index.
    static int skin(int i) { return (i + 3) % P003_01::kCorners; }
    // From corner point i toward the centre over share of the way.
    Vec2 foldTo(int i, float share, bool release) {
        const Vec2 start = scene->getCornerPoint(i);
        const Vec2 target = start + (scene->getCentre() - start) * share;
        down(start);
        Vec2 p = start;
        for (int n = 1; n <= 30 && !scene->isCornerFolded(skin(i)); ++n) {
            p = start + (target - start) * (n / 30.0f);
            move(p);
        }
        if (release) up(p);
        return p;
    }

    // ---- painting ----
    // The pen has popped in next to the palette.
    bool paintingReady() {
        KQSprite* pen = scene->getPen();
        return pen->isVisible() && scene->getPaletteColor() >= 0 && scene->isPenReady() &&
               pen->getScale() >= pen->getSavedScale() * 0.99f;
    }
    float paintedShare() const {
        float painted = 0, picture = 0;
        for (int k = 0; k < P003_01::kCorners; ++k) {
            painted += static_cast<float>(scene->getDrawLayer(k)->getHasDonePicAlphaCount());
            picture += static_cast<float>(scene->getDrawLayer(k)->getPicSumAlphaCount());
        }
        return picture > 0 ? painted / picture : 0;
    }
    // One horizontal finger stroke across the windmill at height dy from its centre.
    void fingerStroke(float dy) {
        const Vec2 c = scene->getCentre();
        Vec2 p = c + Vec2(-180, dy + 60);
        down(p);
        for (int n = 0; n < 36; ++n) {
            p.x += 10;
            move(p);
        }
        up(p);
        h->advance(0.25);
    }

    // Plays from the entry to the folding stage with the paper of that colour.
    void playToFolding(int colour) {
        choosePaper(colour);
        pressNext();
        for (int n = 0; n < P003_01::kCorners; ++n) {
            KQLayer* s = waitScissors();
            ASSERT_NE(s, nullptr);
            cutTo(s->getTag(), 1, true);
            ASSERT_TRUE(scene->isCutDone(s->getTag()));
        }
        ASSERT_TRUE(waitFor([&] { return scene->getStep() == 4; }, 3, "the cutting over"));
    }
    // On to the painting stage.
    void playToPainting(int colour) {
        playToFolding(colour);
        for (int i = 0; i < P003_01::kCorners; ++i) foldTo(i, 0.9f, true);
        ASSERT_EQ(scene->getStep(), 5);
        ASSERT_TRUE(waitFor([&] { return paintingReady(); }, 4, "the painting set-up"));
    }

    std::unique_ptr<SceneHarness> h;
    P003_01* scene = nullptr;
};

// ---- the playthrough ----

TEST_F(WindmillWorkshop, PlaysFromTheEntryToTheStickAndPinStage) {
    enter(true);
    // The entry: "aniIn" and the first voice come without any touch; no next button yet.
    EXPECT_EQ(scene->getStep(), 2);
    EXPECT_EQ(soundCount("Voice:girl_p003_01"), 1);
    KQLayer* book = dynamic_cast<KQLayer*>(h->node("layer_book"));
    const Vec2 bookOut = book->getPosition();
    h->advance(1.6);
    EXPECT_LT(book->getPosition().x, bookOut.x) << "the book came in";
    EXPECT_FALSE(scene->getNextButton()->isVisible());
    EXPECT_FALSE(h->node("layer_aniWindmill")->isVisible());

    // Icon hints after 3 s on an untouched book.
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i = 0; i < P003_01::kPaperColours; ++i)
                if (Interaction::isTip(scene->getColorIcon(i))) return true;
            return Interaction::isTip(scene->getArrowButton(0)) || Interaction::isTip(scene->getArrowButton(1));
        },
        3.5, "a hint on the icons or the arrows"));

    // Arrows, then a colour and next.
    h->tapAt(worldOf(scene->getArrowButton(1)));
    EXPECT_EQ(scene->getPaperType(), 1);
    h->tapAt(worldOf(scene->getArrowButton(0)));
    EXPECT_EQ(scene->getPaperType(), 0);
    choosePaper(3);
    EXPECT_TRUE(h->node("layer_aniWindmill")->isVisible());
    pressNext();
    EXPECT_EQ(scene->getStep(), 3);
    for (int j = 0; j < P003_01::kCorners; ++j) {
        ASSERT_NE(scene->getDownSkin(j), nullptr);
        EXPECT_TRUE(scene->getDownSkin(j)->isVisible());
        ASSERT_NE(scene->getDrawLayer(j), nullptr);
    }
    // The corners show the chosen colour (the screen is drawn at half the design size).
    h->step(2);
    const Vec2 paper = (scene->getCentre() + Vec2(180, -150)) * 0.5f;
    const engine::Color4B shown = kqtest::readScreen().at(static_cast<int>(paper.x), static_cast<int>(paper.y));
    EXPECT_TRUE(kqtest::near(shown, engine::Color4B(130, 205, 136, 255), 12)) << kqtest::describe(shown) << " (green paper)";

    // Scissors in seeded order; the first cut released at 54 % and finished by a second touch.
    std::vector<int> order;
    for (int n = 0; n < P003_01::kCorners; ++n) {
        KQLayer* s = waitScissors();
        ASSERT_NE(s, nullptr);
        const int i = s->getTag();
        order.push_back(i);
        h->advance(1.2);
        EXPECT_TRUE(scene->getScissorsArrow()->isVisible()) << "the arrow points the way after 1 s";
        if (n == 0) {
            cutTo(i, 0.54f, true);
            EXPECT_FALSE(scene->isCutDone(i));
            engine::skel::TrackEntry* slit = current(scene->getDownSkin(skin(i)));
            ASSERT_NE(slit, nullptr);
            EXPECT_EQ(slit->getTimeScale(), 0) << "the slit stays paused at its progress";
            EXPECT_NEAR(slit->getTime() / slit->getEndTime(), cutShare(i) / P003_01::kCutShare, 0.02);
            h->advance(0.5);
            EXPECT_TRUE(s->isVisible()) << "an unfinished cut keeps its scissors";
        }
        cutTo(i, 1, true);
        EXPECT_TRUE(scene->isCutDone(i));
        EXPECT_GE(cutShare(i), P003_01::kCutShare - 0.01f);
    }
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(order, (std::vector<int>{0, 1, 2, 3})) << "seed 1 shuffles the scissors";
    ASSERT_TRUE(waitFor([&] { return scene->getStep() == 4; }, 3, "the cutting over"));
    EXPECT_FALSE(scene->getNextButton()->isVisible()) << "the cutting advances on its own";

    // Four folds; the second released half-way and played back, then folded.
    for (int i = 0; i < P003_01::kCorners; ++i) {
        if (i == 1) {
            foldTo(i, 0.4f, true);
            EXPECT_FALSE(scene->isCornerFolded(skin(i)));
            engine::skel::TrackEntry* back = current(scene->getDownSkin(skin(i)));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getTimeScale(), -1) << "a half fold runs back";
            EXPECT_EQ(current(scene->getUpSkin(skin(i)))->getTimeScale(), -1);
        }
        foldTo(i, 0.9f, true);
        EXPECT_TRUE(scene->isCornerFolded(skin(i)));
    }
    EXPECT_EQ(scene->getStep(), 5);
    EXPECT_FALSE(scene->getNextButton()->isVisible()) << "the folding advances on its own";

    // Painting: the pen dragged over the sails, the finger, until the share reaches 20 %.
    ASSERT_TRUE(waitFor([&] { return paintingReady(); }, 4, "the painting set-up"));
    KQSprite* pen = scene->getPen();
    Vec2 p = worldOf(pen);
    down(p);
    const Vec2 c = scene->getCentre();
    for (int n = 1; n <= 30; ++n) move(p + (c + Vec2(-150, 60) - p) * (n / 30.0f));
    p = c + Vec2(-150, 60);
    for (int n = 0; n < 30; ++n) {
        p.x += 10;
        move(p);
    }
    up(p);
    EXPECT_EQ(hostSaid("p003,drag"), 1);
    ASSERT_TRUE(waitFor([&] { return scene->isPenReady(); }, 1, "the pen back"));
    for (float dy = -140; dy <= 140 && !nextShown(); dy += 20) {
        fingerStroke(dy);
        if (!nextShown()) {
            EXPECT_LT(paintedShare(), P003_01::kPaintedShare + 0.05f) << "checked once a second";
        }
    }
    ASSERT_TRUE(waitFor([&] { return nextShown(); }, 2, "the next button at 20 %"));
    EXPECT_GE(paintedShare(), P003_01::kPaintedShare);
    EXPECT_GE(hostSaid("p003,click"), 1);

    // A stamp into the area and a rub with the grater, then next.
    KQSprite* stamp = scene->getStamps().front();
    const size_t sounds = soundCount("P003:016");
    down(worldOf(stamp));
    for (int n = 1; n <= 20; ++n) move(worldOf(stamp) + (c - worldOf(stamp)) * 0.05f);
    up(c);
    EXPECT_EQ(soundCount("P003:016"), static_cast<int>(sounds) + 1);
    h->advance(0.5);
    KQSprite* grater = scene->getGrater();
    down(worldOf(grater));
    Vec2 g = worldOf(grater);
    for (int n = 0; n < 20; ++n) {
        g += (c - g) * 0.2f;
        move(g);
    }
    up(g);
    EXPECT_GE(soundCount("P003:013"), 1);
    h->advance(0.5);
    pressNext();
    EXPECT_EQ(scene->getStep(), 6);
    EXPECT_TRUE(scene->isPaintingOver());
    EXPECT_FALSE(scene->getPen()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return scene->getGrater()->getParent() != h->node("layer_aniWindmill")->getParent(); },
                        2, "the grater back on the palette"));
}

// ---- tables ----

TEST(WindmillWorkshopTables, DirectionTestPerIndex) {
    const Vec2 s(100, 100);
    struct Case {
        int index;
        Vec2 p;
        bool right;
    } cases[] = {
        {0, {90, 90}, true},   {0, {90, 110}, false}, {0, {100, 90}, false}, {1, {90, 110}, true},
        {1, {90, 90}, false},  {2, {110, 110}, true}, {2, {110, 100}, false}, {3, {110, 90}, true},
        {3, {90, 90}, false},  {4, {90, 90}, false},  {-1, {90, 90}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P003_01::isRightMoveScissors(c.index, c.p, s), c.right) << c.index << " " << c.p.x << "," << c.p.y;
}

TEST(WindmillWorkshopTables, PaintedShareThreshold) {
    struct Case {
        float painted, picture;
        bool enough;
    } cases[] = {{20, 100, true}, {199, 1000, false}, {200, 1000, true}, {1000, 1000, true}, {0, 0, false}, {5, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(P003_01::isPaintedEnough(c.painted, c.picture), c.enough) << c.painted << "/" << c.picture;
}

TEST(WindmillWorkshopTables, FoldNudgesAndOpposites) {
    const Vec2 p(10, 10);
    const Vec2 expected[] = {{9, 9}, {9, 11}, {11, 11}, {11, 9}};
    for (int j = 0; j < P003_01::kCorners; ++j) {
        EXPECT_EQ(P003_01::getChangedPos(j, p, 1), expected[j]) << j;
        EXPECT_EQ(P003_01::getOtherDegreeIndex(j), (j + 2) % 4);
    }
}

TEST_F(WindmillWorkshop, ArrowsCycleThePaperTypeKeepingTheColour) {
    enter();
    // Counted once "aniIn" is over (its timeline holds the arrows while it plays).
    h->advance(1.5);
    std::vector<KQSprite*> touched = {scene->getColorIcon(2), scene->getArrowButton(0), scene->getArrowButton(1)};
    std::vector<unsigned> refs;
    for (KQSprite* node : touched) refs.push_back(node->getReferenceCount());
    choosePaper(2);
    const int rightward[] = {1, 2, 0};
    for (int expected : rightward) {
        h->tapAt(worldOf(scene->getArrowButton(1)));
        EXPECT_EQ(scene->getPaperType(), expected);
    }
    const int leftward[] = {2, 1, 0};
    for (int expected : leftward) {
        h->tapAt(worldOf(scene->getArrowButton(0)));
        EXPECT_EQ(scene->getPaperType(), expected);
    }
    EXPECT_EQ(scene->getPaperColor(), 2);
    // The touch's own key is lower case and silent; the click sounds.
    EXPECT_EQ(soundCount("p003:003"), 0);
    EXPECT_EQ(soundCount("P003:003"), 6);
    // The same colour again only sounds.
    const int before = soundCount("Effect:change02");
    h->tapAt(worldOf(scene->getColorIcon(2)));
    EXPECT_EQ(soundCount("P003:004"), 2);
    EXPECT_EQ(soundCount("Effect:change02"), before);
    // Touched marks do not make the nodes hold themselves.
    for (int i = 0; i < P003_01::kPaperColours + 2; ++i)
        EXPECT_EQ(scene->isIconTouched(i), i == 2 || i >= P003_01::kPaperColours) << i;
    for (size_t n = 0; n < touched.size(); ++n) {
        EXPECT_EQ(touched[n]->getUserObject(), nullptr) << n;
        EXPECT_EQ(touched[n]->getReferenceCount(), refs[n]) << n;
    }
}

TEST_F(WindmillWorkshop, ScissorsStepsAndCutEnds) {
    enter();
    choosePaper(0);
    pressNext();
    KQLayer* s = waitScissors();
    ASSERT_NE(s, nullptr);
    const Vec2 c = scene->getCentre();
    // Each step moves 1 unit along x toward the centre and stays on the diagonal.
    for (int i = 0; i < P003_01::kCorners; ++i) {
        const Vec2 corner = scene->getCornerPoint(i);
        const Vec2 next = scene->getMoveOffset(i, corner, 1);
        EXPECT_FLOAT_EQ(std::fabs(next.x - corner.x), 1) << i;
        EXPECT_LT(next.distance(c), corner.distance(c)) << i;
        EXPECT_FLOAT_EQ(std::fabs(next.x - c.x), std::fabs(next.y - c.y)) << i;
    }
    // 54 % is short, 55 % and anything within a unit of it finishes the slit.
    const int i = s->getTag();
    const Vec2 corner = scene->getCornerPoint(i);
    const float d = corner.distance(c);
    const Vec2 inward = (c - corner).getNormalized();
    struct Case {
        float along;
        bool done;
    } cases[] = {{0.54f * d, false}, {0.55f * d, true}, {0.55f * d - 0.9f, true}, {0.55f * d - 1.5f, false}, {0.7f * d, true}};
    for (const Case& k : cases) {
        s->setPosition(s->getParent()->convertToNodeSpace(corner + inward * k.along));
        EXPECT_EQ(scene->isEndCut(i, s), k.done) << k.along / d;
    }
    // Dragged away from the centre, the scissors does not move.
    s->setPosition(s->getParent()->convertToNodeSpace(corner));
    const Vec2 before = worldOf(s);
    down(before);
    for (int n = 1; n <= 10; ++n) move(before - inward * (3.0f * n));
    up(before - inward * 30.0f);
    EXPECT_EQ(worldOf(s), before);
    EXPECT_FALSE(scene->isCutDone(i));
}

TEST_F(WindmillWorkshop, FoldsByDistanceAndAngle) {
    enter();
    playToFolding(5);
    const Vec2 c = scene->getCentre();
    auto entry = [&](int i) { return current(scene->getDownSkin(skin(i))); };
    std::vector<unsigned> refs;
    for (int j = 0; j < P003_01::kCorners; ++j) refs.push_back(scene->getDownSkin(j)->getReferenceCount());

    // Which corner a touch takes: within 120 units of an unfolded corner point.
    struct Pick {
        Vec2 offset;
        int corner;
        int index;
    } picks[] = {{{0, 0}, 0, 0}, {{-110, -40}, 0, 0}, {{121, 0}, 0, -1}, {{0, 0}, 2, 2}, {{40, 40}, 3, 3}};
    for (const Pick& k : picks)
        EXPECT_EQ(scene->getFingerClickPointIndex(scene->getCornerPoint(k.corner) + k.offset), k.index)
            << k.corner << " " << k.offset.x << "," << k.offset.y;

    // A tap, and a first move the wrong way, have nothing to fold or play back: the slit
    // stays as the cut left it.
    const Vec2 p0 = scene->getCornerPoint(0);
    engine::skel::TrackEntry* slit = entry(0);
    ASSERT_NE(slit, nullptr);
    const float slitTime = slit->getTime();
    down(p0);
    up(p0);
    down(p0);
    move(p0 + Vec2(5, 5));
    move(p0 + Vec2(8, 9));
    up(p0 + Vec2(8, 9));
    EXPECT_EQ(entry(0), slit);
    EXPECT_EQ(slit->getTimeScale(), 0);
    EXPECT_EQ(slit->getTime(), slitTime);
    EXPECT_FALSE(scene->isCornerFolded(skin(0)));

    // Under 10 units shows no fold; the fold is done at 75 % of the way to the centre.
    const Vec2 in0 = (c - p0).getNormalized();
    down(p0);
    move(p0 + in0 * 4);
    move(p0 + in0 * 8);
    ASSERT_NE(entry(0), nullptr);
    EXPECT_EQ(entry(0)->getTime(), 0);
    EXPECT_EQ(entry(0)->getTimeScale(), 0);
    const float d = p0.distance(c);
    for (int n = 1; n <= 20; ++n) move(p0 + in0 * (0.74f * d * n / 20));
    EXPECT_FALSE(scene->isCornerFolded(skin(0)));
    EXPECT_GT(entry(0)->getTime(), 0.9f * entry(0)->getEndTime());
    move(p0 + in0 * (0.77f * d));
    EXPECT_TRUE(scene->isCornerFolded(skin(0)));
    up(p0 + in0 * (0.77f * d));
    EXPECT_EQ(entry(0)->getTime(), entry(0)->getEndTime());
    EXPECT_EQ(scene->getFingerClickPointIndex(p0), -1) << "a folded corner takes no more touches";

    // More than 30 degrees off the diagonal: inside 120 units the touch stays and folds
    // on when it turns back; outside, it ends and the corner unfolds.
    const Vec2 p2 = scene->getCornerPoint(2);
    const Vec2 in2 = (c - p2).getNormalized();
    down(p2);
    for (int n = 1; n <= 5; ++n) move(p2 + in2 * (8.0f * n));
    const float half = entry(2)->getTime();
    EXPECT_GT(half, 0);
    move(p2 + Vec2(60, 5));
    move(p2 + Vec2(80, 6));
    EXPECT_EQ(entry(2)->getTime(), half) << "off the diagonal: no fold";
    for (int n = 6; n <= 9; ++n) move(p2 + in2 * (8.0f * n));
    EXPECT_GT(entry(2)->getTime(), half) << "the touch went on";
    move(p2 + Vec2(125, 3));
    h->step(2);
    EXPECT_EQ(entry(2)->getTimeScale(), -1) << "the touch ended and the fold runs back";
    EXPECT_FALSE(scene->isCornerFolded(skin(2)));
    up(p2 + Vec2(125, 3));

    // The rest folded: the scene moves on to painting; no corner holds itself.
    for (int i = 1; i < P003_01::kCorners; ++i) foldTo(i, 0.9f, true);
    EXPECT_EQ(scene->getStep(), 5);
    for (int j = 0; j < P003_01::kCorners; ++j) {
        EXPECT_EQ(scene->getDownSkin(j)->getUserRef(), nullptr) << j;
        EXPECT_EQ(scene->getDownSkin(j)->getReferenceCount(), refs[j]) << j;
    }
}

TEST_F(WindmillWorkshop, PaletteStrokesStampsAndEvents) {
    enter(true);
    playToPainting(4);
    KQSprite* pen = scene->getPen();
    const unsigned penRefs = pen->getReferenceCount();
    const Vec2 c = scene->getCentre();
    const int colour = scene->getPaletteColor();
    KQSprite* other = scene->getPaletteColorNode((colour + 1) % P003_01::kPaletteColours);
    const std::string penImage = pen->getSpriteFileName();

    // A finger outside the painting area is refused.
    down(Vec2(40, 40));
    EXPECT_TRUE(scene->isPenReady());
    up(Vec2(40, 40));

    // Pen dragged: one "drag" per touch however long it paints; palette taps while the
    // pen is held or returning change nothing.
    for (int touch = 1; touch <= 2; ++touch) {
        Vec2 p = worldOf(pen);
        down(p);
        EXPECT_FALSE(scene->isPenReady());
        for (int n = 1; n <= 20; ++n) move(p + (c + Vec2(-100, 60) - p) * (n / 20.0f));
        p = c + Vec2(-100, 60);
        for (int n = 0; n < 10; ++n) move(p += Vec2(10, 0));
        h->tapAt(worldOf(other));
        EXPECT_EQ(scene->getPaletteColor(), colour) << "pen held";
        up(p);
        h->tapAt(worldOf(other));
        EXPECT_EQ(scene->getPaletteColor(), colour) << "pen returning";
        EXPECT_EQ(hostSaid("p003,drag"), touch);
        ASSERT_TRUE(waitFor([&] { return scene->isPenReady(); }, 1, "the pen back"));
    }
    EXPECT_EQ(pen->getSpriteFileName(), penImage);
    EXPECT_EQ(pen->getUserObject(), nullptr) << "the pen does not hold itself";
    EXPECT_EQ(pen->getReferenceCount(), penRefs);

    // A palette tap with the pen at rest: a new pen image and highlight, no stroke.
    h->tapAt(worldOf(other));
    EXPECT_EQ(scene->getPaletteColor(), other->getTag());
    EXPECT_NE(pen->getSpriteFileName(), penImage);
    EXPECT_TRUE(scene->isPenReady());

    // The finger: one "click" per stroke, at its first move; a tap sends none.
    EXPECT_EQ(hostSaid("p003,click"), 0);
    down(c);
    up(c);
    h->advance(0.3);
    EXPECT_EQ(hostSaid("p003,click"), 0);
    fingerStroke(0);
    EXPECT_EQ(hostSaid("p003,click"), 1);
    fingerStroke(40);
    EXPECT_EQ(hostSaid("p003,click"), 2);

    // Stamps: dropped on the sails with particles and sound, off them silent; either way
    // the faded clone leaves the layout.
    KQLayerJson* json = scene->getSceneJson();
    const size_t children = json->getChildrenCount();
    const Vec2 targets[] = {c, Vec2(c.x + 420, c.y + 320)};
    int sounded = 0;
    for (const Vec2& target : targets) {
        KQSprite* stamp = scene->getStamps()[1];
        const Vec2 from = worldOf(stamp);
        down(from);
        for (int n = 1; n <= 15; ++n) move(from + (target - from) * (n / 15.0f));
        EXPECT_EQ(json->getChildrenCount(), children + 1) << "the clone follows the finger";
        up(target);
        sounded += target == c ? 1 : 0;
        EXPECT_EQ(soundCount("P003:016"), sounded);
        h->advance(0.5);
        EXPECT_EQ(json->getChildrenCount(), children) << "the clone is gone after its fade";
        EXPECT_EQ(worldOf(stamp), from) << "the stamp is back in the box";
    }
}

// ---- the mended cases ----

TEST_F(WindmillWorkshop, TheLeavingBookTakesNoTouch) {
    enter();
    choosePaper(1);
    pressNext();
    // While "aniOut" still moves the book away (the next button already gone), a colour
    // and an arrow touched do nothing: no next button to skip the cutting.
    KQLayer* book = dynamic_cast<KQLayer*>(h->node("layer_book"));
    const Vec2 bookIn = book->getPosition();
    ASSERT_TRUE(waitFor([&] { return !scene->getNextButton()->isVisible(); }, 1, "the next button hidden"));
    h->tapAt(worldOf(scene->getColorIcon(4)));
    h->tapAt(worldOf(scene->getArrowButton(1)));
    EXPECT_NE(book->getPosition(), bookIn) << "the book was on its way";
    EXPECT_EQ(scene->getPaperColor(), 1);
    EXPECT_EQ(scene->getPaperType(), 0);
    h->advance(1.0);
    EXPECT_FALSE(scene->getNextButton()->isVisible());
    EXPECT_EQ(scene->getStep(), 3);
}

TEST_F(WindmillWorkshop, SailsWithNothingToCountShowNextAfterAStroke) {
    enter(true, kqtest::fixture("scenes/p003_01_clear") + "/");
    playToPainting(0);
    int pictures = 0;
    for (int k = 0; k < P003_01::kCorners; ++k)
        if (DrawLayer* layer = scene->getDrawLayer(k)) pictures += layer->getPicSumAlphaCount();
    ASSERT_EQ(pictures, 0);
    h->advance(2.5);
    EXPECT_FALSE(nextShown()) << "not before a stroke";
    fingerStroke(0);
    ASSERT_TRUE(waitFor([&] { return nextShown(); }, 2, "the next button after the stroke"));
    pressNext();
    EXPECT_EQ(scene->getStep(), 6);
}
}  // namespace
