/*
 * Builds the scene from its layout and runs the wheel that picks the current animal. On entry the
 * wheel drops in from above, spins once and only then accepts touches. A drag turns it at half the
 * finger's speed and a tap steps it; on release the result goes into m_iCurrentAnimal, and
 * exchangeAnimal cross-fades the pictures and snaps the wheel to its slot. m_bKeysLocked shuts off
 * both the wheel and the animals, the wheel's tag blocks touches during a snap, and m_bAnimalBusy
 * holds off pokes until the last reaction has ended.
 */
#include "scenes/p002/p002.h"

#include <cmath>
#include <cstdio>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/host/kq_utils_host.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Vec2;

// Animal 2 plays instrument 5 and animal 6 instrument 4; each number from 1 to 6 is used once.
const int P002::s_animalInstrument[7] = {0, 1, 5, 2, 3, 6, 4};

namespace {

PLoader s_loader(P002::kGameNumber, &P002::createSceneNode, &P002::asyncLoadSceneResource);

constexpr double kDegreesPerRadian = 57.29578;
constexpr float kWheelDropSeconds = 0.5f;
constexpr float kWheelSpinDelay = 0.5f;
constexpr float kWheelSpinSeconds = 0.5f;
constexpr float kWheelSnapSeconds = 0.3f;
constexpr float kAnimalFadeSeconds = 0.3f;
// The entry's clicks: at 0.5 + i / 12 s after the wheel arrives.
constexpr float kFirstClick = 0.5f;
constexpr float kClickStep = 1.0f / 12;
// The tap's reference vector: the wheel's position with this taken from x.
constexpr float kTapReferenceShift = 100;
constexpr const char* kClickSound = "P002:001";
constexpr const char* kPokeSound = "P001:003";
constexpr const char* kIdleEye = "aniActionidleeye";
constexpr int kReactionTrack = 1;
constexpr int kNoseTrack = 3;

}  // namespace

// ---- registration ----

Node* P002::createSceneNode(void* data) {
    return createScene<P002>(data, true);
}

void P002::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr); }

// The list holds one reference for each image, given up here; empty entries are allowed.
P002::~P002() {
    for (engine::Image* image : m_lineImages)
        if (image) image->release();
}

// ---- set-up ----

bool P002::init() {
    if (!PBase::init()) return false;
    m_iChosenSong = 0;
    m_iRightCount = 0;
    m_bKeysLocked = false;
    // The layout comes first because the set-up calls below find their nodes in it. The result of
    // initMusicData is not tested, so the scene opens even with no song to play.
    initSceneJson(kLayoutFile);
    initSelectAnimalLayer();
    initMusicData();
    initKeyPadLayer();
    initPopMusicLayer();
    return true;
}

void P002::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    m_gamutLayer = json->getSubLayer("gamutLayer");
    if (Node* shadow = json->getSubNode("shadowBg")) shadow->setOpacity(0);
    m_musicFire = json->getSubParticle("musicfire");
    if (m_musicFire) {
        m_musicFire->stopSystem();
        m_musicFire->setVisible(false);
    }
}

void P002::initSelectAnimalLayer() {
    KQLayerJson* json = getSceneJson();
    m_lastTouch = Vec2::ZERO;
    m_iCurrentAnimal = 1;
    m_wheel = json ? json->getSubLayer("animalSelectedLayer") : nullptr;
    if (m_wheel) {
        m_wheel->noClickMoveEffect();
        m_wheel->saveCurrentRotation();
        m_wheel->setTag(kWheelFree);
        m_wheel->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onAnimalSelectLayerTouchAble(n, e); });
        m_wheel->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onAnimalSelectLayerWillMoveTo(n, e); });
        m_wheel->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onAnimalSelectLayerTouchEnded(n, e); });
    }
    if (Node* first = json ? json->getSubNode("animalBg01") : nullptr) {
        first->setVisible(true);
        first->setOpacity(255);
    }
    if (m_wheel) {
        m_wheel->setEnabled(false, true);
        // The place is saved before the wheel is raised, because the entry moves it back to the
        // saved position. A wheel placed at y 300 waits at 510.
        m_wheel->saveCurrentPosition();
        m_wheel->setPositionY(m_wheel->getSavedPosition().y + kWheelRaise);
    }
    m_bAnimalBusy = false;
    for (int n = 1; n <= kAnimals; ++n) {
        KQLayer* animal = json ? json->getSubLayer(KQHostText::format("animalBg%02d", n)) : nullptr;
        if (!animal) continue;
        animal->setTouchSwallowsTouches(false);
        animal->setOnTouchAble([this](Node* a, KQTouchEvent* e) { return onAnimalBgTouchAble(a, e); });
        animal->setOnWillMoveTo([this](Node* a, KQTouchEvent* e) { return onAnimalBgWillMoveTo(a, e); });
        animal->setOnTouchEnded([this](Node* a, KQTouchEvent* e) { onAnimalBgTouchEnded(a, e); });
        auto* ske = dynamic_cast<KQSkeletonAnimation*>(animal->getChildByName("ske"));
        if (!ske) continue;
        ske->playAnimation(kIdleEye, true, 0);
        // The idle loop also reports completions, so only the reaction's track counts. Its end
        // allows the next poke and starts the idle again, which a poke may have stopped.
        ske->setCompleteListener([this, ske](int track, int) {
            if (track != kReactionTrack) return;
            m_bAnimalBusy = false;
            ske->playAnimation(kIdleEye, true, 0);
        });
    }
}

void P002::initPopMusicLayer() {
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    if (Node* layer = json->getSubNode("musicBtnLayer"))
        layer->setPositionX(getVisibleRect().getMaxX() - layer->getContentSize().width);
    m_musicBtn = json->getSubSprite("music_btn");
    if (!m_musicBtn) return;
    m_musicBtn->setOnClick([this](Node* n, KQTouchEvent* e) { onMusicButtonClicked(n, e); });
    m_musicBtn->setEnabled(false, true);
}

// ---- entry ----

void P002::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    KQUtils::hideAds();
    autoRotateAnimalSelectLayer();
    startMusicButtonTip();
    if (m_musicBtn) m_musicBtn->setEnabled(true, true);
}

void P002::startMusicButtonTip() {
    if (m_musicBtn) Interaction::tip(m_musicBtn, 0, 5.0f, 0, true, 5.0f, 1.0f, nullptr, nullptr);
}

void P002::autoRotateAnimalSelectLayer() {
    Common::sound.play("Common:itemIn");
    if (!m_wheel) return;
    // The six clicks are timed from the wheel's arrival and fall at 0.5 to about 0.92 s, inside
    // the spin that runs from 0.5 to 1.0 s. That is one click per 60 degrees turned.
    auto* arrived = engine::CallFunc::create([this] {
        for (int i = 0; i < kAnimals; ++i)
            runActionDelay(kFirstClick + static_cast<float>(i) * kClickStep, [] { Common::sound.play(kClickSound); });
    });
    KQLayer* wheel = m_wheel;
    m_wheel->runAction(engine::Sequence::create(
        engine::EaseBackOut::create(engine::MoveTo::create(kWheelDropSeconds, m_wheel->getSavedPosition())), arrived,
        engine::DelayTime::create(kWheelSpinDelay), engine::RotateBy::create(kWheelSpinSeconds, 360.0f),
        engine::CallFunc::create([wheel] { wheel->setEnabled(true, true); }), nullptr));
}

void P002::onCountDownActionFinish() {
    PBase::onCountDownActionFinish();
    startGameAndUpdate();
    if (m_musicBtn) m_musicBtn->setEnabled(true, true);
}

// ---- the wheel ----

float P002::wheelTurn(const Vec2& centre, const Vec2& last, const Vec2& now) {
    // Both vectors run towards the centre, which leaves the angle between them unchanged. A signed
    // angle of 90 degrees gives -45, so the finger has to sweep 120 degrees to pass one animal.
    const Vec2 a = centre - last;
    const Vec2 b = centre - now;
    return static_cast<float>(-0.5 * a.getAngle(b) * kDegreesPerRadian);
}

// One correction is enough because a drag step turns the wheel by at most 90 degrees. 370 becomes
// 10 and -365 becomes -5; smaller negative values stay negative.
float P002::wrapRotation(float degrees) {
    if (degrees >= 360) return degrees - 360;
    if (degrees <= -360) return degrees + 360;
    return degrees;
}

// Each animal owns 60 degrees centred on its slot, lower edge included: 29 is animal 1, 30 is
// animal 2, and -60 becomes 300, animal 6. The seventh step covers 330 and up, which belongs to
// animal 1 again; the entry spin can leave the wheel at 360.
int P002::animalAtRotation(float degrees, int current) {
    double r = degrees;
    if (r < 0) r += 360;
    for (int i = 0; i <= kAnimals; ++i)
        if ((i - 0.5) * kAnimalDegrees <= r && r < (i + 0.5) * kAnimalDegrees) return i == kAnimals ? 1 : i + 1;
    return current;
}

// A signed angle of 0 or less steps back, 60 or more steps on, and 45 stays. The reference comes
// from the wheel's position in its parent, so p has to be in that space, and moving the wheel
// shifts the tap zones.
int P002::tapStep(const Vec2& wheel, const Vec2& p) {
    const Vec2 a(wheel.x - kTapReferenceShift, wheel.y);
    const Vec2 b = wheel - p;
    const double e = a.getAngle(b) * kDegreesPerRadian;
    if (e <= 0) return -1;
    if (e >= kAnimalDegrees) return 1;
    return 0;
}

bool P002::onAnimalSelectLayerTouchAble(Node*, KQTouchEvent* event) {
    if (m_bKeysLocked || m_wheel->getTag() != kWheelFree) return false;
    if (!GameUtils::isTouchInsideCircle(event->touch, m_wheel, m_wheel->getContentSize().width)) return false;
    m_fTurnSinceClick = 0;
    m_lastTouch = event->touch->getLocation();
    m_startTouch = m_lastTouch;
    return true;
}

bool P002::onAnimalSelectLayerWillMoveTo(Node*, KQTouchEvent* event) {
    const Vec2 now = event->touch->getLocation();
    const Vec2 centre = m_wheel->getParent()->convertToWorldSpace(m_wheel->getPosition());
    const float delta = wheelTurn(centre, m_lastTouch, now);
    // The turn is summed with its sign, so going back cancels going forward. The click drops any
    // excess: 58 plus 5 plays it and starts again from 0, not 3.
    if (std::fabs(m_fTurnSinceClick + delta) >= kAnimalDegrees) {
        m_fTurnSinceClick = 0;
        Common::sound.play(kClickSound);
    } else {
        m_fTurnSinceClick += delta;
    }
    m_wheel->setRotation(wrapRotation(m_wheel->getRotation() + delta));
    m_lastTouch = now;
    return false;
}

void P002::onAnimalSelectLayerTouchEnded(Node*, KQTouchEvent* event) {
    const int previous = m_iCurrentAnimal;
    const Vec2 end = event->touch->getLocation();
    // Only the end points count, so a drag that returns to within 5 of its start is a tap.
    if (end.distance(m_startTouch) >= kTapSlop) {
        m_iCurrentAnimal = animalAtRotation(m_wheel->getRotation(), m_iCurrentAnimal);
    } else {
        const Vec2 p = m_wheel->getParent()->convertToNodeSpace(end);
        m_iCurrentAnimal += tapStep(m_wheel->getPosition(), p);
    }
    // A tap can step to 0 or 7, which wrap to 6 and 1.
    if (m_iCurrentAnimal < 1) m_iCurrentAnimal = kAnimals;
    if (m_iCurrentAnimal > kAnimals) m_iCurrentAnimal = 1;
    exchangeAnimal(previous);
}

void P002::exchangeAnimal(int previousAnimal) {
    KQLayerJson* json = getSceneJson();
    if (json && previousAnimal != m_iCurrentAnimal) {
        if (!Common::sound.isPlaying(kClickSound)) Common::sound.play(kClickSound);
        if (Node* before = json->getSubNode(KQHostText::format("animalBg%02d", previousAnimal)))
            before->runAction(engine::Sequence::create(engine::FadeOut::create(kAnimalFadeSeconds),
                                                       engine::Hide::create(), nullptr));
        if (Node* now = json->getSubNode(KQHostText::format("animalBg%02d", m_iCurrentAnimal))) {
            // Coming back to an animal that is still fading out would otherwise let its pending
            // Hide remove it again.
            now->stopAllActions();
            now->setVisible(true);
            now->setOpacity(0);
            now->runAction(engine::FadeIn::create(kAnimalFadeSeconds));
        }
    }
    if (!m_wheel) return;
    KQLayer* wheel = m_wheel;
    // This runs even when the animal is unchanged, so a wheel left between slots is straightened;
    // animal 4 goes to 180 degrees. The tag refuses touches until the snap ends.
    wheel->setTag(kWheelSnapping);
    wheel->runAction(engine::Sequence::create(
        engine::EaseSineOut::create(engine::RotateTo::create(
            kWheelSnapSeconds, static_cast<float>(m_iCurrentAnimal - 1) * kAnimalDegrees)),
        engine::CallFunc::create([wheel] { wheel->setTag(kWheelFree); }), nullptr));
}

// Only animal 1 has its nose set by the song state. onAnimalBgTouchAble respects that by ignoring
// pokes on its nose and by not stopping its animations, which would end this track.
void P002::updateDefaultAni(bool songChosen) {
    if (KQSkeletonAnimation* ske = animalSkeleton(1))
        ske->playAnimation(songChosen ? "aniActionnose" : "aniIdlenose", true, kNoseTrack);
}

KQSkeletonAnimation* P002::animalSkeleton(int animal) const {
    KQLayerJson* json = getSceneJson();
    Node* layer = json ? json->getSubNode(KQHostText::format("animalBg%02d", animal)) : nullptr;
    return layer ? dynamic_cast<KQSkeletonAnimation*>(layer->getChildByName("ske")) : nullptr;
}

bool P002::checkIsInBlank(const Vec2& worldPoint) {
    KQSkeletonAnimation* ske = animalSkeleton(m_iCurrentAnimal);
    return ske && GameUtils::isTouchInSkeletonBox(ske, worldPoint, "box");
}

// ---- the animals ----

bool P002::onAnimalBgTouchAble(Node* node, KQTouchEvent* event) {
    if (m_bKeysLocked || m_bAnimalBusy) return false;
    auto* ske = dynamic_cast<KQSkeletonAnimation*>(node->getChildByName("ske"));
    if (!ske) return false;
    const Vec2 at = event->touch->getLocation();
    const bool onEye = GameUtils::isTouchInSkeletonBox(ske, at, "boxeye1") ||
                       GameUtils::isTouchInSkeletonBox(ske, at, "boxeye2");
    const bool onNose = m_iCurrentAnimal != 1 && GameUtils::isTouchInSkeletonBox(ske, at, "boxnose");
    if (!onEye && !onNose) return false;
    Common::sound.play(kPokeSound);
    m_bAnimalBusy = true;
    const char* picked = nullptr;
    if (onNose) {
        picked = KQUtils::randomInt(2) == 1 ? "aniActionnose" : "aniIdlenose";
    } else {
        if (m_iCurrentAnimal != 1) ske->stopAllAnimation();
        picked = KQUtils::randomInt(2) == 1 ? "aniActioneye" : "aniCryeye";
    }
    // Played once on its own track, so the completion listener can clear m_bAnimalBusy. Returning
    // false ends the touch here, since the poke needs no drag or release.
    ske->playAnimation(picked, false, kReactionTrack);
    return false;
}

bool P002::onAnimalBgWillMoveTo(Node*, KQTouchEvent*) { return false; }

void P002::onAnimalBgTouchEnded(Node*, KQTouchEvent*) {}
