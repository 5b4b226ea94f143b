/*
 * Builds a figure around one skeleton and then drives its animation, facing, taps and bubbles.
 * Both create calls run an initWithModel, which takes the skeleton from its own file or out of a
 * layout and stores it with setSkeleton; the shadow, the tap handlers and the idle animation all
 * need that step done first. A tap passes through the three touch handlers, which share _moved and
 * _touchStart, and ends in the current bubble's action and the click callback. At most one think
 * bubble is current, and making another removes it.
 */
#include "play/characters/model.h"

#include <string>

#include "engine/event/touch.h"
#include "play/characters/model_tables.h"
#include "play/characters/think_bubble.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kGirl = 8;
constexpr int kBoy = 9;
// The one-argument set-up of model n reads this row plus n.
constexpr int kLayoutRowOffset = 11;
// With rows 0 to 17 this is 18 - 11 = 7, so layout figures have the numbers 0 to 6.
constexpr int kLayoutFigures = kModelFileRows - kLayoutRowOffset;

template <class Build>
Model* make(Model* model, Build build) {
    // A failed model is deleted directly, as nobody else holds it. A finished one is autoreleased,
    // so the caller must add it to a parent or hold it to keep it.
    if (!build(model)) {
        delete model;
        return nullptr;
    }
    model->autorelease();
    return model;
}

}  // namespace

// The skeleton may outlive the model (a layout registry or an action holds it); its
// callbacks reach back into the model.
Model::~Model() {
    // Null when the set-up failed before a skeleton was stored; then there are no callbacks to
    // clear.
    if (!_skeleton) return;
    _skeleton->setOnTouchAble(nullptr);
    _skeleton->setOnWillMoveTo(nullptr);
    _skeleton->setOnTouchEnded(nullptr);
    _skeleton->setCompleteListener(nullptr);
}

Model* Model::create(int modelNO) {
    return make(new Model(), [modelNO](Model* m) { return m->initWithModel(modelNO); });
}

Model* Model::create(int modelNO, bool alternate) {
    return make(new Model(), [=](Model* m) { return m->initWithModel(modelNO, alternate); });
}

bool Model::initWithModel(int modelNO) {
    if (!KQLayer::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    setModelNO(modelNO);
    // These two numbers use their own row without the offset. They have to be picked out first,
    // since the range check below would refuse them.
    if (modelNO == kGirl || modelNO == kBoy) {
        if (!addSkeletonFile(modelFileTable[modelNO][0])) return false;
        addShadow();
    } else {
        // Checked before the table is read: model 3 reads row 14, while model 7 would read row 18,
        // past the end.
        if (modelNO < 0 || modelNO >= kLayoutFigures) {
            KQUtils::logDebug("Model::create", "no layout figure for model " + std::to_string(modelNO));
            return false;
        }
        const char* file = modelFileTable[modelNO + kLayoutRowOffset][0];
        _layout = KQLayerJson::create(file);
        if (!_layout) {
            KQUtils::logDebug("Model::create", std::string("cannot load ") + file);
            return false;
        }
        KQSkeletonAnimation* skeleton = _layout->getSubSkeleton("model_sk");
        if (!skeleton) {
            KQUtils::logDebug("Model::create", std::string("no skeleton model_sk in ") + file);
            _layout = nullptr;
            return false;
        }
        _layout->setPosition(Vec2::ZERO);
        addChild(_layout, 0);
        setSkeleton(skeleton);
        // Has to follow setSkeleton, because playAniIdle finds the figure through getSkeleton.
        playAniIdle();
        hideShadow();
    }
    // Uses the skeleton without a null check, which holds because both branches above return false
    // when they have none.
    addTapHandling();
    return true;
}

bool Model::initWithModel(int modelNO, bool alternate) {
    if (!KQLayer::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    setModelNO(modelNO);
    // Here the number is the row itself, without the offset of the one-argument set-up.
    if (modelNO < 0 || modelNO >= kModelFileRows) {
        KQUtils::logDebug("Model::create", "no figure for model " + std::to_string(modelNO));
        return false;
    }
    setModelName(modelFileTable[modelNO][0]);
    if (alternate) {
        setVisible(false);
        setModelName(modelFileTable[modelNO][1]);
    }
    // setModelName turns a null name into an empty one, so a null or empty table entry stops here
    // with its own log line instead of failing as a file that cannot be loaded.
    if (!*getModelName()) {
        KQUtils::logDebug("Model::create", "no alternate figure for model " + std::to_string(modelNO));
        return false;
    }
    if (!addSkeletonFile(getModelName())) return false;
    playAniIdle();
    return true;
}

bool Model::addSkeletonFile(const char* file) {
    setModelName(file);
    KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile(file, 1);
    if (!skeleton) {
        KQUtils::logDebug("Model::create", std::string("cannot load skeleton ") + file);
        return false;
    }
    skeleton->saveCurrentProperties();
    addChild(skeleton, 0);
    // Every number except 9 gets "girl". The model number must therefore be set before this method
    // runs.
    skeleton->setSkin(getModelNO() == kBoy ? "boy" : "girl");
    setSkeleton(skeleton);
    return true;
}

void Model::addShadow() {
    _shadow = KQSprite::create(kShadowFile, true);
    if (!_shadow) {
        KQUtils::logDebug("Model::create", std::string("cannot load ") + kShadowFile);
        // The shadow is optional: the set-up goes on without it, and showShadow and hideShadow
        // check for null.
        return;
    }
    if (getModelNO() == kBoy)
        _shadow->setScale(0.6f, 0.35f);
    else
        _shadow->setScale(1.0f, 0.6f);
    _shadow->setPosition(getSkeleton()->getPosition());
    // The shadow is a sibling of the skeleton one step lower, z -1 beside 0, so it is drawn behind
    // the figure. The skeleton must already have a parent here.
    getSkeleton()->getParent()->addChild(_shadow, getSkeleton()->getLocalZOrder() - 1);
}

void Model::addTapHandling() {
    KQSkeletonAnimation* skeleton = getSkeleton();
    skeleton->noClickMoveEffect();
    skeleton->setTouchSwallowsTouches(false);
    skeleton->setOnTouchAble([this](Node*, KQTouchEvent* e) {
        // Each touch starts as a possible tap; a flag left from an earlier drag would swallow the
        // next one.
        _moved = false;
        if (e->touch) _touchStart = e->touch->getLocation();
        return true;
    });
    skeleton->setOnWillMoveTo([this](Node*, KQTouchEvent* e) {
        // The limit itself counts as moved: from (0, 0) to (12, 16) is a distance of 20 and ends
        // the touch. Testing _moved first makes this happen once per touch.
        if (!_moved && e->touch && e->touch->getLocation().distance(_touchStart) >= kTapMoveLimit) {
            // Set before the touch is ended, because the end handler reads it to tell a drag from
            // a tap.
            _moved = true;
            getSkeleton()->endThisTouch(e->touch);
        }
        return false;
    });
    skeleton->setOnTouchEnded([this](Node*, KQTouchEvent*) {
        // A touch that went 20 units away was ended by code: it is no tap.
        if (_moved) return;
        // The bubble's action or the callback may let go of the model, and this handler still
        // reads its members after the first of them.
        engine::RefPtr<Model> hold(this);
        if (_thinkBubble) bubbleClick();
        if (_clickCallBack) {
            // Turned off before the callback runs, so a callback that turns touches on again has
            // the last word.
            getSkeleton()->setEnabled(false, true);
            // Called through a copy, since the callback may set a new one and would otherwise
            // replace the function that is running.
            ChefClickCallBack callback = _clickCallBack;
            callback(1);
        }
    });
}

void Model::onEnter() { KQLayer::onEnter(); }

void Model::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

// ---- facing and animation ----

void Model::setToLeft() {
    // Sets the scale outright: a skeleton with another X scale ends up at -1, not at its mirrored
    // value.
    if (getSkeleton()) getSkeleton()->setScaleX(-1);
    setIsLeft(true);
}

void Model::setToRight() {
    if (getSkeleton()) getSkeleton()->setScaleX(1);
    setIsLeft(false);
}

void Model::turnSide() {
    // _isLeft starts as false, so the first turn of a new model is to the left.
    if (getIsLeft())
        setToRight();
    else
        setToLeft();
}

engine::skel::TrackEntry* Model::playAniIdle() {
    KQSkeletonAnimation* skeleton = getSkeleton();
    if (!skeleton || !skeleton->getAnimation("aniIdle")) return nullptr;
    return skeleton->playAnimation("aniIdle", true, 0);
}

void Model::playAnimateByName(const std::string& name, int loops) {
    KQSkeletonAnimation* skeleton = getSkeleton();
    if (!skeleton || !skeleton->getAnimation(name)) return;
    // Clears the idle on track 0 as well, so it does not play under the named animation on track
    // 1.
    skeleton->stopAllAnimation();
    skeleton->playAnimation(name, true, 1);
    // Either way the listener of an earlier call is replaced. Left in place, it could stop the new
    // animation at the old count.
    if (loops < 1) {
        // No completion reaches a count below 1: the animation keeps looping.
        skeleton->setCompleteListener(nullptr);
        return;
    }
    skeleton->setCompleteListener([this, loops](int track, int loopCount) {
        // With loops 2 the first completion is ignored and the second leads back to idle.
        // Completions on other tracks do not count.
        if (track != 1 || loopCount != loops) return;
        KQSkeletonAnimation* figure = getSkeleton();
        figure->setCompleteListener(nullptr);
        figure->stopAllAnimation();
        playAniIdle();
    });
}

void Model::showShadow() {
    if (_shadow) _shadow->setVisible(true);
}

void Model::hideShadow() {
    if (_shadow) _shadow->setVisible(false);
}

// ---- bubbles ----

void Model::pSceneDoAction(int) {}

void Model::bubbleClick() {
    // Held locally because the bubble's action may lead to removeBubble, and its type is still
    // read afterwards. The caller has checked that there is a bubble.
    engine::RefPtr<ThinkBubble> bubble = _thinkBubble;
    if (!bubble->getCanBubbleCall()) return;
    bubble->setEnabled(false, true);
    bubble->doThinkBubbleClickAction();
    pSceneDoAction(bubble->getType());
}

ThinkBubble* Model::newBubble(int type, float flipX) {
    // The old bubble goes even if the new one cannot be made. The new one is held but has no
    // parent yet; placing it is up to the caller.
    removeBubble();
    ThinkBubble* bubble = ThinkBubble::create(type, flipX);
    if (!bubble) return nullptr;
    bubble->setOnThinkBubbleClickCallBack([this](Node* node, KQTouchEvent*) {
        // A click on the bubble itself reaches the same scene hook as a tap on the figure does
        // through bubbleClick.
        if (auto* clicked = dynamic_cast<ThinkBubble*>(node)) pSceneDoAction(clicked->getType());
    });
    _thinkBubble = bubble;
    return bubble;
}

void Model::showBubbleAt(int type, float flipX, const char* positionNode, bool visible) {
    Node* place = _layout ? _layout->getSubNode(positionNode) : nullptr;
    // Checked before newBubble, so a missing place leaves the current bubble standing. A figure
    // read from a skeleton file has no layout and ends here too.
    if (!place || !place->getParent()) {
        KQUtils::logDebug("Model::showBubble", std::string("no bubble place ") + positionNode);
        return;
    }
    ThinkBubble* bubble = newBubble(type, flipX);
    if (!bubble) return;
    bubble->setScale(1);
    // Must come after setScale, which sets both axes and would wipe out a mirroring of -1.
    bubble->setScaleX(flipX);
    bubble->setVisible(visible);
    bubble->setPosition(place->getPosition());
    // The bubble becomes a sibling of the place node, which is why that node's position could be
    // used unconverted.
    place->getParent()->addChild(bubble, place->getLocalZOrder());
}

void Model::showStandBubble() { showBubbleAt(-2, 1, "bubble_stand_pos", true); }

void Model::showHappyBubble(bool visible) { showBubbleAt(-3, -1, "bubble_sit_pos", visible); }

void Model::showFaceBubble(Node* anchor, float scale) {
    KQSkeletonAnimation* skeleton = getSkeleton();
    if (!anchor || scale == 0 || !skeleton) return;
    // A position counts in the parent's space, so it goes through the world into the skeleton's
    // space. For an anchor without a parent it is taken as a world position.
    const Vec2 world = anchor->getParent() ? anchor->getParent()->convertToWorldSpace(anchor->getPosition())
                                           : anchor->getPosition();
    ThinkBubble* bubble = newBubble(-4, 1);
    if (!bubble) return;
    bubble->setPosition(skeleton->convertToNodeSpace(world));
    // A scale of 0.5 makes the bubble 2, which cancels out under a skeleton drawn at half size.
    bubble->setScale(1 / scale);
    skeleton->addChild(bubble);
}

void Model::removeBubble() {
    if (!_thinkBubble) return;
    _thinkBubble->removeFromParentAndCleanup(true);
    _thinkBubble = nullptr;
}
