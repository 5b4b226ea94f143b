// The home scene's start page (the run-in, the balloon and the zoom out into the
// landscape) and the walking pair on the layout's five paths.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "play/characters/chef.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/utils/game_utils.h"
#include "scenes/p051/p051.h"
#include "scenes/p051/tool_bar_and_dialog.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

constexpr int kGirlModel = 8;
constexpr int kBoyModel = 9;
// Holds on the start page only; exchangeNpcParent later gives the girl a scale derived from the
// landscape's.
constexpr float kStartPageFigureScale = 0.5f;
// The start page's background begins enlarged and shrinks to 1 while it fades, once the balloon is
// tapped.
constexpr float kStartPageBackgroundScale = 1.5f;

// The node's position in the space of another node's parent.
Vec2 positionIn(engine::Node* node, engine::Node* space) {
    // The result is in the coordinates of the parent of "space", so it can be given to setPosition
    // or MoveTo on "space" itself. A node without a parent is taken to be in world coordinates
    // already.
    const Vec2 world = node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
    return space->getParent() ? space->getParent()->convertToNodeSpace(world) : world;
}

// Makes a new action at each call, since a running action belongs to one node. It lasts
// kIntroSeconds, like the moves and the scaling it is spawned with, so they end together.
engine::FiniteTimeAction* easedFadeOut() {
    return engine::EaseCircleActionIn::create(engine::FadeOut::create(P051::kIntroSeconds));
}

}  // namespace

// ---- the start page ----

void P051::prepareStartPage() {
    // Input stays locked through the whole start page; onIntroZoomDone releases it when the
    // landscape is ready.
    _inputLocked = true;
    addNpc(true);
    KQLayerJson* layout = getSceneJson();
    if (engine::Node* hpBg = layout->getSubNode("hpBg")) hpBg->setScale(kStartPageBackgroundScale);
    // The landscape waits at the start page's scale, from which the tap on the balloon zooms it to
    // kSceneScale.
    _sceneBg->setScale(kStartPageScale);
    if (_homePageLayer) _homePageLayer->setVisible(true);
    _balloon = layout->getSubSkeleton("balloonSke");
    if (!_balloon) return;
    // Starts the entrance and freezes it at time 0, so the balloon already holds its first pose
    // when balloonplayIn makes it visible and plays the animation from the start.
    if (engine::skel::TrackEntry* entry = _balloon->playAnimation("aniIn", false, 0)) {
        _balloon->seekAnimation(entry, 0);
        _balloon->pauseAnimation(entry);
    }
    _balloon->setVisible(false);
    // Disabled until onBoyArrived enables it, so the intro cannot be started while the pair is
    // still running in.
    _balloon->setEnabled(false, true);
    _balloon->noClickMoveEffect();
    // The three handlers form one press: the first accepts it and sets _pressValid, the second may
    // cancel it on a drag, and the third acts only if endPress agrees.
    _balloon->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onStartBtnTouchAble(n, e); });
    _balloon->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onStartBtnWillMoveTo(n, e); });
    _balloon->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onStartBtnTouchEnded(n, e); });
}

void P051::balloonplayIn() {
    Common::sound.play("Homepage:003");
    if (_balloon) {
        _balloon->setVisible(true);
        _balloon->playAnimation("aniIn", false, 0);
        // The listener captures the balloon itself and not the member, which onIntroZoomDone sets
        // to null.
        KQSkeletonAnimation* balloon = _balloon;
        _balloon->setCompleteListener([balloon](int track, int) {
            // When "aniIn" ends on track 0, the idle loop starts on track 1. "aniTouch" also ends
            // on track 0, and the name test then keeps the running idle from being restarted.
            if (track == 0 && balloon->getPlayingAnimationName(1) != "aniIdle") balloon->playAnimation("aniIdle", true, 1);
        });
    }
    npcPlayRunAction();
}

// Sends both figures to their end places in the same time, whatever the distance. The arrivals
// differ: the girl's ends the running sound, the boy's makes the balloon tappable.
void P051::npcPlayRunAction() {
    if (!_girl || !_boy) return;
    Common::sound.play("Homepage:001");
    KQLayerJson* layout = getSceneJson();
    engine::Node* girlEnd = layout->getSubNode("girlEndPos");
    engine::Node* boyEnd = layout->getSubNode("boyEndPos");
    if (girlEnd)
        _girl->runAction(engine::Sequence::createWithTwoActions(
            engine::MoveTo::create(kRunInSeconds, positionIn(girlEnd, _girl.get())),
            engine::CallFunc::create([this] { onGirlArrived(); })));
    if (boyEnd)
        _boy->runAction(engine::Sequence::createWithTwoActions(
            engine::MoveTo::create(kRunInSeconds, positionIn(boyEnd, _boy.get())),
            engine::CallFunc::create([this] { onBoyArrived(); })));
}

void P051::onGirlArrived() {
    Common::sound.play("P050:001");
    Common::sound.play("Homepage:002");
    if (Common::sound.isPlaying("Homepage:001")) Common::sound.stop("Homepage:001");
    Chef* girl = _girl.get();
    // playAniHappy02 returns the animation's length, which serves as the delay, so the idle begins
    // as the cheer ends.
    girl->runActionDelay(girl->playAniHappy02(false), [girl] {
        girl->stopAllAni();
        girl->playAniIdle();
    });
}

void P051::onBoyArrived() {
    Chef* boy = _boy.get();
    boy->runActionDelay(boy->playAniHappy02(false), [this, boy] {
        // Only now may the balloon be tapped.
        if (_balloon) _balloon->setEnabled(true, true);
        boy->stopAllAni();
        boy->playAniIdle();
    });
}

bool P051::onStartBtnTouchAble(engine::Node*, KQTouchEvent* event) {
    if (!_balloon || !event || !event->touch) return false;
    // The hit test uses the skeleton's "box" and not the node's bounds, so a touch outside that
    // shape does not start a press.
    if (!GameUtils::isTouchInSkeletonBox(_balloon, event->touch->getLocation(), "box")) return false;
    _pressValid = true;
    return true;
}

bool P051::onStartBtnWillMoveTo(engine::Node* node, KQTouchEvent* event) { return dragOutCancelsPress(node, event); }

void P051::onStartBtnTouchEnded(engine::Node*, KQTouchEvent*) {
    // A press that was cancelled on the way ends here, and nothing of the intro starts.
    if (!endPress()) return;
    Common::showChartBoostOnPlayButton();
    if (_toolBar) _toolBar->playBottomAni(true, kToolbarSlideSeconds);
    Common::sound.play("Homepage:004");
    // Disabled before the zoom starts, so a second tap cannot run the intro twice.
    _balloon->setEnabled(false, true);
    _balloon->playAnimation("aniTouch", false, 0);
    _balloon->runAction(engine::EaseSineIn::create(engine::MoveBy::create(kBalloonRiseSeconds, Vec2(0, kBalloonRise))));

    // The pair turns round, the girl having come in facing right and the boy facing left, and runs
    // back to the positions addNpc saved on the start page.
    if (_girl && _boy) {
        _girl->setToLeft();
        _boy->setToRight();
        for (Chef* chef : {_girl.get(), _boy.get()}) {
            chef->playAniRun();
            chef->restoreSavedPosition(kRunInSeconds);
        }
    }
    KQLayerJson* layout = getSceneJson();
    if (engine::Node* hpBg = layout->getSubNode("hpBg"))
        hpBg->runAction(engine::Spawn::createWithTwoActions(engine::ScaleTo::create(kIntroSeconds, 1), easedFadeOut()));
    // The upper part moves up by 100 and the ground down by 100 while both fade, so the start page
    // opens onto the landscape.
    if (engine::Node* up = layout->getSubNode("grandBgUp"))
        up->runAction(engine::Spawn::createWithTwoActions(engine::MoveBy::create(kIntroSeconds, Vec2(0, 100)),
                                                          easedFadeOut()));
    if (engine::Node* ground = layout->getSubNode("grandBg"))
        ground->runAction(engine::Spawn::createWithTwoActions(engine::MoveBy::create(kIntroSeconds, Vec2(0, -100)),
                                                              easedFadeOut()));
    // Waits 0.1 s after the zoom, so the fades and moves of kIntroSeconds started above are over
    // before onIntroZoomDone takes the start page away.
    _sceneBg->runAction(engine::Sequence::create(engine::ScaleTo::create(kIntroSeconds, kSceneScale),
                                                 engine::DelayTime::create(0.1f),
                                                 engine::CallFunc::create([this] { onIntroZoomDone(); }), nullptr));
}

void P051::onIntroZoomDone() {
    // Comes before the start page is removed below, because until now the figures hang in it and
    // would go with it.
    exchangeNpcParent();
    if (engine::Node* menu = getPopupMenu()) menu->setVisible(true);
    showPopupMenu();
    // The layer is shown where it waits and slides to its saved position.
    if (_uiLayer) {
        _uiLayer->setVisible(true);
        _uiLayer->runAction(engine::EaseQuadraticActionOut::create(
            engine::MoveTo::create(kUiLayerSlideSeconds, _uiLayer->getSavedPosition())));
    }
    GameSaveData* state = GameSaveData::getInstance();
    // Clears the flag before the sounds, like announceNewMission, so the same mission is not
    // announced twice.
    if (state->getHaveNewMission()) {
        state->setHaveNewMission(false);
        Common::sound.play("P023:001");
        Common::sound.play("P051:006");
    }
    _inputLocked = false;
    if (_homePageLayer) {
        // The balloon belongs to this layer, so its pointer is cleared together with the layer's.
        _homePageLayer->removeFromParentAndCleanup(true);
        _homePageLayer = nullptr;
        _balloon = nullptr;
    }
    Common::showAds(false);
}

// ---- the pair ----

void P051::loadPath(int path) {
    // Emptied first, so a path missing from the layout leaves no points of the previous one
    // behind.
    _pathPoints.clear();
    char name[16];
    // Path 3, for example, is the layout node "path03".
    std::snprintf(name, sizeof name, "path%02d", path);
    engine::Node* layer = getSceneJson()->getSubNode(name);
    if (!layer) return;
    int tag = 0;
    for (engine::Node* point : layer->getChildren()) {
        // The tag is the point's index in _pathPoints. addNpc, npcChangePath and exchangeNpcParent
        // read it back to tell the girl where on the path she stands.
        point->setTag(tag++);
        _pathPoints.push_back(point);
    }
}

// Draws paths until one can be walked and leaves its points loaded. The result 0 means none was
// found and goes with an empty point list. The girl must exist, since she draws the path, and a
// draw can change her stored path state, which npcChangePath therefore saves first.
int P051::pickUsablePath() {
    // A path of fewer than two points would walk the pair out of it: draw another.
    for (int i = 0; i < kPathTries; ++i) {
        const int path = _girl->getPath();
        loadPath(path);
        if (canWalk()) return path;
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: path%02d has fewer than two points", __func__, path);
    }
    _pathPoints.clear();
    return 0;
}

// Picks the marker for the pair's depth from the girl's front flag, so it is asked after a path
// has been drawn.
engine::Node* P051::pairZNode() const {
    return getSceneJson()->getSubNode(_girl->getIsFront() ? "npcFrontNode" : "npcBackNode");
}

// Moves the pair's layer, not the figures, to a path point and gives it the marker's drawing
// order. The position is worked out in the marker's parent, so the layer must lie under that same
// parent. Without a marker or a layer nothing moves.
void P051::placePairAt(engine::Node* point) {
    engine::Node* z = pairZNode();
    if (!z || !_chefLayer) return;
    _chefLayer->setPosition(positionIn(point, z));
    _chefLayer->setLocalZOrder(z->getLocalZOrder());
}

void P051::showShadows(int path) {
    for (Chef* chef : {_girl.get(), _boy.get()}) {
        // Paths 1 to 3 show the shadows and higher ones hide them: path 3 passes the test, path 4
        // does not.
        if (path < 4)
            chef->showShadow();
        else
            chef->hideShadow();
    }
}

void P051::playIdle() {
    _girl->playAniIdle();
    _boy->playAniIdle();
}

// The girl carries the timer for both. It lasts as long as the fade, so the walk begins when the
// pair is fully visible.
void P051::fadePairIn() {
    _boy->runActionFadeIn(kPairFadeSeconds, 0, false, 0, false);
    _girl->runActionFadeIn(kPairFadeSeconds, 0, false, 0, false);
    _girl->runActionDelay(kPairFadeSeconds, [this] { npcWalk(); });
}

// Makes the pair in one of two set-ups. On the start page the figures are separate nodes at their
// run-in places; otherwise both go into the pair's layer, on a random point of a path. It starts
// no walk itself: the pair runs on the spot or idles.
void P051::addNpc(bool startPage) {
    _pathPoints.clear();
    _girl = Chef::create(kGirlModel);
    _boy = Chef::create(kBoyModel);
    KQLayerJson* layout = getSceneJson();
    _chefLayer = layout->getSubLayer("chefLayer");
    if (!_girl || !_boy || !_chefLayer) {
        KQUtils::logDebug(__func__, "the pair cannot be made");
        // Both are dropped even if one was made, so later code finds either a whole pair or none.
        _girl = nullptr;
        _boy = nullptr;
        return;
    }
    _chefLayer->saveCurrentScale();
    if (startPage) {
        _girl->hideShadow();
        _boy->hideShadow();
        _girl->setToRight();
        _boy->setToLeft();
        _girl->playAniRun();
        _boy->playAniRun();
        const struct {
            Chef* chef;
            const char* begin;
        } places[] = {{_girl.get(), "girlBeginPos"}, {_boy.get(), "boyBeginPos"}};
        for (const auto& place : places) {
            engine::Node* begin = layout->getSubNode(place.begin);
            if (!begin || !begin->getParent()) continue;
            place.chef->setPosition(begin->getPosition());
            place.chef->setScale(kStartPageFigureScale);
            // Added under the marker's own parent, which is what makes the marker's position valid
            // for the figure.
            begin->getParent()->addChild(place.chef, begin->getLocalZOrder());
            // This is the place the figure runs back to when the balloon is tapped.
            place.chef->saveCurrentPosition();
        }
    } else {
        const int path = pickUsablePath();
        if (path) {
            // The point is drawn at random, and its tag gives the girl the matching index on the
            // path.
            engine::Node* point = _pathPoints[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(_pathPoints.size())))];
            _girl->setPathItemIdx(point->getTag());
            _girl->setToRight();
            _boy->setToRight();
            // Facing right is the default for a point inside the path; this turns the pair if the
            // point drawn is the last. Of five points, index 4 faces left and index 2 keeps facing
            // right.
            checkNpcSide();
            placePairAt(point);
        }
        // With no usable path the pair idles where the layout put the pair layer.
        _girl->setScale(_sceneBg->getScaleX() * kPairScaleFactor);
        _chefLayer->addChild(_girl.get());
        _chefLayer->addChild(_boy.get(), _girl->getLocalZOrder());
        // The girl leads: the path index, the direction and the timers of the walk are read from
        // her, and the boy follows.
        _girl->addFollow(_boy.get());
        playIdle();
        // Without a path the value 1 stands in, which shows the shadows.
        showShadows(path ? path : 1);
    }
    _chefLayer->setTag(kTagPair);
    _chefLayer->noClickMoveEffect();
    _chefLayer->setTouchSwallowsTouches(false);
    // Set in both cases, since the layer receives the figures later when the scene opens with the
    // start page.
    _chefLayer->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoTouchAble(n, e); });
    _chefLayer->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoWillMoveTo(n, e); });
    _chefLayer->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onGameIntoTouchEnded(n, e); });
}

// One step of the endless walk. It ends in a change of path, a rest or a move to the next point,
// and each of these leads back here through a timer or the end of the move.
void P051::npcWalk() {
    if (!_girl || !_boy || !canWalk()) return;
    const int count = static_cast<int>(_pathPoints.size());
    const int i = _girl->getPathItemIdx();
    // Facing gives the direction along the list: at index 2, facing left leads to 1 and facing
    // right to 3.
    const int d = _girl->getIsLeft() ? -1 : 1;
    const int n = i + d;
    // checkNpcSide turns the pair at both ends, so the next index normally exists; this stops the
    // walk rather than read outside the list.
    if (i < 0 || i >= count || n < 0 || n >= count) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: point %d is off the path", __func__, n);
        return;
    }
    // Ends a move that may still be running, so two moves never pull the layer at once.
    _chefLayer->stopAllActions();
    engine::Node* next = _pathPoints[static_cast<size_t>(n)];
    // The point ahead is asked, so the pair fades out where it stands without walking onto it. The
    // path is changed when the fade is over and the jump cannot be seen.
    if (_girl->canChangePath(next->getName().c_str())) {
        _girl->stopAllAni();
        _boy->stopAllAni();
        _boy->runActionFadeOut(kPairFadeSeconds, 0, false, 0, false);
        _girl->runActionFadeOut(kPairFadeSeconds, 0, false, 0, false);
        _girl->runActionDelay(kPairFadeSeconds, [this] { npcChangePath(); });
    } else if (_girl->canRest() || _girl->canRest(_pathPoints[static_cast<size_t>(i)]->getName().c_str())) {
        // The girl's rest animation gives the length for both, plus a fixed extra, before the next
        // step is tried.
        const float t = _girl->playAniRest();
        _boy->playAniRest();
        _girl->runActionDelay(t + kRestExtraSeconds, [this] { npcWalk(); });
    } else {
        _girl->playAniWalk();
        _boy->playAniWalk();
        // Dividing by a constant speed keeps the pace even: twice the distance takes twice the
        // time. The distance is measured in the path's own space, while the target is converted
        // for the pair's layer.
        const float distance = _pathPoints[static_cast<size_t>(i)]->getPosition().distance(next->getPosition());
        _chefLayer->runAction(engine::Sequence::createWithTwoActions(
            engine::MoveTo::create(distance / kWalkSpeed, positionIn(next, _chefLayer)),
            engine::CallFunc::create([this, d] { onWalkStepDone(d); })));
    }
}

// The index moves on only after arrival, and the turn comes before the next step. On five points,
// going from 3 to 4 turns the pair left, so the next step leads back to 3.
void P051::onWalkStepDone(int direction) {
    _girl->setPathItemIdx(_girl->getPathItemIdx() + direction);
    checkNpcSide();
    npcWalk();
}

// Turns the pair inward at the two ends of the path; at points between them the direction is kept.
void P051::checkNpcSide() {
    if (_pathPoints.empty()) return;
    const int i = _girl->getPathItemIdx();
    if (i == static_cast<int>(_pathPoints.size()) - 1) {
        _girl->setToLeft();
        _boy->setToLeft();
    } else if (i == 0) {
        _girl->setToRight();
        _boy->setToRight();
    }
}

void P051::npcChangePath() {
    // pickUsablePath overwrites the points and can change the girl's path and front flag even when
    // it finds nothing, so all three are saved before the call.
    const std::vector<engine::Node*> previous = _pathPoints;
    const int previousPath = _girl->getPrePath();
    const bool previousFront = _girl->getIsFront();
    const int path = pickUsablePath();
    if (!path) {
        // No other path can be walked: the pair comes back where it left.
        _pathPoints = previous;
        _girl->setPrePath(previousPath);
        _girl->setIsFront(previousFront);
        playIdle();
        fadePairIn();
        return;
    }
    showShadows(path);
    // The first point is the fallback. If several points carry the change event's name, the last
    // of them becomes the entry.
    engine::Node* entry = _pathPoints.front();
    for (engine::Node* point : _pathPoints)
        if (point->getName() == Chef::kChangePathEvent) entry = point;
    _girl->setPathItemIdx(entry->getTag());
    // lrand48 returns 0 to 2^31 - 1, so the quotient lies in [0, 1) and each direction has an even
    // chance.
    const bool left = static_cast<double>(lrand48()) / 2147483648.0 < 0.5;
    for (Chef* chef : {_girl.get(), _boy.get()}) {
        if (left)
            chef->setToLeft();
        else
            chef->setToRight();
    }
    // Must follow the random choice: an entry at index 0 with "left" drawn would lead to index -1,
    // so the ends overrule it.
    checkNpcSide();
    // The pair is moved and given its new depth while still faded out.
    placePairAt(entry);
    playIdle();
    fadePairIn();
}

// Takes the pair from the start page into its layer in the landscape. It runs after the zoom, so
// the figures' scale is worked out from the landscape's final scale.
void P051::exchangeNpcParent() {
    if (!_girl || !_boy || !_chefLayer) return;
    const int path = pickUsablePath();
    engine::Node* point = nullptr;
    if (path) {
        point = _pathPoints[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(_pathPoints.size())))];
        placePairAt(point);
    }
    _girl->setScale(_sceneBg->getScaleX() * kPairScaleFactor);
    _girl->addFollow(_boy.get());
    if (point) {
        _girl->setPathItemIdx(point->getTag());
        _girl->setToRight();
        _boy->setToRight();
        checkNpcSide();
    }
    // Out of the start page, which goes: into the landscape, where they stand.
    GameUtils::layerChange(_girl.get(), _chefLayer, 0);
    GameUtils::layerChange(_boy.get(), _chefLayer, 0);
    // From here on the layer is what moves along the path, so the girl stays at its origin.
    _girl->setPosition(Vec2::ZERO);
    playIdle();
    showShadows(path ? path : 1);
    // Hidden first, because the figures jump from the start page to the path; the fade then brings
    // them in and starts the walk.
    _girl->setOpacity(0);
    _boy->setOpacity(0);
    fadePairIn();
}
