// The meal, as far as the clearing needs it until serving and tea are built: the seats'
// cups and plates with their records, and the wishes cleared.
#include "scenes/p001/p001.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

void P001::ReadyToEat() {
    KQLayerJson* layout = getSceneJson();
    for (int n = 1; n <= kSeats; ++n) {
        engine::Node* cups = layout->getSubNode(numbered("teacuplayer%d", n));
        engine::Node* plates = layout->getSubNode(numbered("plateLayer%d", n));
        auto* cup = cups ? dynamic_cast<KQSkeletonAnimation*>(cups->getChildByName(kPlaced)) : nullptr;
        if (cup) {
            cup->setUserData(&cupRecords[n - 1]);
            cup->setEnabled(false, true);
            if (cup->getTag() == 4) eggFlags[kEggCup] = true;
        }
        guestCups.push_back(cup);
        eatingPlates.push_back(plates ? dynamic_cast<KQSprite*>(plates->getChildByName(kPlaced)) : nullptr);
    }
}

void P001::startMeal() {
    if (KQBase* tissue = currentTissueBox ? KQBase::convertToKQBase(currentTissueBox->getChildByName("tissue")) : nullptr) {
        tissue->setInvisibleTouchAble(true);
        tissue->noClickMoveEffect();
        tissue->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onTrayPaperTouchAble(n, e); });
        tissue->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onTrayPaperMove(n, e); });
        tissue->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onTrayPaperEnd(n, e); });
        tissue->setEnabled(true, true);
    }
    startMealRadio();
}

P001::CupRecord* P001::cupRecordOf(engine::Node* cup) {
    for (size_t i = 0; i < guestCups.size(); ++i)
        if (cup && guestCups[i] == cup) return &cupRecords[i];
    return nullptr;
}

void P001::CleanPuble() {
    getSceneJson()->stopActionByTag(kTagHint);
    for (engine::Node* bubble : thinkBubbles)
        if (bubble) bubble->setVisible(false);
}
