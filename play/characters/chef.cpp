/*
 * Dresses, animates and voices a main character and makes the random choices for its walking and
 * resting. Creation loads the model first, then puts on the saved outfit through the same change
 * methods that later calls use, and these write each choice back to the game state. Most
 * animations go through playOnTrack0, while _walkState keeps a running walk or rest from being
 * started again until another state replaces it. The path and rest decisions keep their own
 * counters and chances between calls, so their results depend on how often they were asked before.
 */
#include "play/characters/chef.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/base/log.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

constexpr int kGirl = 8;
constexpr int kBoy = 9;
constexpr float kChanceStart = 0.3f;
constexpr float kChanceStep = 0.35f;
constexpr int kRestAfterSteps = 9;
constexpr float kFollowDistance = 200;

// Uniform in [0, 1) from the 48-bit family's 31-bit draw.
double uniform01() { return static_cast<double>(lrand48()) / 2147483648.0; }

const char* pick(const char* a, const char* b) { return KQUtils::randomInt(2) == 0 ? a : b; }

}  // namespace

Chef* Chef::create(int modelNO) {
    auto* chef = new Chef();
    if (!chef->initWithModel(modelNO)) {
        delete chef;
        return nullptr;
    }
    chef->autorelease();
    GameSaveData* state = GameSaveData::getInstance();
    // The sex follows from the model number, so it is read only after the model has been set up.
    // It selects which of the two saved outfits is loaded.
    const bool girl = chef->isGirl();
    // Dressing saves each part again.
    chef->changeHat(state->getSavedHat(girl));
    chef->changeShoes(state->getSavedShoes(girl));
    chef->changeCloth(state->getSavedCloth(girl));
    chef->changeAddtions(state->getSavedAddtion(girl));
    return chef;
}

void Chef::onEnterTransitionDidFinish() { Model::onEnterTransitionDidFinish(); }

bool Chef::isGirl() const { return getModelNO() != kBoy; }

const char* Chef::getNpcSexIdx() const { return getModelNO() == kBoy ? "boy" : "girl"; }

// This differs from getNpcSexIdx for models other than 8 and 9: model 5 gives "boy" here but
// "girl" there, so the two can't be swapped.
const char* Chef::getKey1String() const { return getModelNO() == kGirl ? "girl" : "boy"; }

bool Chef::isDressed(int index) const {
    return index == getHatIndex() || index == getClothIndex() || index == getShoesIndex();
}

// ---- animations ----

float Chef::playOnTrack0(const char* name, bool loop) {
    KQSkeletonAnimation* skeleton = getSkeleton();
    const engine::skel::Animation* animation = skeleton ? skeleton->getAnimation(name) : nullptr;
    // An unknown name leaves the track as it was, so a result of 0 also means that the previous
    // animation goes on.
    if (!animation) return 0;
    skeleton->playAnimation(name, loop, 0);
    return animation->getDuration();
}

void Chef::stopAllAni() {
    _walkState = kWalkNone;
    if (KQSkeletonAnimation* skeleton = getSkeleton()) {
        skeleton->stopAllAnimation();
        // The empty listener replaces the one from playAniIdleFront, which would otherwise start
        // another idle at the next completion.
        skeleton->setCompleteListener([](int, int) {});
    }
}

float Chef::playAniWalk() {
    // A walk already under way is not restarted, which would make it jump back to its first frame.
    // Callers therefore get 0 for that case as well as for a missing animation.
    if (_walkState == kWalking) return 0;
    _walkState = kWalking;
    return playOnTrack0("aniWalk", true);
}

float Chef::playAniWalk(float timeScale) {
    const float duration = playAniWalk();
    // The speed is applied even when the walk was already running, so this can also change its
    // pace. It stays on the skeleton until resetTimeScale, and the returned length doesn't take it
    // into account: 1 second at scale 2 is over after half a second.
    if (getSkeleton()) getSkeleton()->setTimeScale(timeScale);
    return duration;
}

void Chef::resetTimeScale() {
    if (getSkeleton()) getSkeleton()->setTimeScale(1);
}

float Chef::playAniRun() { return playOnTrack0("aniRan", true); }

float Chef::playAniHappy() { return playOnTrack0(pick("aniHappy01", "aniHappy02"), false); }

float Chef::playAniSpecial(bool voice) {
    if (voice) Common::sound.play("P051:004");
    return playOnTrack0("aniSpecial", false);
}

float Chef::playAniAngry(bool voice) {
    if (voice) Common::sound.play(pick("P031:016", "P031:019"));
    return playOnTrack0("aniAngry", false);
}

float Chef::playAniHappy01(bool voice) {
    if (voice) Common::sound.play(pick("P031:014", "P031:017"));
    return playOnTrack0("aniHappy01", false);
}

float Chef::playAniHappy02(bool voice) {
    if (voice) Common::sound.play(pick("P031:015", "P031:018"));
    return playOnTrack0("aniHappy02", false);
}

float Chef::playAniRest() {
    if (_walkState == kResting) return 0;
    stopAllAni();
    // This must follow stopAllAni, which resets the state to kWalkNone. The state stays kResting
    // after the animation has ended, so another rest needs a walk or a stopAllAni in between.
    _walkState = kResting;
    const bool voice = getModelNO() == kGirl;
    switch (KQUtils::randomInt(4)) {
    case 0: return playAniSpecial(voice);
    case 1: return playAniAngry(voice);
    case 2: return playAniHappy01(voice);
    default: return playAniHappy02(voice);
    }
}

float Chef::playAniIdleBack() {
    engine::skel::TrackEntry* entry = playAniIdle();
    return entry && entry->getAnimation() ? entry->getAnimation()->getDuration() : 0;
}

float Chef::playAniIdleFront() {
    const float duration = playOnTrack0("aniIdle", false);
    KQSkeletonAnimation* skeleton = getSkeleton();
    if (!skeleton || duration == 0) return duration;
    // Nothing here loops: each completion on track 0 starts the next animation, whose completion
    // comes back here. A draw of 0.1 plays aniSpecial01, 0.2 aniSpecial02 and 0.5 aniIdle, which
    // makes 15, 15 and 70 percent.
    skeleton->setCompleteListener([this](int track, int) {
        if (track != 0) return;
        const double x = uniform01();
        playOnTrack0(x <= 0.15 ? "aniSpecial01" : x <= 0.3 ? "aniSpecial02" : "aniIdle", false);
    });
    return duration;
}

// ---- dressing ----

void Chef::dress(const DressTable& girl, const DressTable& boy, int index) {
    const DressTable& table = getModelNO() == kBoy ? boy : girl;
    KQSkeletonAnimation* skeleton = getSkeleton();
    // Testing the skeleton in the loop condition means that without one no row is handled.
    for (size_t i = 0; skeleton && i < table.count; ++i) {
        const char* slot = table.rows[i].slot;
        const char* base = table.rows[i].base;
        const char* sex = getNpcSexIdx();
        char first[128];
        char piece[128];
        std::snprintf(first, sizeof first, "%s/%s/clothes00", sex, base);
        // Indexes are padded to two digits: for sex "girl", a base "hat" and index 3 the piece is
        // "girl/hat/hat_03". The attachments in the skeleton data must be named this way.
        std::snprintf(piece, sizeof piece, "%s/%s/%s_%02d", sex, base, base, index);
        // A slot or piece this skeleton lacks stays as it is.
        if (!skeleton->findSlot(slot) || !skeleton->getAttachment(slot, piece)) {
            engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s %s", "Chef::dress", "no piece", piece,
                         slot);
            continue;
        }
        if (skeleton->getAttachment(slot, first)) skeleton->setAttachment(slot, first);
        skeleton->setAttachment(slot, piece);
    }
}

void Chef::changeHat(int index) {
    dress(hatSlotNameGirl, hatSlotNameBoy, index);
    // The index is saved whether or not dress found a piece for it, and only under the sex of this
    // character.
    GameSaveData::getInstance()->saveHat(index, isGirl());
}

void Chef::changeCloth(int index) {
    dress(clothSlotNameGirl, clothSlotNameBoy, index);
    GameSaveData::getInstance()->saveCloth(index, isGirl());
}

void Chef::changeShoes(int index) {
    dress(shoeSlotNameGirl, shoeSlotNameBoy, index);
    GameSaveData::getInstance()->saveShoes(index, isGirl());
}

void Chef::changeAddtions(int index) {
    dress(addtionSlotNameGirl, addtionSlotNameBoy, index);
    GameSaveData::getInstance()->saveAddtion(index, isGirl());
}

// ---- walking ----

int Chef::getPath() {
    const int previous = getPrePath();
    int path = 0;
    for (;;) {
        path = KQUtils::randomInt(5) + 1;
        if (path == previous) continue;
        // The start value 0 counts as the low group, so the first path is 3, 4 or 5. After 1 the
        // choice is 3, 4 or 5, after 3 it is 1, 2, 4 or 5, and after 5 it is 1, 2 or 3. Something
        // is always allowed, so the loop can end.
        if (path <= 2 && previous < 3) continue;
        if (path >= 4 && previous > 3) continue;
        break;
    }
    setIsFront(path <= 3);
    setPrePath(path);
    return path;
}

bool Chef::canChangePath(const char* eventName) {
    if (!KQUtils::equals(eventName, kChangePathEvent)) return false;
    if (uniform01() < _changePathChance) {
        _changePathChance = kChanceStart;
        return true;
    }
    // The chance goes from 0.3 to 0.65 to about 1, so a change hardly ever takes more than three
    // matching events. Success puts it back to 0.3, and other events don't touch it.
    _changePathChance += kChanceStep;
    return false;
}

bool Chef::canRest() {
    // Each refusal counts as a step, a lost draw included. From 0, ten calls are refused outright
    // and the eleventh is the first that can succeed.
    if (_walkStepCount > kRestAfterSteps && uniform01() < 0.5) {
        _walkStepCount = 0;
        return true;
    }
    ++_walkStepCount;
    return false;
}

bool Chef::canRest(const char* eventName) {
    if (KQUtils::equals(eventName, kRestEvent) && _canRest) {
        _canRest = false;
        // A rest granted by the event also delays the one from canRest(): a count of 12 drops to
        // 7, and 3 stops at 0.
        _walkStepCount = std::max(_walkStepCount - 5, 0);
        return true;
    }
    _canRest = true;
    return false;
}

void Chef::addFollow(Chef* other) {
    if (!other) return;
    engine::Node* point = engine::Node::create();
    if (!point) return;
    point->setPosition(KQUtils::randomInt(2) == 0 ? Vec2(-kFollowDistance, 0) : Vec2(kFollowDistance, 0));
    // The point is a child of this character, so it moves along with it and the follower keeps its
    // distance. Each call adds another point.
    addChild(point);
    other->followNode(point, Vec2::ZERO, true, true);
}

// ---- voices ----

void Chef::say(const char* format) {
    char key[64];
    // The format must hold exactly one %s, which takes the sex: "%s:hello" becomes "girl:hello" or
    // "boy:hello".
    std::snprintf(key, sizeof key, format, getNpcSexIdx());
    Common::sound.play(key);
}

void Chef::sayClothEffect() { Common::sound.play(isGirl() ? "P031:024" : "P031:022"); }

void Chef::sayInEffect() { Common::sound.play(isGirl() ? "P031:014" : "P031:017"); }

void Chef::sayNameEffect() { say("%s:name"); }

void Chef::sayHelloEffect() { say("%s:hello"); }

void Chef::sayHappyEffect() { say("%s:happy"); }

void Chef::sayHiEffect() { say("%s:hi"); }
