// The throw cycle: a thrower and a target are chosen, a fruit pops into the thrower's hand
// and flies on two jumps; an open mouth on its way catches it, else it lands and goes.
#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/base/log.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p005/p005.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite_ex.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kFruitFile = "game/p005_monkeyeat/food/food0%d_%d.png";
constexpr int kFruitKinds = 5;
constexpr int kGoodFruit = 1;
constexpr int kBadFruit = 2;
// The show preset's tag: the fruit is still popping in.
constexpr int kPopInTag = 99997;
constexpr float kPopInFade = 0.3f;
constexpr float kThrowWhilePopping = 0.3f;
constexpr float kSwallowSeconds = 0.1f;
constexpr float kSwallowScale = 0.5f;
constexpr int kStarParticleZ = 999999;

}  // namespace

// The boy can reach every monkey but the first and the girl every monkey but the last, so the ones
// in between belong to both. An index out of range or an unknown thrower gives false. The awake
// counts lowered in fallAsleep follow the same split.
bool P005::serves(int thrower, int monkey) {
    if (monkey < 0 || monkey >= kMonkeyCount) return false;
    return thrower == kBoy ? monkey != 0 : thrower == kGirl && monkey != kMonkeyCount - 1;
}

// Before the guided throw is done the draw is ignored and the fruit is good. Afterwards a draw
// equal to the share still counts as bad.
int P005::FruitVariant(float draw, bool doneNovice) {
    return doneNovice && draw <= kBadFruitShare ? kBadFruit : kGoodFruit;
}

std::vector<int> P005::throwCandidates(int thrower) const {
    std::vector<int> list;
    for (int m = 0; m < kMonkeyCount; ++m) {
        if (!serves(thrower, m) || !m_monkeys[m] || m_monkeyData[m].goodCount >= kGoodToSleep) continue;
        // The target of the last two throws sits one out, unless it is the last one awake.
        const bool twice = SMonkeyData::preAni == m_monkeys[m] && SMonkeyData::preAni == SMonkeyData::curAni;
        if (SMonkeyData::iHasDoneNum == kMonkeyCount - 1 || !twice) list.push_back(m);
    }
    return list;
}

// ---- choosing ----

void P005::BindFruitToNpc() {
    // Reopens the latch that DelayAutoDoThrowFruit closed. It happens before the early returns, so
    // a round that finds no target still leaves a later throw possible.
    m_bCanThrow = true;
    int t = kGirl;
    int target = kNoviceMonkey;
    if (m_bDoneNovice) {
        t = randomUnit() < 0.5f ? kBoy : kGirl;
        // A thrower whose monkeys all sleep hands over to the other. The list can still come out
        // empty with a monkey awake: if the boy's only waking monkey took the last two throws
        // while monkey 0 is also awake, he has no candidate and the girl takes over with monkey 0.
        if (m_npcData[t].awakeCount <= 0) t = 1 - t;
        std::vector<int> list = throwCandidates(t);
        // The other thrower has a candidate whenever a monkey is awake.
        if (list.empty()) {
            t = 1 - t;
            list = throwCandidates(t);
        }
        if (list.empty()) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: no monkey to throw to", __func__);
            return;
        }
        if (list.size() >= 2) GameUtils::MakeRandomVector(list);
        target = list[0];
    }
    KQSkeletonAnimation* thrower = m_npcs[t];
    KQSkeletonAnimation* monkey = m_monkeys[target];
    if (!thrower || !monkey) return;
    // The history moves on only once both skeletons are known to exist. throwCandidates compares
    // these two static pointers to find a monkey targeted twice running.
    SMonkeyData::preAni = SMonkeyData::curAni;
    SMonkeyData::curAni = monkey;
    // A fruit still in the hand from an earlier round is thrown as it is; a new one is made only
    // for an empty hand.
    if (!m_npcData[t].fruit) makeFruit(thrower, &m_npcData[t]);
    m_iCurThrower = t;
    m_curTarget = monkey;
    DoNpcThrowFruit();
}

void P005::makeFruit(KQSkeletonAnimation* thrower, SNpcData* npc) {
    // Kinds run from 1 to 5 to match the picture names: kind 3 with the bad variant loads
    // food03_2.png.
    const int kind = static_cast<int>(lrand48() % kFruitKinds) + 1;
    // Drawn in the guided throw too, so the draws after it stay in step.
    const int variant = FruitVariant(randomUnit(), m_bDoneNovice);
    char file[64];
    std::snprintf(file, sizeof file, kFruitFile, kind, variant);
    KQSpriteEx* fruit = KQSpriteEx::create(file, true);
    if (!fruit) {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: no fruit picture %s", __func__, file);
        return;
    }
    getSceneJson()->addChild(fruit, kFruitZ);
    thrower->bindNodeToBone(fruit, "fruit2", Vec2::ZERO, false, 0, false, 1.0f);
    npc->fruit = fruit;
    // The variant travels with the fruit as its user tag; CheckFruitHitMosue casts it back to tell
    // good from bad when the fruit is caught.
    fruit->setUserTag(static_cast<float>(variant));
    fruit->setScale(1.0f);
    // The scale is saved at full size before the fruit shrinks to 0.01 for the pop-in; in the
    // other order the saved scale would be the tiny one.
    fruit->saveCurrentScale();
    fruit->setScale(0.01f);
    Interaction::show(fruit, 0, 0, 1.0f, kPopInFade, nullptr, nullptr);
}

// ---- the throw ----

void P005::DoNpcThrowFruit() {
    KQSkeletonAnimation* thrower = m_npcs[m_iCurThrower];
    SNpcData* npc = npcData(thrower);
    SMonkeyData* data = monkeyData(m_curTarget);
    if (!npc || !data || !npc->fruit) return;
    // The throw is recorded in three places, each read later: the release finds the monkey through
    // the thrower's target and the fruit through the monkey's record, and the flight check finds
    // the monkey through the fruit's user data.
    npc->target = m_curTarget;
    npc->fruit->setUserData(m_curTarget);
    data->fruit = npc->fruit;
    auto throwIt = [thrower] {
        thrower->playAnimation("aniThrow", false, 0);
        thrower->addAnimation("aniIdle", true, 0);
    };
    // A fruit that is still growing holds the throw back by 0.3 seconds, the length of the fade,
    // so it is not thrown half-sized.
    if (npc->fruit->getActionByTag(kPopInTag))
        npc->fruit->runActionDelay(kThrowWhilePopping, throwIt);
    else
        throwIt();
}

void P005::NpcEventListener(int track, const engine::skel::Event*, KQSkeletonAnimation* thrower) {
    // Only the throwing animation lets go of the fruit.
    if (thrower->getAnimationName(track) == "aniThrow") BeginToThrowOutOfHand(thrower);
}

void P005::BeginToThrowOutOfHand(KQSkeletonAnimation* thrower) {
    SNpcData* npc = npcData(thrower);
    if (!npc || !npc->target) return;
    KQSpriteEx* inHand = npc->fruit;
    // The hand is emptied before the remaining checks. A second event from the same animation then
    // finds no fruit and throws nothing, and the next round knows it has to make a new one.
    npc->fruit = nullptr;
    KQSkeletonAnimation* monkey = npc->target;
    SMonkeyData* data = monkeyData(monkey);
    // An empty hand throws nothing, whatever the target's record still names.
    if (!inHand || !data || !data->fruit) return;
    KQSpriteEx* fruit = data->fruit;
    Common::sound.play(kFlightSound);
    // The fruit must leave the bone before it flies, or the hand would go on placing it against
    // the flight actions.
    thrower->removeBindNode(fruit);
    const int t = npc->index, m = data->index;
    data->byBoy = t == kBoy;
    // The heights lie in rows of four monkeys per thrower: thrower 1 and monkey 2 read entry 6.
    const float height = _fCurveH[t * 4 + m];
    const float seconds = m_flightTime[t][m];
    const Vec2 end = fruit->getParent()->convertToNodeSpace(m_endPoint[t][m]);
    const Vec2 start = fruit->getPosition();
    fruit->SetPositionChangeCallBack([this](Node* node) { CheckFruitHitMosue(node); });
    // Position actions add up: a straight line from start to end with both arcs on top.
    auto* flight = engine::Spawn::create(engine::JumpTo::create(seconds, Vec2(end.x, start.y), height, 1),
                                         engine::JumpTo::create(seconds, Vec2(start.x, end.y), height, 1), nullptr);
    fruit->runAction(engine::Sequence::create(
        flight, engine::CallFunc::create([this, fruit, monkey] { onFruitFlightEnd(fruit, monkey); }),
        engine::RemoveSelf::create(), nullptr));
}

void P005::onFruitFlightEnd(KQSpriteEx* fruit, KQSkeletonAnimation* monkey) {
    // A hidden fruit was caught, and the eating steps then arrange the next throw. Going on here
    // would count the catch as a miss too.
    if (!fruit->isVisible()) return;
    if (!m_bDoneNovice) DoNoviceGuide(true);
    SMonkeyData* data = monkeyData(monkey);
    // The fruit is removed right after this call, so the record must not keep it. The comparison
    // protects a newer fruit already named there.
    if (data && data->fruit == fruit) data->fruit = nullptr;
    DelayAutoDoThrowFruit();
}

void P005::DelayAutoDoThrowFruit() {
    // Closing the latch makes repeated calls share one pending throw until BindFruitToNpc opens it
    // again. Once enough good fruit has been eaten in total, no further throw is scheduled.
    if (!m_bCanThrow || m_iGoodTotal >= kGoodToFinish) return;
    m_bCanThrow = false;
    runActionDelay(kNextThrowDelay, [this] { BindFruitToNpc(); });
}

// ---- flight and catch ----

void P005::CheckFruitHitMosue(Node* node) {
    auto* fruit = dynamic_cast<KQSpriteEx*>(node);
    auto* monkey = fruit ? static_cast<KQSkeletonAnimation*>(fruit->getUserData()) : nullptr;
    SMonkeyData* data = monkeyData(monkey);
    if (!data) return;
    const int variant = static_cast<int>(fruit->getUserTag());
    // The fruit turns one degree for each position change, not by elapsed time, and the sign
    // depends on who threw it.
    fruit->setRotation(fruit->getRotation() + (data->byBoy ? 1.0f : -1.0f));
    if (!fruit->isVisible()) return;
    if (!m_bDoneNovice) CheckNoviceStop(fruit, data);
    const Vec2 at = fruit->getPositionWorld();
    // The test runs at each position change, so a fruit already over a closed mouth is still
    // caught if the mouth opens before it leaves the rectangle.
    if (!data->mouseArea || !data->mouseArea->getContentRectInWorld().containsPoint(at) || !data->mouthOpen ||
        data->eating)
        return;
    fruit->setVisible(false);
    fruit->setUserData(nullptr);
    // The caught fruit flies on unseen until its flight ends: nothing names it any more.
    data->fruit = nullptr;
    // Blocks a second catch during the swallow; DoMonkeyEatFruit clears it.
    data->eating = true;
    KQBase* copy = fruit->cloneToNode(getSceneJson(), kFruitZ, false, true);
    if (!copy) {
        DoMonkeyEatFruit(data, nullptr, monkey, variant);
        return;
    }
    Node* clone = copy->nodeInstance();
    copy->setPositionWorld(at);
    clone->setVisible(true);
    const Vec2 mouth = clone->getParent()->convertToNodeSpace(monkey->getBoneWorldPosition("zui1"));
    // The copy shrinks into the mouth for 0.1 seconds before the monkey eats. DoMonkeyEatFruit
    // only hides it, because its own sequence must live on to run the end check after the delay.
    clone->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(kSwallowSeconds, kSwallowScale),
                              engine::MoveTo::create(kSwallowSeconds, mouth), nullptr),
        engine::CallFunc::create(
            [this, data, clone, monkey, variant] { DoMonkeyEatFruit(data, clone, monkey, variant); }),
        engine::DelayTime::create(kEndCheckDelay), engine::CallFunc::create([this] { CheckGameEnd(); }),
        engine::RemoveSelf::create(), nullptr));
}

// ---- eating ----

void P005::DoMonkeyEatFruit(SMonkeyData* data, Node* clone, KQSkeletonAnimation* monkey, int variant) {
    data->eating = false;
    if (clone) clone->setVisible(false);
    if (Common::sound.isPlaying(kFlightSound)) Common::sound.stop(kFlightSound);
    Common::sound.stop(_strMonkeySoundId[data->index]);
    Common::sound.play("P005:006");
    monkey->playAnimation("aniEat", false, 0);
    const float eatSeconds = GameUtils::getAnimationDuration(monkey, "aniEat");
    if (variant == kGoodFruit) {
        // The star comes before the count goes up because the old count is its index: the first
        // good fruit lights star 0.
        lightStar(data);
        monkey->addAnimation("aniHappy", false, 0);
        monkey->runActionDelay(eatSeconds, [] { Common::sound.play("P005:007"); });
        ++data->goodCount;
        ++m_iGoodTotal;
    } else {
        monkey->addAnimation("aniSpit", false, 0);
        monkey->runActionDelay(eatSeconds, [] { Common::sound.play("P005:008"); });
    }
    monkey->setEnabled(false, true);
    monkey->cancelThisTouch(nullptr);
    data->mouthOpen = false;
    // The closing animation is queued behind eating and the reaction, so the monkey finishes both
    // before it idles or sleeps. The count was raised above, so the fruit that reaches the limit
    // already sends it to sleep.
    if (data->goodCount >= kGoodToSleep)
        fallAsleep(data);
    else
        monkey->addAnimation("aniIdle", true, 0);
    if (m_bDoneNovice)
        DelayAutoDoThrowFruit();
    else
        EndNoviceGuide();
}

void P005::lightStar(SMonkeyData* data) {
    if (data->goodCount < 0 || data->goodCount >= kGoodToSleep) return;
    Node* star = data->stars[data->goodCount];
    if (!star) return;
    star->setVisible(true);
    // The particle hangs on the scene root, not on the star's parent, so the star's place is
    // converted to world coordinates first.
    const Vec2 at = star->getParent()->convertToWorldSpace(star->getPosition());
    GameUtils::playParticleToNode(getSceneJson(), "particles/star.plist", at, false, kStarParticleZ);
}

void P005::fallAsleep(SMonkeyData* data) {
    ++SMonkeyData::iHasDoneNum;
    // Keeps each thrower's awake count in line with serves: monkey 0 lowers only the girl's, the
    // last only the boy's, and one in between lowers both.
    if (data->index != 0) --m_npcData[kBoy].awakeCount;
    if (data->index != kMonkeyCount - 1) --m_npcData[kGirl].awakeCount;
    data->skeleton->addAnimation("aniSleep01", false, 0);
    data->skeleton->addAnimation("aniSleep02", true, 0);
}
