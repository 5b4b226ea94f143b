// The paper book (type and colour), the four slits cut with the scissors and the four
// corners folded to the centre.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/common/common.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/skeleton/animation_state.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/qd_clipping_node.h"
#include "play/utils/rh_ani_types.h"
#include "play/utils/tip_arrow_sprite.h"
#include "scenes/p003_01/p003_01.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_action.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kChangeParticle = "particles/change02.plist";
// The colour icons' first-touch marks come first, then the left and right arrows.
constexpr int kArrowMark = P003_01::kPaperColours;
// Scissors i is set up this far beyond its corner point.
const Vec2 kScissorsRest[P003_01::kCorners] = {
    {P003_01::kScissorsOut, P003_01::kScissorsOut},
    {P003_01::kScissorsOut, -P003_01::kScissorsOut},
    {-P003_01::kScissorsOut, -P003_01::kScissorsOut},
    {-P003_01::kScissorsOut, P003_01::kScissorsOut}};
// The fold's nudge per corner skeleton index.
const Vec2 kFoldNudge[P003_01::kCorners] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

// Turns a node's tag into an array index. A null node or a tag outside 0 to count - 1 gives -1,
// which the callers treat as a touch to ignore.
int tagIndex(Node* node, int count) {
    const int tag = node ? node->getTag() : -1;
    return tag >= 0 && tag < count ? tag : -1;
}

}  // namespace

// ---- set-up ----

void P003_01::initClippingNode() {
    for (int t = 0; t < kPaperTypes; ++t) {
        auto* page = dynamic_cast<KQLayer*>(m_layerBook->getChildByName(named("layer_show%02d", t + 1)));
        m_bookPages[t] = page;
        if (!page) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: the book lacks page %d", __func__, t + 1);
            continue;
        }
        for (int s = 0; s < kCorners; ++s) {
            Node* sheet = page->getChildByName(named("layer_01_%d", s + 1));
            auto* back = dynamic_cast<KQSprite*>(sheet ? sheet->getChildByName("back") : nullptr);
            // Stored before the check on the back, so a sheet without a back still changes its
            // front.
            m_sheetFronts[t][s] = dynamic_cast<KQSprite*>(sheet ? sheet->getChildByName("front") : nullptr);
            if (!back) continue;
            back->setVisible(false);
            QDClippingNode* clip = QDClippingNode::create(back, false);
            if (!clip) continue;
            // The clipping node takes over the back's position, which is why the copy inside it
            // sits at zero.
            clip->setPosition(back->getPosition());
            sheet->addChild(clip, back->getLocalZOrder() + 1);
            KQSprite* copy = KQSprite::create(back->getSpriteFileName(), true);
            if (!copy) continue;
            copy->setAnchorPoint(back->getAnchorPoint());
            copy->setPosition(Vec2::ZERO);
            clip->getContentLayer()->addChild(copy);
            m_sheetBacks[t][s] = copy;
        }
    }
}

// Finds the controls for choosing the paper and attaches their handlers. An icon's tag is its
// colour index and also its place in m_iconTouched.
void P003_01::initPaperNodes() {
    KQLayerJson* json = getSceneJson();
    m_layerColorIcon = dynamic_cast<KQLayer*>(m_layerBook->getChildByName("layer_colorIcon"));
    m_particleNode = m_layerBook->getChildByName("particle_node");
    if (KQLayer* type = json->getSubLayer("layer_type"))
        m_bookType = dynamic_cast<KQSprite*>(type->getChildByName("book_type"));
    for (int i = 0; i < kPaperColours && m_layerColorIcon; ++i) {
        auto* icon = dynamic_cast<KQSprite*>(m_layerColorIcon->getChildByName(named("book_colorIcon_%02d", i + 1)));
        m_colorLights[i] = dynamic_cast<KQSprite*>(m_layerColorIcon->getChildByName(named("book_color_light_%02d", i + 1)));
        if (m_colorLights[i]) m_colorLights[i]->setVisible(false);
        m_colorIcons[i] = icon;
        if (!icon) continue;
        icon->setTag(i);
        icon->noClickMoveEffect();
        icon->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onColorIconTouchAble(n, e); });
        icon->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onColorIconWillMoveTo(n, e); });
        icon->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onColorIconTouchEnded(n, e); });
    }
    // Index 0 is the left arrow and 1 the right. The marks for the hints and the click handlers
    // below rely on this order.
    const char* arrows[2] = {"button_arrowLeft", "button_arrowRight"};
    for (int a = 0; a < 2; ++a) {
        KQSprite* arrow = json->getSubSprite(arrows[a]);
        m_arrowButtons[a] = arrow;
        if (!arrow) continue;
        arrow->noClickMoveEffect();
        arrow->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onButtonTouchAble(n, e); });
        arrow->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onButtonWillMoveTo(n, e); });
        // Touch and click are handled apart: the touch marks the arrow as used and stops the
        // hints, and the click changes the paper type.
        arrow->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onButtonTouchEnded(n, e); });
        if (a == 0)
            arrow->setOnClick([this](Node* n, KQTouchEvent* e) { onArrowLeftClick(n, e); });
        else
            arrow->setOnClick([this](Node* n, KQTouchEvent* e) { onArrowRightClick(n, e); });
    }
}

// Sets up the scissors outside their corners, invisible, and queues those that exist for
// randomShowScissors. Missing scissors are logged and left out of the queue, so the cutting step
// goes on with the others. m_cornerPoints must be filled before this runs.
void P003_01::initScissors() {
    KQLayerJson* json = getSceneJson();
    m_scissorsToShow.clear();
    for (int i = 0; i < kCorners; ++i) {
        auto* scissors = dynamic_cast<KQLayer*>(m_aniWindmill->getChildByName(named("layer_scissors%02d", i + 1)));
        m_scissors[i] = scissors;
        if (!scissors) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: the windmill lacks scissors %d", __func__, i + 1);
            continue;
        }
        m_scissorsSkeletons[i] = dynamic_cast<KQSkeletonAnimation*>(scissors->getChildByName(named("ani_scissors%02d", i + 1)));
        // Lets the fades set on the layer reach the skeleton inside it.
        scissors->setCascadeOpacityEnabled(true);
        scissors->setVisible(false);
        scissors->setOpacity(0);
        scissors->setTag(i);
        scissors->noClickMoveEffect();
        scissors->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onScissorsTouchAble(n, e); });
        scissors->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onScissorsWillMoveTo(n, e); });
        scissors->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onScissorsTouchEnded(n, e); });
        // Corner points are world coordinates, while the scissors are children of the windmill,
        // hence the conversion.
        scissors->setPosition(m_aniWindmill->convertToNodeSpace(m_cornerPoints[i] + kScissorsRest[i]));
        m_scissorsToShow.push_back(scissors);
    }
    m_scissorsArrow = TipArrowSprite::create(kArrowImage, Vec2::ZERO, 0, 1.0f);
    if (m_scissorsArrow) {
        // The arrow hangs in the scene layout, not in the windmill, so its position has to be
        // converted each time scissors are shown.
        json->addChild(m_scissorsArrow, kParticleZ);
        m_scissorsArrow->setVisible(false);
    }
}

// ---- the paper ----

void P003_01::showPaper(int type, int colour) {
    if (type < 0 || type >= kPaperTypes) return;
    for (int t = 0; t < kPaperTypes; ++t)
        if (m_bookPages[t]) m_bookPages[t]->setVisible(t == type);
    const std::string back = colour < 0 ? named("game/p003_windmill/book/book_type_%02d.png", type + 1)
                                        : named("game/p003_windmill/book/book_colorItem_down_%02d.png", colour + 1);
    const std::string front =
        colour < 0 ? std::string("game/p003_windmill/book/book_colorItem_up.png") : named("game/p003_windmill/book/book_colorItem_up_%02d.png", colour + 1);
    for (int s = 0; s < kCorners; ++s) {
        if (m_sheetBacks[type][s]) m_sheetBacks[type][s]->loadSpriteTexture(back, false, true);
        if (m_sheetFronts[type][s]) m_sheetFronts[type][s]->loadSpriteTexture(front, false, true);
    }
    // The title pictures continue the numbering of the backs: type 0 has book_type_01.png as its
    // back and book_type_04.png as its title.
    if (m_bookType) m_bookType->loadSpriteTexture(named("game/p003_windmill/book/book_type_%02d.png", type + 4), false, true);
}

void P003_01::showColorIcon(int index) {
    for (int i = 0; i < kPaperColours; ++i)
        if (m_colorLights[i]) m_colorLights[i]->setVisible(i == index);
}

// Carries the chosen paper over to the windmill's skeletons. Type 0 and colour 2 give
// muban1_yanse03.png for the corners and shang03.png for the sails. A colour must have been
// chosen, since -1 would ask for number 00.
void P003_01::setPaperSkin() {
    m_downSkins.clear();
    m_upSkins.clear();
    for (int k = 1; k <= kCorners; ++k) {
        auto* down = dynamic_cast<KQSkeletonAnimation*>(m_aniWindmill->getChildByName(named("%02d_down_%02d", k, 1)));
        auto* up = dynamic_cast<KQSkeletonAnimation*>(m_aniWindmill->getChildByName(named("%02d_up_%02d", k, 1)));
        // A missing skeleton is stored as null rather than left out, so that index k - 1 goes on
        // meaning the same corner.
        m_downSkins.push_back(down);
        m_upSkins.push_back(up);
        const std::string paper =
            named("game/p003_windmill/fengche/muban%d_yanse%02d.png", m_iPaperType + 1, m_iPaperColor + 1);
        const std::string sail = named("game/p003_windmill/fengche/shang%02d.png", m_iPaperColor + 1);
        if (down) {
            down->setVisible(true);
            // A failed texture change is logged and the loop goes on, leaving that corner with its
            // earlier look.
            if (!down->setSlotAttachmentTexture("yepian03", paper))
                engine::logf(engine::LogLevel::Warn, kTag, "%s: corner %d does not show %s", __func__, k, paper.c_str());
        }
        if (up) {
            up->setVisible(true);
            if (!up->setSlotAttachmentTexture("yepian00", sail))
                engine::logf(engine::LogLevel::Warn, kTag, "%s: sail %d does not show %s", __func__, k, sail.c_str());
        }
        if (auto* sail = dynamic_cast<KQSprite*>(m_aniWindmill->getChildByName(named("mase_down%d_%02d", 1, k))))
            sail->loadSpriteTexture(named("game/p003_windmill/muban%d.png", m_iPaperType + 1), false, true);
    }
}

// ---- the paper-choice hints ----

void P003_01::startRandomIcon() {
    stopRandomIcon();
    auto* hint = engine::RepeatForever::create(
        Sequence::create(DelayTime::create(3.0f), CallFunc::create([this] { playIconTip(0); }), nullptr));
    hint->setTag(kTagIconHint);
    runAction(hint);
}

// Ends the loop and also the pulses already running, which would otherwise go on after the touch.
void P003_01::stopRandomIcon() {
    stopActionByTag(kTagIconHint);
    stopAllIconTip();
}

void P003_01::stopAllIconTip() {
    for (KQSprite* icon : m_colorIcons)
        if (icon) Interaction::stopTip(icon);
    for (KQSprite* arrow : m_arrowButtons)
        if (arrow) Interaction::stopTip(arrow);
}

// Pulses either the colour icons or the arrows. A group is finished once one of its members has
// been touched, and with both finished there are no more hints. If icon 2 was touched but no
// arrow, a draw of group 0 switches to group 1 and both arrows pulse.
void P003_01::playIconTip(float delay) {
    const bool iconTouched = std::any_of(m_iconTouched.begin(), m_iconTouched.begin() + kArrowMark, [](bool b) { return b; });
    const bool arrowTouched = m_iconTouched[kArrowMark] || m_iconTouched[kArrowMark + 1];
    if (iconTouched && arrowTouched) return;
    int group = KQUtils::randomInt(2);
    if ((group == 0 && iconTouched) || (group == 1 && arrowTouched)) group = 1 - group;
    // Marks below kArrowMark belong to the colour icons and the two from kArrowMark on to the
    // arrows.
    const int first = group == 0 ? 0 : kArrowMark;
    const int last = group == 0 ? kArrowMark : kArrowMark + 2;
    for (int i = first; i < last; ++i) {
        KQSprite* node = i < kArrowMark ? m_colorIcons[i] : m_arrowButtons[i - kArrowMark];
        if (node && !m_iconTouched[i])
            Interaction::tip(node, RHAniTypeTipScalePulse, delay, 0, false, 3.0f, 1.0f, nullptr, nullptr);
    }
}

// ---- colour icons and arrows ----

bool P003_01::onColorIconTouchAble(Node* node, KQTouchEvent* /*event*/) {
    const int tag = tagIndex(node, kPaperColours);
    if (tag < 0 || m_iStep != 2) return false;
    Common::sound.play("P003:004");
    if (tag != m_iPaperColor) {
        m_iconTouched[tag] = true;
        stopRandomIcon();
        showColorIcon(tag);
        m_iPaperColor = tag;
        showPaper(m_iPaperType, m_iPaperColor);
        m_aniWindmill->setVisible(true);
        showNextButton();
        if (m_particleNode) GameUtils::playParticle(m_particleNode, kChangeParticle, Vec2::ZERO, kParticleZ, true);
    }
    return true;
}

// The icons stay in place, so the move is turned down.
bool P003_01::onColorIconWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onColorIconTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {
    // A touch that outlives the paper choice must not bring the hints back.
    if (m_iStep == 2) startRandomIcon();
}

// Records which arrow was used and silences the hints. They start again in changePaperType, after
// the click.
bool P003_01::onButtonTouchAble(Node* node, KQTouchEvent* /*event*/) {
    if (m_iStep != 2) return false;
    m_iconTouched[kArrowMark + (node == m_arrowButtons[1] ? 1 : 0)] = true;
    stopRandomIcon();
    // Lower case: the sound table has no such key, so this touch is silent.
    Common::sound.play("p003:003");
    return true;
}

bool P003_01::onButtonWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onButtonTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

// Adding kPaperTypes - 1 is one step back under the remainder: type 1 becomes 0, and 0 becomes the
// last type. Subtracting one instead would give -1 at type 0.
void P003_01::onArrowLeftClick(Node* /*node*/, KQTouchEvent* /*event*/) { changePaperType(kPaperTypes - 1); }

void P003_01::onArrowRightClick(Node* /*node*/, KQTouchEvent* /*event*/) { changePaperType(1); }

// Steps through the paper types in a circle and keeps the chosen colour. The step is checked again
// because a click may arrive after the paper choice has ended.
void P003_01::changePaperType(int by) {
    if (m_iStep != 2) return;
    Common::sound.play("P003:003");
    m_iPaperType = (m_iPaperType + by) % kPaperTypes;
    showPaper(m_iPaperType, m_iPaperColor);
    if (m_particleNode) GameUtils::playParticle(m_particleNode, kChangeParticle, Vec2::ZERO, kParticleZ, true);
    startRandomIcon();
}

// ---- the scissors ----

void P003_01::randomShowScissors(bool shuffle) {
    if (m_scissorsToShow.empty()) return;
    if (shuffle) {
        // Entry i trades places with a random entry from 0 to i. With three left, entry 1 draws
        // from slots 0 and 1, then entry 2 from slots 0 to 2.
        for (size_t i = 1; i < m_scissorsToShow.size(); ++i)
            std::swap(m_scissorsToShow[i], m_scissorsToShow[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(i) + 1))]);
    }
    KQLayer* scissors = m_scissorsToShow.front();
    m_scissorsToShow.erase(m_scissorsToShow.begin());
    const int index = tagIndex(scissors, kCorners);
    if (index < 0) return;
    // No touch during the 0.3 second flight; the action after it enables the scissors again. A
    // drag begun earlier would compete with the move.
    scissors->setEnabled(false, true);
    scissors->setVisible(true);
    Common::sound.play("Common:move");
    const Vec2 target = m_aniWindmill->convertToNodeSpace(m_cornerPoints[index]);
    scissors->runAction(Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(0.3f, target), engine::FadeIn::create(0.3f), nullptr),
        KQActionSetEnabled::create(true, true), CallFunc::create([this, scissors, index] {
            if (!m_scissorsArrow) return;
            m_scissorsArrow->updateRotation(kScissorsArrowDegree[index]);
            m_scissorsArrow->resetMoveDistance(200);
            Node* parent = m_scissorsArrow->getParent();
            // Scissors and arrow have different parents, so the position passes through world
            // space.
            m_scissorsArrow->updatePosition(parent->convertToNodeSpace(scissors->getPositionWorld()));
            playButtonArrowTip(1);
        }),
        nullptr));
}

// Tells whether a point lies on the centre's side of the start, for both cutting and folding.
// Corner 0 needs x and y to fall, corner 2 needs both to rise. The comparisons are strict, so a
// drag exactly along one axis is refused.
bool P003_01::isRightMoveScissors(int index, const Vec2& point, const Vec2& start) {
    switch (index) {
    case 0: return point.x < start.x && point.y < start.y;
    case 1: return point.x < start.x && point.y > start.y;
    case 2: return point.x > start.x && point.y > start.y;
    case 3: return point.x > start.x && point.y < start.y;
    default: return false;
    }
}

// Moves the scissors along the straight line from corner to centre: x changes by the step and y
// follows from the line. With corner (300, 300) and centre (100, 100) the slope is 1, and a step
// of 2 leads from x = 300 to (298, 298). Corner and centre must differ in x, or the slope divides
// by zero.
Vec2 P003_01::getMoveOffset(int index, const Vec2& position, float step) const {
    const Vec2& corner = m_cornerPoints[index & 3];
    const float x = index == 0 || index == 1 ? position.x - step : position.x + step;
    const float slope = (corner.y - m_centre.y) / (corner.x - m_centre.x);
    return Vec2(x, slope * x - slope * m_centre.x + m_centre.y);
}

// Measures how far the scissors have come from their corner, shows the slit opened by that much
// and reports whether the cut is complete. Progress comes from the position of the scissors, so a
// cut that was let go continues where it stopped.
bool P003_01::isEndCut(int index, Node* scissors) {
    if (index < 0 || index >= kCorners || !scissors) return false;
    const Vec2& corner = m_cornerPoints[index];
    const float full = kCutShare * corner.distance(m_centre);
    const float done = corner.distance(scissors->getParent()->convertToWorldSpace(scissors->getPosition()));
    // The corner skeletons are numbered one behind the corner points: point 0 belongs to skeleton
    // 3, point 1 to skeleton 0.
    if (KQSkeletonAnimation* slit = getDownSkin((index + 3) % kCorners)) {
        if (engine::skel::TrackEntry* entry = slit->playAnimation("aniClick01", false, 0)) {
            const float end = entry->getEndTime();
            // The animation serves as a progress scale and does not run by itself. With an end
            // time of 1 second and a full cut of 150, a distance of 75 shows the frame at 0.5
            // seconds. The minimum keeps an overshoot on the last frame.
            slit->seekAnimation(entry, std::min(end, full > 0 ? end * done / full : end));
            slit->pauseAnimation(entry);
        }
    }
    // The scissors advance in small steps, so being within one unit of the full length also
    // counts: 149 of 150 is done.
    return done >= full || std::fabs(done - full) <= 1;
}

// Leaves the blades on the last frame of their animation instead of wherever the finger let go.
void P003_01::stopScissorsAni(KQSkeletonAnimation* skeleton) {
    if (!skeleton) return;
    skeleton->stopAllAnimation();
    if (engine::skel::TrackEntry* entry = skeleton->playAnimation("aniClick", false, 0))
        skeleton->seekAnimation(entry, entry->getEndTime());
}

// Stops a running tip before starting the new one, so that repeated calls do not overlap. The
// delay is 1 when scissors arrive and 3 after an unfinished cut.
void P003_01::playButtonArrowTip(float delay) {
    if (!m_scissorsArrow) return;
    m_scissorsArrow->stopTipAni();
    m_scissorsArrow->setVisible(true);
    m_scissorsArrow->playTipAni(RHAniTypeArrowSlide, true, delay, 3.0f, 1.0f);
}

void P003_01::stopButtonArrowTip() {
    if (!m_scissorsArrow) return;
    m_scissorsArrow->stopTipAni();
    m_scissorsArrow->setVisible(false);
}

// Notes where the touch began, since the direction of the cut is judged from that point and not
// from the corner.
bool P003_01::onScissorsTouchAble(Node* node, KQTouchEvent* event) {
    const int index = tagIndex(node, kCorners);
    if (index < 0 || !event || !event->touch) return false;
    m_cutDone[index] = false;
    m_cutStart = event->touch->getLocation();
    stopButtonArrowTip();
    return true;
}

// Drives the scissors along the cutting line. The finger gives direction and pace, but the
// scissors do not follow it exactly. Once the cut is done, further moves in the same touch are
// ignored.
bool P003_01::onScissorsWillMoveTo(Node* node, KQTouchEvent* event) {
    const int index = tagIndex(node, kCorners);
    if (index < 0 || !event || !event->touch || m_cutDone[index]) return false;
    const Vec2 point = event->touch->getLocation();
    const Vec2 previous = event->touch->getPreviousLocation();
    if (!isRightMoveScissors(index, point, m_cutStart)) return false;
    // Moves of 2 or more count as 2, which keeps a fast swipe from finishing the cut at once.
    // Shorter ones use the horizontal part: a move of 1.5 that shifts x by 0.4 advances 0.4.
    const float step = point.distance(previous) >= 2 ? 2.0f : std::fabs(previous.x - point.x);
    if (!Common::sound.isPlaying("P003:001")) Common::sound.play("P003:001");
    if (KQSkeletonAnimation* skeleton = m_scissorsSkeletons[index]) {
        // Restarted only after finishing, or the frequent move events would hold the blades at the
        // first frame.
        if (skeleton->getPlayingAnimationName(0) != "aniClick" || skeleton->isSkeletonAniCompleted(0))
            skeleton->playAnimation("aniClick", false, 0);
    }
    const Vec2 world = node->getParent()->convertToWorldSpace(node->getPosition());
    node->setPosition(node->getParent()->convertToNodeSpace(getMoveOffset(index, world, step)));
    if (isEndCut(index, node)) {
        m_scissors[index]->setEnabled(false, true);
        // Has to be set before the touch is ended, because onScissorsTouchEnded reads it to tell a
        // finished cut from an abandoned one.
        m_cutDone[index] = true;
        m_scissors[index]->endThisTouch(event->touch);
    }
    return false;
}

// After an unfinished cut the arrow returns and the scissors wait for another try. After a
// finished one they fade out, and the callback brings the next pair or, with the queue empty,
// moves on. The step check there prevents advancing from a later step.
void P003_01::onScissorsTouchEnded(Node* node, KQTouchEvent* /*event*/) {
    const int index = tagIndex(node, kCorners);
    if (index < 0) return;
    if (!m_cutDone[index]) {
        stopScissorsAni(m_scissorsSkeletons[index]);
        playButtonArrowTip(3);
        return;
    }
    node->runAction(Sequence::create(DelayTime::create(0.2f), engine::FadeOut::create(0.3f), CallFunc::create([this] {
                                         if (!m_scissorsToShow.empty())
                                             randomShowScissors(true);
                                         else if (m_iStep == 3)
                                             nextStep();
                                     }),
                                     nullptr));
}

// ---- folding ----

bool P003_01::playFingerMoveTip() {
    for (int j = 0; j < kCorners; ++j) {
        if (m_cornerFolded[j]) continue;
        // Skeleton j belongs to corner point j + 1, the reverse of the + 3 used elsewhere:
        // skeleton 3 leads to point 0.
        playFingerTip(m_cornerPoints[(j + 1) % kCorners], m_centre, 3, 5, true, 0, 300);
        return true;
    }
    return false;
}

// Finds the corner point whose circle contains the touch, rim included, and leaves out corners
// already folded. The result counts corner points, while m_cornerFolded counts skeletons. It is -1
// when no corner fits.
int P003_01::getFingerClickPointIndex(const Vec2& point) const {
    for (int i = 0; i < kCorners; ++i)
        if (m_cornerPoints[i].distance(point) <= kCornerRadius && !m_cornerFolded[(i + 3) % kCorners]) return i;
    return -1;
}

int P003_01::getOtherDegreeIndex(int index) { return (index + 2) % kCorners; }

// Shifts a point diagonally by the nudge of one corner skeleton. For index 0 and amount 1, (100,
// 200) becomes (99, 199).
Vec2 P003_01::getChangedPos(int index, const Vec2& point, float amount) {
    return point + kFoldNudge[index & 3] * amount;
}

// Shows sail and corner folded as far as the finger has come and marks the corner once the
// distance is reached. The track entries are kept in m_sailEntry and m_cornerEntry so that
// playAniBack can run the same animations backwards.
bool P003_01::isEndFold(int index, const Vec2& point, KQSkeletonAnimation* sail, KQSkeletonAnimation* corner) {
    // The distance needed depends on where the touch began, so a start nearer to the centre needs
    // a shorter drag.
    const float full = kFoldShare * m_foldStart.distance(m_centre);
    float done = m_foldStart.distance(point);
    // Within the dead zone the paper stays flat, so a slight tremble does not lift it.
    if (done < kFoldDeadZone) done = 0;
    engine::skel::TrackEntry** entries[2] = {&m_sailEntry, &m_cornerEntry};
    KQSkeletonAnimation* skins[2] = {sail, corner};
    for (int n = 0; n < 2; ++n) {
        *entries[n] = nullptr;
        if (!skins[n]) continue;
        engine::skel::TrackEntry* entry = skins[n]->playAnimation("aniClick02", false, 0);
        if (!entry) continue;
        const float end = entry->getEndTime();
        // With an end time of 2 seconds and a full distance of 120, a drag of 60 shows the frame
        // at 1 second. The clamp holds longer drags at the end.
        skins[n]->seekAnimation(entry, std::clamp(full > 0 ? end * done / full : end, 0.0f, end));
        skins[n]->pauseAnimation(entry);
        *entries[n] = entry;
    }
    if (done < full) return false;
    // Must happen before the caller ends the touch: onFoldTouchEnded decides by this flag between
    // folding back and going on.
    m_cornerFolded[(index + 3) % kCorners] = true;
    return true;
}

void P003_01::playAniBack(KQSkeletonAnimation* sail, KQSkeletonAnimation* corner) {
    // A touch that never passed the direction test has nothing to play back.
    if (sail && m_sailEntry) sail->resumeAnimation(m_sailEntry, -1);
    if (corner && m_cornerEntry) corner->resumeAnimation(m_cornerEntry, -1);
}

// Accepts a touch that starts at an unfolded corner and clears what the previous fold left behind.
// The entries are emptied too, or playAniBack could act on those of another corner.
bool P003_01::onFoldTouchAble(Node* /*node*/, KQTouchEvent* event) {
    if (!event || !event->touch) return false;
    const Vec2 point = event->touch->getLocation();
    const int index = getFingerClickPointIndex(point);
    if (index < 0) return false;
    m_foldStart = point;
    m_iFoldIndex = index;
    m_sailEntry = nullptr;
    m_cornerEntry = nullptr;
    m_bWentBack = false;
    m_bLeftCircle = false;
    m_bFoldSoundPlayed = false;
    return true;
}

// Follows the finger in one of three ways. The wrong direction folds the paper back but keeps the
// touch, a direction close to the diagonal folds it further, and anything else is tolerated until
// the finger has left the corner's circle.
void P003_01::onFoldWillMoveTo(Node* /*node*/, KQTouchEvent* event) {
    if (m_iFoldIndex < 0 || !event || !event->touch) return;
    const int i = m_iFoldIndex;
    const int j = (i + 3) % kCorners;
    KQSkeletonAnimation* sail = getUpSkin(j);
    KQSkeletonAnimation* corner = getDownSkin(j);
    Vec2 point = event->touch->getLocation();
    const Vec2 previous = event->touch->getPreviousLocation();
    const float angle = KQUtils::twoPointDegreeNormal(point, m_foldStart);
    // The finger may turn round and resume the same fold, so the touch is not ended here.
    // m_bWentBack records that the way back is already playing.
    if (!isRightMoveScissors(i, point, m_foldStart)) {
        m_bWentBack = true;
        playAniBack(sail, corner);
        return;
    }
    if (!m_bFoldSoundPlayed) {
        m_bFoldSoundPlayed = true;
        Common::sound.stop("P003:002");
        Common::sound.play("P003:002");
    }
    // The angle may match the corner's own direction or that of the opposite corner, so the line
    // counts whichever way it is measured.
    if (KQUtils::subDegree(angle, g_pointDegree[i]) <= kFoldAngleSlack ||
        KQUtils::subDegree(angle, g_pointDegree[getOtherDegreeIndex(i)]) <= kFoldAngleSlack) {
        stopFingerTip();
        if (previous.distance(point) >= 2) point = getChangedPos(j, point, 1);
        // The fold is moving forward again, so letting go now has to play it back.
        m_bWentBack = false;
        if (isEndFold(i, point, sail, corner)) getSceneJson()->endThisTouch(event->touch);
        return;
    }
    // The flag holds until the next touch. After the finger has left the circle once, a wrong
    // angle ends the touch even if the finger has come back inside.
    if (point.distance(m_cornerPoints[i]) > kCornerRadius) m_bLeftCircle = true;
    if (m_bLeftCircle) {
        // Set before the touch is ended, so that onFoldTouchEnded does not play the same fold back
        // as well.
        m_bWentBack = true;
        getSceneJson()->endThisTouch(event->touch);
        playAniBack(sail, corner);
        playFingerMoveTip();
    }
}

// Closes a fold. An unfinished one is played back unless that has already happened, and the step
// ends only if this touch folded its corner and no other is left.
void P003_01::onFoldTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {
    if (m_iFoldIndex < 0) return;
    const int j = (m_iFoldIndex + 3) % kCorners;
    // Cleared at once, so that later events without a new touch are ignored; j keeps the corner
    // for the rest of the method.
    m_iFoldIndex = -1;
    Common::sound.stop("P003:002");
    const bool more = playFingerMoveTip();
    if (!m_bWentBack && !m_cornerFolded[j]) playAniBack(getUpSkin(j), getDownSkin(j));
    if (m_cornerFolded[j] && !more) nextStep();
}
