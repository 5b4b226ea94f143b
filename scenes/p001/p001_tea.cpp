// The tea party's tea: two teapots poured over the guests' cups (each cup takes one tea at a
// time, three sips), cups held to their guest's mouth or tapped for a sip, and the one
// touch in ten that tips a filled cup over.
#include <algorithm>
#include <string>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/event/touch.h"
#include "engine/skeleton/attachment.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "scenes/p001/p001.h"
#include "scenes/p001/p001_nodes.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"

using engine::Node;
using engine::Vec2;
using p001::mixIn;

namespace {

constexpr float kBackSeconds = 0.1f;
constexpr float kToSpoutSeconds = 0.1f;
constexpr float kSteamSoundDelay = 0.3f;
constexpr float kNextSipDelay = 0.01f;
constexpr float kSpillChance = 0.1f;
constexpr float kTipSeconds = 0.1f;
constexpr float kTipAngle = -90;
constexpr int kRubs = 30;
constexpr float kTissueTipDelay = 3.0f;
// TeaCupDownOnceUp divides the length of aniUp by its own literal 3, so the two numbers have to
// change together.
constexpr float kSipsPerCup = 3;
const Vec2 kAboveCup(0, 50);
const Vec2 kSpoutReach(0, 40);
const Vec2 kCupOffset(-30, -20);

KQSkeletonAnimation* skeletonOf(Node* node) { return dynamic_cast<KQSkeletonAnimation*>(node); }

// A cup shown at the tea level fill of its "aniUp", played backwards and held there.
void holdReversedAt(KQSkeletonAnimation* cup, float fill) {
    engine::skel::TrackEntry* entry = cup->playAnimationReverse("aniUp", false);
    cup->seekAnimation(entry, fill);
    cup->update(0);
    cup->pauseAllAnimation();
}

void showCupShadow(Node* cup, bool show) {
    if (Node* shadow = cup && cup->getParent() ? cup->getParent()->getChildByName("teaCupShadows") : nullptr)
        shadow->setVisible(show);
}

}  // namespace

// Finds the record by seat, since guestCups and cupRecords share their index, or by the record
// pointer that a drag image carries. The result points into cupRecords and is kept by the delayed
// callbacks of the pour and the sip, so the records must stay in place while either runs.
P001::CupRecord* P001::cupRecordOf(Node* cup) {
    for (size_t i = 0; i < guestCups.size() && i < cupRecords.size(); ++i)
        if (guestCups[i] && guestCups[i] == cup) return &cupRecords[i];
    // A cup's drag image carries its cup's record.
    void* data = cup ? cup->getUserData() : nullptr;
    for (CupRecord& r : cupRecords)
        if (data == &r) return &r;
    return nullptr;
}

// ---- teapots ----

void P001::_registerToPourTeaEvent(KQBase* teapot) {
    if (!teapot) return;
    teapot->noClickMoveEffect();
    teapot->setOnTouchAble([this](Node* t, KQTouchEvent* e) { return onTeaPotTouchAble(t, e); });
    teapot->setOnWillMoveTo([this](Node* t, KQTouchEvent* e) { return onTeaPotMove(t, e); });
    teapot->setOnTouchEnded([this](Node* t, KQTouchEvent* e) { onTeaPotEnd(t, e); });
    teapot->saveCurrentPosition();
    teapot->saveCurrentZOrder();
}

bool P001::onTeaPotTouchAble(Node* node, KQTouchEvent*) {
    KQSkeletonAnimation* teapot = skeletonOf(node);
    // One pour at a time: pourCup, pourPoint and pouring are shared between the teapots, so none
    // can be picked up until the running pour's put-down has ended.
    if (!teapot || pouring) return false;
    if (!pourLayer) {
        pourLayer = KQLayer::create();
        getSceneJson()->addChild(pourLayer);
    }
    Common::sound.play("P001:003");
    if (Node* shadow = node->getParent()->getChildByName("shadow")) shadow->setVisible(false);
    teapot->setEnabled(false, true);
    if (!p001::followerOf(teapot)) p001::makeFollower(teapot, getSceneJson(), kZDragImage);
    KQSkeletonAnimation* image = skeletonOf(p001::followerOf(teapot));
    if (image) {
        image->playAnimation("aniActionup", false);
        // Animations that end on the image come to onTeaPotComplete, which drives the pour. The
        // tag is copied because that handler picks the tea's skin from the image.
        image->setCompleteListener([this, image](int track, int loops) { onTeaPotComplete(track, loops, image); });
        image->setTag(teapot->getTag());
    }
    return true;
}

// Returns the first seat whose cup the spout's bounding box shape meets, or -1. A hit also leaves
// the spot above that cup in pourPoint, which onTeaPotMove uses to line the teapot up.
int P001::IsOnSomeCup(KQSkeletonAnimation* teapot) {
    if (!teapot || !teapot->getSkeleton()) return -1;
    engine::skel::Slot* slot = teapot->findSlot("box");
    const engine::skel::Attachment* attachment = slot ? slot->getAttachment() : nullptr;
    if (!attachment || attachment->getType() != engine::skel::AttachmentType::BoundingBox) return -1;
    teapot->updateWorldTransform();
    engine::skel::SkeletonBounds bounds;
    bounds.update(*teapot->getSkeleton(), true);
    const engine::skel::Polygon* spout =
        bounds.getPolygon(static_cast<const engine::skel::BoundingBoxAttachment*>(attachment));
    if (!spout) return -1;
    for (int i = 0; i < static_cast<int>(guestCups.size()); ++i) {
        KQSkeletonAnimation* cup = guestCups[i];
        if (!cup) continue;
        // The test line starts 50 above the cup's bone, so a bone at (200, 100) gives (200, 150).
        // It then runs 40 along the teapot's own y axis, because the reach is added after the
        // conversion.
        const Vec2 p = cup->getBoneWorldPosition("bone") + kAboveCup;
        const Vec2 a = teapot->convertToNodeSpace(p);
        const Vec2 b = a + kSpoutReach;
        // Meets: crosses the outline or lies inside it.
        if (spout->intersectsSegment(a.x, a.y, b.x, b.y) || spout->containsPoint(a.x, a.y)) {
            pourPoint = p;
            return i;
        }
    }
    return -1;
}

bool P001::onTeaPotMove(Node* node, KQTouchEvent* event) {
    KQSkeletonAnimation* teapot = skeletonOf(node);
    const int seat = IsOnSomeCup(teapot);
    // The fill action on pourLayer carries kTagHint, so finding it there means a cup is still
    // filling.
    if (seat < 0 || (pourLayer && pourLayer->getActionByTag(kTagHint))) return true;
    KQSkeletonAnimation* cup = guestCups[seat];
    CupRecord& r = cupRecords[seat];
    // A tipped cup lies on its side: it takes no tea until it is wiped up.
    if (r.sips > 2 || r.state == kCupTipped) return true;
    // A cup with one or two sips left accepts only the tea it already holds, while an empty one
    // takes either.
    if (r.sips > 0 && r.drink != teapot->getTag()) return true;
    r.drink = teapot->getTag();
    if (pouring) return true;
    pouring = true;
    pourCup = cup;
    // Untouchable while it fills: a spill now would be undone by the fill's end.
    cup->setEnabled(false, true);
    // Shifts the teapot by the gap between its guadian bone and pourPoint. With the teapot at
    // (300, 400), the bone at (260, 430) and pourPoint at (200, 350) the target is (240, 320),
    // which brings the bone onto the point.
    const Vec2 world = teapot->getPositionWorld() - teapot->getBoneWorldPosition("guadian") + pourPoint;
    teapot->runAction(engine::MoveTo::create(kToSpoutSeconds, node->getParent()->convertToNodeSpace(world)));
    // pouring is already set here, so onTeaPotEnd returns early if ending the touch calls it, and
    // the teapot is not sent home in mid-pour.
    if (event && event->touch) teapot->endThisTouch(event->touch);
    if (KQSkeletonAnimation* image = skeletonOf(p001::followerOf(teapot))) {
        // The pour loop starts from the tilt's end, where the tilt is still the one that ended.
        image->playAnimation("aniAction01", false);
    }
    KQSkeletonAnimation* guest = seat < static_cast<int>(guests.size()) ? guests[seat] : nullptr;
    const int wish = guest ? static_cast<int>(guest->getUserTag()) : kNoWish;
    if (wish == kWishTeapot1 || wish == kWishTeapot2) {
        PlayNpcHappyOrAngryAni(guest, wish == static_cast<int>(teapot->getUserTag()), true);
        ShowPubleWannaThings(kNoWish, guest, thinkBubbles[seat]);
    }
    return true;
}

// Moves the pour on as the image's animations end: aniAction01 starts the loop and the fill, the
// fill's end plays aniAction02 and queues aniActiondown, and the end of aniActiondown sends the
// teapot home. Other names pass through with no effect.
void P001::onTeaPotComplete(int track, int, KQSkeletonAnimation* image) {
    if (!image) return;
    const std::string ended = image->getPlayingAnimationName(track);
    if (ended == "aniAction01") image->playAnimation("aniActionidle", true);
    if (ended == "aniAction01" && pourCup) {
        Common::sound.play("P001:012");
        KQSkeletonAnimation* cup = pourCup;
        CupRecord* r = cupRecordOf(cup);
        if (!r) return;
        const float d = GameUtils::getAnimationDuration(cup, "aniUp");
        // A sip leaves the cup's clock held.
        cup->resumeAllAnimation(1);
        // An empty cup takes the tea's skin and fills from the start. The skin's name is kept as
        // the user string, from which onTeaCupMove dresses the drag image.
        if (r->sips == 0) {
            const char* skin = image->getTag() == 0 ? "A" : "B";
            cup->setUserString(skin);
            cup->setSkin(skin);
            cup->playAnimation("aniUp", false);
            cup->update(0);
        } else {
            // A top-up starts at the level left in the cup. If aniUp lasts 3 s and one sip is
            // gone, it starts at 2 s, yet the callback below still waits the full 3 s.
            cup->seekAnimation(cup->playAnimation("aniUp", false), r->fill);
        }
        engine::RefPtr<KQSkeletonAnimation> heldCup(cup);
        engine::RefPtr<KQSkeletonAnimation> heldImage(image);
        engine::Action* fill = engine::Sequence::create(
            engine::DelayTime::create(d), engine::CallFunc::create([this, heldCup, heldImage, r, d] {
                r->state = kCupFilled;
                r->sips = static_cast<int>(kSipsPerCup);
                if (step != kClearing) heldCup->setEnabled(true, true);
                heldImage->setUserString("");
                // fill is the tea level as seconds into aniUp, so the whole length means a full
                // cup.
                r->fill = d;
                if (heldImage->getPlayingAnimationName(0) == "aniActionidle") {
                    if (Common::sound.isPlaying("P001:012")) Common::sound.stop("P001:012");
                    heldImage->playAnimation("aniAction02", false);
                    heldImage->addAnimation("aniActiondown", false);
                }
            }),
            nullptr);
        fill->setTag(kTagHint);
        pourLayer->runAction(fill);
        GameUtils::playParticleToNode(getSceneJson(), "particles/smoke.plist", image->getBoneWorldPosition("guadian"),
                                      false, kZParticles);
        runActionDelay(kSteamSoundDelay, [] { Common::sound.play("P001:047"); });
        return;
    }
    // The put-down ends a pour; a let-go teapot goes home by itself.
    if (ended != "aniActiondown" || !pouring) return;
    pourCup = nullptr;
    pouring = false;
    Common::sound.play("Common:008");
    KQSkeletonAnimation* teapot = skeletonOf(image->getFollowingNode());
    if (!teapot) return;
    teapot->runAction(engine::MoveTo::create(kBackSeconds, teapot->getSavedPosition()));
    teapot->runActionDelay(kBackSeconds, [this, teapot] {
        Common::sound.play("P001:004");
        putTeapotBack(teapot);
    });
}

void P001::putTeapotBack(KQSkeletonAnimation* teapot) {
    if (Node* shadow = teapot->getParent()->getChildByName("shadow")) shadow->setVisible(true);
    teapot->restoreSavedZOrder();
    p001::dropFollower(teapot);
    teapot->setVisible(true);
    // Once the clearing began the teapots stay off.
    if (step != kClearing) teapot->setEnabled(true, true);
}

// Handles a teapot let go without pouring. Since pouring is false, onTeaPotComplete does nothing
// when aniActiondown ends, and the way home is started here instead.
void P001::onTeaPotEnd(Node* node, KQTouchEvent*) {
    KQSkeletonAnimation* teapot = skeletonOf(node);
    if (!teapot || pouring) return;
    teapot->stopActionByTag(kTagHint);
    teapot->setUserString("");
    KQSkeletonAnimation* image = skeletonOf(p001::followerOf(teapot));
    if (image && image->getPlayingAnimationName(0) == "aniAction02") {
        image->addAnimation("aniActiondown", false);
    } else {
        Common::sound.play("Common:008");
        if (image) image->playAnimation("aniActiondown", false);
    }
    teapot->runAction(engine::MoveTo::create(kBackSeconds, teapot->getSavedPosition()));
    teapot->runActionDelay(kBackSeconds, [this, teapot] { putTeapotBack(teapot); });
}

// ---- cups ----

bool P001::onTeaCupTouchAble(Node* node, KQTouchEvent*) {
    KQSkeletonAnimation* cup = skeletonOf(node);
    CupRecord* r = cupRecordOf(cup);
    if (!r) return false;
    Common::sound.play("P001:003");
    moved = false;
    // A release removes its drag image only after kBackSeconds, so a quick new touch may still
    // find it. It has to go, because onTeaCupEnd takes a follower as the sign of a drag.
    p001::dropFollower(cup);
    if (r->sips == 0 || r->state == kCupTipped) return false;
    // A draw of 0.05 tips the cup and one of 0.1 does not.
    if (p001::randomUnit() >= kSpillChance) return true;
    showCupShadow(cup, false);
    Common::sound.play("P001:015");
    r->state = kCupTipped;
    cup->resumeAllAnimation(1);
    cup->playAnimation("aniUp0", false);
    r->fill = 0;
    r->sips = 0;
    cup->runAction(engine::RotateBy::create(kTipSeconds, kTipAngle));
    MakeOneCleanPuble(cup);
    r->rubs = kRubs;
    if (currentTissueBox)
        Interaction::tip(currentTissueBox, 0, kTissueTipDelay, 0, true, kTissueTipDelay, 1.0f, nullptr, nullptr);
    return false;
}

bool P001::onTeaCupMove(Node* node, KQTouchEvent* event) {
    KQSkeletonAnimation* cup = skeletonOf(node);
    CupRecord* r = cupRecordOf(cup);
    if (!r || !event->touch) return false;
    moved = true;
    cup->setPositionWorld(event->touch->getLocation() + kCupOffset);
    // The drag image is made on the first move, not on touch, which is how onTeaCupEnd tells a
    // drag from a tap.
    if (!p001::followerOf(cup)) {
        showCupShadow(cup, false);
        p001::makeFollower(cup, getSceneJson(), kZDragImage);
    }
    KQSkeletonAnimation* image = skeletonOf(p001::followerOf(cup));
    // Empty user data marks a new image, so it is dressed and set to the cup's level once.
    // Repeating this on later moves would rewind and pause a sip being played on it.
    if (image && !image->getUserData()) {
        image->setUserData(r);
        if (!cup->getUserString().empty()) image->setSkin(cup->getUserString());
        holdReversedAt(image, r->fill);
    }
    cupOverMouth = false;
    const auto at = std::find(guestCups.begin(), guestCups.end(), cup);
    const size_t seat = static_cast<size_t>(at - guestCups.begin());
    if (image && seat < mouthAreas.size()) {
        const Vec2 c = cup->getPositionWorld();
        // With the cup at (370, 280) this covers x 330 to 430 and y 280 to 360.
        const engine::Rect around(c.x - 40, c.y, 100, 80);
        if (mouthAreas[seat]->getContentRectInWorld().intersectsRect(around)) {
            cupOverMouth = true;
            TeaCupDownOnceUp(image);
        }
    }
    return false;
}

// A drag only carries the cup home, since its sips are taken over the mouth; a tap takes one sip
// on the cup itself. Clearing cupOverMouth keeps a sip in progress from starting another.
void P001::onTeaCupEnd(Node* node, KQTouchEvent*) {
    KQSkeletonAnimation* cup = skeletonOf(node);
    if (!cup) return;
    if (p001::followerOf(cup)) {
        Common::sound.play("Common:008");
        cup->runAction(engine::MoveTo::create(kBackSeconds, cup->getSavedPosition()));
        cup->runActionDelay(kBackSeconds, [cup] {
            showCupShadow(cup, true);
            p001::dropFollower(cup);
        });
    } else {
        TeaCupDownOnceUp(cup);
    }
    cupOverMouth = false;
}

// Takes one sip by playing aniUp backwards, on the drag image and its cup together or on the cup
// alone after a tap. The kTagSip action on the scene's layout allows one sip at a time for the
// whole table.
void P001::TeaCupDownOnceUp(KQSkeletonAnimation* sipper) {
    CupRecord* r = cupRecordOf(sipper);
    KQLayerJson* layout = getSceneJson();
    if (!r || r->sips < 1 || layout->getActionByTag(kTagSip)) return;
    drinking = true;
    // The sip holds both the one it plays on and the cup that one follows: the cup's release
    // removes its drag image before the sip is over.
    engine::RefPtr<KQSkeletonAnimation> held(sipper);
    engine::RefPtr<KQSkeletonAnimation> followed(skeletonOf(sipper->getFollowingNode()));
    if (!followed) sipper->setEnabled(false, true);
    sipper->seekAnimation(sipper->playAnimationReverse("aniUp", false), r->fill);
    // If aniUp lasts 3 s, a full cup goes from 3 to 2 to 1, one second a sip. On the last sip t
    // equals fill, so fill is left for the callback to set to 0.
    const float t = std::min(GameUtils::getAnimationDuration(sipper, "aniUp") / 3, r->fill);
    PlayNpcProudAni(followed ? followed.get() : sipper);
    // This has to use fill before it is lowered, so that both start from the same level.
    if (followed) followed->seekAnimation(followed->playAnimationReverse("aniUp", false), r->fill);
    if (r->fill > t) r->fill -= t;
    --r->sips;
    engine::Action* sip = engine::Sequence::create(
        engine::DelayTime::create(t), engine::CallFunc::create([this, held, followed, r] {
            engine::log("play over once");
            drinking = false;
            // A cup that is being poured into stays disabled until its fill ends.
            if (step != kClearing && held.get() != pourCup) held->setEnabled(true, true);
            if (r->sips == 0) {
                r->fill = 0;
                return;
            }
            held->pauseAllAnimation();
            if (followed) followed->pauseAllAnimation();
            // The next sip waits until this sequence can leave the layout; started while it is
            // still there, it would be refused by the kTagSip test.
            if (cupOverMouth) runActionDelay(kNextSipDelay, [this, held] { TeaCupDownOnceUp(held.get()); });
        }),
        nullptr);
    sip->setTag(kTagSip);
    layout->runAction(sip);
}
