// The seated guest: its animations with the front figure, its sound keys, the front figure
// and the bubbles.
#include "play/characters/guest.h"

#include <cmath>
#include <cstdio>

#include "app/common/common.h"
#include "engine/base/log.h"
#include "engine/nodes/sprite.h"
#include "engine/skeleton/skeleton_data.h"
#include "play/utils/game_utils.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/utils/kq_log.h"

using engine::Vec2;
using engine::skel::TrackEntry;

namespace {

constexpr const char* kIdleSit = "aniIdle_sit";
// Model 10 speaks through the sound keys of model 4.
constexpr int kModelSpeakingAsFour = 10;

const char* eatingEnding(bool second) { return second ? "aniEating_end_02" : "aniEating_end_01"; }

// 1 / scale, or 1 for an axis without scale.
float undo(float scale) { return scale == 0 ? 1 : 1 / scale; }

}  // namespace

// The noBubble flag goes to initWithModel as its alternate argument, so a guest without bubbles is
// also the row's second figure and starts hidden. A failed set-up is deleted directly, since
// nothing else holds the new guest yet.
Guest* Guest::create(int modelNO, bool noBubble) {
    auto* guest = new Guest();
    if (!guest->initWithModel(modelNO, noBubble)) {
        delete guest;
        return nullptr;
    }
    guest->_noBubble = noBubble;
    guest->autorelease();
    return guest;
}

Guest::~Guest() {
    // The listener set by playAnimationEat captures this guest, and the skeleton can outlive it.
    // ~Model clears its own callbacks but not this one.
    if (KQSkeletonAnimation* skeleton = getSkeleton()) skeleton->setEventListener(nullptr);
    releaseFront(true);
}

// The destructor passes true and takes the front figure out of its parent. setSKFront passes
// false, so a replaced front figure stays where it stands in the scene and only stops following.
void Guest::releaseFront(bool removeFromParent) {
    if (!_front) return;
    Guest* front = _front.get();
    // The front figure may be inside its own follow step, whose end is what lets this guest
    // go: it is released with the pool, never in the middle of that step.
    front->retain();
    front->autorelease();
    // Cleared before the calls below, so a nested call of this method finds no front figure and
    // returns at once. The local pointer stays valid through the retain above.
    _front = nullptr;
    front->followNode(nullptr, Vec2::ZERO, false, false);
    if (removeFromParent) front->removeFromParentAndCleanup(true);
}

void Guest::onEnterTransitionDidFinish() { Model::onEnterTransitionDidFinish(); }

// ---- playing ----

float Guest::playOn(KQSkeletonAnimation* skeleton, const char* first, bool loop, const char* next) const {
    // A missing skeleton and a missing animation both give 0, which callers take as "nothing
    // started". Only the second is logged, because a guest without a front figure passes null here
    // as a matter of course.
    if (!skeleton) return 0;
    const engine::skel::Animation* animation = skeleton->getAnimation(first);
    if (!animation) {
        KQUtils::logDebug("Guest", std::string("no animation ") + first);
        return 0;
    }
    skeleton->playAnimation(first, loop, 0);
    if (next) skeleton->addAnimation(next, true, 0);
    // Only the length of first counts: for "aniSit" followed by looping "aniIdle_sit" the caller
    // gets the time until the idle begins.
    return animation->getDuration();
}

float Guest::playSeated(KQSkeletonAnimation* skeleton, const char* first, const char* const* queue, int count,
                        TrackEntry** ending) const {
    const float duration = playOn(skeleton, first, false, nullptr);
    // Leaving here keeps a null skeleton from being used below and leaves ending as the caller set
    // it, so callers start it at null.
    if (duration == 0) return 0;
    for (int i = 0; i < count; ++i) {
        TrackEntry* entry = skeleton->addAnimation(queue[i], false, 0);
        if (ending && i == count - 1) *ending = entry;
    }
    // The loop must be queued last, since entries on a track play in the order they were added and
    // a looping one has no end of its own.
    skeleton->addAnimation(kIdleSit, true, 0);
    return duration;
}

KQSkeletonAnimation* Guest::frontSkeleton() const { return _front ? _front->getSkeleton() : nullptr; }

void Guest::showFront(bool shown) {
    if (_front) _front->setVisible(shown);
}

// This flag is the skeleton's own and separate from the figure's, which showFront sets. The
// skeleton is seen only while both are on.
void Guest::showFrontSkeleton(bool shown) {
    if (KQSkeletonAnimation* skeleton = frontSkeleton()) skeleton->setVisible(shown);
}

float Guest::playMirrored(const char* first, bool loop, const char* next, bool frontSkeletonOnly) {
    if (frontSkeletonOnly)
        showFrontSkeleton(true);
    else
        showFront(true);
    playOn(frontSkeleton(), first, loop, next);
    // The front figure's result is dropped: without a front figure, or when it lacks the
    // animation, the guest still plays and gives the length.
    return playOn(getSkeleton(), first, loop, next);
}

float Guest::playAnimationSit() {
    Common::sound.play(kSitSound);
    return playMirrored("aniSit", false, kIdleSit, false);
}

float Guest::playAnimationReadySit() { return playMirrored("aniReady_sit", true, nullptr, true); }

float Guest::playAnimationIdleSit() { return playMirrored(kIdleSit, true, nullptr, true); }

float Guest::playAnimationHappySit() { return playMirrored("aniHappy_sit", false, kIdleSit, false); }

float Guest::playAnimationScoreEnd() { return playMirrored("aniScore_end", false, kIdleSit, false); }

// Unlike the other seated animations that play once, this one queues no idle after it.
float Guest::playAnimationScore() { return playMirrored("aniScore", false, nullptr, false); }

float Guest::playAnimationEat(bool secondEnding) {
    // "aniEating" is queued once more behind the first run started by playSeated, which makes the
    // two runs before the ending.
    const char* const queue[] = {"aniEating", eatingEnding(secondEnding)};
    showFront(true);
    playSeated(frontSkeleton(), "aniEating", queue, 2, nullptr);

    KQSkeletonAnimation* skeleton = getSkeleton();
    TrackEntry* ending = nullptr;
    const float duration = playSeated(skeleton, "aniEating", queue, 2, &ending);
    // Past this point the skeleton is known to exist and the eating has started, so listeners are
    // set only for an animation that really runs.
    if (duration == 0) return 0;
    skeleton->setEventListener([this](int, const engine::skel::Event* event) {
        if (!event || !event->data || event->data->name != kEatEvent) return;
        playAnimationSound(kSoundEat);
        // The listener removes itself after its first match, so the second run of "aniEating"
        // stays silent. It comes last because replacing the listener may destroy this lambda and
        // what it captured.
        getSkeleton()->setEventListener(nullptr);
    });
    if (ending) skeleton->setTrackStartListener(ending, [this](int) { playAnimationSound(kSoundEnding); });
    // Covers the two runs but not the ending: an "aniEating" of 1.5 seconds gives 3.
    return duration * 2;
}

float Guest::playAnimationDrink(bool secondEnding, engine::Sprite* cup) {
    const char* const queue[] = {eatingEnding(secondEnding)};
    KQSkeletonAnimation* skeleton = getSkeleton();
    TrackEntry* ending = nullptr;
    const float duration = playSeated(skeleton, "aniDrink", queue, 1, &ending);
    if (duration > 0) {
        runActionDelay(kDrinkSoundDelay, [this] {
            // The flag is read when the delay is over, not when the drink starts.
            if (_soundOn) GameUtils::playSound(kDrinkSound);
        });
        if (ending) skeleton->setTrackStartListener(ending, [this](int) { playAnimationSound(kSoundEnding); });
    }

    if (KQSkeletonAnimation* front = frontSkeleton()) {
        front->update(0);
        engine::Texture2D* texture = cup ? cup->getTexture() : nullptr;
        // A null cup or one without a texture clears the slot, so the cup of an earlier drink does
        // not show up again. This happens even when the guest itself lacks "aniDrink".
        if (texture)
            front->setSlotTexture(kCupSlot, texture);
        else
            front->clearSlotTexture(kCupSlot);
        showFront(true);
        playSeated(front, "aniDrink", queue, 1, nullptr);
    }
    return duration;
}

float Guest::playAnimationWalk() {
    showFront(false);
    return playOn(getSkeleton(), "aniWalk", true, nullptr);
}

float Guest::playAnimationIdle() {
    showFrontSkeleton(false);
    return playOn(getSkeleton(), "aniIdle", true, nullptr);
}

float Guest::playAnimationHappy() {
    showFront(false);
    return playOn(getSkeleton(), "aniHappy", false, "aniIdle");
}

float Guest::playAnimationHello(bool withVoice) {
    if (withVoice) playAnimationSound(kSoundHello);
    showFront(false);
    return playOn(getSkeleton(), "aniHello", false, "aniIdle");
}

float Guest::playAnimationWalkBack() {
    // Returns before the front figure is touched, so for other models its visibility stays as it
    // was.
    if (getModelNO() != kWalkBackModel) return 0;
    showFront(false);
    return playOn(getSkeleton(), "aniWalk_back", true, nullptr);
}

void Guest::addAnimationName(const std::string& name, bool loop) {
    // Goes on track 0, the track playOn uses, so the animation waits for what is already queued
    // there.
    if (KQSkeletonAnimation* skeleton = getSkeleton()) skeleton->addAnimation(name, loop, 0);
}

float Guest::getAnimationDuration(const std::string& name) const {
    return GameUtils::getAnimationDuration(getSkeleton(), name);
}

// ---- sounds ----

std::string Guest::getAnimationSoundKey(int n) const {
    // Model 10 with sound 11 gives "Npc04:011", and model 3 with sound 12 gives "Npc03:012". Two
    // 32-bit numbers of full length need 27 characters with the terminator, so the buffer holds
    // any input.
    const int model = getModelNO() == kModelSpeakingAsFour ? 4 : getModelNO();
    char key[32];
    std::snprintf(key, sizeof key, "Npc%02d:%03d", model, n);
    return key;
}

void Guest::playAnimationSound(int n) {
    if (!_soundOn) return;
    engine::logf(engine::LogLevel::Debug, "KQUtils", "playAnimationSound key = %d", n);
    Common::sound.play(getAnimationSoundKey(n));
}

void Guest::stopAnimationSound(int n) { Common::sound.stop(getAnimationSoundKey(n)); }

void Guest::stopAllAnimationSound() {
    // Lists the numbers this class passes to playAnimationSound. A new one has to be added here to
    // be stopped as well.
    for (int n : {kSoundEat, kSoundHello, kSoundEnding}) stopAnimationSound(n);
    Common::sound.stop(kDrinkSound);
}

// ---- the front figure ----

void Guest::setSKFront(Guest* front) {
    // Besides following itself, a guest held by its own _front would keep its reference count
    // above zero and never be destroyed.
    if (front == this) {
        KQUtils::logDebug("Guest::setSKFront", "a guest cannot be its own front figure");
        return;
    }
    // Setting the same front figure again keeps its cup and its following untouched. Null without
    // a front figure also ends here, while null with one goes on and only releases it.
    if (front == _front.get()) return;
    releaseFront(false);
    if (!front) return;
    _front = front;
    if (KQSkeletonAnimation* skeleton = front->getSkeleton()) skeleton->clearSlotTexture(kCupSlot);
    front->followNode(this, Vec2::ZERO, true, true);
}

void Guest::clearDrink() {
    if (KQSkeletonAnimation* skeleton = frontSkeleton()) skeleton->clearSlotTexture(kCupSlot);
}

// ---- bubbles ----

ThinkBubble* Guest::makeBubble(int type, const Vec2& at) {
    if (KQSkeletonAnimation* skeleton = getSkeleton()) skeleton->update(0);
    ThinkBubble* bubble = ThinkBubble::create(type, 1);
    if (!bubble) return nullptr;
    addChild(bubble);
    bubble->setPosition(at);
    // The guest's scale is undone so the bubble is not distorted.
    bubble->setScale(undo(getScaleX()), std::fabs(undo(getScaleY())));
    return bubble;
}

void Guest::creatThinkBubble(const Vec2& worldPoint, int type) {
    if (_noBubble) return;
    // The earlier bubble goes first, so if the new one cannot be made the guest is left with none
    // and _bubblePosition keeps its old value.
    removeBubble();
    ThinkBubble* bubble = makeBubble(type, convertToNodeSpace(worldPoint));
    if (!bubble) return;
    _bubble = bubble;
    // Kept apart from the bubble, so createTipBubble can still use the place after removeBubble.
    _bubblePosition = bubble->getPosition();
}

void Guest::createTipBubble() {
    if (_noBubble) return;
    // The tip bubble has its own slot beside _bubble. Only an earlier tip bubble is replaced, and
    // a think bubble stays.
    if (_tipBubble) {
        _tipBubble->removeFromParentAndCleanup(true);
        _tipBubble = nullptr;
    }
    ThinkBubble* bubble = makeBubble(-2, _bubblePosition);
    if (!bubble) return;
    _tipBubble = bubble;
    bubble->showBubble();
}

void Guest::showBubble() {
    if (_bubble) _bubble->showBubble();
}

void Guest::hideBubble() {
    if (_bubble) _bubble->hideBubble();
}

void Guest::setThinkBubbleType(int type) {
    if (_bubble) _bubble->changeBubble(type);
}

void Guest::setThinkBubbleTag(int tag) {
    if (_bubble) _bubble->setTag(tag);
}

// Leaves the tip bubble alone. Model has a non-virtual method of the same name that works on its
// own _thinkBubble, and a call through a Model pointer reaches that one.
void Guest::removeBubble() {
    if (!_bubble) return;
    _bubble->removeFromParentAndCleanup(true);
    _bubble = nullptr;
}

void Guest::doThinkBubbleClickAction() {
    if (_bubble)
        _bubble->doThinkBubbleClickAction();
    else if (_tipBubble)
        _tipBubble->doThinkBubbleClickAction();
}
