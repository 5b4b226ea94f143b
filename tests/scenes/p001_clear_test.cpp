// The tea party's end, played through the harness: a tea stain wiped with thirty rubs, the
// table cleared into the dish tub by drops and taps, and the finish with its experience.
// The table is laid by drags and the bell rung; then the cakes count as eaten (they leave
// the plates) and the clearing is started through the scene's own call, and a spill or a
// filled cup is made through the cup's record, where a played meal gets there by chance
// and many bites.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/io/user_default.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "scenes/p001/p001.h"
#include "scenes/p001_fixture.h"
#include "support/gestures.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using kqtest::worldOf;

using namespace p001test;

namespace {

// Takes a laid table through stains, clearing, the dish tub and the finish dialog, and checks the
// scene's state after each stage. The helpers build on one another: toTheMeal lays the table and
// rings the bell, toTheTub starts the clearing and waits for things to be offered, and
// tapAllIntoTheTub then empties the table. TeaPartyClearGaps runs the same helpers on a sparser
// layout, which is why they step over empty seats. Tests that check sounds first note the length
// of the sound log, so that earlier sounds do not count. Movements are given time with advance or
// runUntil before positions are read.
class TeaPartyClear : public TeaParty {
protected:
    // The table laid and the bell rung: the guests are in, the meal has begun.
    void toTheMeal() { toTheMeal(Table()); }
    void toTheMeal(const Table& table) {
        // A fatal assertion leaves just the function it stands in. Without this wrapper a failed
        // table would still be followed by the bell.
        ASSERT_NO_FATAL_FAILURE(layTheTable(table));
        ASSERT_NO_FATAL_FAILURE(ringTheBell());
    }
    // Null for a seat whose cup the layout does not have.
    KQSkeletonAnimation* cup(int seat) const { return scene->getGuestCups()[seat]; }
    // The getter is const, but this reference is to the scene's own record: what a test writes
    // here is what the scene goes on with.
    P001::CupRecord& record(int seat) const { return const_cast<P001::CupRecord&>(scene->getCupRecords()[seat]); }
    // The cup tips over, as a touch of a filled cup may make it.
    void spill(int seat, int drink) {
        P001::CupRecord& r = record(seat);
        r.state = P001::kCupTipped;
        r.drink = drink;
        r.sips = 0;
        r.fill = 0;
        // Counts down: 30 rubs are left, and the stain is gone at 0.
        r.rubs = 30;
        cup(seat)->setRotation(-90);
        cup(seat)->getParent()->getChildByName("teaCupShadows")->setVisible(false);
        // Comes after the record is filled in, because the stain's picture is expected to follow
        // the drink: drink 1 gives stainsdesk02.png and drink 0 gives stainsdesk01.png.
        scene->MakeOneCleanPuble(cup(seat));
    }
    Node* tissue() const { return scene->getCurrentTissueBox()->getChildByName("tissue"); }
    // The cakes eaten (they leave the plates), the clearing started and the tub in, its
    // things offered.
    void toTheTub() {
        // A seat may have no plate and a plate may have no cake; both are passed over.
        for (KQSprite* plate : scene->getEatingPlates())
            if (Node* cake = plate ? plate->getParent()->getChildByName(P001::kPlacedCake) : nullptr)
                cake->removeFromParent();
        scene->StepToCleanTable();
        // The count of things to clear rises above zero once the tub is in, so it serves as the
        // signal that the table can be tapped.
        ASSERT_TRUE(h.runUntil([&] { return scene->getCleanThings() > 0; }, 8, "the dish tub"));
    }
    // Each thing on the table tapped into the tub, one after the other.
    void tapAllIntoTheTub() {
        for (int seat = 0; seat < P001::kSeats; ++seat)
            for (Node* thing : {static_cast<Node*>(scene->getEatingPlates()[seat]), static_cast<Node*>(cup(seat))}) {
                // With the gapped layout a seat can lack its plate or its cup.
                if (!thing) continue;
                kqtest::tap(centre(thing));
                // Gives the thing time to land in the tub before the next one is tapped.
                h.advance(0.8);
            }
    }
    // Null as long as no finish dialog is open, which the tests use to check that it does not come
    // early.
    PopFinish* finishDialog() const { return kqtest::findIn<PopFinish>(kqdesktop::playedScene()); }
};

// The layout with gaps: plates at seats 1 and 2 already on the table, a cup at seat 1 only,
// and one place in the tub.
class TeaPartyClearGaps : public TeaPartyClear {
protected:
    const char* frontPack() const override { return "p001_gaps"; }
};

}  // namespace

// ---- stains and the tissue ----

TEST_F(TeaPartyClear, ThirtyRubsWipeAStainAndTheCupStandsUp) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    spill(0, 1);
    ASSERT_EQ(scene->getStains().size(), 1u);
    KQSprite* stain = scene->getStains()[0].sprite;
    EXPECT_EQ(scene->getStains()[0].cup, cup(0));
    EXPECT_EQ(stain->getTag(), 0);
    // This string, not the opacity, tells a live stain from a wiped one: a wiped stain stays in
    // the list and keeps a little opacity.
    EXPECT_EQ(stain->getUserString(), "Visible");
    EXPECT_EQ(stain->getOpacity(), 255);
    EXPECT_EQ(stain->getSpriteFileName(), "game/p001_teaparty/p001_teaparty/stainsdesk02.png");
    const Vec2 stainAt = worldOf(stain), expected = worldOf(cup(0)) + Vec2(-70, -15);
    EXPECT_NEAR(stainAt.x, expected.x, 0.5);
    EXPECT_NEAR(stainAt.y, expected.y, 0.5);
    // The stain lies over the spread cloth.
    EXPECT_GT(stain->getParent()->getLocalZOrder(), scene->getCurrentCloth()->getLocalZOrder());

    // Which stain a rectangle covers.
    struct Area {
        const char* what;
        engine::Rect rect;
        int stain;
    };
    // The first 20 x 20 area is centred on the stain. The second begins 15 to the right of the
    // stain's centre and already counts as a miss, for which the answer is -1.
    for (const Area& a : {Area{"over it", engine::Rect(stainAt.x - 10, stainAt.y - 10, 20, 20), 0},
                          Area{"beside it", engine::Rect(stainAt.x + 15, stainAt.y - 10, 20, 20), -1}}) {
        SCOPED_TRACE(a.what);
        EXPECT_EQ(scene->IsInTeaCrudArea(a.rect), a.stain);
    }

    const size_t from = engine::soundLog().size();
    const Vec2 box = worldOf(tissue());
    engine::Input::touchBegan(0, box);
    kqtest::step();
    EXPECT_TRUE(started("P001:046", from));
    KQBase* paper = KQBase::convertToKQBase(tissue());
    // While a tissue is held, the box's own tissue is hidden and its user reference is the picture
    // that follows the finger. That picture's user reference is in turn the dirty tissue laid over
    // it.
    auto* image = static_cast<Node*>(paper->getUserRef());
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(tissue()->isVisible());
    // Onto the stain: that move is a rub; one of 3 is not.
    engine::Input::touchMoved(0, stainAt);
    kqtest::step();
    EXPECT_EQ(record(0).rubs, 29);
    auto* overlay = static_cast<Node*>(KQBase::convertToKQBase(image)->getUserRef());
    ASSERT_NE(overlay, nullptr) << "the dirty tissue waits, transparent";
    EXPECT_EQ(overlay->getOpacity(), 0);
    engine::Input::touchMoved(0, stainAt + Vec2(3, 0));
    kqtest::step();
    EXPECT_EQ(record(0).rubs, 29);
    // Counts across calls so that the moves keep alternating between -6 and +6. After nine rubs
    // the finger is at -6; starting again from zero would send it to -6 once more, a move of no
    // distance, and one rub would be lost.
    int rubs = 0;
    auto rub = [&](int times) {
        for (int i = 0; i < times; ++i, ++rubs) {
            engine::Input::touchMoved(0, stainAt + Vec2(rubs % 2 ? 6 : -6, 0));
            kqtest::step();
        }
    };
    rub(9);
    // The move onto the stain was the first rub, so nine more make ten and leave 30 - 10 = 20.
    EXPECT_EQ(record(0).rubs, 20);
    // The clean and the dirty picture change places over a short fade, which has to end before the
    // opacities are read.
    h.advance(0.25);
    EXPECT_EQ(image->getOpacity(), 0) << "dirty after the tenth rub";
    EXPECT_EQ(overlay->getOpacity(), 255);
    // Each rub takes 8 from the opacity, so ten leave 175.
    EXPECT_EQ(stain->getOpacity(), 255 - 10 * 8);
    rub(20);
    EXPECT_EQ(record(0).rubs, 0);
    // Thirty rubs take 30 x 8 = 240 from 255. The stain is not fully transparent at the end, so
    // its string has to mark it as wiped.
    EXPECT_EQ(stain->getOpacity(), 15);
    EXPECT_EQ(stain->getUserString(), "inVisible");
    // The wiped cup is back in its starting state and can be filled again.
    EXPECT_EQ(record(0).state, P001::kCupNeverFilled);
    EXPECT_EQ(record(0).sips, 0);
    EXPECT_TRUE(started("P001:016", from));
    // The touch ends by itself: the tissue goes back into its box, hidden.
    kqtest::step(2);
    // A cleared reference means that no tissue is held any more, although the finger has not been
    // lifted.
    EXPECT_EQ(paper->getUserRef(), nullptr);
    EXPECT_EQ(tissue()->getPosition(), paper->getSavedPosition());
    EXPECT_FALSE(tissue()->isVisible());
    EXPECT_TRUE(Interaction::isTip(scene->getCurrentTissueBox()));
    // The finger is still down from the wiping. Its last move and its lift must find nothing to
    // act on.
    engine::Input::touchMoved(0, stainAt);
    kqtest::step();
    engine::Input::touchEnded(0, stainAt);
    h.advance(0.8);
    EXPECT_EQ(stain->getOpacity(), 15) << "no rub after the stain is gone";
    EXPECT_FLOAT_EQ(cup(0)->getRotation(), 0);
    EXPECT_TRUE(cup(0)->getParent()->getChildByName("teaCupShadows")->isVisible());
    EXPECT_TRUE(started("P001:004", from));
    // The same area that gave 0 before now gives -1: a wiped stain is no longer found.
    EXPECT_EQ(scene->IsInTeaCrudArea(engine::Rect(stainAt.x - 10, stainAt.y - 10, 20, 20)), -1);

    // Tipped again, further on: the same stain sprite, whole again, where the cup is now.
    cup(0)->setPositionX(cup(0)->getPositionX() + 30);
    spill(0, 0);
    // A cup has one stain sprite that is used again, so a second spill must not add an entry to
    // the list.
    ASSERT_EQ(scene->getStains().size(), 1u);
    EXPECT_EQ(scene->getStains()[0].sprite, stain);
    EXPECT_EQ(stain->getOpacity(), 255);
    EXPECT_EQ(stain->getUserString(), "Visible");
    EXPECT_EQ(stain->getSpriteFileName(), "game/p001_teaparty/p001_teaparty/stainsdesk01.png");
    EXPECT_NEAR(worldOf(stain).x, stainAt.x + 30, 0.5);
}

// ---- clearing ----

TEST_F(TeaPartyClear, TheClearingSendsThePartyAwayAndBringsTheTub) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    // A tissue held when the clearing starts is dropped with it.
    engine::Input::touchBegan(0, worldOf(tissue()));
    kqtest::step();
    // Makes sure that a tissue really is held; otherwise the check after the start of the clearing
    // would prove nothing.
    ASSERT_NE(KQBase::convertToKQBase(tissue())->getUserRef(), nullptr);
    // What slides out is the direct child of the scene's layout. That is the teapot itself or,
    // when the teapot sits inside another node, that parent.
    Node* teapot1Holder = scene->getTeapot(1)->getParent() == scene->getSceneJson() ? scene->getTeapot(1)
                                                                                    : scene->getTeapot(1)->getParent();
    const Vec2 teapot1At = teapot1Holder->getPosition(), radiosAt = scene->getRaidosLayer()->getPosition();
    // A wish showing does not hold the clearing back.
    Node* bubble = scene->getThinkBubbles()[0];
    scene->ShowPubleWannaThings(1, guest(0), bubble);
    ASSERT_TRUE(bubble->isVisible());
    // Kept for later: the guests are expected to end 400 below these places.
    std::vector<Vec2> guestsAt;
    for (int seat = 0; seat < P001::kSeats; ++seat) guestsAt.push_back(guest(seat)->getPosition());
    const size_t from = engine::soundLog().size();
    scene->StepToCleanTable();
    EXPECT_EQ(scene->getStep(), P001::kClearing);
    // Everything that can be touched on the table is switched off at once, before any of it moves.
    // The list type is spelled out because the getters return different classes.
    for (KQBase* off : std::initializer_list<KQBase*>{scene->getTeapot(1), scene->getTeapot(2), scene->getCandle(),
                                                      scene->getTissueboxLayer(), cup(0), cup(1), cup(2)})
        EXPECT_FALSE(off->isEnabled());
    EXPECT_EQ(KQBase::convertToKQBase(tissue())->getUserRef(), nullptr);
    EXPECT_FALSE(tissue()->isVisible());
    // The lift arrives after the tissue was already taken away, as it would from a real finger.
    engine::Input::touchEnded(0, worldOf(tissue()));
    // A second start changes nothing.
    scene->StepToCleanTable();

    ASSERT_TRUE(h.runUntil([&] { return started("P001:021", from); }, 8, "the tub scene"));
    EXPECT_EQ(scene->getDishPositions().size(), 6u);
    EXPECT_FALSE(bubble->isVisible());
    ASSERT_TRUE(h.runUntil([&] { return started("Voice:girl_p001_06", from); }, 3, "the tub"));
    // The voice starts while the tub is still on its way, so the positions are read after a
    // further wait.
    h.advance(1.6);
    KQLayer* tub = scene->getDishesplateLayer();
    const Vec2 tubAt = worldOf(tub), note = worldOf(h.node("dishesplateLayer_note"));
    EXPECT_NEAR(tubAt.x, note.x, 0.5);
    EXPECT_NEAR(tubAt.y, note.y, 0.5);
    EXPECT_EQ(teapot1Holder->getPosition(), teapot1At + Vec2(1000, 0));
    EXPECT_EQ(scene->getRaidosLayer()->getPosition(), radiosAt + Vec2(-1000, 0));
    EXPECT_EQ(scene->getCakeplateLayer()->getPosition(), scene->getCakeplateLayer()->getSavedPosition());
    EXPECT_TRUE(started("P001:022", from));
    auto* bubbles = static_cast<KQSkeletonAnimation*>(h.node("bubbles"));
    EXPECT_EQ(bubbles->getPlayingAnimationName(0), "aniIdle01");
    EXPECT_EQ(bubbles->getPlayingAnimationName(1), "aniIdle02");
    // Three plates and three cups, which matches the six places in the tub.
    EXPECT_EQ(scene->getCleanThings(), 6);
    for (int seat = 0; seat < P001::kSeats; ++seat) {
        EXPECT_FALSE(guest(seat)->isVisible());
        EXPECT_EQ(guest(seat)->getPosition(), guestsAt[seat] + Vec2(0, -400));
        // Plates and cups can be touched again, now as dishes: the new user strings mark which
        // kind each one is. The cups had been switched off when the clearing began.
        EXPECT_TRUE(scene->getEatingPlates()[seat]->isEnabled());
        EXPECT_EQ(scene->getEatingPlates()[seat]->getUserString(), "dishplate");
        EXPECT_TRUE(cup(seat)->isEnabled());
        EXPECT_EQ(cup(seat)->getUserString(), "dishCup");
    }
}

TEST_F(TeaPartyClear, APourOrSipEndingAfterTheClearingBeganLeavesItsThingOff) {
    // One tea action that overlaps the clearing. All but the label are functions, because the
    // table is built before the visits and the nodes they look up belong to the scene of the
    // running visit.
    struct Case {
        const char* what;
        std::function<void()> start;  // runs until the tea is under way
        std::function<bool()> under;  // while the tea is under way
        std::function<std::vector<KQBase*>()> off;
    };
    const std::vector<Case> cases = {
        {"a pour",
         [&] {
             KQSkeletonAnimation* teapot = scene->getTeapot(1);
             const Vec2 spoutTo = cup(0)->getBoneWorldPosition("bone") + Vec2(0, 70);
             const Vec2 from = centre(teapot);
             // The teapot is held at its centre, but its spout has to reach the cup. The drag
             // therefore moves it by the distance from the spout to a point 70 above the cup's
             // bone.
             const Vec2 to = from + (spoutTo - teapot->getBoneWorldPosition("guadian"));
             // Up by 250, across, then down, so that the teapot comes to the cup from above.
             press({from, from + Vec2(0, 250), to + Vec2(0, 250), to});
             lift(to);
             ASSERT_TRUE(h.runUntil([&] { return scene->getPourCup() == cup(0); }, 2, "the pour"));
         },
         [&] { return scene->isPouring(); },
         [&] { return std::vector<KQBase*>{scene->getTeapot(1), cup(0)}; }},
        {"a sip",
         [&] {
             // A filled cup is written straight into the record, so this case needs no pour before
             // it.
             P001::CupRecord& r = record(0);
             r.state = P001::kCupFilled;
             r.sips = 3;
             r.fill = 1.2f;
             cup(0)->setEnabled(true, true);  // as a pour's end leaves it
             // What a tap on a filled cup leads to is drawn by chance, and it may also tip over.
             // The draw is fixed so that this tap starts a sip.
             seedNextDraw(0.1f, false);
             kqtest::tap(centre(cup(0)));
             ASSERT_TRUE(scene->isDrinking());
         },
         [&] { return scene->isDrinking(); },
         [&] { return std::vector<KQBase*>{cup(0)}; }},
    };
    eachOnItsOwnVisit(cases, [&](const Case& c) {
        ASSERT_NO_FATAL_FAILURE(toTheMeal());
        ASSERT_NO_FATAL_FAILURE(c.start());
        // The clearing has to start while the tea is still under way, or the case would test no
        // overlap.
        ASSERT_TRUE(c.under());
        scene->StepToCleanTable();
        ASSERT_TRUE(h.runUntil([&] { return !c.under(); }, 6, "the tea's end"));
        // A pour's end normally switches its cup on again. The extra half second would show an end
        // that does so after the clearing began.
        h.advance(0.5);
        for (KQBase* thing : c.off()) EXPECT_FALSE(thing->isEnabled()) << thing->nodeInstance()->getName();
    });
}

TEST_F(TeaPartyClear, ThingsGoIntoTheTubByDropOrTapAndOutsideItReturn) {
    ASSERT_NO_FATAL_FAILURE(toTheMeal());
    ASSERT_NO_FATAL_FAILURE(toTheTub());
    h.advance(1.0);
    KQLayer* tub = scene->getDishesplateLayer();
    const Vec2 area = centre(h.node("dishArea"));
    KQSprite* plate = scene->getEatingPlates()[0];
    Node* plateShadow = plate->getParent()->getChildByName("plateShadows");
    const Vec2 plateAt = plate->getPosition();
    struct Drop {
        const char* what;
        Node* thing;
        Vec2 to;  // (0, 0): a tap
        bool inTub;
    };
    // The order matters: the plate is first dropped outside and must come back to its place, and
    // the last row then taps that same plate. The drop points are worked out here, before anything
    // has moved.
    const Drop drops[] = {
        {"a plate dropped on the table", plate, worldOf(plate) + Vec2(0, 120), false},
        {"a cup dropped in the tub", cup(0), area - Vec2(0, 15), true},
        {"a plate tapped", plate, Vec2::ZERO, true},
    };
    int inTub = 0;
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.what);
        const size_t from = engine::soundLog().size();
        const size_t places = scene->getDishPositions().size();
        // The place at the front is the next to be filled, so it is read before the gesture uses
        // it up. An empty list has no front.
        const Vec2 firstPlace = places ? scene->getDishPositions().front() : Vec2::ZERO;
        if (d.to == Vec2::ZERO)
            kqtest::tap(centre(d.thing));
        else
            kqtest::drag(centre(d.thing), d.to, 12);
        h.advance(0.8);
        if (d.inTub) ++inTub;
        EXPECT_EQ(scene->getThingsInTub(), inTub);
        EXPECT_EQ(d.thing->getParent() == tub, d.inTub);
        // A thing that goes in uses up one place and a returned one uses none: from six places the
        // rows leave 6, 5 and 4.
        EXPECT_EQ(scene->getDishPositions().size(), places - (d.inTub ? 1 : 0));
        EXPECT_EQ(started("P001:023", from), d.inTub);
        EXPECT_EQ(started("Common:008", from), !d.inTub);
        EXPECT_TRUE(d.thing->isVisible());
        if (!d.inTub) {
            // The plate is the one thing here that comes back, so its position and its shadow are
            // compared directly. Another returning row would need values of its own.
            EXPECT_EQ(d.thing->getPosition(), plateAt);
            EXPECT_TRUE(KQBase::convertToKQBase(d.thing)->isEnabled());
            EXPECT_TRUE(plateShadow->isVisible());
        } else if (d.to == Vec2::ZERO) {
            // A tapped thing lands on the tub's next place.
            EXPECT_NEAR(d.thing->getPositionX(), firstPlace.x, 0.5);
            EXPECT_NEAR(d.thing->getPositionY(), firstPlace.y, 0.5);
            EXPECT_FALSE(plateShadow->isVisible());
        }
    }
    // Two of the six things are in, so the tub must not be marked for leaving yet.
    EXPECT_EQ(tub->getUserString(), "");
}

TEST_F(TeaPartyClear, TheFullTubLeavesOnceAndTheFinishGivesTheExperience) {
    struct Case {
        const char* what;
        Table table;
        bool egg;
        int experience;
    };
    // The egg is worth 5 more experience, 80 against 75. Its row uses a table with which the scene
    // reports the egg as found.
    const std::vector<Case> cases = {
        {"without the egg", Table(), false, 75},
        {"with the egg", Table{5, {4, 1, 2}, {4, 1, 2}, 3}, true, 80},
    };
    eachOnItsOwnVisit(cases, [&](const Case& c) {
        // No level up in between: what is won shows whole.
        engine::UserDefault::getInstance()->setIntegerForKey("npcExp", 0);
        ASSERT_NO_FATAL_FAILURE(toTheMeal(c.table));
        EXPECT_EQ(scene->isEggFound(), c.egg);
        ASSERT_NO_FATAL_FAILURE(toTheTub());
        h.advance(1.0);
        KQLayer* tub = scene->getDishesplateLayer();
        const Vec2 tubIn = tub->getPosition();
        tapAllIntoTheTub();
        EXPECT_EQ(scene->getThingsInTub(), 6);
        // The mark is set as soon as the last thing is in, before the tub moves.
        EXPECT_EQ(tub->getUserString(), "moveout");
        // The last tap was already followed by 0.8 s, so this check falls about 1.2 s after it.
        h.advance(0.4);
        EXPECT_EQ(tub->getPosition(), tubIn) << "the tub waits half a second";
        h.advance(0.7);
        // Its saved position is where the tub goes when it leaves.
        EXPECT_EQ(tub->getPosition(), tub->getSavedPosition());
        EXPECT_EQ(finishDialog(), nullptr) << "the praise first";
        EXPECT_FALSE(scene->isGameFinished());
        h.advance(1.3);
        EXPECT_EQ(finishDialog(), nullptr);
        // The waits so far come to 0.8 + 0.4 + 0.7 + 1.3 = 3.2 s after the last tap. The dialog
        // has to open within the next half second, neither earlier nor later.
        ASSERT_TRUE(h.runUntil([&] { return finishDialog() != nullptr; }, 0.5, "the finish dialog"));
        PopFinish* dialog = finishDialog();
        EXPECT_EQ(dialog->getNewExp() - dialog->getStoredExp(), c.experience);
        // One dialog alone: the full tub must not start the finish a second time.
        EXPECT_EQ(kqtest::countIn<PopFinish>(kqdesktop::playedScene()), 1);
    });
}

// ---- what the layout holds ----

TEST_F(TeaPartyClearGaps, TheTubWaitsForWhatIsOnTheTableNotForSixPlaces) {
    // The meal is started directly, without laying the table or ringing the bell, since this
    // layout brings its own dishes.
    scene->ReadyToEat();
    // The lists keep one entry per seat, with null for a gap, so that an index still means a seat.
    ASSERT_EQ(scene->getGuestCups().size(), 3u);
    EXPECT_EQ(scene->getGuestCups()[1], nullptr);
    EXPECT_EQ(scene->getEatingPlates()[2], nullptr);
    ASSERT_NO_FATAL_FAILURE(toTheTub());
    // Two plates and one cup. The tub waits for this number, not for its places.
    EXPECT_EQ(scene->getCleanThings(), 3);
    EXPECT_EQ(scene->getDishPositions().size(), 1u);
    h.advance(1.0);
    // Three things share a single place. The second and third find the list of places empty and
    // must still go in.
    tapAllIntoTheTub();
    EXPECT_EQ(scene->getThingsInTub(), 3);
    EXPECT_TRUE(scene->getDishPositions().empty());
    for (Node* thing : {static_cast<Node*>(scene->getEatingPlates()[0]), static_cast<Node*>(scene->getEatingPlates()[1]),
                        static_cast<Node*>(cup(0))})
        EXPECT_EQ(thing->getParent(), scene->getDishesplateLayer()) << thing->getName() << " tag " << thing->getTag();
    // The finish opens with three things in the tub, although a full table would have six.
    ASSERT_TRUE(h.runUntil([&] { return finishDialog() != nullptr; }, 4, "the finish dialog"));
}
