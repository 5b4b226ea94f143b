// The tea party's meal by its rules: the wish rule over its draws, the guests' reactions and
// voices by kind, dressing from the saved outfit, what a teapot may pour, sips, bites with
// their pictures and shadows; and the cases that once went wrong: a sip outliving its drag
// image, a cup touched while it fills, a card of no guest kind and a stand without a plate
// of one kind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "scenes/p001_fixture.h"
#include "support/gestures.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

using namespace p001test;

namespace {

// The level a cup's record shows right after a pour. A sip takes a third of it, 0.4, so the level
// goes 1.2, 0.8, 0.4, 0; the sip test works its expected values out from this constant.
constexpr float kFill = 1.2f;  // the sample cup's "aniUp"

// A guest of kind k, as the bell brings them, in the scene's layout.
KQSkeletonAnimation* guestOfKind(P001* scene, int k) {
    // Indexed by the kind itself, so the order of the paths is the numbering of the kinds and k
    // must stay within 0 to 3; no check guards the array.
    static const char* const files[] = {"game/skeleton/MC/Nela", "game/skeleton/MC/Tobin",
                                        "game/skeleton/p001_teaparty/hamster", "game/skeleton/p001_teaparty/monkey"};
    KQSkeletonAnimation* g = KQSkeletonAnimation::createWithFile(files[k], 1.0f);
    // The reaction and dressing calls under test are handed only the skeleton, so the tag is what
    // tells them which kind of guest it is.
    g->setTag(k);
    scene->getSceneJson()->addChild(g);
    return g;
}

// Looks at track 0 only and gives an empty name when nothing plays there or nothing is queued
// behind it, so a missing follow-up shows as a failed comparison and not as a crash.
std::string queuedAfter(KQSkeletonAnimation* skeleton) {
    engine::skel::TrackEntry* current = skeleton->getCurrent(0);
    engine::skel::TrackEntry* next = current ? current->getNext() : nullptr;
    return next && next->getAnimation() ? next->getAnimation()->getName() : std::string();
}

// The meal reached by the table laid and the bell rung.
class TeaPartyServing : public TeaParty {
protected:
    // A fatal assertion leaves only the function it stands in, so both steps are wrapped here and
    // the callers wrap this one in turn; without that a test would play on at a table half laid.
    void toTheMeal() {
        ASSERT_NO_FATAL_FAILURE(layTheTable());
        ASSERT_NO_FATAL_FAILURE(ringTheBell());
    }
    // A tap of the cup, which does not tip it: one sip on the cup itself.
    void sipByTap(int seat) {
        // A draw below 0.1 tips a touched cup, so the seed is picked to keep the coming draws at
        // or above it.
        seedNextDraw(0.1f, false);
        kqtest::tap(centre(scene->getGuestCups()[seat]));
        // This also holds at once when the touch was refused, so it proves no sip by itself;
        // callers compare the cup's record afterwards.
        ASSERT_TRUE(h.runUntil([&] { return !scene->isDrinking(); }, 2, "the sip"));
    }
};

// The stand with no plate of cake kind 2 (readyPlate1, 3, 4 and 7 only), cakes 1 to 3 and
// cups on the table, and the cards of seats 1 to 3 tagged 0, 7 (no guest kind) and 3.
class TeaPartyStand : public TeaPartyServing {
protected:
    const char* frontPack() const override { return "p001_stand"; }
    // The step machine at the guests' places (the fixture's table is laid already), the
    // bell's guests and the meal.
    void bringGuests() {
        // The order matters: the places step must be reached before the bell is shown, and
        // ReadyNpcAni is then called by hand in place of a tap on the bell. Teapot 1 being enabled
        // is taken as the sign that the meal is on.
        ASSERT_NO_FATAL_FAILURE(skipToPlaces());
        scene->ShowBell();
        scene->ReadyNpcAni();
        ASSERT_TRUE(h.runUntil([&] { return scene->getTeapot(1)->isEnabled(); }, 2, "the meal"));
    }
};

}  // namespace

// ---- wishes ----

TEST(TeaPartyWishes, TheRuleOverItsDraws) {
    struct Case {
        const char* what;
        bool cupEmpty;
        std::map<int, int> cakes;  // seat -> cake kind still on the stand
        std::vector<float> draws;
        int wish;
        size_t drawn;
    };
    // A cake wish is the map's key, not the kind stored under it. The two differ in every entry,
    // so a rule that returned the kind would fail: the first entry must give 1, not 4.
    const std::map<int, int> three = {{1, 4}, {2, 1}, {3, 2}};
    // The first draw chooses between tea and cake and counts only for an empty cup: 0.3 gives a
    // tea, 0.5 already a cake. The second picks which one. It is taken only when there is
    // something to pick, hence one draw in the last two cases. Draws set exactly on 0.3, 0.5 and
    // 0.6 pin the comparisons as strictly below: with three cakes 0.29 gives the second, 0.3 the
    // third and 0.6 the first.
    const std::vector<Case> cases = {
        {"an empty cup, the second tea", true, three, {0.3f, 0.2f}, P001::kWishTeapot2, 2},
        {"an empty cup, the first tea", true, three, {0.3f, 0.7f}, P001::kWishTeapot1, 2},
        {"an empty cup, but a cake", true, three, {0.5f, 0.1f}, 2, 2},
        {"three left, below 0.3: the second", false, three, {0.1f, 0.29f}, 2, 2},
        {"three left, below 0.6: the third", false, three, {0.1f, 0.3f}, 3, 2},
        {"three left, else the first", false, three, {0.1f, 0.6f}, 1, 2},
        {"two left, below 0.5: the second", false, {{1, 4}, {3, 2}}, {0.9f, 0.49f}, 3, 2},
        {"two left, else the first", false, {{1, 4}, {3, 2}}, {0.9f, 0.5f}, 1, 2},
        {"one left: always it", false, {{2, 1}}, {0.9f, 0.99f}, 2, 2},
        {"none left: no wish", false, {}, {0.9f}, P001::kNoWish, 1},
        {"none left and an empty cup above half: no wish", true, {}, {0.6f}, P001::kNoWish, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t next = 0;
        // The rule takes its random source as a callable, so the listed draws can be fed in order;
        // past the end of the list it gets 0 instead of reading beyond the vector.
        const int wish = P001::wishFrom(c.cupEmpty, c.cakes, static_cast<int>(c.cakes.size()),
                                        [&] { return next < c.draws.size() ? c.draws[next++] : 0.0f; });
        EXPECT_EQ(wish, c.wish);
        // A full cup still uses up its first draw although no tea can come of it, so the number of
        // draws taken is checked along with the wish.
        EXPECT_EQ(next, c.drawn);
    }
}

TEST(TeaPartyWishes, SeededDrawsWishTheFirstCakeFortyInAHundredAndATeaForHalfTheEmptyCups) {
    const std::map<int, int> three = {{1, 4}, {2, 1}, {3, 2}};
    struct Case {
        const char* what;
        bool cupEmpty;
        std::map<int, double> shares;  // wish -> share of the draws
    };
    // The shares follow from the limits of the rule. With a full cup, below 0.3 is the second
    // cake, 0.3 to 0.6 the third and the remaining 0.4 the first. With an empty cup half the draws
    // go to tea, split evenly into 0.25 each, and the cake shares are halved: 0.4 becomes 0.2 and
    // 0.3 becomes 0.15.
    const std::vector<Case> cases = {
        {"a full cup", false, {{1, 0.4}, {2, 0.3}, {3, 0.3}}},
        {"an empty cup", true, {{1, 0.2}, {2, 0.15}, {3, 0.15}, {P001::kWishTeapot1, 0.25}, {P001::kWishTeapot2, 0.25}}},
    };
    constexpr int kDraws = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixed seed makes the counts the same on every run, so the test cannot fail now and
        // then by chance.
        engine::seedRandom(7);
        std::map<int, int> seen;
        for (int i = 0; i < kDraws; ++i) ++seen[P001::wishFrom(c.cupEmpty, three, 3, p001::randomUnit)];
        // Must come before the loop below: seen[wish] inserts a missing key and would change the
        // size. Equal sizes show that no wish outside the table was drawn.
        EXPECT_EQ(seen.size(), c.shares.size());
        // For a share of 0.4 over 20000 draws the standard deviation is about 0.0035, so 0.015
        // leaves more than four of them, yet is far narrower than the 0.05 between the nearest
        // shares.
        for (const auto& [wish, share] : c.shares) EXPECT_NEAR(seen[wish] / double(kDraws), share, 0.015) << wish;
    }
}

// ---- guests ----

TEST_F(TeaParty, ReactionsAndVoicesFollowTheGuestsKind) {
    struct Case {
        const char* what;
        int kind;
        bool happy, tea, sings;
        const char* sound;
        const char* animation;
    };
    // Anger has one voice per kind, the keys five apart (029, 034, 039, 044). Only the girl and
    // the boy have separate voices for cake and tea; the hamster and the monkey have one for both.
    // Singing takes the place of the cake or tea voice and has its own animation.
    const std::vector<Case> cases = {
        {"the girl, angry", 0, false, false, false, "P001:029", "aniTeaangry"},
        {"the boy, angry", 1, false, true, false, "P001:034", "aniTeaangry"},
        {"the hamster, angry", 2, false, false, false, "P001:039", "aniTeaangry"},
        {"the monkey, angry", 3, false, true, false, "P001:044", "aniTeaangry"},
        {"the girl, a cake", 0, true, false, false, "P001:048", "aniTeahappy"},
        {"the girl, a tea", 0, true, true, false, "P001:049", "aniTeahappy"},
        {"the boy, a cake", 1, true, false, false, "P001:050", "aniTeahappy"},
        {"the boy, a tea", 1, true, true, false, "P001:051", "aniTeahappy"},
        {"the girl sings", 0, true, false, true, "P001:028", "aniTeasinging"},
        {"the boy sings", 1, true, true, true, "P001:033", "aniTeasinging"},
        {"the hamster, happy", 2, true, true, false, "P001:052", "aniTeahappy"},
        {"the monkey, happy", 3, true, false, false, "P001:053", "aniTeahappy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQSkeletonAnimation* g = guestOfKind(scene, c.kind);
        // Below 0.2 a happy girl or boy sings. The seed is set after the guest is made and right
        // before the call, so nothing in between can use up the prepared draws.
        seedNextDraw(0.2f, c.sings);
        const size_t from = engine::soundLog().size();
        scene->PlayNpcHappyOrAngryAni(g, c.happy, c.tea);
        EXPECT_TRUE(started(c.sound, from));
        // Exactly one new entry: the reaction may not play a second voice on top of the expected
        // one.
        EXPECT_EQ(engine::soundLog().size(), from + 1);
        EXPECT_EQ(g->getPlayingAnimationName(0), c.animation);
        // The reaction is followed by the idle animation on the same track, so a guest does not
        // stay stuck in its last pose.
        EXPECT_EQ(queuedAfter(g), "aniTeaidle");
    }
    // A voice that still sounds starts again.
    const size_t from = engine::soundLog().size();
    scene->PlayNpcEatingSound(P001::kVoiceEat, 3);
    scene->PlayNpcEatingSound(P001::kVoiceEat, 3);
    EXPECT_EQ(kqtest::soundsSince(from, "P001:041").size(), 2u);
}

TEST_F(TeaParty, DressingSetsEverySlotOfEachKindFromTheSavedOutfitAndKeepsIt) {
    GameSaveData* save = GameSaveData::getInstance();
    struct Saved {
        int hat, shoes, cloth, addition;
    };
    struct Case {
        const char* what;
        int tag;
        bool girl;
        Saved saved;
        std::vector<std::pair<const char*, int>> slots;  // slot, the saved index it shows
    };
    // Within each outfit the four saved numbers differ, so a slot dressed from the wrong part
    // shows a wrong index. The hat number also drives the hand slot, and for the girl toul and
    // tour; the addition drives the outer arms, bag, face and chibang. The boy's shoes are 0,
    // which shows that index 0 is an outfit like the others and not a sign for nothing saved.
    const std::vector<Case> cases = {
        {"the girl", 0, true, {2, 4, 3, 5},
         {{"hand", 2}, {"toul", 2}, {"tour", 2}, {"shoel", 4}, {"shoer", 4}, {"arml1", 3}, {"arml2", 3},
          {"armr1", 3}, {"armr2", 3}, {"bodyh", 3}, {"bodys", 3}, {"bodyx", 3}, {"legl", 3}, {"legl2", 3},
          {"legr", 3}, {"arml3", 5}, {"armr3", 5}, {"bag", 5}, {"face", 5}, {"chibang", 5}}},
        {"the boy", 1, false, {1, 0, 6, 2},
         {{"hand", 1}, {"shoel", 0}, {"shoer", 0}, {"arml1", 6}, {"arml2", 6}, {"armr1", 6}, {"armr2", 6},
          {"bodys", 6}, {"legl", 6}, {"legl2", 6}, {"legr", 6}, {"arml3", 2}, {"armr3", 2}, {"bag", 2},
          {"face", 2}, {"chibang", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved per case and before dressing, since DressUpNpc takes only the guest and has to
        // read the outfit from the save. This replaces what the fixture's SetUp stored for the
        // girl's cloth and the boy's hat.
        save->saveHat(c.saved.hat, c.girl);
        save->saveShoes(c.saved.shoes, c.girl);
        save->saveCloth(c.saved.cloth, c.girl);
        save->saveAddtion(c.saved.addition, c.girl);
        KQSkeletonAnimation* g = guestOfKind(scene, c.tag);
        scene->DressUpNpc(g);
        const char* folder = c.girl ? "girl" : "boy";
        for (const auto& [slot, index] : c.slots) {
            char name[64];
            // For the girl's hat number 2 the hand slot must show "girl/hand/hand_02": folder,
            // slot twice, and the index padded to two digits.
            std::snprintf(name, sizeof name, "%s/%s/%s_%02d", folder, slot, slot, index);
            EXPECT_EQ(attachmentOf(g, slot), name) << slot;
        }
        // Dressing must only read the save; a hat or cloth changed on the way would carry over
        // into whatever reads the outfit next.
        EXPECT_EQ(save->getSavedHat(c.girl), c.saved.hat);
        EXPECT_EQ(save->getSavedCloth(c.girl), c.saved.cloth);
    }
}

// ---- tea ----

TEST_F(TeaPartyServing, ATeapotPoursOnlyIntoACupWithRoomAndNoOtherTea) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    // A reference to the seat's live record, so every step below compares the values as they stand
    // after it and not a copy from the start.
    const P001::CupRecord& r = scene->getCupRecords()[0];
    KQSkeletonAnimation* cup = scene->getGuestCups()[0];
    struct Step {
        const char* what;
        int teapot;  // 1 or 2; 0 a sip by tap
        bool pours;
        int sips, drink;
        const char* skin;
    };
    // The steps build on each other and cannot be reordered. Teapot 2 gives drink 0 and skin "A",
    // teapot 1 drink 1 and skin "B". A cup with 3 sips refuses both; with 2 left it takes only the
    // same tea, which brings it back to 3; at 0 the other tea may go in.
    const std::vector<Step> steps = {
        {"the first tea into a cup never filled", 2, true, 3, 0, "A"},
        {"the other tea into a full cup", 1, false, 3, 0, "A"},
        {"the same tea into a full cup", 2, false, 3, 0, "A"},
        {"a sip", 0, false, 2, 0, "A"},
        {"the other tea while some is left", 1, false, 2, 0, "A"},
        {"the same tea tops it up", 2, true, 3, 0, "A"},
        {"three sips", 0, false, 2, 0, "A"},
        {"", 0, false, 1, 0, "A"},
        {"", 0, false, 0, 0, "A"},
        {"the other tea into the drunk-up cup", 1, true, 3, 1, "B"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const size_t from = engine::soundLog().size();
        if (s.teapot)
            ASSERT_NO_FATAL_FAILURE(pour(s.teapot, 0));
        else
            ASSERT_NO_FATAL_FAILURE(sipByTap(0));
        // The pouring sound tells a real pour from a teapot merely carried to the cup and put
        // back, and it must be absent after a sip as well.
        EXPECT_EQ(started("P001:012", from), s.pours);
        EXPECT_EQ(r.sips, s.sips);
        EXPECT_EQ(r.drink, s.drink);
        EXPECT_EQ(cup->getUserString(), s.skin);
        if (s.pours) {
            EXPECT_EQ(r.state, P001::kCupFilled);
            // Topping up ends at the same level as a first pour: the cup at two sips goes from 0.8
            // back to 1.2 and does not gain a whole filling.
            EXPECT_FLOAT_EQ(r.fill, kFill);
        }
    }

    // A tea wish: the other tea makes the guest angry, and the wish is gone.
    KQSkeletonAnimation* g = scene->getGuests()[1];
    Node* bubble = scene->getThinkBubbles()[1];
    // The wish is set by hand, since the scene's own wishes depend on draws and on an emptied
    // plate or cup.
    scene->ShowPubleWannaThings(P001::kWishTeapot2, g, bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(scene->isWishShowing());
    const size_t beforeTea = engine::soundLog().size();
    ASSERT_NO_FATAL_FAILURE(pour(1, 1));
    // The voice key is worked out from the guest's tag, five keys per kind, so the check holds
    // whichever guest was seated here.
    EXPECT_TRUE(started(p001::soundKey(P001::kVoiceAngry + 5 * g->getTag()), beforeTea));
    EXPECT_EQ(static_cast<int>(g->getUserTag()), P001::kNoWish);
    EXPECT_FALSE(bubble->isVisible());
    // The wrong tea still ends up in the cup; the anger is a reaction to the pour and does not
    // undo it.
    EXPECT_EQ(scene->getGuestCups()[1]->getUserString(), "B");
}

TEST_F(TeaPartyServing, EachSipTakesAThirdOfTheCupAndMakesItsGuestProud) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    ASSERT_NO_FATAL_FAILURE(pour(2, 0));
    const P001::CupRecord& r = scene->getCupRecords()[0];
    KQSkeletonAnimation* cup = scene->getGuestCups()[0];
    for (int sip = 1; sip <= 3; ++sip) {
        SCOPED_TRACE(sip);
        const size_t from = engine::soundLog().size();
        seedNextDraw(0.1f, false);
        kqtest::tap(centre(cup));
        EXPECT_TRUE(scene->isDrinking());
        EXPECT_FALSE(cup->isEnabled()) << "the cup itself sips";
        // A second sip waits for the first.
        scene->TeaCupDownOnceUp(cup);
        // The count drops when the sip starts, while the level follows by its end. With the extra
        // call just made, 3 - sip also shows that only one sip was taken: 2 after the first round,
        // not 1.
        EXPECT_EQ(r.sips, 3 - sip);
        ASSERT_TRUE(h.runUntil([&] { return !scene->isDrinking(); }, 1, "the sip"));
        EXPECT_TRUE(cup->isEnabled());
        EXPECT_NEAR(r.fill, sip < 3 ? kFill - sip * kFill / 3 : 0, 1e-4);
        // A time scale of 0 freezes the filling animation, so the cup keeps its level until the
        // next sip. After the last sip there is no level left to hold and the scale stays at -1.
        EXPECT_EQ(cup->getTimeScale(), sip < 3 ? 0.0f : -1.0f) << "held at its level between sips";
        // The proud voice of the girl; "P001:020" has no row and stays silent.
        EXPECT_EQ(started("P001:030", from), sip == 1);
        EXPECT_FALSE(started("P001:020", from));
    }
    // The state stays at filled even when the cup is drunk up, so emptiness has to be read from
    // sips and not from state.
    EXPECT_EQ(r.state, P001::kCupFilled);
    EXPECT_EQ(scene->getGuests()[0]->getPlayingAnimationName(0), "aniTeaproud");
    // Drunk up, a touch is refused.
    const size_t from = engine::soundLog().size();
    kqtest::tap(centre(cup));
    EXPECT_FALSE(scene->isDrinking());
    EXPECT_EQ(r.sips, 0);
    EXPECT_TRUE(started("P001:003", from));
}

// ---- cakes ----

TEST_F(TeaPartyServing, BitesShowTheirPicturesAndAMissReturnsTheCake) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    auto* cake = dynamic_cast<KQSprite*>(plateCake(1));
    ASSERT_NE(cake, nullptr);
    ASSERT_EQ(cake->getTag(), 2);
    Node* shadow = cake->getParent()->getChildByName("cakeshadow2");
    ASSERT_NE(shadow, nullptr);
    const std::string folder = "game/p001_teaparty/p001_teaparty/";
    struct Bite {
        const char* what;
        bool hits;
        const char* picture;  // of the bite under the finger
        bool cakeShownWhileDragged;
        const char* after;  // the cake's picture after the drop, "" once eaten
    };
    // The rows run on one cake and in order. The first two bites drag a separate picture while the
    // cake stays on the plate; the last piece is dragged as itself, so the cake is hidden
    // meanwhile and must come back after a miss. A miss leaves the picture unchanged, a hit moves
    // it on: cake02, cake02_01, cake02_02, then gone.
    const std::vector<Bite> bites = {
        {"a first bite that misses", false, "02.png", true, "cake02.png"},
        {"a first bite", true, "02.png", true, "cake02_01.png"},
        {"a second bite", true, "02.png", true, "cake02_02.png"},
        {"the last piece, missed", false, "cake02_02.png", false, "cake02_02.png"},
        {"the last piece", true, "cake02_02.png", false, ""},
    };
    for (const Bite& b : bites) {
        SCOPED_TRACE(b.what);
        // No bite starts while this guest's angry animation is still playing, so one row's
        // reaction cannot spoil the next.
        ASSERT_NO_FATAL_FAILURE(waitUntilNotAngry(1));
        const Vec2 from = centre(cake);
        const Vec2 to = b.hits ? mouth(1) : from + Vec2(200, -150);
        const size_t sounds = engine::soundLog().size();
        // The finger is kept down here, because the picture under it exists only during the drag
        // and has to be looked at before the lift.
        press({from, to});
        // While a bite is dragged the cake's user data points to the picture under the finger;
        // after the drop it must be null again.
        auto* picture = static_cast<KQSprite*>(cake->getUserData());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getSpriteFileName(), folder + b.picture);
        EXPECT_EQ(cake->isVisible(), b.cakeShownWhileDragged);
        lift(to);
        h.advance(0.3);
        EXPECT_EQ(started("Common:008", sounds), !b.hits);
        EXPECT_EQ(started("Common:eat", sounds), b.hits);
        EXPECT_EQ(cake->getUserData(), nullptr);
        if (*b.after) {
            EXPECT_TRUE(cake->isVisible());
            EXPECT_EQ(cake->getSpriteFileName(), folder + b.after);
            EXPECT_TRUE(shadow->isVisible());
        }
    }
    EXPECT_EQ(scene->getCakesEaten(), 1);
    EXPECT_EQ(plateCake(1), nullptr);
    // The stand opens as soon as one plate is empty, though the other two still carry their cakes.
    EXPECT_TRUE(scene->getCakeplateLayer()->isEnabled());
}

TEST_F(TeaPartyServing, APieceServedOnlyOntoAnEmptyPlateAndTheLastOfAKindLeavesTheWishes) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    EXPECT_FALSE(scene->getCakeplateLayer()->isEnabled()) << "every plate carries a cake";
    // Frees the first seat's plate, which enables the stand; until then no piece could be picked
    // up at all.
    ASSERT_NO_FATAL_FAILURE(eatUp(0));
    KQSprite* piece = pieceOnTheStand();
    ASSERT_NE(piece, nullptr);
    const int kind = piece->getTag();
    // Onto a plate that carries a cake: back to the stand.
    const size_t from = engine::soundLog().size();
    kqtest::drag(centre(piece), centre(scene->getEatingPlates()[1]) - kPlateOffset, 12);
    h.advance(0.3);
    EXPECT_TRUE(started("Common:008", from));
    EXPECT_TRUE(piece->isVisible());
    // A piece that was not accepted is not counted as served, so all three of its kind are still
    // there.
    EXPECT_EQ(scene->getCakeCounts().at(kind), 3);
    // Its three pieces served in turn: the kind leaves the stand and the wishes.
    const int left = scene->getCakesLeft();
    for (int i = 0; i < 3; ++i) {
        KQSprite* next = nullptr;
        // pieceOnTheStand returns the first visible piece of any kind, so the search is done again
        // here for this kind alone. It runs anew each round because the piece served before is no
        // longer there to take.
        for (KQSprite* stand : scene->getReadyPlates())
            if (stand && stand->isVisible())
                for (Node* holder : stand->getChildren())
                    for (Node* child : holder->getChildren())
                        if (!next && child->getTag() == kind && child->isVisible() &&
                            child->getName().rfind("eatcake", 0) == 0)
                            next = dynamic_cast<KQSprite*>(child);
        ASSERT_NE(next, nullptr);
        kqtest::drag(centre(next), centre(scene->getEatingPlates()[0]) - kPlateOffset, 12);
        h.advance(0.3);
        Node* served = plateCake(0);
        ASSERT_NE(served, nullptr);
        EXPECT_EQ(served->getTag(), kind);
        EXPECT_FALSE(scene->getCakeplateLayer()->isEnabled());
        // The third piece is left uneaten on the plate, so the checks below show that a kind
        // leaves when its last piece is served and not when it is eaten.
        if (i < 2) {
            ASSERT_NO_FATAL_FAILURE(eatUp(0));
        }
    }
    EXPECT_EQ(scene->getCakeCounts().count(kind), 0u);
    EXPECT_EQ(scene->getCakesLeft(), left - 1);
    for (const auto& [seat, k] : scene->getPlateCakes()) EXPECT_NE(k, kind) << seat;
}

// ---- the cases that once went wrong ----

TEST_F(TeaPartyServing, ASipOutlivesTheDragImageItStartedOn) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    ASSERT_NO_FATAL_FAILURE(pour(2, 0));
    KQSkeletonAnimation* cup = scene->getGuestCups()[0];
    // The two offsets add up to 20 right and 20 down of the mouth's centre, the same finger point
    // drinkUp uses to hold a cup there.
    const Vec2 at = mouth(0) - Vec2(10, 40) + Vec2(30, 20);
    seedNextDraw(0.1f, false);
    press({centre(cup), at});
    ASSERT_TRUE(scene->isDrinking());
    // Let go at once: the image goes 0.1 s later, the sip runs 0.4 s.
    lift(at);
    h.advance(0.2);
    // The user reference holds the drag image, so null here means the image is gone while the sip
    // it started goes on.
    EXPECT_EQ(cup->getUserRef(), nullptr);
    EXPECT_TRUE(scene->isDrinking());
    h.advance(0.5);
    EXPECT_FALSE(scene->isDrinking());
    // Letting go early neither cancels the sip nor counts it twice: 3 becomes 2.
    EXPECT_EQ(scene->getCupRecords()[0].sips, 2);
    EXPECT_EQ(cup->getTimeScale(), 0.0f) << "the cup holds its level";
    EXPECT_TRUE(cup->isEnabled());
}

TEST_F(TeaPartyServing, ACupIsOffWhileItFillsSoNoSpillIsUndoneByTheFillsEnd) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    KQSkeletonAnimation* teapot = scene->getTeapot(2);
    KQSkeletonAnimation* cup = scene->getGuestCups()[0];
    const P001::CupRecord& r = scene->getCupRecords()[0];
    const Vec2 spoutTo = cup->getBoneWorldPosition("bone") + Vec2(0, 70);
    const Vec2 from = centre(teapot);
    // The finger holds the teapot by its centre, so the centre is moved by just the distance that
    // brings the spout bone to a point 70 above the cup's bone.
    const Vec2 to = from + (spoutTo - teapot->getBoneWorldPosition("guadian"));
    press({from, from + Vec2(0, 250), to + Vec2(0, 250), to});
    lift(to);
    // Stops in the middle of the fill, the only stretch in which the cup must be off. The whole
    // log can be searched because nothing has been poured earlier in this test.
    ASSERT_TRUE(h.runUntil([&] { return started("P001:012", 0) && scene->getPourCup() == cup; }, 2, "the fill"));
    EXPECT_FALSE(cup->isEnabled());
    // A touch that would tip it.
    seedNextDraw(0.1f, true);
    kqtest::tap(centre(cup));
    EXPECT_NE(r.state, P001::kCupTipped);
    ASSERT_TRUE(h.runUntil([&] { return !scene->isPouring(); }, 4, "the teapot put down"));
    h.advance(0.3);
    EXPECT_EQ(r.state, P001::kCupFilled);
    EXPECT_EQ(r.sips, 3);
    EXPECT_TRUE(cup->isEnabled());
    EXPECT_TRUE(teapot->isEnabled());
    EXPECT_TRUE(teapot->isVisible());
}

TEST_F(TeaPartyStand, TheStandIsKeptByKindAndOnlyWhatItHoldsIsCounted) {
    scene->ReadyToEat();
    const std::vector<KQSprite*>& stand = scene->getReadyPlates();
    ASSERT_EQ(stand.size(), 8u);
    // Kind k sits at index k - 1, and a kind without a plate leaves a null there instead of moving
    // the later ones up. Whoever walks this list has to test for null.
    for (int k = 1; k <= 8; ++k) {
        const bool present = k == 1 || k == 3 || k == 4 || k == 7;
        ASSERT_EQ(stand[k - 1] != nullptr, present) << k;
        if (present) {
            EXPECT_EQ(stand[k - 1]->getName(), "readyPlate" + std::to_string(k));
        }
    }
    // Kind 1 at the first place, kind 3 at the third; kind 2 has no plate.
    EXPECT_TRUE(stand[0]->isVisible());
    EXPECT_TRUE(stand[2]->isVisible());
    // The places are 100 apart, so 50 for kind 1 and 250 for kind 3 leave the gap at 150 where
    // kind 2 would stand.
    EXPECT_EQ(stand[0]->getPosition(), Vec2(120, 50));
    EXPECT_EQ(stand[2]->getPosition(), Vec2(120, 250));
    // Three pieces for each kind that has a plate and no entry at all for kind 2, so a kind that
    // cannot be served cannot be wished for either.
    EXPECT_EQ(scene->getCakeCounts(), (std::map<int, int>{{1, 3}, {3, 3}}));
    EXPECT_EQ(scene->getPlateCakes(), (std::map<int, int>{{1, 1}, {3, 3}}));
    EXPECT_EQ(scene->getCakesLeft(), 2);
    EXPECT_EQ(scene->getCakesTotal(), 9);
}

TEST_F(TeaPartyStand, ACardOfNoGuestKindLeavesItsSeatEmptyAndTheOthersInPlace) {
    ASSERT_NO_FATAL_FAILURE(bringGuests());
    const auto& guests = scene->getGuests();
    ASSERT_EQ(guests.size(), 3u);
    ASSERT_NE(guests[0], nullptr);
    EXPECT_EQ(guests[0]->getTag(), 0);
    // The seat keeps its index with a null guest, so guests, bubbles, cups and mouths still match
    // by seat; the third guest must not slide into the second place.
    EXPECT_EQ(guests[1], nullptr);
    ASSERT_NE(guests[2], nullptr);
    EXPECT_EQ(guests[2]->getTag(), 3);
    ASSERT_EQ(scene->getThinkBubbles().size(), 3u);
    EXPECT_EQ(scene->getThinkBubbles()[2], h.node("npc_headlayer3/think"));
    // Gives the scene time to move the mouth area before it is compared with the bone.
    h.advance(1.0);
    // The third seat's mouth follows the monkey's.
    EXPECT_TRUE(KQBase::convertToKQBase(scene->getMouthAreas()[2])
                    ->getContentRectInWorld()
                    .containsPoint(guests[2]->getBoneWorldPosition("mouth")));

    // The empty seat's cake is eaten by taps all the same; no wish ever shows there.
    for (int b = 0; b < 3; ++b) {
        kqtest::tap(centre(plateCake(1)));
        h.advance(0.2);
    }
    EXPECT_EQ(scene->getCakesEaten(), 1);
    // Long enough for a wish to come up if the emptied plate alone could cause one; with no guest
    // there the bubble has to stay hidden.
    h.advance(5);
    EXPECT_FALSE(scene->isWishShowing());
    EXPECT_FALSE(scene->getThinkBubbles()[1]->isVisible());
    // With the first seat's plate empty too, its guest wishes.
    ASSERT_NO_FATAL_FAILURE(eatUp(0));
    ASSERT_TRUE(h.runUntil([&] { return scene->isWishShowing(); }, 5, "a wish"));
    EXPECT_TRUE(scene->getThinkBubbles()[0]->isVisible());
    EXPECT_FALSE(scene->getThinkBubbles()[1]->isVisible());
}
