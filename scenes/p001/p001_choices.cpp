// The tea party's choices: the chairs, radio and tissue box styles offered during the
// guests' places, their glowing frames, the radio's music and the candle during the meal,
// and the egg that four choices together reveal.
#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/sound/kq_audio.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/io/user_default.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p001/p001.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kChairStyles = 5;
constexpr int kRadioStyles = 5;
constexpr int kBoxStyles = 6;
constexpr float kGlowStepSeconds = 0.4f;
constexpr float kFrameScale = 1.1f;
constexpr float kPopFactor = 0.3f;
constexpr float kBackgroundFade = 0.5f;
const engine::Color3B kGlowColour(229, 224, 10);

// A thing's glowing frame hangs on its user reference, which must therefore hold a Node or null.
Node* frameOf(KQBase* thing) { return thing ? static_cast<Node*>(thing->getUserRef()) : nullptr; }

// The next style after current of those that exist, counting 1 to count round; current
// when no other exists.
template <class Exists>
int nextStyle(int current, int count, Exists exists) {
    // Styles count from 1, hence the shift by one around the modulo: from 5 of 5, step 1 gives (5
    // - 1 + 1) % 5 + 1 = 1. The last step arrives back at current, so that is tested after all the
    // others.
    for (int step = 1; step <= count; ++step) {
        const int style = (current - 1 + step) % count + 1;
        if (exists(style)) return style;
    }
    return current;
}

}  // namespace

// ---- frames ----

void P001::_glowAnimate(Node* node) {
    if (!node) return;
    // Removes a glow that is already running, so two tints never compete for the node's colour.
    // One cycle to the glow colour and back takes 0.8 s.
    node->stopActionByTag(kTagGlow);
    engine::Action* glowing = engine::RepeatForever::create(engine::Sequence::create(
        engine::TintTo::create(kGlowStepSeconds, kGlowColour), engine::TintTo::create(kGlowStepSeconds, 255, 255, 255),
        nullptr));
    glowing->setTag(kTagGlow);
    node->runAction(glowing);
}

// Shows or hides a thing together with its frame. A thing without a frame only changes its
// visibility and gets no pop.
void P001::SetTargetActionSome(KQBase* thing, bool show) {
    if (!thing) return;
    Node* node = thing->nodeInstance();
    Node* frame = frameOf(thing);
    node->setVisible(show);
    if (!frame) return;
    frame->setVisible(show);
    if (KQBase* f = KQBase::convertToKQBase(frame)) f->restoreSavedScale(0);
    if (!show) return;
    frame->setScale(kFrameScale);
    // Ends an earlier pop or glow on both nodes before the new pop starts. This removes the
    // frame's glow too, which is why the callback of the frame's pop starts it again.
    node->stopAllActions();
    frame->stopAllActions();
    Interaction::show(node, 0, 0, 1.0f, kPopFactor, nullptr, nullptr);
    Interaction::show(frame, 0, 0, 1.0f, kPopFactor, nullptr, engine::CallFunc::create([frame] { _glowAnimate(frame); }));
}

void P001::StopThingKuangAni(KQBase* thing) {
    Node* frame = frameOf(thing);
    if (!frame) return;
    frame->setVisible(false);
    frame->stopAllActions();
}

// ---- offering the choices ----

void P001::offerChoices() {
    if (Node* frame = frameOf(currentTissueBox)) {
        frame->setVisible(true);
        _glowAnimate(frame);
    }
    if (currentChairLayer) {
        currentChairLayer->setEnabled(true, true);
        for (int c = 1; c <= kSeats; ++c)
            if (Node* frame = frameOf(KQBase::convertToKQBase(currentChairLayer->getChildByName(numbered("chair%d", c))))) {
                frame->setVisible(true);
                _glowAnimate(frame);
            }
    }
    for (int k = 1; k <= kRadioStyles; ++k) {
        auto* radio = dynamic_cast<KQSkeletonAnimation*>(raidosLayer->getChildByName(numbered("raido%d", k)));
        if (!radio) continue;
        Node* frame = raidosLayer->getChildByName(numbered("raidoK%d", k));
        // Attached for all the radios, not just the first, because onRadioClick later shows
        // whichever comes next through SetTargetActionSome.
        radio->setUserRef(frame);
        if (k == 1) {
            // Radio 1 is the starting choice; the frames of the others are not lit here.
            currentRadio = radio;
            if (frame) {
                frame->setVisible(true);
                _glowAnimate(frame);
            }
        }
        radio->noClickMoveEffect();
        radio->setOnClick([this](Node* n, KQTouchEvent* e) { onRadioClick(n, e); });
    }
    if (currentTissueBox) currentTissueBox->setEnabled(true, true);
}

// ---- chairs ----

void P001::onChairClick(Node*, KQTouchEvent*) {
    if (chairLayers.empty()) return;
    Common::sound.play("P001:007");
    // Cycles over the chair layers the layout has.
    const int count = static_cast<int>(chairLayers.size());
    // chairStyle counts from 1 and its layer sits at chairStyle - 1. With five layers, 4 goes to 5
    // and 5 goes back to 1.
    chairStyle = chairStyle % count + 1;
    // Set anew on each tap, so going past style 4 clears the flag again.
    eggFlags[kEggChair] = chairStyle == 4;
    currentChairLayer->setVisible(false);
    // The old layer is disabled as well as hidden, so that only the layer on show takes taps.
    currentChairLayer->setEnabled(false, true);
    currentChairLayer = chairLayers[chairStyle - 1];
    currentChairLayer->setVisible(true);
    currentChairLayer->setEnabled(true, true);
    for (int c = 1; c <= kSeats; ++c) {
        KQBase* chair = KQBase::convertToKQBase(currentChairLayer->getChildByName(numbered("chair%d", c)));
        if (!chair) continue;
        SetTargetActionSome(chair, true);
        if (c > static_cast<int>(seatTargets.size())) continue;
        Node* seat = seatTargets[c - 1]->nodeInstance();
        if (Node* pos = chair->nodeInstance()->getChildByName("pos")) {
            // The chairs of another style may stand elsewhere, so the seat target moves to the new
            // chair's "pos" marker and pops along with it.
            seat->setPosition(placeOver(seat, pos));
            Interaction::show(seat, 0, 0, 1.0f, kPopFactor, nullptr, nullptr);
        }
    }
}

// ---- the radio ----

void P001::onRadioClick(Node* node, KQTouchEvent*) {
    if (radioReady) {
        PlayRaidoMusic();
        return;
    }
    auto radioOf = [this](int style) {
        return dynamic_cast<KQSkeletonAnimation*>(raidosLayer->getChildByName(numbered("raido%d", style)));
    };
    Common::sound.play("P001:007");
    radioStyle = nextStyle(radioStyle, kRadioStyles, [&](int style) { return radioOf(style) != nullptr; });
    // Hiding comes before showing. If no other style exists, nextStyle returns the same radio, and
    // the reverse order would leave it hidden.
    SetTargetActionSome(KQBase::convertToKQBase(node), false);
    currentRadio = radioOf(radioStyle);
    SetTargetActionSome(currentRadio, true);
}

// Switches the radio on or off, with its user string as the state. Background music stops in both
// cases, and the two tunes alternate from one switching on to the next.
void P001::PlayRaidoMusic() {
    if (!currentRadio) return;
    auto* music = dynamic_cast<KQSkeletonAnimation*>(currentRadio->getChildByName("music"));
    KQUtils::stopBackgroundMusic();
    // Gives this tap its own number. If tap 5 switches on and tap 6 switches off before the delay
    // is over, the callback compares 5 with 6 and starts no tune.
    const int serial = ++musicSerial;
    if (currentRadio->getUserString() != kPlayingMusic) {
        Common::sound.play("P001:025");
        firstTune = !firstTune;
        // On from the tap; the tune starts later only if no switch came in between.
        currentRadio->setUserString(kPlayingMusic);
        currentRadio->playAnimation("aniAction", true);
        if (music) {
            music->playAnimation("aniAction", true);
            music->setVisible(true);
        }
        const char* tune = firstTune ? "BGM:p001_teaparty01" : "BGM:p001_teaparty02";
        runActionDelay(kMusicDelay, [this, serial, tune] {
            if (serial == musicSerial) Common::sound.playBackgroundMusic(tune, -1);
        });
        return;
    }
    Common::sound.play("P001:003");
    if (music) {
        music->setVisible(false);
        music->stopAnimation(0);
    }
    currentRadio->playAnimation("aniAction", false);
    // Stopping an animation midway can leave parts displaced, so the skeleton is put back in its
    // setup pose and its transforms are updated.
    currentRadio->getSkeleton()->setToSetupPose();
    currentRadio->updateWorldTransform();
    currentRadio->stopAnimation(0);
    currentRadio->setUserString("");
}

// Moves the radio from choosing to playing. Radio layer and candle are enabled before the check
// for a current radio, so the candle works even without one.
void P001::startMealRadio() {
    raidosLayer->setEnabled(true, true);
    radioReady = true;
    candle->setEnabled(true, true);
    if (!currentRadio) return;
    // Invalidates a tune still waiting from PlayRaidoMusic, which would otherwise replace the one
    // started here.
    ++musicSerial;
    Common::sound.playBackgroundMusic("BGM:p001_teaparty01", -1);
    currentRadio->setEnabled(true, true);
    // Marks the radio as already on, so the first tap during the meal switches it off.
    currentRadio->setUserString(kPlayingMusic);
    currentRadio->playAnimation("aniAction", true);
    if (auto* music = dynamic_cast<KQSkeletonAnimation*>(currentRadio->getChildByName("music"))) {
        music->playAnimation("aniAction", true);
        music->setVisible(true);
    }
    // Lets a touch on the radio reach the nodes beneath it as well.
    currentRadio->setTouchSwallowsTouches(false);
}

// ---- the tissue box ----

void P001::onTissueBoxClick(Node* node, KQTouchEvent*) {
    auto* box = dynamic_cast<KQSprite*>(node);
    Node* boxes = node->getParent();
    if (!box || !boxes) return;
    auto boxOf = [boxes](int style) { return dynamic_cast<KQSprite*>(boxes->getChildByName(numbered("tissuebox0%d", style))); };
    Common::sound.play("P001:007");
    box->setEnabled(false, true);
    SetTargetActionSome(box, false);
    // The shadow is found by the old style number, so it has to be hidden before tissueBoxStyle
    // moves on.
    if (Node* floor = boxes->getChildByName(numbered("shadow%d", tissueBoxStyle))) floor->setVisible(false);
    // Skips numbers the layout lacks: with boxes 1, 2 and 4, a tap on 2 leads to 4. A lone box
    // comes back to itself, and the enabling below then undoes the disabling above.
    tissueBoxStyle = nextStyle(tissueBoxStyle, kBoxStyles, [&](int style) { return boxOf(style) != nullptr; });
    KQSprite* next = boxOf(tissueBoxStyle);
    next->setEnabled(true, true);
    SetTargetActionSome(next, true);
    if (Node* floor = boxes->getChildByName(numbered("shadow%d", tissueBoxStyle))) floor->setVisible(true);
    currentTissueBox = next;
}

// ---- the candle ----

void P001::onCandleClick(Node*, KQTouchEvent*) {
    Common::sound.play("P001:003");
    // The user string is the candle's state: kLighting while it burns, empty when it is out. It
    // changes at the tap, so a second tap during the opening animation closes it.
    if (candle->getUserString() == kLighting) {
        candle->playAnimation("aniClose", false);
        candle->setUserString("");
        return;
    }
    candle->setUserString(kLighting);
    candle->playAnimation("aniOpen", false);
    candle->addAnimation("aniAction", true);
}

// ---- after the bell ----

void P001::stopChoiceFrames() {
    StopThingKuangAni(currentTissueBox);
    if (currentChairLayer)
        for (int c = 1; c <= kSeats; ++c)
            StopThingKuangAni(KQBase::convertToKQBase(currentChairLayer->getChildByName(numbered("chair%d", c))));
    if (!currentRadio) return;
    if (Node* frame = frameOf(currentRadio)) {
        frame->stopAllActions();
        frame->setVisible(false);
    }
    currentRadio->setUserRef(nullptr);
}

// Starts the guests at once unless all the flags are set; with the egg, they wait until the
// backgrounds have cross-faded. The cake plate comes in either way and does not wait for
// startGuests.
void P001::checkEgg(const Callback& startGuests) {
    bool all = true;
    for (bool flag : eggFlags) all = all && flag;
    if (!all) {
        if (startGuests) startGuests();
    } else {
        engine::UserDefault* store = engine::UserDefault::getInstance();
        // The stored flag limits the reported event to the first find, while eggFound and the new
        // background apply on later finds too.
        if (!store->getBoolForKey(kKeyEgg, false)) {
            store->setBoolForKey(kKeyEgg, true);
            KQUtils::umengEvent1("p001_egg", "find");
        }
        eggFound = true;
        bg01->runAction(engine::FadeOut::create(kBackgroundFade));
        // Made transparent before it becomes visible, so it doesn't flash at full strength ahead
        // of the fade.
        bg02->setOpacity(0);
        bg02->setVisible(true);
        bg02->runAction(engine::FadeIn::create(kBackgroundFade));
        KQLayer* old = bg01;
        runActionDelay(kBackgroundFade, [old, startGuests] {
            // Hidden only after the 0.5 s fade; hiding it sooner would cut the fade-out short.
            old->setVisible(false);
            if (startGuests) startGuests();
        });
    }
    if (Node* at = getSceneJson()->getSubNode("cakeplateNode"))
        GameUtils::moveInSlaverLayer(cakeplateLayer, placeOver(cakeplateLayer, at), 0, kSlideSeconds,
                                     engine::CallFunc::create([this] { stopChoiceFrames(); }), "Common:move");
}
