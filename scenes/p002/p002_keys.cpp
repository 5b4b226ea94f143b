// The music house's keys: set-up of the pad, the two listeners that see a touch on it (the
// key's own and the pad's), the eight key slots, the key sounds, and the music button
// that opens the song chooser.
#include <cstdio>

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p002/p002.h"
#include "scenes/p002/pop_music.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kOpaqueAbove = 200;
constexpr int kVariantSong = 4;

}  // namespace

// ---- set-up ----

void P002::initKeyPadLayer() {
    // Run once more, this rebuilds everything it owns: old hit images are released, each slot's
    // nodes get their tags and handlers again, and missing nodes are skipped, so a layout without
    // some key still works for the rest.
    KQLayerJson* json = getSceneJson();
    if (!json) return;
    if (KQLayer* pad = json->getSubLayer("keyLayerTouch")) {
        pad->noClickMoveEffect();
        // Neither the pad nor the keys swallow touches, because one touch has to be able to reach
        // both listeners.
        pad->setTouchSwallowsTouches(false);
        pad->setTag(0);
        pad->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onKeyLayerTouchAble(n, e); });
        pad->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onKeyLayerWillMoveTo(n, e); });
        pad->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onKeyLayerTouchEnded(n, e); });
        // A cancelled touch must end like a lifted one, or its slot would keep the touch id and
        // refuse every later press of that key.
        pad->setOnTouchCancelled([this](Node* n, KQTouchEvent* e) { onKeyLayerTouchEnded(n, e); });
    }
    for (engine::Image* image : m_lineImages)
        if (image) image->release();
    m_lineImages.clear();
    for (int k = 1; k <= kKeys; ++k) {
        if (Node* effect = clickEffect(k)) effect->setVisible(false);
        if (KQSprite* key = keyNode(k)) {
            key->noClickMoveEffect();
            // Tags count from 0 while keys count from 1: key 3 has tag 2 and its image at
            // m_lineImages[2]. onLineItemTouchAble adds the 1 back.
            key->setTag(k - 1);
            key->setUserTag(0);
            key->setTouchSwallowsTouches(false);
            key->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onLineItemTouchAble(n, e); });
            key->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onLineItemWillMoveTo(n, e); });
            key->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onLineItemTouchEnded(n, e); });
            key->setOnTouchCancelled([this](Node* n, KQTouchEvent* e) { onLineItemTouchEnded(n, e); });
        }
        // One image per line, in line order, so a shape's tag finds its own (null: never hit).
        engine::Image* image = nullptr;
        if (KQSprite* shape = keyShape(k)) {
            shape->setTag(k - 1);
            shape->setUserTag(0);
            // The shape is shown just for the moment its image is taken; afterwards it stays
            // hidden and serves the hit tests.
            shape->setVisible(true);
            image = GameUtils::createImageFromNode(shape, Vec2(1, 1));
            shape->setVisible(false);
        }
        if (!image) engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: no hit image for key %d", k);
        // A null is pushed as well, since leaving it out would shift the images of all later keys
        // by one.
        m_lineImages.push_back(image);
    }
}

// ---- hit tests ----

bool P002::isTouchInGamut(Node* keyNode, engine::Touch* touch) {
    return touch && isPointInGamut(keyNode, touch->getLocation());
}

// Two steps: the node's bounds rule out most points, then the image decides whether the point lies
// on the key's drawn form. The node must carry a key's zero-based tag, as that selects the image.
bool P002::isPointInGamut(Node* keyNode, const Vec2& worldPoint) {
    if (!keyNode || !GameUtils::isPointInsideNode(worldPoint, keyNode, engine::Size(1, 1))) return false;
    const int line = keyNode->getTag();
    if (line < 0 || line >= static_cast<int>(m_lineImages.size()) || !m_lineImages[line]) return false;
    return GameUtils::isTransparentPoint(m_lineImages[line], keyNode->convertToNodeSpace(worldPoint),
                                         kOpaqueAbove) == 0;
}

// Locks or frees the keys and the music button together. The end handlers do not look at the lock,
// so a key held when it is set is still released when its touch ends.
void P002::setP002ItemTouchAble(bool enabled) {
    m_bKeysLocked = !enabled;
    if (m_musicBtn) m_musicBtn->setEnabled(enabled, true);
}

// ---- the slots ----

KQSprite* P002::keyNode(int key) const {
    KQLayerJson* json = getSceneJson();
    return json ? json->getSubSprite(KQHostText::format("grayline%02d_show", key)) : nullptr;
}

// The hit form of a key, as opposed to keyNode, which carries the key's own listener. Key 3 gives
// "grayline03" here and "grayline03_show" there.
KQSprite* P002::keyShape(int key) const {
    KQLayerJson* json = getSceneJson();
    return json ? json->getSubSprite(KQHostText::format("grayline%02d", key)) : nullptr;
}

Node* P002::clickEffect(int key) const {
    KQLayerJson* json = getSceneJson();
    return json ? json->getSubNode(KQHostText::format("clickeffect%02d", key)) : nullptr;
}

// Shared by both listeners. The caller has checked that key is 1 to kKeys and that its slot is
// free, because the slot is overwritten without a test here.
void P002::pressKey(int key, engine::Touch* touch) {
    m_keySlots[key - 1] = KeySlot{touch->getID(), touch->getLocation()};
    if (Node* effect = clickEffect(key)) effect->setVisible(true);
    // The sound comes before checkIsRight: keySoundKey looks through the falling candies for the
    // variant, and checkIsRight removes the candy that would supply it.
    playKeySound(key);
    checkIsRight(key);
}

// Clears the marks of both listeners, since the slot does not record which of them pressed the
// key.
void P002::releaseSlot(int key) {
    m_keySlots[key - 1] = KeySlot();
    if (KQSprite* k = keyNode(key)) k->setUserTag(0);
    if (KQSprite* shape = keyShape(key)) shape->setUserTag(0);
    if (Node* effect = clickEffect(key)) effect->setVisible(false);
}

// One touch may hold several slots after sliding across keys, so the search goes on after the
// first match.
void P002::followTouch(engine::Touch* touch) {
    for (KeySlot& slot : m_keySlots)
        if (slot.touchId == touch->getID()) slot.location = touch->getLocation();
}

void P002::releaseTouch(int touchId) {
    for (int k = 1; k <= kKeys; ++k)
        if (m_keySlots[k - 1].touchId == touchId) releaseSlot(k);
}

// ---- the key's own listener: the key stays pressed until its touch ends ----

bool P002::onLineItemTouchAble(Node* node, KQTouchEvent* event) {
    if (m_bKeysLocked) return false;
    const int key = node->getTag() + 1;
    if (key < 1 || key > kKeys) return false;
    // The test is made against the hit form and not against the node that received the touch, so
    // its empty corners do not sound.
    if (!checkIsInBlank(event->touch->getLocation()) || !isTouchInGamut(keyShape(key), event->touch)) return false;
    // A taken slot refuses the press, whether another finger holds it or the pad's listener got
    // this same touch first. That keeps one touch from sounding a key twice.
    if (m_keySlots[key - 1].touchId != -1) return false;
    // The mark goes on the key's node, not on its shape. checkResume looks at shapes only, so a
    // key pressed here outlasts the finger sliding off it.
    if (KQBase* base = KQBase::convertToKQBase(node)) base->setUserTag(1);
    pressKey(key, event->touch);
    return true;
}

bool P002::onLineItemWillMoveTo(Node*, KQTouchEvent* event) {
    followTouch(event->touch);
    return false;
}

void P002::onLineItemTouchEnded(Node*, KQTouchEvent* event) { releaseTouch(event->touch->getID()); }

// ---- the pad's listener: a key is released as soon as no held touch lies on it ----

bool P002::onKeyLayerTouchAble(Node* node, KQTouchEvent* event) {
    if (m_bKeysLocked || !checkIsInBlank(event->touch->getLocation())) return false;
    // The touch is accepted even when no key lies under it, so that it can slide onto one later.
    checkPlayedItem(node, event->touch);
    return true;
}

void P002::checkPlayedItem(Node*, engine::Touch* touch) {
    // Presses at most one key per call, the lowest-numbered free one under the touch. Held keys
    // are passed over, so a finger resting on a key does not sound it again with each move.
    for (int k = 1; k <= kKeys; ++k) {
        KQSprite* shape = keyShape(k);
        if (!shape || m_keySlots[k - 1].touchId != -1 || !isTouchInGamut(shape, touch)) continue;
        shape->setUserTag(1);
        pressKey(k, touch);
        return;
    }
}

bool P002::onKeyLayerWillMoveTo(Node* node, KQTouchEvent* event) {
    // The order matters: the slots need the new position before checkResume judges them, and a key
    // entered by this move is pressed before the one left behind is released.
    followTouch(event->touch);
    checkPlayedItem(node, event->touch);
    checkResume();
    return false;
}

// Frees keys pressed through the pad once no held touch lies on them. When a finger slides from
// key 2 to key 3, slot 3 is filled, both slots hold a point on key 3, and key 2 is released.
void P002::checkResume() {
    for (int k = 1; k <= kKeys; ++k) {
        KQSprite* shape = keyShape(k);
        if (!shape || shape->getUserTag() != 1) continue;
        bool held = false;
        // Every slot's position counts, not just this key's own, so a second finger resting on the
        // key keeps it down after the first has left.
        for (const KeySlot& slot : m_keySlots)
            held = held || (slot.touchId != -1 && isPointInGamut(shape, slot.location));
        if (!held) releaseSlot(k);
    }
}

// A touch can hold a key through each listener: its end frees them all.
void P002::onKeyLayerTouchEnded(Node*, KQTouchEvent* event) { releaseTouch(event->touch->getID()); }

// ---- key sounds ----

std::string P002::keySoundKey(int key) const {
    // An animal outside 1 to kAnimals plays as animal 1, which keeps the table index in range.
    const int animal = m_iCurrentAnimal >= 1 && m_iCurrentAnimal <= kAnimals ? m_iCurrentAnimal : 1;
    const int instrument = s_animalInstrument[animal];
    int variant = 0;
    for (KQSprite* candy : m_candies)
        if (candy->getUserTag() > 0 && candy->getTag() == key) variant = static_cast<int>(candy->getUserTag());
    const bool variantSound = m_iChosenSong == kVariantSong && variant > 0;
    return KQHostText::format(variantSound ? "P002:%02d%02d_1" : "P002:%02d%02d", instrument, key);
}

void P002::playKeySound(int key) { Common::sound.play(keySoundKey(key)); }

// ---- the music button and the chooser's answer ----

void P002::onMusicButtonClicked(Node*, KQTouchEvent*) {
    // A refused click leaves the button as it was.
    if (!KQUtils::canClick(kClickKey, kClickMs)) return;
    if (m_musicBtn) {
        m_musicBtn->setEnabled(false, true);
        Interaction::stopTip(m_musicBtn);
    }
    Common::sound.play(KQUtils::randomInt(2) == 1 ? "Voice:girl_p002_02" : "Voice:boy_p002_01");
    // The chooser is made on the first click and then kept as a child; later clicks just clear its
    // selection and show it again.
    if (!m_popMusic) {
        m_popMusic = PopMusic::create(0);
        if (!m_popMusic) {
            engine::logf(engine::LogLevel::Warn, "KQUtils", "P002: the song chooser cannot be made");
            // Without a chooser no answer will ever come to enable the button again, so it is done
            // here.
            if (m_musicBtn) m_musicBtn->setEnabled(true, true);
            return;
        }
        m_popMusic->setSureBtnCallback([this](int song) { onSongChosen(song); });
        addChild(m_popMusic, kChooserZ);
    } else {
        m_popMusic->updateData(0);
    }
    m_popMusic->show();
}

void P002::onSongChosen(int song) {
    // A negative answer means nothing was chosen and gives the button back; after a positive one
    // it stays off while the song is prepared.
    if (m_musicBtn) m_musicBtn->setEnabled(song < 0, true);
    if (song > 0) {
        // Set before initMusicData, which picks the melody by this number.
        m_iChosenSong = song;
        if (initMusicData()) {
            runActionDelay(kCountDownDelay, [this] { countDownAction(Vec2::ZERO); });
        } else {
            // A song that cannot be played leaves free play as it was.
            m_iChosenSong = 0;
            // Takes back the switch that initMusicData made before it found the song unplayable.
            updateDefaultAni(false);
            if (m_musicBtn) m_musicBtn->setEnabled(true, true);
        }
    }
    if (m_iChosenSong == 0) startMusicButtonTip();
}
