// The tea party's meal, the cakes: each guest's plate with the cake the child laid on it,
// a serving stand with three pieces of each of those cakes, pieces dragged from the stand
// onto empty plates, and bites dragged to a guest's mouth (or a tap) until a cake is gone.
#include <string>
#include <vector>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_property.h"
#include "engine/event/touch.h"
#include "play/utils/game_utils.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"

using engine::Node;
using engine::Vec2;
using p001::fingerIn;
using p001::mixIn;

namespace {

// Marks a cake for the rest of onEatingCakeEnd as being bitten; it is cleared again in the same
// call.
constexpr const char* kEatingCake = "eating cake";
constexpr float kLift = 1.1f;
constexpr float kLiftSeconds = 0.1f;
constexpr float kUnderFingerSeconds = 0.2f;
constexpr float kBackSeconds = 0.1f;
constexpr float kLandSeconds = 0.1f;
constexpr float kOnPlate = 0.7f;
constexpr float kFirstWishDelay = 0.2f;
constexpr float kRemoveEatenDelay = 0.1f;
constexpr float kBiteStep = 5.0f;  // a finger step that counts as a move
// The user tag of a cake nobody has bitten. After that the tag counts the bites: 1, 2, and the
// cake is gone at 3.
constexpr float kWhole = -1;
const Vec2 kPieceOffset(-50, 30);
const Vec2 kBiteAnchor(0.75f, 0.2f);

// The cake's user data points to the sprite being dragged to the mouth, and is null when there is
// none. ReadyToEat empties it first, because the laying of the table kept another node there.
KQSprite* biteOf(Node* cake) { return static_cast<KQSprite*>(cake->getUserData()); }

int bitesOf(KQBase* cake) { return static_cast<int>(cake->getUserTag()); }

// The folder of a sprite's current image, with its slash.
std::string folderOf(KQSprite* sprite) {
    // For "a/b/cake03_01.png" this gives "a/b/". A name without a slash gives an empty string, so
    // the caller can always put a file name after it.
    const std::string& file = sprite->getSpriteFileName();
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

// ---- preparing the meal ----

void P001::ReadyToEat() {
    // Rebuilds the meal's state from what stands on the table: cups, plates and cakes by seat, and
    // the stand's pieces for each kind of cake. Cups and cakes stay disabled here; startMeal
    // enables the cakes.
    KQLayerJson* layout = getSceneJson();
    guestCups.assign(kSeats, nullptr);
    eatingPlates.assign(kSeats, nullptr);
    cakeCounts.clear();
    cakePlateIndex.clear();
    plateCakes.clear();
    eggFlags[kEggCup] = false;
    int onPlates = 0;
    int pieces = 0;
    for (int n = 1; n <= kSeats; ++n) {
        // Layout names and the wish maps count seats from 1, the vectors from 0: "plateLayer2"
        // belongs to index 1.
        const int s = n - 1;
        KQLayer* cupPlace = layout->getSubLayer(numbered("teacuplayer%d", n));
        auto* cup = cupPlace ? dynamic_cast<KQSkeletonAnimation*>(cupPlace->getChildByName(kPlaced)) : nullptr;
        if (cup) {
            guestCups[s] = cup;
            // The landing left a hidden drag image and a home copy; the meal's drags bring their own.
            if (auto* old = static_cast<Node*>(cup->getUserData())) {
                if (KQBase* image = mixIn(old)) image->followNode(nullptr, Vec2::ZERO, false, false);
                old->removeFromParent();
            }
            cup->setUserRef(nullptr);
            cupRecords[s] = CupRecord();
            // The cup points straight into cupRecords, so its elements have to stay where they are
            // as long as the cups use them.
            cup->setUserData(&cupRecords[s]);
            cup->noClickMoveEffect();
            cup->setOnTouchAble([this](Node* c, KQTouchEvent* e) { return onTeaCupTouchAble(c, e); });
            cup->setOnWillMoveTo([this](Node* c, KQTouchEvent* e) { return onTeaCupMove(c, e); });
            cup->setOnTouchEnded([this](Node* c, KQTouchEvent* e) { onTeaCupEnd(c, e); });
            cup->setEnabled(false, true);
            cup->setSkin("A");
            cup->playAnimation("aniUp0", false);
            // Taken as the cup stands on the table. The saved rotation is the one a tipped cup is
            // turned back to after its stain is wiped.
            cup->saveCurrentPosition();
            cup->saveCurrentRotation();
            if (cup->getTag() == 4) eggFlags[kEggCup] = true;
        }

        KQLayer* platePlace = layout->getSubLayer(numbered("plateLayer%d", n));
        if (!platePlace) continue;
        eatingPlates[s] = dynamic_cast<KQSprite*>(platePlace->getChildByName(kPlaced));
        auto* cake = dynamic_cast<KQSprite*>(platePlace->getChildByName(kPlacedCake));
        // A seat without a cake keeps its plate, on which pieces can be served later, but brings
        // nothing onto the stand.
        if (!cake) continue;
        ++onPlates;
        const int k = cake->getTag();
        // The two maps are each other's inverse. Cake kind 5 at seat 2 gives cakePlateIndex[5] = 2
        // and plateCakes[2] = 5, so entries have to be added and erased in pairs.
        cakeCounts[k] = 0;
        cakePlateIndex[k] = n;
        plateCakes[n] = k;
        if (auto* old = static_cast<Node*>(cake->getUserData())) {
            if (KQBase* image = mixIn(old)) image->followNode(nullptr, Vec2::ZERO, false, false);
            old->removeFromParent();
            cake->setUserData(nullptr);
        }
        cake->setUserRef(nullptr);
        cake->setUserTag(kWhole);
        _registerToEatingEvent(cake);
        cake->setEnabled(false, true);

        // The stand's plate of that kind, at the seat's place on the stand.
        KQSprite* stand = k >= 1 && k <= static_cast<int>(readyPlates.size()) ? readyPlates[k - 1] : nullptr;
        if (!stand || s >= static_cast<int>(readyPlatePositions.size())) continue;
        stand->setVisible(true);
        stand->setPosition(readyPlatePositions[s]);
        for (int p = 1; p <= kSeats; ++p) {
            auto* piece = dynamic_cast<KQSprite*>(stand->getChildByName(numbered("eatcake%d", p)));
            if (!piece) continue;
            piece->setTag(k);
            // Each piece gets a holder of its own at the place where it stood. The holder takes
            // the piece's position before the piece is moved into it.
            KQLayer* holder = KQLayer::create();
            holder->setPosition(piece->getPosition());
            stand->addChild(holder, piece->getLocalZOrder());
            GameUtils::layerChange(piece, holder, 0);
            CreateCakeShadowByState(piece, false);
            // Saved after the layer change, so it is in the holder's space, the one the move back
            // home runs in.
            piece->saveCurrentPosition();
            piece->saveCurrentScale();
            ++cakeCounts[k];
            ++pieces;
            piece->noClickMoveEffect();
            piece->setOnTouchAble([this](Node* c, KQTouchEvent* e) { return onReadyCakeTouchAble(c, e); });
            piece->setOnWillMoveTo([this](Node* c, KQTouchEvent* e) { return onReadyCakeMove(c, e); });
            piece->setOnTouchEnded([this](Node* c, KQTouchEvent* e) { onReadyCakeEnd(c, e); });
        }
    }
    // Only what the table and the stand hold is counted: a kind without pieces is no wish.
    for (auto it = cakeCounts.begin(); it != cakeCounts.end();) {
        if (it->second > 0) {
            ++it;
            continue;
        }
        // The seat is read from cakePlateIndex before that entry goes. The loop goes on from the
        // iterator that erase returns, as the erased one is no longer valid.
        plateCakes.erase(cakePlateIndex[it->first]);
        cakePlateIndex.erase(it->first);
        it = cakeCounts.erase(it);
    }
    // Kinds that still have pieces, not single cakes. The total below counts single ones: three
    // laid cakes with three pieces each make 3 + 9 = 12 to eat.
    cakesLeft = static_cast<int>(cakeCounts.size());
    cakesTotal = onPlates + pieces;
    cakesEaten = 0;
    // The stand stays shut for now; it opens when a cake has been eaten and its plate is free.
    cakeplateLayer->setEnabled(false, true);
}

void P001::startMeal() {
    // The cake is found as a sibling of its plate, under the name kPlacedCake.
    for (KQSprite* plate : eatingPlates)
        if (plate && plate->getParent())
            if (KQBase* cake = mixIn(plate->getParent()->getChildByName(kPlacedCake))) cake->setEnabled(true, true);
    if (currentTissueBox)
        if (KQBase* tissue = mixIn(currentTissueBox->getChildByName("tissue"))) {
            // The tissue is hidden between uses and still has to be found by the finger.
            tissue->setInvisibleTouchAble(true);
            tissue->noClickMoveEffect();
            tissue->setOnTouchAble([this](Node* t, KQTouchEvent* e) { return onTrayPaperTouchAble(t, e); });
            tissue->setOnWillMoveTo([this](Node* t, KQTouchEvent* e) { return onTrayPaperMove(t, e); });
            tissue->setOnTouchEnded([this](Node* t, KQTouchEvent* e) { onTrayPaperEnd(t, e); });
            tissue->setEnabled(true, true);
        }
    teapot2->setUserTag(kWishTeapot2);
    _registerToPourTeaEvent(teapot2);
    teapot2->setTag(0);
    teapot1->setUserTag(kWishTeapot1);
    _registerToPourTeaEvent(teapot1);
    teapot1->setTag(1);
    // Comes last, when the cakes, the tissue and the teapots have their handlers.
    startMealRadio();
}

// ---- pieces from the stand ----

bool P001::onReadyCakeTouchAble(Node* node, KQTouchEvent* event) {
    auto* piece = dynamic_cast<KQSprite*>(node);
    if (!piece || !event->touch) return false;
    Common::sound.play("P001:006");
    // Stays false for a mere tap, so that onReadyCakeEnd sends the piece back without a sound.
    moved = false;
    node->runAction(engine::ScaleTo::create(kLiftSeconds, piece->getSavedScale() * kLift));
    engine::Action* under = engine::MoveTo::create(kUnderFingerSeconds, fingerIn(node, event->touch) + kPieceOffset);
    // The tag lets the first move stop this glide alone; the lift to 1.1 times the size goes on.
    under->setTag(kTagUnderFinger);
    node->runAction(under);
    // A piece caught on its way home may still have its drag image, which is then used again.
    if (!p001::followerOf(piece)) p001::makeFollower(piece, getSceneJson(), kZDragImage);
    CakeShadowVisible(piece, false);
    return true;
}

bool P001::onReadyCakeMove(Node* node, KQTouchEvent* event) {
    moved = true;
    node->stopActionByTag(kTagUnderFinger);
    // The offset keeps the piece up and to the left of the fingertip. It is given in world space
    // because the piece's own parent is its holder on the stand.
    if (KQBase* piece = mixIn(node); piece && event->touch)
        piece->setPositionWorld(event->touch->getLocation() + kPieceOffset);
    return false;
}

// Lays a released piece on the first plate it touches, in seat order, or sends it home when there
// is no such plate or a cake is on it.
void P001::onReadyCakeEnd(Node* node, KQTouchEvent*) {
    auto* piece = dynamic_cast<KQSprite*>(node);
    if (!piece) return;
    // An unfinished lift or glide would otherwise run against the move that follows.
    node->stopAllActions();
    int seat = -1;
    for (int s = 0; s < static_cast<int>(eatingPlates.size()); ++s) {
        KQSprite* plate = eatingPlates[s];
        if (plate && plate->getContentRectInWorld().intersectsRect(piece->getContentRectInWorld())) {
            seat = s;
            break;
        }
    }
    Node* place = seat >= 0 ? eatingPlates[seat]->getParent() : nullptr;
    if (!place || place->getChildByName(kPlacedCake)) {
        if (moved) Common::sound.play("Common:008");
        node->runAction(engine::Sequence::create(
            engine::Spawn::createWithTwoActions(engine::ScaleTo::create(kBackSeconds, piece->getSavedScale()),
                                                engine::MoveTo::create(kBackSeconds, piece->getSavedPosition())),
            engine::CallFunc::create([this, piece] {
                CakeShadowVisible(piece, true);
                p001::dropFollower(piece);
            }),
            nullptr));
        return;
    }

    KQSprite* plate = eatingPlates[seat];
    const int kind = piece->getTag();
    piece->setEnabled(false, true);
    // The name is given before the piece has landed. The plate counts as taken from now on, so no
    // other piece can be put on it during the flight.
    piece->setName(kPlacedCake);
    GameUtils::layerChange(piece, place, 0);
    // In the space of the plate's parent, which the piece has just joined. The offset depends on
    // the kind of cake and on the plate's tag.
    const Vec2 destination = plate->getPosition() + cakeOffset(kind, plate->getTag());
    piece->setLocalZOrder(kZDragImage);
    piece->runAction(engine::Sequence::create(
        engine::Spawn::createWithTwoActions(engine::MoveTo::create(kLandSeconds, destination),
                                            engine::ScaleTo::create(kLandSeconds, piece->getSavedScale() * kOnPlate)),
        engine::CallFunc::create([this, piece, place, destination, kind] {
            Common::sound.play("P001:003");
            p001::dropFollower(piece);
            // The piece gives up the name so that a search by kPlacedCake finds the copy. From
            // here on the copy is the cake to eat, and the piece removes itself at the end of the
            // sequence.
            piece->setName("");
            KQBase* copy = piece->cloneToNode(place, piece->getLocalZOrder(), false, true);
            auto* cake = dynamic_cast<KQSprite*>(copy->nodeInstance());
            cake->setName(kPlacedCake);
            cake->setPosition(destination);
            // By now the piece has shrunk to 0.7 of its saved size; the copy takes that over and
            // saves it as its own.
            cake->setScale(piece->getScaleX(), piece->getScaleY());
            cake->setTag(kind);
            cake->setUserTag(kWhole);
            cake->saveCurrentScale();
            cake->saveCurrentPosition();
            _registerToEatingEvent(cake);
            cake->setEnabled(true, true);
            CakeShadowVisible(cake, true);
            // Three pieces of a kind go 2, 1, 0 as they land. At 0 the kind leaves all three maps,
            // the seat being read before its entry is erased, and it can no longer be wished for.
            if (--cakeCounts[kind] <= 0) {
                cakeCounts.erase(kind);
                plateCakes.erase(cakePlateIndex[kind]);
                cakePlateIndex.erase(kind);
                --cakesLeft;
            }
        }),
        engine::RemoveSelf::create(), nullptr));

    KQSkeletonAnimation* guest = seat < static_cast<int>(guests.size()) ? guests[seat] : nullptr;
    const int wish = guest ? static_cast<int>(guest->getUserTag()) : kNoWish;
    // Cake wishes are numbered 1 to kSeats, by the seat whose cake is meant. This runs before the
    // landing above counts the piece off, so even the last piece of a kind is still found in
    // plateCakes.
    if (wish >= 1 && wish <= kSeats) {
        auto wished = plateCakes.find(wish);
        if (wished != plateCakes.end()) PlayNpcHappyOrAngryAni(guest, wished->second == kind, false);
        // The wish is over whether the cake was the right one or not.
        ShowPubleWannaThings(kNoWish, guest, thinkBubbles[seat]);
    }
    // The stand stays open while there is an empty plate left. The piece still in flight already
    // fills its plate here, by its name.
    cakeplateLayer->setEnabled(IsSomeEatingPlateEmpty(), true);
}

// ---- eating ----

void P001::_registerToEatingEvent(KQSprite* cake) {
    if (!cake) return;
    cake->noClickMoveEffect();
    cake->setOnTouchAble([this](Node* c, KQTouchEvent* e) { return onEatingCakeTouchAble(c, e); });
    cake->setOnWillMoveTo([this](Node* c, KQTouchEvent* e) { return onEatingCakeMove(c, e); });
    cake->setOnTouchEnded([this](Node* c, KQTouchEvent* e) { onEatingCakeEnd(c, e); });
}

// Finds the seat whose plate has the same parent as the cake, counted from 0. It gives -1 for a
// cake that has lost its name, that is, one just eaten up.
int P001::seatOfCake(Node* cake) const {
    if (!cake || cake->getName() != kPlacedCake) return -1;
    for (int s = 0; s < static_cast<int>(eatingPlates.size()); ++s)
        if (eatingPlates[s] && eatingPlates[s]->getParent() == cake->getParent()) return s;
    return -1;
}

bool P001::onEatingCakeTouchAble(Node* node, KQTouchEvent*) {
    auto* cake = dynamic_cast<KQSprite*>(node);
    if (!cake) return false;
    Common::sound.play("P001:006");
    const int seat = seatOfCake(node);
    KQSkeletonAnimation* guest = seat >= 0 && seat < static_cast<int>(guests.size()) ? guests[seat] : nullptr;
    if (guest) {
        // An angry guest won't be fed: the touch is refused and no drag begins.
        if (guest->getPlayingAnimationName(0) == "aniTeaangry") return false;
        // A guest still chewing is left to finish and doesn't open the mouth for this touch.
        if (guest->getPlayingAnimationName(0) != "aniTeaeat") {
            guest->playAnimation("aniTeaopenidle", true);
            PlayNpcEatingSound(kVoiceOpenMouth, guest->getTag());
        }
    }
    // After two bites the whole remainder goes with the finger, so nothing is left on the plate to
    // cast a shadow.
    if (bitesOf(cake) == 2) CakeShadowVisible(cake, false);
    return true;
}

// Brings a bite along with the finger while the cake stays on its plate. The bite is made at the
// first step longer than kBiteStep, so a release without one counts as a tap.
bool P001::onEatingCakeMove(Node* node, KQTouchEvent* event) {
    auto* cake = dynamic_cast<KQSprite*>(node);
    if (!cake || !event->touch) return false;
    KQSprite* bite = biteOf(node);
    if (!bite && event->deltaInWorld.length() > kBiteStep) {
        const int kind = cake->getTag();
        // The last bite is the remainder itself: the cake is hidden and a sprite of the same size
        // with its picture takes its place, cake03_02.png for kind 3. Earlier bites use 03.png and
        // leave the cake in view.
        if (bitesOf(cake) == 2) {
            bite = KQSprite::spriteWithFile(numbered("game/p001_teaparty/p001_teaparty/cake%02d_02.png", kind));
            if (bite) bite->setScale(cake->getScaleX(), cake->getScaleY());
            cake->setVisible(false);
        } else {
            bite = KQSprite::spriteWithFile(numbered("game/p001_teaparty/p001_teaparty/%02d.png", kind));
        }
        if (bite) {
            bite->setAnchorPoint(kBiteAnchor);
            getSceneJson()->addChild(bite, kZDragImage);
            node->setUserData(bite);
        }
    }
    if (bite) bite->setPositionWorld(event->touch->getLocation());
    return false;
}

// Decides whether the guest eats. A tap on a cake at a seat is enough; a dragged bite has to touch
// the guest's mouth area, and one that misses goes back to the cake.
void P001::onEatingCakeEnd(Node* node, KQTouchEvent*) {
    auto* cake = dynamic_cast<KQSprite*>(node);
    if (!cake) return;
    KQSprite* bite = biteOf(node);
    // Cleared at once so that the next touch starts without a bite. From here on the local pointer
    // is what leads to the sprite, and both ways out remove it.
    node->setUserData(nullptr);
    const int kind = cake->getTag();
    const int seat = seatOfCake(node);
    KQSkeletonAnimation* guest = seat >= 0 && seat < static_cast<int>(guests.size()) ? guests[seat] : nullptr;
    if (guest) {
        // Each guest has a block of five sounds: for tag 2 the key is kVoiceOpenMouth + 10.
        const std::string open = p001::soundKey(kVoiceOpenMouth + 5 * guest->getTag());
        if (Common::sound.isPlaying(open)) Common::sound.stop(open);
        // Closes a mouth that is still open; a guest who is eating or angry keeps that animation.
        if (guest->getPlayingAnimationName(0) == "aniTeaopenidle") guest->playAnimation("aniTeaidle", true);
    }
    KQLayer* mouth = seat >= 0 && seat < static_cast<int>(mouthAreas.size()) ? mouthAreas[seat] : nullptr;
    const bool eats = seat >= 0 && (!bite || (mouth && bite->getContentRectInWorld().intersectsRect(
                                                           mouth->getContentRectInWorld())));
    if (eats) {
        Common::sound.play("Common:eat");
        if (guest) {
            guest->playAnimation("aniTeaeat", false);
            PlayNpcEatingSound(kVoiceEat, guest->getTag());
        }
        cake->setUserString(kEatingCake);
    }

    if (cake->getUserString() == kEatingCake) {
        if (bite) bite->removeFromParent();
        cake->setUserString("");
        const int before = bitesOf(cake);
        // An untouched cake goes from -1 to 1, later bites go to 2 and 3. Adding one to -1 would
        // give 0 and lose the first bite.
        const int bites = before == static_cast<int>(kWhole) ? 1 : before + 1;
        cake->setUserTag(static_cast<float>(bites));
        if (bites >= 3) {
            ++cakesEaten;
            cake->setVisible(false);
            cake->setEnabled(false, true);
            // The plate is empty at once: a piece may be served while the cake goes.
            cake->setName("");
            CakeShadowVisible(cake, false);
            // Already hidden and nameless, the cake is taken out a moment later, not in the middle
            // of its own touch handler.
            cake->runAction(engine::Sequence::create(engine::DelayTime::create(kRemoveEatenDelay),
                                                     engine::RemoveSelf::create(), nullptr));
            // The laid cakes and the pieces have all been eaten, so the clearing begins and no
            // further wish is made.
            if (cakesEaten == cakesTotal) {
                StepToCleanTable();
                return;
            }
            cakeplateLayer->setEnabled(true, true);
            KQLayerJson* layout = getSceneJson();
            // A new wish is due if none is showing and none is waiting. The tagged action on the
            // layout is the sign of a waiting one, so quick eating doesn't start several.
            if (!wishShowing && !layout->getActionByTag(kTagHint)) {
                engine::Action* pick = engine::Sequence::create(
                    engine::DelayTime::create(kFirstWishDelay),
                    engine::CallFunc::create([this] { AutoGenerateOnePubleThing(); }), nullptr);
                pick->setTag(kTagHint);
                layout->runAction(pick);
            }
            return;
        }
        // The bitten picture comes from the same folder as the present one: kind 3 after the first
        // bite gets cake03_01.png.
        cake->loadSpriteTexture(folderOf(cake) + numbered("cake0%d_0%d.png", kind, bites), false, true);
        if (bites == 2) CreateCakeShadowByState(cake, true);
        return;
    }

    if (!bite) return;
    Common::sound.play("Common:008");
    // The cake's place worked out for the bite, whose parent is the layout and not the plate's
    // layer.
    const Vec2 home = placeOver(bite, cake);
    bite->runAction(engine::Sequence::create(engine::MoveTo::create(kBackSeconds, home),
                                             engine::CallFunc::create([this, cake] {
                                                 // A remainder hidden for the drag shows again once
                                                 // the bite is back over it, so the two change places
                                                 // unseen. The bite then removes itself.
                                                 cake->setVisible(true);
                                                 if (bitesOf(cake) == 2) CakeShadowVisible(cake, true);
                                             }),
                                             engine::RemoveSelf::create(), nullptr));
}
