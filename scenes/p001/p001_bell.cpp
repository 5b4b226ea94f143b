// The tea party's bell and guests: the bell comes in once the three seats are filled; its
// tap brings the guests (the two main characters in their saved outfits, a hamster and a
// monkey) to the seats whose cards were chosen. During the meal one guest at a time wishes
// a cake of the stand or a tea; the guests react to what they are served.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "play/utils/game_utils.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;
using p001::mixIn;
using p001::randomUnit;

namespace {

constexpr float kBellInSeconds = 0.5f;
// Longer than kBellInSeconds, so the sound plays 0.2 s after the bell has stopped moving.
constexpr float kBellSoundDelay = 0.7f;
constexpr float kCardOutSeconds = 0.5f;
constexpr float kGuestUpSeconds = 0.8f;
constexpr float kTeapotsAfterGuests = 0.8f;
constexpr float kTeapotDelay = 1.0f;
constexpr float kLastTeapotDelay = 1.5f;
constexpr float kNextWishSeconds = 2.0f;
constexpr float kSingChance = 0.2f;
constexpr float kWishCakeScale = 0.4f;
const Vec2 kCardOut(0, 500);
const Vec2 kWishAt(40, 50);

struct GuestKind {
    const char* skeleton;
    float scale;
};
// Indexed by the tag of the chosen card, which also becomes the guest's own tag. DressUpNpc, the
// sounds and the reactions branch on these indexes, so a changed order has to be followed there
// too.
const GuestKind kGuests[P001::kGuestKinds] = {
    {"game/skeleton/MC/Nela", 0.5f},
    {"game/skeleton/MC/Tobin", 0.7f},
    {"game/skeleton/p001_teaparty/hamster", 0.85f},
    {"game/skeleton/p001_teaparty/monkey", 0.85f},
};

// The dressed slots of a main character, kind by kind.
struct OutfitKind {
    // The bool passed to both member functions selects the girl's save when true and the boy's
    // when false, as DressUpNpc computes it.
    int (GameSaveData::*saved)(bool) const;
    void (GameSaveData::*save)(int, bool);
    std::vector<const char*> boy;
    std::vector<const char*> girl;
};
const std::vector<OutfitKind>& outfitKinds() {
    static const std::vector<OutfitKind> kinds = {
        {&GameSaveData::getSavedHat, &GameSaveData::saveHat, {"hand"}, {"hand", "toul", "tour"}},
        {&GameSaveData::getSavedShoes, &GameSaveData::saveShoes, {"shoel", "shoer"}, {"shoel", "shoer"}},
        {&GameSaveData::getSavedCloth, &GameSaveData::saveCloth,
         {"arml1", "arml2", "armr1", "armr2", "bodys", "legl", "legl2", "legr"},
         {"arml1", "arml2", "armr1", "armr2", "bodyh", "bodys", "bodyx", "legl", "legl2", "legr"}},
        {&GameSaveData::getSavedAddtion, &GameSaveData::saveAddtion, {"arml3", "armr3", "bag", "face", "chibang"},
         {"arml3", "armr3", "bag", "face", "chibang"}},
    };
    return kinds;
}

// Builds the attachment path from skin folder, slot and a number of at least two digits: "girl",
// "hand" and 3 give "girl/hand/hand_03".
std::string outfitAttachment(const char* folder, const char* slot, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/%s/%s_%02d", folder, slot, slot, index);
    return name;
}

bool isPlaying(KQSkeletonAnimation* skeleton, const char* animation) {
    return skeleton && skeleton->getPlayingAnimationName(0) == animation;
}

}  // namespace

// ---- the bell ----

void P001::ShowBell() {
    if (!bellPending) return;
    bellPending = false;
    ReadyToEat();
    KQSkeletonAnimation* b = bell;
    engine::skel::TrackEntry* arrival = b->playAnimation("aniAction01", false);
    // Holds the arrival animation on its first frame during the slide; the callback at the end of
    // the move resumes it.
    if (arrival) {
        b->seekAnimation(arrival, 0);
        b->pauseAnimation(arrival);
    }
    b->runActionDelay(kBellSoundDelay, [] { Common::sound.play("Common:itemIn"); });
    Node* at = getSceneJson()->getSubNode("bellNode");
    // Without a bellNode in the layout the target is the bell's own position, so the move goes
    // nowhere but its callback still runs and enables the bell.
    const Vec2 to = at ? placeOver(b, at) : b->getPosition();
    b->runAction(engine::Sequence::create(engine::MoveTo::create(kBellInSeconds, to), engine::CallFunc::create([b] {
        const engine::skel::Animation* a = b->getAnimation("aniAction01");
        engine::skel::TrackEntry* current = b->getCurrent(0);
        // Resumes only if the arrival animation is still the current one on track 0, so that
        // another animation started meanwhile isn't touched.
        if (current && current->getAnimation() == a) b->resumeAnimation(current, 1);
        b->addAnimation("aniIdle", true);
        b->runActionDelay(GameUtils::getAnimationDuration(b, "aniAction01"), [b] { b->setEnabled(true, true); });
    }),
                                          nullptr));
}

// Ends the choosing phase. Bell, chairs, radios and tissue box are disabled first, so the choices
// can't change while the ring animation, the score and checkEgg run; checkEgg reads the flags and
// then calls ReadyNpcAni.
bool P001::onBellTouchAble(Node*, KQTouchEvent*) {
    Common::sound.play("Voice:boy_p001_05");
    Common::sound.play("P001:010");
    KQSkeletonAnimation* b = bell;
    b->playAnimation("aniAction02", false);
    b->setEnabled(false, true);
    if (currentChairLayer) currentChairLayer->setEnabled(false, true);
    raidosLayer->setEnabled(false, true);
    if (currentTissueBox) currentTissueBox->setEnabled(false, true);
    b->runActionDelay(GameUtils::getAnimationDuration(b, "aniAction02"), [this, b] {
        showScore(Vec2(getVisibleRect().getMidX(), getVisibleRect().getMidY()),
                  [this] { checkEgg([this] { ReadyNpcAni(); }); }, 1.0f);
        // The row of cards and the bell leave while the score is showing; neither waits for the
        // other.
        GameUtils::moveOutSlaverLayer(npcheadLayer, npcheadLayer->getSavedPosition(), 0, kSlideSeconds, nullptr);
        b->runAction(engine::MoveTo::create(kBellInSeconds, b->getSavedPosition()));
    });
    return true;
}

// ---- the guests ----

void P001::ReadyNpcAni() {
    KQLayerJson* layout = getSceneJson();
    Node* pets = layout->getSubNode("pet_skelLayer");
    guests.assign(kSeats, nullptr);
    thinkBubbles.assign(kSeats, nullptr);
    guestSeats.clear();
    for (int s = 0; s < kSeats; ++s) {
        // s indexes the lists from 0, while the layout's names count from 1: s = 0 belongs to
        // npc_headlayer1 and npcnode1.
        const int n = s + 1;
        KQLayer* seat = layout->getSubLayer(numbered("npc_headlayer%d", n));
        if (!seat) continue;
        thinkBubbles[s] = seat->getChildByName("think");
        Node* card = seat->getChildByName(kPlaced);
        if (!card) continue;
        const int k = card->getTag();
        // The card slides off before the kind is checked, so a card that brings no guest leaves as
        // well.
        card->runAction(engine::MoveBy::create(kCardOutSeconds, kCardOut));
        // A card of no guest kind leaves its seat empty: no guest, no wish, no reaction.
        if (k < 0 || k >= kGuestKinds) {
            engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: seat %d card tag %d is no guest", __func__, n, k);
            continue;
        }
        if (!pets) {
            engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s lacks pet_skelLayer", __func__, kLayoutFile);
            continue;
        }
        KQSkeletonAnimation* guest = KQSkeletonAnimation::createWithFile(kGuests[k].skeleton, 1.0f);
        if (!guest) continue;
        pets->addChild(guest);
        guest->setTag(k);
        Node* start = pets->getChildByName(numbered("npcnode%d", n));
        Vec2 at = start ? start->getPosition() : Vec2::ZERO;
        // The rise depends on seat and kind. The middle seat starts from 180 and the outer ones
        // from 160; kind 0 then loses 70 and kind 1 loses 50. Kind 0 in the middle rises 110, as
        // does kind 1 on an outer seat.
        float dy = s == 1 ? 180.0f : 160.0f;
        guest->setScale(kGuests[k].scale);
        if (k == 0 || k == 1) {
            DressUpNpc(guest);
            dy -= k == 0 ? 70.0f : 50.0f;
        } else if (k == 3) {
            at.x -= 10;
        }
        guest->setPosition(at);
        guest->playAnimation("aniTeaidle", true);
        guest->setName("NpcAni");
        guest->runAction(engine::EaseBounceIn::create(engine::MoveBy::create(kGuestUpSeconds, Vec2(0, dy))));
        // Tied to the third seat, so the sound plays once at most, and not at all if that seat
        // gets no guest.
        if (s == 2) Common::sound.play("P001:011");
        guest->setCompleteListener([this, guest](int track, int loops) { onNpcAniComplete(track, loops, guest); });
        // The user tag carries the guest's current wish; ShowPubleWannaThings overwrites it with
        // each new one.
        guest->setUserTag(kNoWish);
        guests[s] = guest;
        // Reverse lookup for seatOfGuest, which lets callbacks that know only the skeleton find
        // the seat.
        guestSeats[guest] = s;
        if (s < static_cast<int>(mouthAreas.size())) {
            const engine::Size area = mouthAreas[s]->getContentSize();
            // Ties the mouth area to the "mouth" bone so that it follows the head; the offset
            // shifts it by half its size left and down.
            guest->bindNodeToBone(mouthAreas[s], "mouth", Vec2(-area.width / 2, -area.height / 2));
        }
        if (thinkBubbles[s]) guest->bindNodeToBone(thinkBubbles[s], "guadian2");
    }
    // Waits 0.8 s, the same time the guests take to rise.
    runActionDelay(kTeapotsAfterGuests, [this] {
        KQLayerJson* json = getSceneJson();
        auto slideIn = [json](Node* node, const char* marker, float delay, engine::CallFunc* end) {
            Node* at = json->getSubNode(marker);
            if (!node || !at) {
                // A missing node or marker still runs the end callback. Otherwise a layout without
                // teapotNode1 would never reach startMeal.
                if (end) end->execute();
                return;
            }
            GameUtils::moveInSlaverLayer(node, placeOver(node, at), delay, kSlideSeconds, end, "Common:itemIn");
        };
        slideIn(teapot2->getParent(), "teapotNode2", kTeapotDelay, nullptr);
        slideIn(candle, "candlePos", kTeapotDelay, nullptr);
        // The first teapot has the longest delay, 1.5 s against 1.0 s, and carries the callback,
        // so the meal begins after the other two pieces have set off.
        slideIn(teapot1->getParent(), "teapotNode1", kLastTeapotDelay, engine::CallFunc::create([this] { startMeal(); }));
    });
}

// Expects the tag to be set already, since it chooses skin, slot list and save from it: tag 1 is
// the boy, any other value the girl. ReadyNpcAni calls it for kinds 0 and 1 only.
void P001::DressUpNpc(KQSkeletonAnimation* guest) {
    if (!guest) return;
    const bool girl = guest->getTag() != 1;
    const char* folder = girl ? "girl" : "boy";
    // The character's pictures are those of its skin.
    guest->setSkin(folder);
    GameSaveData* save = GameSaveData::getInstance();
    for (const OutfitKind& kind : outfitKinds()) {
        const int v = (save->*kind.saved)(girl);
        for (const char* slot : girl ? kind.girl : kind.boy) {
            // Sets picture 00 first and the saved one over it; with a saved value of 3, "hand"
            // goes from hand_00 to hand_03.
            guest->setAttachment(slot, outfitAttachment(folder, slot, 0));
            guest->setAttachment(slot, outfitAttachment(folder, slot, v));
        }
        (save->*kind.save)(v, girl);
    }
}

// The listener fires for any animation that completes, the looping idle included, so the name is
// checked. Only eating and proud need this way back to idle; the happy, singing and angry
// reactions queue their idle when they start.
void P001::onNpcAniComplete(int track, int, KQSkeletonAnimation* guest) {
    const std::string ended = guest ? guest->getPlayingAnimationName(track) : std::string();
    if (ended != "aniTeaeat" && ended != "aniTeaproud") return;
    const int seat = seatOfGuest(guest);
    if (seat >= 0) AfterEattingPlayNpcAni(seat);
}

void P001::AfterEattingPlayNpcAni(int seat) {
    if (seat < 0 || seat >= static_cast<int>(guests.size()) || !guests[seat]) return;
    guests[seat]->addAnimation("aniTeaidle", true);
}

// Gives -1 for a skeleton that has no seat, null included; callers test for a negative value
// before indexing.
int P001::seatOfGuest(KQSkeletonAnimation* guest) const {
    auto it = guestSeats.find(guest);
    return it == guestSeats.end() ? -1 : it->second;
}

// ---- wishes ----

bool P001::IsSomeTeaCupEmpty(KQSkeletonAnimation* guest) const {
    const int seat = seatOfGuest(guest);
    if (seat < 0 || seat >= static_cast<int>(guestCups.size()) || !guestCups[seat]) return false;
    // Only a cup that has not been filled yet counts here, so one in any other state raises no
    // wish for tea. Only the size of guestCups is checked, so cupRecords must be at least as long.
    return cupRecords[seat].state == kCupNeverFilled;
}

// Returns a key of cakesBySeat, one of the two teapots, or kNoWish. It takes its random numbers
// from draw and reads no members, so a fixed sequence gives a fixed result. With a cup to fill,
// tea comes up half of the time, split evenly between the pots.
int P001::wishFrom(bool cupEmpty, const std::map<int, int>& cakesBySeat, int cakesLeft,
                   const std::function<float()>& draw) {
    const float first = draw();  // drawn whether or not it decides
    std::vector<int> seats;
    for (const auto& entry : cakesBySeat) seats.push_back(entry.first);
    // Takes the smaller of the two counts, which keeps the indexes below inside seats even if
    // cakesLeft is larger than the map.
    const int left = std::min(cakesLeft, static_cast<int>(seats.size()));
    if (cupEmpty && first < 0.5f) return draw() < 0.5f ? kWishTeapot2 : kWishTeapot1;
    if (left < 1) return kNoWish;
    const float r = draw();
    // Keys are in ascending order, as the map keeps them. With three cakes the second and third
    // have 30% each and the first 40%: draws of 0.7 and 0.5 with an unfilled cup skip tea and give
    // seats[2].
    if (left >= 3) return r < 0.3f ? seats[1] : r < 0.6f ? seats[2] : seats[0];
    if (left == 2) return r < 0.5f ? seats[1] : seats[0];
    return seats[0];
}

int P001::GetOneWannaState(KQSkeletonAnimation* guest) {
    const int wish = wishFrom(IsSomeTeaCupEmpty(guest), plateCakes, cakesLeft, randomUnit);
    engine::log("npc wanna state:%d", wish);
    return wish;
}

// Shows or clears a wish and keeps bubble, guest tag and wishShowing in step. With no wish it
// hides the bubble and tries again after 2 s, as long as cakes remain to be eaten and a plate is
// empty.
void P001::ShowPubleWannaThings(int wish, KQSkeletonAnimation* guest, Node* bubble) {
    if (bubble) bubble->setVisible(wish != kNoWish);
    if (guest) guest->setUserTag(static_cast<float>(wish));
    KQLayerJson* layout = getSceneJson();
    if (wish == kNoWish) {
        wishShowing = false;
        // The lookup by kTagHint keeps a second timer from being started while one is waiting.
        if (cakesEaten < cakesTotal && !layout->getActionByTag(kTagHint) && IsSomeEatingPlateEmpty()) {
            engine::Action* next = engine::Sequence::create(
                engine::DelayTime::create(kNextWishSeconds),
                engine::CallFunc::create([this] { AutoGenerateOnePubleThing(); }), nullptr);
            next->setTag(kTagHint);
            layout->runAction(next);
        }
        return;
    }
    wishShowing = true;
    auto* thing = bubble ? dynamic_cast<KQSprite*>(bubble->getChildByName("wannaThing")) : nullptr;
    if (thing) {
        // A cake picture leaves the sprite at 0.4, so its saved scale is restored before the next
        // picture is chosen.
        thing->restoreSavedScale(0);
        if (thing->getSavedPosition() != kWishAt) thing->setPosition(kWishAt);
        std::string image;
        if (wish >= 1 && wish <= kSeats) {
            auto it = plateCakes.find(wish);
            if (it != plateCakes.end()) {
                // The map gives the cake number for the wished place, so cake 3 loads cake03.png.
                // If the place holds no cake, image stays empty and nothing is loaded.
                image = numbered("game/p001_teaparty/p001_teaparty/cake0%d.png", it->second);
                thing->setScale(kWishCakeScale);
            }
        } else {
            image = numbered("game/p001_teaparty/p001_teaparty/needs0%d.png", wish - 2);
        }
        if (!image.empty()) thing->loadSpriteTexture(image, false, true);
    }
    Common::sound.play("P001:018");
}

void P001::AutoGenerateOnePubleThing() {
    // Only one wish may be open at a time, and none outside the kPlaces step or after the last
    // cake.
    if (step != kPlaces || wishShowing || cakesEaten >= cakesTotal) return;
    // Shuffles the seats and takes the first that has a guest and a plate without a cake, so no
    // seat is favoured.
    std::vector<int> order = {0, 1, 2};
    GameUtils::MakeRandomVector(order);
    int seat = -1;
    for (int s : order) {
        if (s >= static_cast<int>(eatingPlates.size()) || s >= static_cast<int>(guests.size()) || !eatingPlates[s] ||
            !guests[s])
            continue;
        if (!eatingPlates[s]->getParent()->getChildByName(kPlacedCake)) {
            seat = s;
            break;
        }
    }
    if (seat < 0) return;
    const int wish = GetOneWannaState(guests[seat]);
    // The timer's own action may be what is running this call. It is removed first; otherwise a
    // result of kNoWish would find it under kTagHint in ShowPubleWannaThings and start no new
    // wait.
    getSceneJson()->stopActionByTag(kTagHint);
    ShowPubleWannaThings(wish, guests[seat], thinkBubbles[seat]);
}

bool P001::IsSomeEatingPlateEmpty() const {
    for (KQSprite* plate : eatingPlates)
        if (plate && plate->getParent() && !plate->getParent()->getChildByName(kPlacedCake)) return true;
    return false;
}

// Hides the bubbles and cancels the waiting wish, but leaves wishShowing and the guests' wish tags
// as they are.
void P001::CleanPuble() {
    getSceneJson()->stopActionByTag(kTagHint);
    for (Node* bubble : thinkBubbles)
        if (bubble) bubble->setVisible(false);
}

// ---- reactions ----

void P001::PlayNpcEatingSound(int base, int kind) {
    // Sounds are spaced five apart per guest kind: kind 2 plays base + 10. One that is still
    // playing is stopped first, so it starts again from the beginning.
    const std::string key = p001::soundKey(base + 5 * kind);
    if (Common::sound.isPlaying(key)) Common::sound.stop(key);
    Common::sound.play(key);
}

void P001::PlayNpcHappyOrAngryAni(KQSkeletonAnimation* guest, bool happy, bool tea) {
    if (!guest) return;
    const int k = guest->getTag();
    if (!happy) {
        PlayNpcEatingSound(kVoiceAngry, k);
        guest->playAnimation("aniTeaangry", false);
    } else if (k == 0 || k == 1) {
        if (randomUnit() < kSingChance) {
            PlayNpcEatingSound(kVoiceSing, k);
            guest->playAnimation("aniTeasinging", false);
        } else {
            // Kind 0 gets 48 for cake and 49 for tea, kind 1 gets 50 and 51. The other two kinds
            // have one sound for both.
            Common::sound.play(p001::soundKey(2 * k + (tea ? 49 : 48)));
            guest->playAnimation("aniTeahappy", false);
        }
    } else {
        Common::sound.play(k == 2 ? "P001:052" : "P001:053");
        guest->playAnimation("aniTeahappy", false);
    }
    // Queued behind the reaction chosen above, so the guest returns to idle without the help of
    // the complete listener.
    guest->addAnimation("aniTeaidle", true);
}

// Finds the guest by the cup's index, as cups and guests share seat numbers. The shortest of the
// three lists limits the search. Idle is not queued here; onNpcAniComplete adds it when the proud
// animation ends.
void P001::PlayNpcProudAni(KQSkeletonAnimation* cup) {
    const int seats = static_cast<int>(std::min(mouthAreas.size(), std::min(guestCups.size(), guests.size())));
    for (int i = 0; i < seats; ++i) {
        if (guestCups[i] != cup) continue;
        KQSkeletonAnimation* guest = guests[i];
        // A guest who is already proud is left alone, so repeated calls restart neither animation
        // nor voice.
        if (!guest || isPlaying(guest, "aniTeaproud")) return;
        // "P001:020" has no row in the sound table: it stays silent.
        Common::sound.play("P001:020");
        PlayNpcEatingSound(kVoiceProud, guest->getTag());
        guest->playAnimation("aniTeaproud", false);
        return;
    }
}
