/*
 * Shows a bubble made of a skeleton with an optional picture on one of its bones, and turns
 * touches on it into one click. Set-up loads both parts, registers the touch handlers and starts
 * the pop-up, whose completion raises _canClick. A touch then runs through touchAble, willMove and
 * bubbleTouchEnded, which share _touchStart and _moved to tell a tap from a drag. A tap disables
 * the bubble before the callback runs, and showBubble enables it again. changeBubble swaps
 * skeleton and picture but leaves the handlers and flags as they are.
 */
#include "play/characters/think_bubble.h"

#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/sound/sound_template.h"
#include "engine/action/action.h"
#include "engine/event/touch.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Vec2;

namespace {

constexpr float kPressSeconds = 0.2f;
constexpr float kPressedScale = 1.05f;
// Compared with >=, so a drift of exactly 20 units already cancels the tap.
constexpr float kMoveLimit = 20;
constexpr float kFoodScale = 0.7f;
constexpr const char* kTapSound = "Common:000";

KQSkeletonAnimation* loadSkeleton(const char* file, int type) {
    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile(file, 1);
    if (!skeleton) {
        KQUtils::logDebug("ThinkBubble", std::string("cannot load ") + file);
        return nullptr;
    }
    skeleton->setTag(type);
    return skeleton;
}

// Null, with a log line, when the picture does not load.
KQSprite* loadPicture(const std::string& file) {
    KQSprite* sprite = KQSprite::create(file, true);
    if (!sprite) KQUtils::logDebug("ThinkBubble", "cannot load " + file);
    return sprite;
}

// The format must hold exactly one int conversion. snprintf cuts a result longer than 95
// characters instead of writing past the buffer.
std::string numbered(const char* format, int n) {
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The picture a new bubble shows for its type; null for none.
KQSprite* firstContent(int type) {
    // Negative types are sorted out first, so type + 1 is at least 1 for a food: type 0 loads
    // p001.png and type 11 loads p012.png. Type -1 and anything below -4 give no picture.
    if (type == -2) return loadPicture("game/common/think/seat.png");
    if (type == -3 || type == -4) return loadPicture("game/common/think/face.png");
    if (type < 0) return nullptr;
    KQSprite* food = loadPicture(numbered("game/p051_scene/food/p%03d.png", type + 1));
    if (food) food->setScale(kFoodScale);
    return food;
}

// The picture a changed bubble shows for its type; null for none.
KQSprite* changedContent(int type) {
    // Food numbers again start at 1, with two digits here: type 0 loads foodicon_01.png. Unlike
    // firstContent, no scale is applied.
    if (type == -1) return nullptr;
    if (type == -2) return loadPicture("game/k01_ui/guestIcon/tip.png");
    return loadPicture(numbered("game/k01_ui/guestIcon/foodicon_%02d.png", type + 1));
}

}  // namespace

// The skeleton's pop-up listener reaches back into the bubble.
ThinkBubble::~ThinkBubble() {
    if (_skeleton) _skeleton->clearTracks();
}

ThinkBubble* ThinkBubble::create(int type, float flipX) {
    auto* bubble = new ThinkBubble();
    if (!bubble->initWithType(type, flipX)) {
        delete bubble;
        return nullptr;
    }
    // The caller gets no reference of its own and must add the bubble to a parent or retain it.
    bubble->autorelease();
    return bubble;
}

bool ThinkBubble::initWithType(int type, float flipX) {
    // The plain node's set-up: the framework layer's would make the bubble window-sized.
    if (!engine::Node::init()) return false;
    _type = type;
    _skeleton = loadSkeleton(kBubbleFile, type);
    if (!_skeleton) return false;
    addChild(_skeleton);
    attachContent(firstContent(type), type);

    setVisible(false);
    setTouchSwallowsTouches(false);
    setOnTouchAble([this](engine::Node*, KQTouchEvent* e) { return touchAble(e); });
    setOnWillMoveTo([this](engine::Node*, KQTouchEvent* e) { return willMove(e); });
    setOnTouchEnded([this](engine::Node*, KQTouchEvent* e) { bubbleTouchEnded(e); });

    showBubble();
    // With flipX -1 the layer's x scale turns negative and mirrors everything in it. Giving the
    // picture the same sign cancels that: a food at 0.7 becomes -0.7, and -1 times -0.7 is 0.7
    // again, so it is not seen mirrored.
    setScaleX(getScaleX() * flipX);
    if (_content) _content->setScaleX(_content->getScaleX() * flipX);
    return true;
}

void ThinkBubble::attachContent(KQSprite* content, int tag) {
    // Stored before the check, so a null picture also clears the member.
    _content = content;
    if (!content || !_skeleton) return;
    content->setTag(tag);
    _skeleton->addChild(content);
    // Posed once so the picture starts on the bone, not at the skeleton's origin.
    _skeleton->update(0);
    _skeleton->bindNodeToBone(content, kContentBone, Vec2::ZERO, false, 0, false);
}

void ThinkBubble::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

void ThinkBubble::showBubble() {
    setVisible(true);
    setEnabled(true, true);
    setOpacity(255);
    // doThinkBubbleClickAction hides the picture, and hideBubble fades the layer, so showing again
    // has to undo both.
    if (_content) _content->setVisible(true);
    if (!_skeleton) return;
    // Opens the bubble for taps. The skeleton is enabled here as well as the layer, because a tap
    // switches off both.
    auto ready = [this] {
        _skeleton->playAnimation("aniIdle", true, 0);
        _skeleton->setEnabled(true, true);
        _canClick = true;
        _canBubbleCall = true;
    };
    engine::skel::TrackEntry* entry = _skeleton->playAnimation("aniApp", false, 1);
    // Without a track there is no completion to wait for, so the bubble goes straight to idling;
    // otherwise _canClick would stay down after the first show.
    if (!entry) {
        ready();
        return;
    }
    // The listener takes its own copy of ready, since the local one is gone by the time the pop-up
    // ends.
    _skeleton->setTrackCompleteListener(entry, [ready](int, int) { ready(); });
}

void ThinkBubble::hideBubble() {
    // Disabled before the fade starts, so that a bubble on its way out takes no tap.
    setEnabled(false, true);
    Interaction::hide(this, RHAniTypeHideFadeOut, 0, 1, Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace),
                      false, nullptr, nullptr);
}

void ThinkBubble::changeBubble(int type) {
    if (type == _type) return;
    if (_skeleton) {
        // The picture is the old skeleton's child and goes with it.
        if (_content) _skeleton->removeBindNode(_content);
        _skeleton->removeFromParentAndCleanup(true);
    }
    // If the new skeleton fails to load, both members stay null and the other methods skip the
    // skeleton work through their null checks.
    _content = nullptr;
    _skeleton = nullptr;
    _type = type;
    // No animation starts here; showBubble is what plays the pop-up and the idle loop.
    _skeleton = loadSkeleton(type == -1 ? kDialogFile : kWantsFile, type);
    if (!_skeleton) return;
    addChild(_skeleton);
    attachContent(changedContent(type), type);
}

void ThinkBubble::doThinkBubbleClickAction() {
    if (_skeleton) _skeleton->setEnabled(false, true);
    if (hasSoundKey(kTapSound)) Common::sound.play(kTapSound);
    if (_content) _content->setVisible(false);
    // Undoes the enlargement that touchAble began.
    pressTo(1);
    if (_skeleton) _skeleton->playAnimation("aniTap", false, 0);
}

void ThinkBubble::pressTo(float scale) {
    if (!_skeleton) return;
    // A press and a release can follow within 0.2 seconds. Stopping the earlier action first keeps
    // two scalings from pulling against each other, and as ScaleTo aims at an absolute value,
    // repeated presses do not add up.
    _skeleton->stopActionByTag(kPressActionTag);
    engine::Action* action = engine::ScaleTo::create(kPressSeconds, scale);
    action->setTag(kPressActionTag);
    _skeleton->runAction(action);
}

bool ThinkBubble::insideSkeleton(const Vec2& world) {
    return _skeleton && _skeleton->getContentRectInWorld().containsPoint(world);
}

bool ThinkBubble::touchAble(KQTouchEvent* event) {
    if (_canClick && event->touch) {
        _touchStart = event->touch->getLocation();
        _moved = false;
        pressTo(kPressedScale);
    }
    // The answer depends on _canClick alone. An event without a touch notes no start point, and
    // bubbleTouchEnded will not count it as a tap.
    return _canClick;
}

bool ThinkBubble::willMove(KQTouchEvent* event) {
    if (!event->touch || _moved) return false;
    const Vec2 at = event->touch->getLocation();
    // Either condition ends the tap. From a start at (100, 100), a finger at (112, 116) is
    // sqrt(144 + 256) = 20 units away and cancels it even while still over the skeleton.
    if (at.distance(_touchStart) >= kMoveLimit || !insideSkeleton(at)) {
        pressTo(1);
        // Set before the touch is ended, because bubbleTouchEnded reads it to know that this is no
        // tap. It also makes later moves of the same touch return early.
        _moved = true;
        endThisTouch(event->touch);
    }
    // Both returns give false: the handler watches the finger but never lets the bubble follow it.
    return false;
}

void ThinkBubble::bubbleTouchEnded(KQTouchEvent* event) {
    _canBubbleCall = false;
    // A touch that moved away was ended by code: it is no tap, wherever it was let go.
    if (!_moved && event->touch && insideSkeleton(event->touch->getLocation())) {
        // Comes before the action and the callback, so a second tap cannot get in until showBubble
        // enables the layer again.
        setEnabled(false, true);
        doThinkBubbleClickAction();
        if (_clickCallBack) {
            // The callback may remove the bubble.
            engine::RefPtr<ThinkBubble> hold(this);
            // A copy is called, since the callback may set another one and so destroy the function
            // object that is still running.
            ClickCallBack callback = _clickCallBack;
            callback(this, event);
        }
        return;
    }
    setEnabled(true, true);
    pressTo(1);
}
