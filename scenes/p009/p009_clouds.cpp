// The cloud catch's clouds: the spawner that sends them in pairs across the sky, the wishes
// in the two bubbles, the touches that change a cloud's kind or carry it to a balloon, and
// what a delivery does.
#include <cstdio>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/nodes/label.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "scenes/p009/p009.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

// Sign of a cloud's horizontal scale for side 1, indexed by kind; getCloudDir negates it for side
// -1. The art therefore does not all face the same way: on side 1, kinds 0 and 4 are drawn as they
// are and the other kinds are mirrored.
const int P009::G_CLOUD_DIR[P009::kKinds] = {1, -1, -1, -1, 1, -1, -1, -1, -1, -1};

namespace {

// File numbers start at 1 while kinds start at 0, so kind 0 loads cloud01 and kind 9 loads
// cloud10. The wish pictures follow the same numbering.
constexpr const char* kCloudFile = "game/skeleton/p009_cloudcatch/cloud%02d";
constexpr const char* kWishPicture = "game/p009_cloudcatch/cloud/%02d.png";
constexpr const char* kScoreFont = "fonts/praise.ttf";
// Chosen by kind modulo 3: kind 4 gives index 1, "P009:013". The start and the end of a touch both
// work this out from the cloud's tag, so the tag must stay the same while the cloud is held.
constexpr const char* kDragSounds[3] = {"P009:007", "P009:013", "P009:014"};
constexpr float kCloudScale = 0.95f;
constexpr float kTutorialGlide = 5;
// Serves both as the length of the trip back and as the delay before the drift that follows it, so
// sendBack's two actions do not overlap.
constexpr float kSendBackMove = 0.2f;
constexpr float kSendBackDrift = 10;
constexpr float kHintSpeed = 300;
constexpr float kHintInterval = 3;
constexpr float kHintOffsetY = 50;
constexpr int kSmokeZ = 999999;
constexpr int kStarZ = 1000000;

engine::CallFunc* call(const std::function<void()>& f) { return engine::CallFunc::create(f); }

// A missing event or touch yields the origin, which then counts as a real position for the caller.
Vec2 touchPoint(KQTouchEvent* event) { return event && event->touch ? event->touch->getLocation() : Vec2::ZERO; }

// Gives null for a node of another type; the handlers test for that before they use the result.
KQSkeletonAnimation* cloudOf(engine::Node* node) { return dynamic_cast<KQSkeletonAnimation*>(node); }

}  // namespace

// ---- rules ----

int P009::getCloudDir(int kind, int side) {
    // An unknown kind is drawn unmirrored whatever its side, which also keeps the index inside the
    // table.
    if (kind < 0 || kind >= kKinds) return 1;
    return side == -1 ? -G_CLOUD_DIR[kind] : G_CLOUD_DIR[kind];
}

float P009::spawnInterval(int timeLeft, int draw) {
    // With 1 to 60 seconds left, draws 0 to 15 give 0.5 to 2.0 s in steps of 0.1, so a draw of 7
    // waits 1.2 s. Outside that range the draw is ignored and the wait is 1.5 s.
    return timeLeft >= 1 && timeLeft <= 60 ? 0.5f + static_cast<float>(draw) * 0.1f : 1.5f;
}

// Favours the kinds being wished for, so that tapping is a useful way to get them. May return
// kNoWish while a bubble is closed, because the wishes are passed through unchecked; the caller
// has to replace it.
int P009::randCloudIndex(int kind, int mode, int wish1, int wish2, const std::function<int(int)>& draw) {
    auto otherThan = [&draw](int a, int b, int c) {
        // Draws again until the kind is none of the three. At most three of the ten kinds are
        // barred, so there is something left to find; callers with fewer kinds to bar repeat one.
        int k = draw(kKinds);
        while (k == a || k == b || k == c) k = draw(kKinds);
        return k;
    };
    if (mode == kModePve) {
        if (kind == wish1) return otherThan(kind, kind, kind);
        // Half the taps give the wish outright. The other half draw among the nine other kinds,
        // which still include the wish, so with even draws its full chance is 1/2 + 1/18, or 5 in
        // 9.
        return draw(2) == 1 ? wish1 : otherThan(kind, kind, kind);
    }
    // A cloud that already suits one player turns into some other kind, possibly the one the other
    // player wants.
    if (kind == wish1 || kind == wish2) return otherThan(kind, kind, kind);
    switch (draw(3)) {
        case 0: return wish1;
        case 1: return wish2;
        default: return otherThan(wish1, wish2, kind);
    }
}

int P009::WishDraw::next(int other, const std::function<int()>& draw) {
    // A closed bubble on the other side passes kNoWish, which no draw of 0 to 9 can equal, so the
    // first draw then stands.
    int wish = draw();
    bool acceptedWhileAllowed = false;
    while (wish == other) {
        if (firstAllowed) {
            acceptedWhileAllowed = true;
            break;
        }
        // The accepted first coincidence leaves count at 1, and nine further wishes bring it to
        // 10. From then on an equal draw is accepted again and restarts the count, which ends at 1
        // once more.
        if (count > 9) {
            count = 0;
            break;
        }
        wish = draw();
    }
    if (acceptedWhileAllowed) firstAllowed = false;
    // Counts wishes handed out, not redraws, and starts with the first coincidence itself.
    if (!firstAllowed) ++count;
    return wish;
}

// ---- the spawner ----

void P009::startAddCloud() {
    // Sends a cloud at once, waits, then calls itself again. A chain is used instead of a fixed
    // repeat so that the wait is drawn afresh for each round from the time left. The tag is the
    // handle for stopping the spawner.
    auto* spawning = engine::Sequence::create(call([this] { randomAddCloudToScreen(); }),
                                              engine::DelayTime::create(getRandomAddCloudTime()),
                                              call([this] { startAddCloud(); }), nullptr);
    spawning->setTag(kTagSpawner);
    runAction(spawning);
}

float P009::getRandomAddCloudTime() {
    const int t = getTimeLeft();
    return spawnInterval(t, t >= 1 && t <= 60 ? KQUtils::randomInt(16) : 0);
}

int P009::getCloudRandomIndex() { return KQUtils::randomInt(kKinds); }

void P009::randomAddCloudToScreen() {
    // Clouds come in pairs from opposite sides: the first of a pair picks its side at random and
    // sets the flag, the second takes the reverse and clears it. If the first gets -1, the next
    // gets 1, and then a new random pair begins.
    if (_sideFlipPending) {
        _sideFlipPending = false;
        _side = -_side;
    } else {
        _side = KQUtils::randomInt(2) == 0 ? -1 : 1;
        _sideFlipPending = true;
    }
    // The side is also the direction of the drift, so side 1 starts in _cloudPos1 and moves
    // towards larger x, while side -1 starts in _cloudPos2 and moves the other way.
    const engine::Rect area = (_side == 1 ? _cloudPos1 : _cloudPos2)->getBoundingBox();
    Vec2 at(area.getMinX() + static_cast<float>(KQUtils::randomInt(static_cast<int>(area.size.width))),
            area.getMinY() + static_cast<float>(KQUtils::randomInt(static_cast<int>(area.size.height))));
    // The lowest height a cloud may start at; onCloudWillMoveTo holds a dragged cloud to the same
    // limit.
    if (at.y < GetAdsH()) at.y = GetAdsH();
    addCloudToScreen(at, getCloudRandomIndex(), _side, true);
}

// ---- a cloud ----

KQSkeletonAnimation* P009::addCloudToScreen(const Vec2& position, int kind, int side, bool drift) {
    char file[64];
    std::snprintf(file, sizeof(file), kCloudFile, kind + 1);
    KQSkeletonAnimation* cloud = KQSkeletonAnimation::createWithFile(file, 1);
    if (!cloud) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: cannot build %s", __func__, file);
        return nullptr;
    }
    cloud->setPosition(position);
    cloud->setScale(static_cast<float>(getCloudDir(kind, side)) * kCloudScale, kCloudScale);
    cloud->noClickMoveEffect();
    cloud->setTag(kind);
    cloud->setUserTag(static_cast<float>(side));
    cloud->setTouchOneNodeOnce(false);
    cloud->playAnimation("aniIdle", true, 0);
    cloud->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onCloudTouchAble(n, e); });
    cloud->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onCloudWillMoveTo(n, e); });
    cloud->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onCloudTouchEnded(n, e); });
    // Takes 10 to 13 s to cover kDrift units; a draw of 15 gives 11.5 s. The varied times keep
    // clouds from moving in step.
    if (drift) driftAway(cloud, 10 + static_cast<float>(KQUtils::randomInt(31)) * 0.1f, 0);
    _cloudLayer->addChild(cloud, kCloudZ);
    return cloud;
}

// Moves the cloud by kDrift from wherever it stands when the drift begins, towards its own side,
// then hides and removes it. A caller that first moves the cloud elsewhere passes that move's
// length as the delay, or both moves would act on the position together.
void P009::driftAway(KQSkeletonAnimation* cloud, float seconds, float delay) {
    const float side = cloud->getUserTag();
    auto* drift = engine::EaseIn::create(engine::MoveBy::create(seconds, Vec2(kDrift * side, 0)), 1.0f);
    auto* gone = call([cloud] {
        // Out of sight for good; the computer's finger may be on its way to it, though.
        if (!cloud->getUserRef()) cloud->runAction(engine::RemoveSelf::create());
    });
    if (delay > 0)
        cloud->runAction(engine::Sequence::create(engine::DelayTime::create(delay), drift, engine::Hide::create(),
                                                  gone, nullptr));
    else
        cloud->runAction(engine::Sequence::create(drift, engine::Hide::create(), gone, nullptr));
}

void P009::addOneCloudToScreen(int player) {
    const engine::Rect area = _cloudPos1->getBoundingBox();
    const int wish = getWish(player);
    // Picks a kind that differs from the wish, so the cloud cannot be delivered as it is: wish 3
    // gives kind 2, and wish 0 gives kind 5. The player's wish must have been drawn before this
    // call.
    KQSkeletonAnimation* cloud = addCloudToScreen(Vec2(area.getMidX(), area.getMidY()), wish == 0 ? 5 : wish - 1, 1,
                                                  false);
    if (!cloud) return;
    _tutorialCloud = cloud;
    // Touches stay off during the glide and come back on arrival, together with the hint finger,
    // so the lesson starts with the cloud at rest in mid-screen.
    cloud->setEnabled(false, true);
    cloud->runAction(engine::Sequence::create(
        engine::EaseSineOut::create(
            engine::MoveTo::create(kTutorialGlide, Vec2(getWinSize().width / 2, cloud->getPositionY()))),
        call([this, cloud] {
            _hintFinger->setPosition(inParentOf(_hintFinger, GameUtils::worldPositionOf(cloud)));
            playHintFingerTipAni(0.5f);
            cloud->setEnabled(true, true);
        }),
        nullptr));
}

// Smoke and stars where the cloud was, then a cloud of the new kind in its place.
void P009::replaceCloud(KQSkeletonAnimation* cloud, int kind, bool drift) {
    KQLayerJson* json = getSceneJson();
    const Vec2 offset = GameUtils::worldPositionOf(cloud) - GameUtils::worldPositionOf(json);
    GameUtils::playParticle(json, "particles/smoke01.plist", offset, kSmokeZ, false);
    GameUtils::playParticle(json, "particles/star02.plist", offset, kStarZ, false);
    // Hidden at once because the node stays in the layer until its removal action runs;
    // isHavePlayerNeedCloud skips hidden clouds, so the old kind is not counted meanwhile.
    cloud->setVisible(false);
    const int side = static_cast<int>(cloud->getUserTag());
    KQSkeletonAnimation* next = addCloudToScreen(cloud->getPosition(), kind, side, drift);
    // Keeps the tutorial pointing at the cloud now on screen, since the old one is about to be
    // removed.
    if (cloud == _tutorialCloud) _tutorialCloud = next;
    cloud->runAction(engine::RemoveSelf::create());
    Common::sound.play("P009:015");
}

// ---- wishes ----

void P009::setCloudToBubble(int player) {
    int& wish = wishOf(player);
    // Compares with the other player's current wish, so the order in which two bubbles are filled
    // matters: the second is checked against the first.
    wish = _wishDraw.next(getWish(1 - player), [] { return KQUtils::randomInt(kKinds); });
    char file[64];
    std::snprintf(file, sizeof(file), kWishPicture, wish + 1);
    playerOf(player).wishPicture->loadSpriteTexture(file, false, true);
}

void P009::showTwoRoleBubble() {
    setCloudToBubble(0);
    setCloudToBubble(1);
}

void P009::playBubbleAppAni(int player) {
    Player& p = playerOf(player);
    // Against the computer, its bubble opens without this sound.
    if (!(player == 1 && _mode == kModePve)) Common::sound.play("Common:want", 0, 0.2f, false, nullptr, 1);
    Interaction::show(p.wishPicture, RHAniTypeShowPop, 0.2f, 1, 0.5f, nullptr, nullptr);
    p.bubble->setVisible(true);
    p.bubble->playAnimation("aniOpen", false, 0);
    p.bubble->addAnimation("aniIdle", true, 0);
}

void P009::playBubbleAppAni() {
    playBubbleAppAni(0);
    playBubbleAppAni(1);
}

// Closes the bubble and, once it is shut, draws the next wish and opens it again. Waiting for the
// closing animation keeps the picture from changing in view; until then the wish stays as deliver
// left it, at kNoWish.
void P009::playBubbleDelAni(int player) {
    Player& p = playerOf(player);
    const float close = GameUtils::getAnimationDuration(p.bubble, "aniClose");
    p.bubble->playAnimation("aniClose", false, 0);
    Interaction::hide(p.wishPicture, RHAniTypeHideShrink, 0, close,
                      Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace), false, nullptr, nullptr);
    p.bubble->runActionDelay(close, [this, player] {
        // After the end every bubble stays closed.
        if (_gameOver) return;
        setCloudToBubble(player);
        playBubbleAppAni(player);
    });
}

bool P009::isHavePlayerNeedCloud(int player) {
    const int wish = getWish(player);
    if (wish == kNoWish || !_cloudLayer) return false;
    for (engine::Node* child : _cloudLayer->getChildren()) {
        KQSkeletonAnimation* cloud = cloudOf(child);
        if (cloud && cloud->isVisible() && !cloud->getUserRef() && cloud->getTag() == wish) return true;
    }
    return false;
}

// ---- touches ----

bool P009::onCloudTouchAble(engine::Node* node, KQTouchEvent* event) {
    KQSkeletonAnimation* cloud = cloudOf(node);
    if (_gameOver || !cloud) return false;
    // The tutorial's first touch teaches the tap: whatever the length of the touch, the cloud
    // becomes player 1's wish, and the finger now shows the way to the balloon. Returning false
    // means no drag starts from it, so the new cloud needs a second touch.
    if (_firstHintPending) {
        _firstHintPending = false;
        stopHintFingerTipAni();
        playFingerTip(GameUtils::worldPositionOf(cloud) + Vec2(0, kHintOffsetY), GameUtils::worldPositionOf(_player1.area), 0, kHintInterval, true, 0,
                      kHintSpeed);
        replaceCloud(cloud, _wish1, false);
        return false;
    }
    stopFingerTip();
    cloud->playAnimation("aniClick", true, 0);
    // Ends the drift along with the removal at its end, so a held cloud cannot vanish. It has to
    // come before the actions started below, which it would otherwise cancel.
    cloud->stopAllActions();
    // Keeps a second finger off a held cloud; sendBack and backToRest enable it again.
    cloud->setEnabled(false, true);
    // Must be saved before the catch-up move, as sendBack and backToRest return the cloud to this
    // spot.
    cloud->saveCurrentPosition();
    cloud->setLocalZOrder(kHeldZ);
    // Tells a tap from a drag: the mark reads "no" until kTapSeconds have passed, and
    // onCloudTouchEnded treats a release that still finds "no" as a tap.
    cloud->setUserString("no");
    cloud->runActionDelay(kTapSeconds, [cloud] { cloud->setUserString("yes"); });
    // Glides the cloud under the finger instead of jumping there; the first movement of the finger
    // stops it by its tag.
    auto* catchUp = engine::MoveTo::create(0.1f, inParentOf(cloud, touchPoint(event)));
    catchUp->setTag(kTagCatchUp);
    cloud->runAction(catchUp);
    stopActionByTag(kTagDragSound);
    const char* sound = kDragSounds[cloud->getTag() % 3];
    const float click = GameUtils::getAnimationDuration(cloud, "aniClick");
    // Runs on the scene, not on the cloud, so it needs its own stop when the touch ends. The wait
    // of 0.1 s comes before the sound, so a shorter tap stays silent; a click animation of 0.9 s
    // would give one sound a second.
    auto* loop = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(0.1f), call([sound] { Common::sound.play(sound); }),
        engine::DelayTime::create(click), nullptr));
    loop->setTag(kTagDragSound);
    runAction(loop);
    return true;
}

bool P009::onCloudWillMoveTo(engine::Node* node, KQTouchEvent* event) {
    KQSkeletonAnimation* cloud = cloudOf(node);
    if (!cloud || !event) return false;
    if (_gameOver) {
        cloud->endThisTouch(event->touch);
        return false;
    }
    cloud->stopActionByTag(kTagCatchUp);
    Vec2 at = inParentOf(cloud, touchPoint(event));
    // Limits the cloud only; the test for a balloon below uses the finger's true position.
    if (at.y < GetAdsH()) at.y = GetAdsH();
    cloud->setPosition(at);
    const Vec2 touch = touchPoint(event);
    // Ends the touch as soon as the finger comes within kDropRadius of a balloon, with no need to
    // let go. Against the computer, balloon 2 is left out, so a child can carry a cloud across it.
    if (near(_player1.area, touch) || (_mode == kModePvp && near(_player2.area, touch)))
        cloud->endThisTouch(event->touch);
    return false;
}

// Settles a touch in a fixed order: the end of the game, then a tap, then balloon 1, balloon 2 and
// open sky. The tap comes before the balloons, so a short touch beside one changes the kind and
// delivers nothing.
void P009::onCloudTouchEnded(engine::Node* node, KQTouchEvent* event) {
    KQSkeletonAnimation* cloud = cloudOf(node);
    if (!cloud) return;
    // Also cancels a pending "yes" mark and catch-up move, so neither can act on the cloud after
    // release.
    cloud->stopAllActions();
    const int kind = cloud->getTag();
    Common::sound.stop(kDragSounds[kind % 3]);
    stopActionByTag(kTagDragSound);
    const Vec2 touch = touchPoint(event);

    if (_gameOver) return sendBack(cloud);
    if (cloud->getUserString() == "no" && !_tutorial) {
        int k = getRandCloudIndex(kind);
        // With wish 1 closed in play against the computer, a draw of 1 returns -1 here, which
        // becomes kind 4.
        if (k < 0 || k >= kKinds) k = kFallbackKind;
        return replaceCloud(cloud, k, true);
    }
    if (near(_player1.area, touch)) {
        // While the bubble is between wishes _wish1 is -1, which no kind equals, so a cloud
        // dropped then is refused as wrong.
        if (kind == _wish1) return deliver(0, cloud);
        playRider(0, "aniUnhappy");
        Common::sound.play("P009:016");
        playWrong(0, GameUtils::worldPositionOf(cloud));
        return _tutorial ? backToRest(cloud) : sendBack(cloud);
    }
    if (near(_player2.area, touch)) {
        // Against the computer (and so in the tutorial) balloon 2 takes nothing from a child.
        if (_tutorial) return backToRest(cloud);
        if (kind == _wish2) {
            if (_mode == kModePvp) return deliver(1, cloud);
            cloud->setLocalZOrder(kCloudZ);
        } else if (_mode == kModePvp) {
            playRider(1, "aniUnhappy");
            Common::sound.play("P009:016");
            playWrong(1, GameUtils::worldPositionOf(cloud));
        }
        return sendBack(cloud);
    }
    cloud->setLocalZOrder(kCloudZ);
    if (_tutorial) return backToRest(cloud);
    sendBack(cloud);
}

// Relies on the caller having stopped the cloud's actions and on the position saved when it was
// taken. The drift waits out the return trip, then starts from the saved spot; touches work again
// on arrival.
void P009::sendBack(KQSkeletonAnimation* cloud) {
    cloud->runAction(engine::Sequence::create(engine::MoveTo::create(kSendBackMove, cloud->getSavedPosition()),
                                              KQActionSetEnabled::create(true, true), nullptr));
    driftAway(cloud, kSendBackDrift, kSendBackMove);
    cloud->playAnimation("aniIdle", true, 0);
}

// The tutorial's cloud waits where it was taken, and the finger shows the way again.
void P009::backToRest(KQSkeletonAnimation* cloud) {
    cloud->setLocalZOrder(kCloudZ);
    cloud->runAction(engine::Sequence::create(engine::MoveTo::create(kSendBackMove, cloud->getSavedPosition()),
                                              KQActionSetEnabled::create(true, true),
                                              call([this, cloud] { slideHint(GameUtils::worldPositionOf(cloud), kHintInterval); }),
                                              nullptr));
    cloud->playAnimation("aniIdle", true, 0);
}

void P009::slideHint(const Vec2& from, float delay) {
    playFingerTip(from, GameUtils::worldPositionOf(_player1.area), delay, kHintInterval, true, 0, kHintSpeed);
}

bool P009::near(engine::Node* area, const Vec2& world) const {
    return GameUtils::isPointInsideCircle(world, area, kDropRadius);
}

int P009::getRandCloudIndex(int kind) {
    return randCloudIndex(kind, _mode, _wish1, _wish2, [](int n) { return KQUtils::randomInt(n); });
}

// ---- deliveries ----

void P009::deliver(int player, KQSkeletonAnimation* cloud) {
    Player& p = playerOf(player);
    if (_mode == kModePve && !_tutorial) {
        ++_praiseCount;
        // Praise needs at least three deliveries since the last one and then a coin toss: the
        // first two pass without it, the third has one chance in two, and after a lost toss the
        // fourth tries again.
        if (_praiseCount > 2 && KQUtils::randomInt(2) == 1) {
            _praiseCount = 0;
            showScore(GameUtils::worldPositionOf(_player2.wrong), nullptr, 0.5f);
        }
    }
    playRider(player, "aniHappy");
    // Cleared at once, before the animations, so that no second cloud can meet the same wish while
    // the bubble closes.
    wishOf(player) = kNoWish;
    cloud->playAnimation("aniSuction", false, 0);
    cloud->runAction(engine::MoveTo::create(0.2f, inParentOf(cloud, GameUtils::worldPositionOf(p.area))));
    p.horn->playAnimation("aniSuction", false, 0);
    p.horn->addAnimation("aniWork", true, 0);
    const float suction = GameUtils::getAnimationDuration(cloud, "aniSuction");
    if (_tutorial) {
        // Saved on delivery, not on entry, so a child who leaves halfway through the lesson has
        // not used it up.
        GameSaveData::getInstance()->setIsP009FirstIn(false);
        _tutorial = false;
        _tutorialCloud = nullptr;
        p.bubble->playAnimation("aniClose", false, 0);
        Interaction::hide(p.wishPicture, RHAniTypeHideShrink, 0, GameUtils::getAnimationDuration(p.bubble, "aniClose"),
                          Vec2(Interaction::kHideInPlace, Interaction::kHideInPlace), false, nullptr, nullptr);
        // The lesson gives no points and draws no new wish; it leads on to the mode panel when the
        // suction has finished.
        runActionDelay(suction, [this] {
            Common::sound.play("P009:005");
            moveInTwoRole();
        });
        return;
    }
    // The point counts immediately, while the new wish and the larger balloon wait for the suction
    // to end.
    addPlayerScore(player, cloud);
    runActionDelay(suction, [this, player] {
        Common::sound.play("P009:005");
        // The end closes the bubbles itself.
        if (!_gameOver) playBubbleDelAni(player);
        changeHotBallScale();
    });
}

void P009::addPlayerScore(int player, engine::Node* cloud) {
    int& score = player == 0 ? _score1 : _score2;
    ++score;
    playerOf(player).scoreLabel->setString(KQHostText::format("%02d", score));
    // The tutorial flag or a missing cloud suppresses just the floating score; the point has
    // already been added.
    if (_tutorial || !cloud) return;
    KQLayerJson* json = getSceneJson();
    Interaction::score(json, RHAniTypeScorePop, GameUtils::worldPositionOf(cloud) - GameUtils::worldPositionOf(json) + Vec2(0, 40), kScoreFont, 1, 1,
                       nullptr);
}

void P009::changeHotBallScale() {
    // Both players' deliveries feed this one scale: ten of them bring it from 1.0 to 1.4. The
    // limit is tested before the step, so the final value can lie up to 0.04 above kBalloonMax.
    if (_ballonScale > kBalloonMax) return;
    _ballonScale += kBalloonGrowth;
    if (engine::skel::Bone* bone = _boat->findBone("qiqiu")) {
        bone->scaleX = _ballonScale;
        bone->scaleY = _ballonScale;
    }
}

void P009::playWrong(int player, const Vec2& position) {
    engine::Node* mark = playerOf(player).wrong;
    // Starts again from nothing, since a second wrong drop may arrive while the mark is still
    // showing; a full run takes 0.4 + 1 + 0.5 = 1.9 s.
    mark->setScale(0);
    mark->setOpacity(0);
    mark->stopAllActions();
    mark->setLocalZOrder(999999);
    mark->setPosition(inParentOf(mark, position));
    mark->runAction(engine::Sequence::create(
        engine::Show::create(),
        engine::Spawn::create(engine::FadeIn::create(0.4f),
                              engine::EaseBounceOut::create(engine::ScaleTo::create(0.4f, 1)), nullptr),
        engine::DelayTime::create(1), engine::FadeOut::create(0.5f), nullptr));
}

void P009::playRider(int player, const char* animation) {
    KQSkeletonAnimation* rider = playerOf(player).rider;
    rider->playAnimation(animation, false, 0);
    // Queued behind the one-shot animation, so the rider falls back to idling without a timer.
    rider->addAnimation("aniIdle", true, 0);
}
