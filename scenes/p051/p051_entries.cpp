// The home scene's entries, the pair layer's and the decorations' taps, the interface
// buttons, the clouds and the small windmill.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/io/user_default.h"
#include "engine/nodes/particle_system.h"
#include "engine/skeleton/animation.h"
#include "scenes/p051/p051.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

// Uniform in [0, 1) from the 48-bit family's 31-bit draw.
float uniform01() { return static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0); }

// The row of entry i, "into01" to "into10".
GameIntoTemplate* entryRow(int i) {
    // The index runs from 1 to 10, so the longest key is six characters plus the terminator and
    // fits the buffer. The result may be null; registerGamesInto tests it before reading a node
    // name from it.
    char key[16];
    std::snprintf(key, sizeof key, "into%02d", i);
    return ConfigDataTemplate<GameIntoTemplate>::Tem(key);
}

// The gopher picks one of its two idles after each.
void idleGopher(KQSkeletonAnimation* sk) {
    // Both idles play once instead of looping, because the completion is what triggers the next
    // draw. The listener reacts to track 0 alone, so an animation ending on another track doesn't
    // restart the idle.
    sk->setUserString("gopherGame");
    sk->playAnimation("aniIdle01", false, 0);
    sk->setCompleteListener([sk](int track, int) {
        if (track == 0) sk->playAnimation(KQUtils::randomInt(2) == 0 ? "aniIdle01" : "aniIdle02", false, 0);
    });
}

// The monkey eats after every third idle loop.
void idleMonkey(KQSkeletonAnimation* sk) {
    sk->setUserString("monkeyGame");
    sk->playAnimation("aniIdle", true, 0);
    sk->setCompleteListener([sk](int track, int loops) {
        // aniEat plays once, so its own completion can't report a third loop and is let through
        // here. The idle queued behind it loops, and its third loop brings the next meal.
        if (track != 0 || loops != 3) return;
        sk->playAnimation("aniEat", false, 0);
        sk->addAnimation("aniIdle", true, 0, 0);
    });
}

// The lizard counts its idles down in its user tag: four "aniIdle01", "aniEat", "aniIdle02".
void idleLizard(KQSkeletonAnimation* sk) {
    sk->setUserString("anoleGame");
    sk->playAnimation("aniIdle01", true, 0);
    sk->setUserTag(5);
    sk->setCompleteListener([sk](int track, int) {
        if (track != 0) return;
        // From a tag of 5 the completions give c = 4, 3, 2 and 1 (aniIdle01), then 0 (aniEat),
        // then -1 (aniIdle02), which puts the tag back to 5. The tag is a float, hence the casts.
        const int c = static_cast<int>(sk->getUserTag()) - 1;
        if (c < 0) {
            sk->playAnimation("aniIdle02", false, 0);
            sk->setUserTag(5);
        } else if (c == 0) {
            sk->playAnimation("aniEat", false, 0);
            sk->setUserTag(0);
        } else {
            sk->playAnimation("aniIdle01", false, 0);
            sk->setUserTag(static_cast<float>(c));
        }
    });
}

// Null for a node without the toolkit base. The touch-able handlers refuse such a node, which is
// why the press helpers can use the result without a test.
KQBase* mixIn(engine::Node* node) { return KQBase::convertToKQBase(node); }

}  // namespace

// ---- the entries ----

void P051::registerGamesInto() {
    // Wires the skeletons under "tings" that the ten config rows name. A missing row, a missing
    // node or a node that isn't a skeleton is skipped, so the remaining entries still work.
    KQLayerJson* layout = getSceneJson();
    engine::Node* tings = layout ? layout->getSubLayer("tings") : nullptr;
    if (!tings) return;
    for (int i = 1; i <= 10; ++i) {
        GameIntoTemplate* row = entryRow(i);
        auto* sk = row ? dynamic_cast<KQSkeletonAnimation*>(tings->getChildByName(row->nodeName)) : nullptr;
        if (!sk) continue;
        // The tap handler goes by this tag. Indices 1 to 10 stay below kTagPair (11) and
        // kTagDecoration (12), so an eleventh entry would collide with the pair's tag.
        sk->setTag(i);
        sk->setUserString("");
        if (row->kind == "gopherGame")
            idleGopher(sk);
        else if (row->kind == "monkeyGame")
            idleMonkey(sk);
        else if (row->kind == "anoleGame")
            idleLizard(sk);
        // The touch also goes on to what lies beneath, so a drag that begins on an entry can still
        // pan the landscape.
        sk->setTouchSwallowsTouches(false);
        sk->noClickMoveEffect();
        sk->restoreSavedScale(0);
        // The three callbacks form one press: the first starts it, the second may cancel it on a
        // drag, and the third ends it and acts if it is still valid.
        sk->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoTouchAble(n, e); });
        sk->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoWillMoveTo(n, e); });
        sk->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onGameIntoTouchEnded(n, e); });
    }
}

// Precondition: the node has a toolkit base and no other press is held, which both touch-able
// handlers check first. _pressing blocks further presses until the release, while _pressValid can
// drop earlier, when the finger drags away.
void P051::setPressedNode(engine::Node* node) {
    _pressing = true;
    _pressValid = true;
    _pressedNode = node;
    KQBase* base = mixIn(node);
    node->stopActionByTag(kTagPress);
    // The target comes from the saved scale, not the current one, so quick repeated presses don't
    // add up: a saved 0.5 grows to 0.525 however far the last shrink had got.
    engine::Action* grow = engine::ScaleTo::create(kPressSeconds, base->getSavedScaleX() * kPressScale,
                                                   base->getSavedScaleY() * kPressScale);
    grow->setTag(kTagPress);
    node->runAction(grow);
}

void P051::releasePress(engine::Node* node) {
    KQBase* base = mixIn(node);
    // Growing and shrinking share one tag, so a release in the middle of the growth stops it
    // first; otherwise two scale actions would pull at the node together.
    node->stopActionByTag(kTagPress);
    engine::Action* back = engine::ScaleTo::create(kPressSeconds, base->getSavedScaleX(), base->getSavedScaleY());
    back->setTag(kTagPress);
    node->runAction(back);
    _pressing = false;
    // Drops the reference that kept the node alive during the press. Both ended handlers call this
    // before endPress, so a cancelled press shrinks back too.
    _pressedNode = nullptr;
}

bool P051::endPress() {
    // Reads and clears in one step, so a second call for the same press returns false.
    const bool valid = _pressValid;
    _pressValid = false;
    return valid;
}

bool P051::dragOutCancelsPress(engine::Node* node, KQTouchEvent* event) {
    // Testing _pressValid makes the cancellation happen once per press, however many moves follow.
    // The flag falls before the touch is ended, so an ended handler run from there would already
    // find the press invalid.
    if (event && event->isDragOut(30, 50, 10) && _pressValid) {
        _pressValid = false;
        if (KQBase* base = mixIn(node)) base->endThisTouch(event->touch);
    }
    return false;
}

bool P051::onGameIntoTouchAble(engine::Node* node, KQTouchEvent*) {
    // Entries, decorations and interface buttons share _pressing, so a second finger can't start
    // another press while one is held.
    if (_inputLocked || _pressing || !mixIn(node)) return false;
    setPressedNode(node);
    return true;
}

bool P051::onGameIntoWillMoveTo(engine::Node* node, KQTouchEvent* event) { return dragOutCancelsPress(node, event); }

void P051::onGameIntoTouchEnded(engine::Node* node, KQTouchEvent*) {
    releasePress(node);
    if (!endPress()) return;
    // The tag picks the branch: 1 to 10 with a skeleton is an entry, 11 without one is the pair,
    // 12 and up is a decoration. The skeleton test keeps the pair out of the first branch, since
    // 11 is also below kTagDecoration.
    const int tag = node->getTag();
    auto* sk = dynamic_cast<KQSkeletonAnimation*>(node);
    if (tag < kTagDecoration && sk && !_leaving) {
        // Set before the delay, so a second tap within the half second can't choose another
        // destination.
        _leaving = true;
        Common::sound.play("P051:001");
        // The game the current mission asks for opens the mission dialog instead of starting,
        // provided its board is up. The choice is made at the tap and kept for the delayed call.
        _tapOpensMission = tag == _mission.game && _missionBoard != nullptr;
        if (!_tapOpensMission) {
            // The idle listener goes as well, or a completion on track 0 could start an idle over
            // the click. A tap that opens the dialog skips this, because the entry stays on stage
            // and must keep idling.
            sk->stopAllAnimation();
            sk->setCompleteListener(nullptr);
            sk->playAnimation("aniClick", false, 3);
        }
        // On the scene: a gift flight may replace the entry within the delay.
        runActionDelay(kEntryDelay, [this, tag] { onGameIntoDelayed(tag); });
    } else if (tag == kTagPair && !sk && !_leaving) {
        // The pair leads to the dressing room at once, without a sound.
        GameSaveData::getInstance()->setScore(0);
        // No delay here, but the flag still shuts out other taps while the change runs; leaveFor
        // takes it back if the change is refused.
        _leaving = true;
        leaveFor(kDressingRoom);
    } else if (tag >= kTagDecoration) {
        // Decorations neither set nor test _leaving: they just animate, and the child stays in the
        // scene.
        Common::sound.play("P051:002");
        if (!sk) return;
        if (sk->getAnimation("aniClick")) {
            sk->playAnimation("aniClick", false, 0);
            sk->addAnimation("aniIdle", true, 0, 0);
        }
        // Numbered parts run side by side on the track of their own number. aniClick3 plays on
        // track 3 and aniIdle3 follows there, the same track on which addSkeletonToScene started
        // that idle.
        for (int n = 1; n <= 7; ++n) {
            const std::string click = "aniClick" + std::to_string(n);
            if (!sk->getAnimation(click)) continue;
            sk->playAnimation(click, false, n);
            sk->addAnimation("aniIdle" + std::to_string(n), true, n, 0);
        }
    }
}

void P051::onGameIntoDelayed(int tag) {
    GameSaveData::getInstance()->setScore(0);
    // Entry 10 has no game behind it and leads to the dressing room; the other tags are turned
    // into a game number.
    if (tag == 10) {
        leaveFor(kDressingRoom);
    } else if (_tapOpensMission) {
        _tapOpensMission = false;
        popMissionBoard(false);
        // The child stays in the scene, so the lock set at the tap is lifted here; leaveFor isn't
        // involved on this path.
        _leaving = false;
    } else {
        leaveFor(getGameNumberByIndex(tag, false));
    }
}

void P051::leaveFor(GameNumber number) {
    Loading::gotoScene(number, nullptr);
    // A refused change leaves nothing under way. Were the flag to stay set, the entries, the pair
    // and the buttons would ignore further taps.
    if (!Loading::isSceneChangeUnderWay()) _leaving = false;
}

// ---- the interface buttons ----

bool P051::onUIButtonTouchAble(engine::Node* node, KQTouchEvent*) {
    if (_inputLocked || _pressing || !mixIn(node)) return false;
    // The head icon and the gift button share one click key, so a tap on one also holds off the
    // other for the interval.
    if (!KQUtils::canClick(kButtonClickKey, kButtonClickMs)) return false;
    setPressedNode(node);
    return true;
}

bool P051::onUIButtonWillMoveTo(engine::Node* node, KQTouchEvent* event) { return dragOutCancelsPress(node, event); }

void P051::onUIButtonTouchEnded(engine::Node* node, KQTouchEvent*) {
    releasePress(node);
    // A scene change under way (an entry or the head icon) takes no second destination.
    if (!endPress() || _leaving) return;
    switch (node->getTag()) {
    case kTagHeadIcon:
        Common::sound.play("Common:button");
        // Taken at once, although the change starts 0.3 seconds later, so that no entry or button
        // can act in between.
        _leaving = true;
        runActionDelay(kHeadIconDelay, [this] { leaveFor(kDressingRoom); });
        break;
    case kTagGiftButton:
    case kTagMissionBoard: popMissionBoard(false); break;
    default: break;
    }
}

void P051::initUILayer() {
    KQLayerJson* layout = getSceneJson();
    const bool newClothes = engine::UserDefault::getInstance()->getBoolForKey("haveNewEquip", false);
    _uiLayer = layout->getSubLayer("uiLayer");
    _headIcon = layout->getSubSkeleton("headIcon");
    _giftButton = layout->getSubLayer("giftBtnLayer");
    if (!_uiLayer || !_headIcon || !_giftButton) {
        // Nothing is wired when one of the three is missing, though the pointers that were found
        // stay set.
        KQUtils::logDebug(__func__, "the interface layer is incomplete");
        return;
    }
    // Saved before the start page shifts the layer, so this is the resting place to which the
    // offset below is added.
    _uiLayer->saveCurrentPosition();
    engine::Node* headParticle = layout->getSubNode("hParNode");
    if (newClothes) {
        _headIcon->playAnimation("aniIdle", true, 0);
        if (headParticle) {
            headParticle->setVisible(true);
            _headIcon->bindNodeToBone(headParticle, "tb1", Vec2::ZERO);
            if (auto* par = dynamic_cast<engine::ParticleSystemQuad*>(headParticle->getChildByName("par")))
                par->setPositionType(engine::ParticleSystemQuad::PositionType::RELATIVE);
        }
    } else {
        _headIcon->stopAllAnimation();
        if (headParticle) headParticle->setVisible(false);
    }
    engine::Node* giftParticle = layout->getSubNode("gParNode");
    if (giftParticle) {
        if (auto* par = dynamic_cast<engine::ParticleSystemQuad*>(giftParticle->getChildByName("par")))
            par->setPositionType(engine::ParticleSystemQuad::PositionType::RELATIVE);
    }
    if (KQSkeletonAnimation* giftIcon = layout->getSubSkeleton("giftIcon")) {
        if (giftParticle) giftIcon->bindNodeToBone(giftParticle, "tb1", Vec2(0, 25));
        giftIcon->playAnimation("aniIdle", true, 0);
    }
    // Measured from the visible right edge, so the icon keeps its distance on wider screens: an
    // edge at 1024 puts it at 959. The gift button takes the same x.
    _headIcon->setPositionX(getVisibleRect().getMaxX() - 65);
    _giftButton->setPositionX(_headIcon->getPositionX());
    _headIcon->setTag(kTagHeadIcon);
    _giftButton->setTag(kTagGiftButton);
    for (KQBase* button : {static_cast<KQBase*>(_headIcon), static_cast<KQBase*>(_giftButton)}) {
        button->noClickMoveEffect();
        button->setTouchSwallowsTouches(false);
        // The press helpers scale from the saved value, so it has to be recorded before the first
        // touch.
        button->saveCurrentScale();
        button->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onUIButtonTouchAble(n, e); });
        button->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onUIButtonWillMoveTo(n, e); });
        button->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onUIButtonTouchEnded(n, e); });
    }
    // The button's own square: the particle node bound into it would stretch the union of its
    // children over the head icon.
    _giftButton->setCustomizeTouchRect(engine::Rect(Vec2::ZERO, _giftButton->getContentSize()), true);
    _giftButton->setVisible(false);
    if (_startPage) {
        _uiLayer->setVisible(false);
        // The layer waits hidden, 150 to the right of its saved position.
        _uiLayer->setPositionX(_uiLayer->getSavedPosition().x + kUiLayerOffset);
    }
}

// ---- the sky ----

void P051::initCloudLayer() {
    _cloudLayerFar = getSceneJson()->getSubLayer("cloudLayerFar");
    if (!_cloudLayerFar) return;
    // A finished cloud is replaced by cloudMoveEnd, which keeps the number steady as long as the
    // pictures load.
    for (int i = 0; i < kCloudCount; ++i) addOneCloud(KQUtils::randomInt(3) + 1, true);
}

void P051::addOneCloud(int kind, bool initial) {
    if (!_cloudLayerFar) return;
    const engine::Size size = _cloudLayerFar->getContentSize();
    const float w = size.width, h = size.height;
    const bool right = KQUtils::randomInt(2) == 0;
    char file[64];
    std::snprintf(file, sizeof file, "game/p051_scene/tings/cloud%02d.png", kind);
    KQSprite* cloud = KQSprite::create(file, true);
    if (!cloud) return;
    cloud->setTag(0);
    // Width and height are drawn separately, each from 0.25 up to 0.4, so clouds of one kind
    // differ in shape.
    const float scaleX = 0.25f + 0.15f * uniform01();
    cloud->setScale(scaleX, 0.25f + 0.15f * uniform01());
    // Opacity falls between 127 and 229 of 255.
    cloud->setOpacity(static_cast<uint8_t>((0.5f + 0.4f * uniform01()) * 255));
    // A first cloud starts at one edge and crosses the full width of the layer.
    float x = right ? 0 : w;
    const float y = uniform01() * h;
    float distance = right ? w : -w;
    if (!initial) {
        // Measured by the layer's height, as the sky has always drifted.
        x = (1 + uniform01()) * 0.3f * h;
        // A replacement runs from its start to the edge it faces. With w = 2000, h = 500 and x =
        // 200 it covers 1800 to the right or 200 to the left.
        distance = right ? w - x : -x;
    }
    cloud->setPosition(x, y);
    _cloudLayerFar->addChild(cloud);
    // The time is drawn without regard to the distance, so a short way also means a slow cloud.
    const float seconds = 50 + 100 * uniform01();
    cloud->runAction(engine::Sequence::createWithTwoActions(engine::MoveBy::create(seconds, Vec2(distance, 0)),
                                                            engine::CallFunc::create([this, cloud] {
                                                                // Moving clouds carry tag 0; tag 1 marks this one as
                                                                // finished, and cloudMoveEnd finds it by that.
                                                                cloud->setTag(1);
                                                                cloudMoveEnd();
                                                            })));
}

void P051::cloudMoveEnd() {
    if (!_cloudLayerFar) return;
    auto* cloud = dynamic_cast<KQSprite*>(_cloudLayerFar->getChildByTag(1));
    if (!cloud) return;
    cloud->removeFromParentAndCleanup(true);
    addOneCloud(KQUtils::randomInt(3) + 1, false);
}

void P051::addSmallWindmill() {
    KQLayerJson* layout = getSceneJson();
    KQSprite* wheel = layout->getSubSprite("windmillSmall01");
    KQSprite* stick = layout->getSubSprite("windmillSmall02");
    KQSprite* pin = layout->getSubSprite("windmillSmall03");
    engine::UserDefault* store = engine::UserDefault::getInstance();
    // Until the workshop has written its picture the wheel keeps the layout's own.
    const std::string picture = KQUtils::getTemporaryFolderPath() + "p003_windmill.png";
    if (wheel && KQUtils::fileExists(picture)) wheel->loadSpriteTexture(picture, false, true);
    char file[64];
    if (stick) {
        // The stored index counts from 0 and the files from 1, so a missing setting gives
        // stick_01.png. The pin below follows the same rule.
        std::snprintf(file, sizeof file, "game/p003_windmill/stick/stick_%02d.png",
                      store->getIntegerForKey("P003WindMillStickIndex", 0) + 1);
        stick->loadSpriteTexture(file, false, true);
    }
    if (pin) {
        std::snprintf(file, sizeof file, "game/p003_windmill/pin/pin_%02d.png",
                      store->getIntegerForKey("P003WindMillPinIndex", 0) + 1);
        pin->loadSpriteTexture(file, false, true);
    }
    // Just the wheel turns, one full turn in three seconds, while the stick and pin stand still.
    if (wheel) wheel->runAction(engine::RepeatForever::create(engine::RotateBy::create(kWheelTurnSeconds, -360)));
}
