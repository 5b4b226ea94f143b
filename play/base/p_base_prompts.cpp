// The scene base's prompts: the 3-2-1-GO count-down, the hint finger, the label pulse, the
// named particle bursts, the side boards, the home menu slides and the photo button.
#include <cstdio>
#include <functional>
#include <string>

#include "app/common/common.h"
#include "engine/action/action.h"
#include "play/base/p_base.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/dialog/rh_toolbar.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/particle_system_quad_ex.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

// Runs the scene's prompts as engine actions on the nodes they concern, so stopping a node's
// actions also drops the callbacks still waiting in them. The count-down calls itself back through
// its sprite, step by step, until GO, then reports to the scene and removes the sprite. Particle
// methods come down to one GameUtils call, with the delayed forms waiting on the node first.
// Boards and menus slide between one place in view and one shifted away from it. The photo button
// can share the next button's corner and steps left to make room for it.
constexpr const char* kFingerFile = "game/common/finger.png";
constexpr int kFingerZ = 9999999;
constexpr int kCountDownZ = 999;
constexpr float kCountDownHold = 0.6f;
// Each number up to this one needs its own particle file, finish_01 to finish_06. The delayed
// finish splits the count in half between the two lower corners, so an even value keeps them
// balanced.
constexpr int kFinishBursts = 6;
constexpr const char* kSidebar = "sidebar";
constexpr float kBoardSoundDelay = 0.3f;
constexpr float kMenuSlide = 0.5f;
constexpr float kMenuShift = 150;
constexpr const char* kPhotoFile = "button/camera.png";
constexpr int kPhotoZ = 11;

std::string countImage(int number) {
    char file[64];
    std::snprintf(file, sizeof(file), "game/common/count/num%d.png", number);
    return file;
}

std::string countSound(int number) {
    char key[64];
    std::snprintf(key, sizeof(key), "Common:countdown_%d", number);
    return key;
}

// Pads to two digits, as the file names need: 1 gives "finish_01", which playParticle turns into
// "particles/finish_01.plist".
std::string finishName(int index) {
    char name[32];
    std::snprintf(name, sizeof(name), "finish_%02d", index);
    return name;
}

// Half the width of the layer's "sidebar" child; false without one.
bool halfSidebar(KQLayer* layer, float& half) {
    // half is written only on success, so callers have to test the result before they use it.
    Node* bar = layer ? layer->getChildByName(kSidebar) : nullptr;
    if (!bar) return false;
    half = bar->getContentSize().width / 2;
    return true;
}

// Gives the sequences below a step they can list in every case. A null in its place would end the
// action list early, and an empty callback must not be called.
engine::CallFunc* callOrNothing(const std::function<void()>& callback) {
    return engine::CallFunc::create(callback ? callback : [] {});
}

// The menu slides, for either menu: out to its saved position shifted left, disabled at once;
// back to its saved position, enabled at the end.
void slideMenuOut(KQLayer* menu, const std::function<void()>& callback) {
    if (!menu) return;
    menu->setEnabled(false, true);
    // Drops a slide that is still running together with its callback, so a caller whose slide out
    // is interrupted by a slide in does not hear its end.
    menu->stopAllActions();
    // The target comes from the saved position, not the current one, so repeated or interrupted
    // slides do not add up: a saved x of 200 gives 50 each time.
    menu->runAction(engine::Sequence::create(
        engine::EaseQuadraticActionOut::create(
            engine::MoveTo::create(kMenuSlide, menu->getSavedPosition() - Vec2(kMenuShift, 0))),
        callOrNothing(callback), nullptr));
}

void slideMenuIn(KQLayer* menu) {
    if (!menu) return;
    // The slide out leaves visibility alone, but setPopupMenuVisible may have hidden the menu, and
    // the slide would then run unseen.
    menu->setVisible(true);
    menu->stopAllActions();
    // Enabling is the last step, so a slide in that is stopped halfway leaves the menu disabled.
    menu->runAction(engine::Sequence::create(
        engine::EaseQuadraticActionOut::create(engine::MoveTo::create(kMenuSlide, menu->getSavedPosition())),
        KQActionSetEnabled::create(true, true), nullptr));
}

// The count-down sprite's user tag while its own next step is due; any other call of
// countDownAction during a count-down is ignored.
constexpr float kStepDue = 1;
// Written as soon as a due step begins, so one mark lets one call through.
constexpr float kNoStepDue = -1;

}  // namespace

// ---- count-down ----

void PBase::countDownAction(const Vec2& offset) {
    // Each call is one step, and the sprite holds the state between calls. The first call creates
    // it with tag 3, the number on show; later ones go to tag - 1, and tag 1 leads to GO. The
    // pictures therefore run 3, 2, 1, GO over four accepted calls.
    bool go = false;
    if (!_countDownSprite) {
        // The sprite goes into the scene layout when there is one and otherwise straight into the
        // scene.
        Node* parent = _sceneJson ? static_cast<Node*>(_sceneJson) : this;
        _countDownSprite = KQSprite::create(countImage(3), true);
        if (!_countDownSprite) {
            // Count without the picture, so that the scene still hears GO and goes on.
            KQUtils::logDebug(__func__, "cannot load the count-down picture; counting without it");
            _countDownSprite = KQSprite::create();
            if (!_countDownSprite) return;
        }
        _countDownSprite->setName("countDown");
        _countDownSprite->setVisible(false);
        _countDownSprite->setTag(3);
        // The offset takes effect here alone, 50 above the window's centre; later steps only pass
        // it along.
        _countDownSprite->setPosition(Vec2(_winSize.width / 2, _winSize.height / 2) + offset + Vec2(0, 50));
        parent->addChild(_countDownSprite, kCountDownZ);
        Common::sound.play(countSound(3));
    } else if (_countDownSprite->getUserTag() != kStepDue) {
        KQUtils::logDebug(__func__, "a count-down runs already; ignored");
        return;
    } else {
        // Cleared before anything else, so that a call from outside during this step is ignored.
        _countDownSprite->setUserTag(kNoStepDue);
        const int t = _countDownSprite->getTag();
        if (t == 1) {
            go = true;
            Common::sound.play("Common:countdown_go");
            _countDownSprite->loadSpriteTexture("game/common/count/go.png", false, true);
        } else {
            Common::sound.play(countSound(t - 1));
            _countDownSprite->loadSpriteTexture(countImage(t - 1), false, true);
            _countDownSprite->setTag(t - 1);
        }
    }
    KQSprite* sprite = _countDownSprite;
    // The returned length of the entrance is added to the hold: 0.5 would hide the picture after
    // 0.5 + 0.6 = 1.1 seconds.
    const float shown = Interaction::show(sprite, RHAniTypeShowDropIn, 0, 1, 0.3f, nullptr, nullptr);
    engine::CallFunc* next = go ? engine::CallFunc::create([this] { onCountDownFinished(); })
                                : engine::CallFunc::create([this, sprite, offset] {
                                      // Marks the call on the next line as the sprite's own;
                                      // without it the check above would ignore the step and the
                                      // count would stop.
                                      sprite->setUserTag(kStepDue);
                                      countDownAction(offset);
                                  });
    sprite->runAction(engine::Sequence::create(engine::DelayTime::create(shown + kCountDownHold),
                                               engine::Hide::create(), next, nullptr));
}

void PBase::onCountDownActionFinish() {}

void PBase::onCountDownFinished() {
    // Runs while the sprite is still set and no step is due, so a countDownAction made from inside
    // the hook is ignored. A new count-down can start once this method has finished.
    onCountDownActionFinish();
    if (!_countDownSprite) return;
    KQSprite* sprite = _countDownSprite;
    // Cleared before the removal, so the member does not point at a removed sprite and the next
    // count-down begins again at 3.
    _countDownSprite = nullptr;
    sprite->removeFromParentAndCleanup(true);
}

// ---- hint finger and label tip ----

void PBase::initFingerTip() {
    if (_fingerTip) return;
    // The finger lives in the scene layout, so that must exist first. _fingerTip stays null after
    // a failure, and the next tip tries again.
    if (!_sceneJson) return KQUtils::logDebug(__func__, "no scene layout to show the finger in");
    _fingerTip = KQSprite::create(kFingerFile, true);
    if (!_fingerTip) return KQUtils::logDebug(__func__, "cannot load game/common/finger.png");
    _fingerTip->setName("fingerTip");
    // Puts the picture's upper left corner on the position given to it, so that corner does the
    // pointing.
    _fingerTip->setAnchorPoint(Vec2(0, 1));
    // Starts transparent, so creating the finger shows nothing by itself.
    _fingerTip->setOpacity(0);
    _sceneJson->addChild(_fingerTip, kFingerZ);
}

void PBase::playFingerTip(const Vec2& from, const Vec2& to, float delay, float interval, bool forever, int count,
                          float speed) {
    // Creates the finger on first use, so a scene need not prepare it before asking for a tip.
    initFingerTip();
    GameUtils::playFingerTip(_fingerTip, from, to, delay, interval, forever, count, speed);
}

void PBase::playFingerTipRound(const Vec2& from, const Vec2& to, float delay, float interval, bool forever,
                               int count, float speed) {
    initFingerTip();
    GameUtils::playFingerTipRound(_fingerTip, from, to, delay, interval, forever, count, speed);
}

void PBase::stopFingerTip() { GameUtils::stopFingerTip(_fingerTip); }

void PBase::playLabelTip(Node* node) {
    if (!node) return;
    auto* pulse = engine::Sequence::create(engine::ScaleTo::create(0.15f, node->getScaleX() * 1.1f),
                                           engine::ScaleTo::create(0.15f, node->getScaleY()), nullptr);
    // Two pulses of 0.15 + 0.15 seconds each, 0.6 seconds in all.
    node->runAction(engine::Repeat::create(pulse, 2));
}

// ---- particle bursts ----

ParticleSystemQuadEx* PBase::playParticle(Node* node, const std::string& name, const Vec2& offset) {
    // The name is a bare file stem: "correct01" loads "particles/correct01.plist".
    return GameUtils::playParticle(node, "particles/" + name + ".plist", offset, kParticleZ, true);
}

void PBase::onDelayedParticle(Node* node, const std::string& name, const Vec2& offset) {
    playParticle(node, name, offset);
}

void PBase::playParticle(float delay, Node* node, const std::string& name, const Vec2& offset) {
    if (!node) return KQUtils::logDebug(__func__, "no node");
    // The wait runs on the node itself, so removing the node with cleanup cancels the burst.
    // Nothing can be returned, since the particles do not exist until the delay ends.
    node->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::CallFuncN::create([this, name, offset](Node* target) { onDelayedParticle(target, name, offset); }),
        nullptr));
}

ParticleSystemQuadEx* PBase::playSmallStepParticle1(Node* node, const Vec2& offset, bool withSound) {
    if (withSound) Common::sound.play("Candy:tone");
    return playParticle(node, "correct01", offset);
}

void PBase::playSmallStepParticle1(float delay, Node* node, const Vec2& offset) {
    // Unlike the immediate form, this one has no sound switch and plays no tone; a caller that
    // wants one has to play it.
    playParticle(delay, node, "correct01", offset);
}

ParticleSystemQuadEx* PBase::playSmallStepParticle2(Node* node, const Vec2& offset) {
    return playParticle(node, "correct02", offset);
}

void PBase::playSmallStepParticle2(float delay, Node* node, const Vec2& offset) {
    playParticle(delay, node, "correct02", offset);
}

ParticleSystemQuadEx* PBase::playStepParticle(Node* node, const Vec2& offset) {
    Common::sound.play("Candy:tone");
    // A null node stands for the whole scene layout, here and in the finish and end bursts.
    return playParticle(node ? node : _sceneJson, "step01", offset);
}

void PBase::playStepParticle(float delay, Node* node, const Vec2& offset) {
    // Falls back to the layout like the immediate form but plays no tone. With neither node nor
    // layout, the call below logs and returns.
    playParticle(delay, node ? node : _sceneJson, "step01", offset);
}

ParticleSystemQuadEx* PBase::playFinishParticle(Node* node, const Vec2& offset) {
    Node* target = node ? node : _sceneJson;
    ParticleSystemQuadEx* last = nullptr;
    // The six bursts start together at the same offset. Only the last is returned, so a caller
    // cannot reach the first five.
    for (int i = 1; i <= kFinishBursts; ++i) last = playParticle(target, finishName(i), offset);
    return last;
}

void PBase::playFinishParticle(float delay, Node* node, const Vec2&) {
    Node* target = node ? node : _sceneJson;
    if (!target) return KQUtils::logDebug(__func__, "no node and no scene layout");
    // The corners are fixed now, but the node's position is subtracted when the delay ends, so a
    // node that moves meanwhile still gets its bursts in the corners. For a right corner at (1000,
    // 0) and a node at (300, 200) the offset is (700, -200).
    const Vec2 lowerLeft = _visibleOrigin;
    const Vec2 lowerRight = _visibleOrigin + Vec2(_visibleSize.width, 0);
    target->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::CallFuncN::create([this, lowerLeft, lowerRight](Node* at) {
            // The bursts sit at the corners in the space the node stands in.
            for (int i = 1; i <= kFinishBursts; ++i)
                onDelayedParticle(at, finishName(i),
                                  (i <= kFinishBursts / 2 ? lowerLeft : lowerRight) - at->getPosition());
        }),
        nullptr));
}

ParticleSystemQuadEx* PBase::playEndParticle(Node* node, const Vec2& offset) {
    return playParticle(node ? node : _sceneJson, "finish", offset);
}

void PBase::playEndParticle(float delay, Node* node, const Vec2& offset) {
    playParticle(delay, node ? node : _sceneJson, "finish", offset);
}

// ---- side boards ----

void PBase::initBoardLayer(KQLayer* layer) {
    float half = 0;
    if (!halfSidebar(layer, half)) return KQUtils::logDebug(__func__, "no layer with a sidebar child");
    // With a right edge at 1000 and a sidebar 200 wide, the place in view is x 900 and the parked
    // place is 1100. moveBoardLayerIn and moveBoardLayerOut compute the same two values, so a
    // change here has to be made there too.
    const float right = _visibleOrigin.x + _visibleSize.width;
    layer->setPositionX(right - half);
    // Has to stand between the two moves: it records the place in view, and after the next line it
    // would record the parked one.
    layer->saveCurrentPosition();
    layer->setPositionX(right + half);
}

void PBase::moveBoardLayerOut(KQLayer* layer, float delay, float duration, const Callback& callback) {
    float half = 0;
    // On this path no slide starts and the callback is not called, so a scene must not wait for it
    // on a layer without a sidebar.
    if (!halfSidebar(layer, half)) return KQUtils::logDebug(__func__, "no layer with a sidebar child");
    const Vec2 target(_visibleOrigin.x + _visibleSize.width + half, layer->getPositionY());
    // The sound comes after the delay and so starts with the slide. The easing draws the board
    // back a little before it leaves; the slide in instead overshoots and settles.
    layer->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::CallFunc::create([this] { playBoardOutSound(); }),
        engine::EaseBackIn::create(engine::MoveTo::create(duration, target)), callOrNothing(callback), nullptr));
}

void PBase::moveBoardLayerIn(KQLayer* layer, float delay, float duration, const Callback& callback) {
    float half = 0;
    if (!halfSidebar(layer, half)) return KQUtils::logDebug(__func__, "no layer with a sidebar child");
    // The y is read when the call is made, before the delay, so a vertical move during the wait is
    // undone by the slide.
    const Vec2 target(_visibleOrigin.x + _visibleSize.width - half, layer->getPositionY());
    layer->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::CallFunc::create([this] { playBoardInSound(); }),
        engine::EaseBackOut::create(engine::MoveTo::create(duration, target)), callOrNothing(callback), nullptr));
}

void PBase::playBoardOutSound() { Common::sound.play("Common:uiOut", 0, kBoardSoundDelay, false, nullptr, 1); }

void PBase::playBoardInSound() { Common::sound.play("Common:uiIn", 0, kBoardSoundDelay, false, nullptr, 1); }

// ---- home pop-up menu slides ----

void PBase::hidePopupMenu(const Callback& callback) { slideMenuOut(_popupMenu, callback); }

void PBase::showPopupMenu() { slideMenuIn(_popupMenu); }

void PBase::setPopupMenuEnable(bool enabled) {
    // Takes effect at once, but a slide in that is still running enables the menu at its end
    // whatever was set here.
    if (_popupMenu) _popupMenu->setEnabled(enabled, true);
}

void PBase::setPopupMenuVisible(bool visible) {
    if (_popupMenu) _popupMenu->setVisible(visible);
}

void PBase::hidePopupMenu2(const Callback& callback) { slideMenuOut(_popupMenu2, callback); }

void PBase::showPopupMenu2() { slideMenuIn(_popupMenu2); }

void PBase::setPopupMenu2Enable(bool enabled) {
    // The second menu is handled apart from the first; a scene that blocks both has to call both
    // methods.
    if (_popupMenu2) _popupMenu2->setEnabled(enabled, true);
}

// ---- photo button ----

void PBase::initPhotoButton(const Vec2& position) {
    if (_photoButton) return KQUtils::logDebug(__func__, "the scene has its photo button already");
    _photoButton = KQButton::create(kPhotoFile);
    if (!_photoButton) return KQUtils::logDebug(__func__, "cannot load button/camera.png");
    _photoButton->setName("photoButton");
    _photoButton->setClickAble(true);
    _photoButton->setOnClick([this](Node* node, KQTouchEvent* event) { onClickPhotoButton(node, event); });
    // A position of zero means none was chosen, and the button then takes the next button's place.
    // For that initNextButton must have run before; without a next button the position stays zero.
    _photoButton->setPosition(position == Vec2::ZERO && _nextButton ? _nextButton->getPosition() : position);
    _photoButton->saveCurrentPosition();
    _photoButton->setClickAniType(1);
    _photoButton->setNormalAniType(3);
    _topLayer->addChild(_photoButton, kPhotoZ);
}

void PBase::showPhotoButton() {
    // The shift below starts from the current position, so without this check each call on a
    // visible button would move it further left.
    if (!_photoButton || _photoButton->isVisible()) return;
    // Leaves the corner to the next button: with one 100 wide, the photo button moves 110 to the
    // left.
    if (_nextButton)
        _photoButton->setPositionX(_photoButton->getPositionX() - (_nextButton->getContentSize().width + 10));
    Interaction::showWithEndFunc(_photoButton, RHAniTypeShowPop,
                                 engine::CallFunc::create([this] { onPhotoButtonShown(); }));
}

void PBase::onPhotoButtonShown() {
    // Reached only when the pop animation has ended, so touches are not enabled by this code while
    // the button is still growing.
    if (_photoButton) _photoButton->setEnabled(true, true);
}

// Hides the next button, as the scenes have always had it.
void PBase::hidePhotoButton() { hideNextButton(); }
