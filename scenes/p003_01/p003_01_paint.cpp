// Painting the sails: the palette and its pen, painting with the finger, the grater and
// the stamps, over four colouring layers.
#include <string>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "play/colouring/draw_layer.h"
#include "play/colouring/kq_pen_hue.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/rh_ani_types.h"
#include "scenes/p003_01/p003_01.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::Sequence;
using engine::Size;
using engine::Vec2;

namespace {

constexpr const char* kTag = "KQUtils";
constexpr const char* kPenName = "pen";
// The pen and the grater each carry a child node of this name. Strokes are drawn at that child's
// position, not at the finger, so a tool without it paints or erases nothing.
constexpr const char* kTip = "touch";
constexpr const char* kWipe = "wipe";
constexpr int kPenZ = 999999;
// Order while the grater hangs directly in the scene layout. It stays below kPenZ, so the pen and
// a dragged stamp's clone draw over it. In its home panel the grater uses kGraterHomeZ instead.
constexpr int kGraterZ = 1000;
constexpr int kGraterHomeZ = 9999;
constexpr int kWipeZ = 999;
// Draw step given to each new pen. The grater swaps it for 1 while it erases and puts the old
// value back afterwards.
constexpr int kPenDrawStep = 3;
// A colouring layer whose canvas is at most this blank counts as done.
constexpr float kDoneBlankShare = 0.8f;
// Hit tests take a size. With one unit by one unit the touch or tool tip counts as a point.
const Size kPointSize(1, 1);

}  // namespace

// ---- set-up ----

void P003_01::initPaintNodes() {
    KQLayerJson* json = getSceneJson();
    // The order of the rows matters: layer_wood04 holds colours 1 to 4 and layer_wood03 colours 5
    // to 8.
    const char* rows[2] = {"layer_wood04", "layer_wood03"};
    for (int r = 0; r < 2; ++r) {
        Node* row = m_layerWood->getChildByName(rows[r]);
        for (int c = 0; c < 4 && row; ++c) {
            // Row 1, column 2 gives n = 1 * 4 + 2 + 1 = 7, so palette_color_07 is stored at index
            // 6 and gets tag 6.
            const int n = r * 4 + c + 1;
            auto* colour = dynamic_cast<KQSprite*>(row->getChildByName(named("palette_color_%02d", n)));
            m_paletteColors[n - 1] = colour;
            if (!colour) continue;
            // The tag is the zero-based colour index. onPaletteColorTouchAble reads it back as the
            // chosen colour and adds one for the texture number.
            colour->setTag(n - 1);
            if (Node* light = colour->getChildByName(named("palette_light_%02d", n))) {
                light->setVisible(false);
                // Keeping the light as the colour's user reference lets showLight switch it
                // without another lookup by name.
                colour->setUserRef(light);
            }
            colour->noClickMoveEffect();
            colour->setOnTouchAble([this](Node* nd, KQTouchEvent* e) { return onPaletteColorTouchAble(nd, e); });
            colour->setOnWillMoveTo([this](Node* nd, KQTouchEvent* e) { return onPaletteColorWillMoveTo(nd, e); });
            colour->setOnTouchEnded([this](Node* nd, KQTouchEvent* e) { onPaletteColorTouchEnded(nd, e); });
        }
    }
    // These pictures stay hidden. showLayer takes name, position and rotation from them to place
    // the colouring layers.
    for (int k = 1; k <= kCorners; ++k) {
        m_sailPictures[k - 1] = dynamic_cast<KQSprite*>(m_aniWindmill->getChildByName(named("mase_down%d_%02d", 1, k)));
        if (m_sailPictures[k - 1]) m_sailPictures[k - 1]->setVisible(false);
        if (Node* more = m_aniWindmill->getChildByName(named("mase_up_%02d", k, 0))) more->setVisible(false);
    }

    m_palettePen = dynamic_cast<KQSprite*>(m_layerWood->getChildByName("palette_pen"));
    if (m_palettePen) {
        m_palettePen->setVisible(false);
        // The pen that the child drags is a clone in the scene layout. The original palette_pen
        // stays hidden in the wood panel and marks the resting place that startPainting reads.
        m_pen = dynamic_cast<KQSprite*>(m_palettePen->cloneToNode(json, kPenZ, false, true));
    }
    if (m_pen) {
        m_pen->setVisible(false);
        m_pen->noClickMoveEffect();
        m_pen->setUserString(kPenName);
        // The pen shares its handlers with the palette colours, which tell the two apart by
        // comparing the node with m_pen.
        m_pen->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onPaletteColorTouchAble(n, e); });
        m_pen->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onPaletteColorWillMoveTo(n, e); });
        m_pen->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onPaletteColorTouchEnded(n, e); });
    } else {
        engine::logf(engine::LogLevel::Warn, kTag, "%s: %s lacks palette_pen", __func__, kLayoutFile);
    }

    // The home panel is remembered because startPainting takes the grater out of it and
    // endPainting has to put it back.
    m_graterHome = dynamic_cast<KQLayer*>(m_layerWood->getChildByName("layer_wood02"));
    m_grater = dynamic_cast<KQSprite*>(m_graterHome ? m_graterHome->getChildByName("palette_grater") : nullptr);
    initPaletteGrater();

    m_stampPanel = dynamic_cast<KQLayer*>(m_layerBox->getChildByName("layer_boxLeft_01"));
    m_pinPanel = dynamic_cast<KQLayer*>(m_layerBox->getChildByName("layer_boxLeft_02"));
    m_stamps.clear();
    // Groups and the stamps inside them are numbered from 01 without a known count, so both loops
    // stop at the first missing number. A gap in the numbering hides whatever follows it.
    for (int g = 1; m_stampPanel; ++g) {
        Node* group = m_stampPanel->getChildByName(named("printing_%02d", g));
        if (!group) break;
        for (int s = 1;; ++s) {
            auto* stamp = dynamic_cast<KQSprite*>(group->getChildByName(named("%02d", s)));
            if (!stamp) break;
            stamp->noClickMoveEffect();
            // Position and scale saved here are what the stamp returns to after a drag or a tap.
            stamp->saveCurrentProperties();
            stamp->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onPrintingTouchAble(n, e); });
            stamp->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onPrintingWillMoveTo(n, e); });
            stamp->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onPrintingTouchEnded(n, e); });
            m_stamps.push_back(stamp);
        }
    }
}

// Adds one colouring layer over each sail picture found. A slot that already has its layer is
// skipped, so a second call adds no duplicates. The layer sits one order above the corner's
// skeleton, or above the picture when getDownSkin gives none.
void P003_01::showLayer() {
    for (int k = 0; k < kCorners; ++k) {
        KQSprite* picture = m_sailPictures[k];
        if (!picture || m_drawLayers[k]) continue;
        DrawLayer* layer = DrawLayer::create(m_aniWindmill, picture->getName());
        if (!layer) continue;
        layer->setPosition(picture->getPosition());
        layer->setRotation(picture->getRotation());
        KQSkeletonAnimation* corner = getDownSkin(k);
        m_aniWindmill->addChild(layer, (corner ? corner->getLocalZOrder() : picture->getLocalZOrder()) + 1);
        m_drawLayers[k] = layer;
    }
}

// ---- the painting set-up and its end ----

void P003_01::startPainting() {
    KQLayerJson* json = getSceneJson();
    if (m_palettePen) m_palettePen->setVisible(false);
    if (m_pen && m_palettePen) {
        // The pen and its marker have different parents, so the marker's position goes through
        // world space. It has to be set before the save below, because returnPen flies back to the
        // saved position.
        m_pen->setPosition(GameUtils::parentSpaceOf(m_pen, GameUtils::worldPositionOf(m_palettePen)));
        m_pen->saveCurrentProperties();
    }
    if (m_grater) {
        GameUtils::layerChange(m_grater, json, 0);
        m_grater->setLocalZOrder(kGraterZ);
        m_grater->setEnabled(true, true);
        // Outside the wood panel the grater no longer inherits that panel's scale, so it is
        // copied: with the panel at 0.8 the grater also gets 0.8.
        m_grater->setScale(m_layerWood->getScale());
        // Saved last, so that order, scale and position all describe the grater in the scene
        // layout. onGraterTouchEnded restores these values.
        m_grater->saveCurrentProperties();
    }
    m_layerWood->setEnabled(true, true);
    m_layerBox->setEnabled(true, true);
    randShowColorPen();
}

// Hands the grater back to its panel before the exit animation starts. Its own scale returns to 1
// because the panel's scale applies to it again. Decorating starts from the animation's callback,
// not at once.
void P003_01::endPainting() {
    if (m_grater && m_graterHome) {
        GameUtils::layerChange(m_grater, m_graterHome, 0);
        m_grater->setScale(1.0f);
        m_grater->setLocalZOrder(kGraterHomeZ);
    }
    Common::sound.play("Common:uiOut", 0, 0.5f, false, nullptr, 1.0f);
    playPaperMoveAni("aniOut2", 0, 0.5f, [this] { startDecorating(); });
}

// ---- palette and pen ----

void P003_01::randShowColorPen() {
    if (!m_pen) return;
    const int index = KQUtils::randomInt(kPaletteColours);
    m_iPaletteColor = index;
    m_pen->loadSpriteTexture(named("game/p003_windmill/palette/palette_pen_%02d.png", index + 1), false, true);
    showLight(index);
    Interaction::showWithEndFunc(m_pen, RHAniTypeShowPop, CallFunc::create([this] { runPenAnimation(); }));
}

// Starts the idle bob unless one with the same tag is already running, since two at once would add
// up.
void P003_01::runPenAnimation() {
    if (!m_pen || m_pen->getActionByTag(kTagPenBob)) return;
    // The moves add up to zero, 5 - 10 + 5, so a full round of four seconds ends where it began. A
    // bob cut short leaves an offset, which returnPen removes by moving to the saved position.
    auto* bob = engine::RepeatForever::create(Sequence::create(engine::MoveBy::create(1, Vec2(0, 5)),
                                                               engine::MoveBy::create(2, Vec2(0, -10)),
                                                               engine::MoveBy::create(1, Vec2(0, 5)), nullptr));
    bob->setTag(kTagPenBob);
    m_pen->runAction(bob);
}

// Lights one colour and darkens the others. An index that matches no colour turns all the lights
// off.
void P003_01::showLight(int index) {
    for (int i = 0; i < kPaletteColours; ++i) {
        if (!m_paletteColors[i]) continue;
        if (auto* light = dynamic_cast<Node*>(m_paletteColors[i]->getUserRef())) light->setVisible(i == index);
    }
}

// Gives each canvas a pen object of its own in the chosen colour; index 0 loads pen/001.png. If a
// pen cannot be created, that canvas keeps the one it had.
void P003_01::changePen(int index) {
    for (DrawLayer* layer : m_drawLayers) {
        KQCanvas* canvas = layer ? layer->getCanvas() : nullptr;
        if (!canvas) continue;
        KQPenHue* pen = KQPenHue::create(named("pen/%03d.png", index + 1));
        if (!pen) continue;
        canvas->setPen(pen);
        pen->setPenHue(0);
        pen->setDrawStep(kPenDrawStep);
        pen->setHueChangeAble(0);
    }
}

// ---- strokes on the four layers ----

void P003_01::drawLayerAble(int index, Node* node, KQTouchEvent* event) {
    Node* tip = node ? node->getChildByName(kTip) : nullptr;
    if (!tip) return;
    changePen(index);
    for (DrawLayer* layer : m_drawLayers) {
        if (!layer || !layer->getCanvas()) continue;
        if (auto* pen = dynamic_cast<KQPenHue*>(layer->getCanvas()->getPen())) pen->setPenHue(0);
        layer->doDrawTouchAble(tip, event, GameUtils::worldPositionOf(tip), false);
    }
}

void P003_01::drawLayerMoving(Node* node, KQTouchEvent* event) {
    Node* tip = node ? node->getChildByName(kTip) : nullptr;
    if (!tip) return;
    // The area test governs just the sound and the particles. The stroke itself goes to the layers
    // wherever the tip is.
    if (isInPaintArea(GameUtils::worldPositionOf(tip))) {
        // Move events come in quick succession. Without this check each one would start the sound
        // again.
        if (!Common::sound.isPlaying("P003:010")) Common::sound.play("P003:010");
        GameUtils::onPlayParticle(tip, kWipe, Vec2::ZERO, kWipe, kWipeZ);
    } else {
        GameUtils::pauseParticle(tip, kWipe);
    }
    for (DrawLayer* layer : m_drawLayers)
        if (layer) layer->doDrawTouchMoved(tip, event, false);
}

// Closes the stroke, then measures how blank each canvas still is. A blank share of 0.75 marks its
// layer as done, while 0.85 does not. The mark is set here but not cleared when the share rises
// again.
void P003_01::drawLayerEnd(Node* node, KQTouchEvent* event) {
    Node* tip = node ? node->getChildByName(kTip) : nullptr;
    if (!tip) return;
    GameUtils::pauseParticle(tip, kWipe);
    int pictureCount = 0;
    for (DrawLayer* layer : m_drawLayers) {
        if (!layer) continue;
        layer->doDrawTouchEnded(tip, event, false);
        pictureCount += layer->getPicSumAlphaCount();
        KQCanvas* canvas = layer->getCanvas();
        // The image is handed over to this method, which must release it after measuring or leak
        // one per layer and stroke.
        engine::Image* image = canvas ? canvas->getCanvasImageNew() : nullptr;
        if (!image) continue;
        if (GameUtils::getImgBlankspace(image) <= kDoneBlankShare) layer->setIsDoneDrawed(true);
        image->release();
    }
    // Sails with nothing to count could never reach the painted share: the first stroke
    // stands for it.
    if (pictureCount == 0 && !m_bPaintingOver && m_iStep == 5) {
        // The branch can run after further strokes too, so the flag keeps the warning to a single
        // log entry.
        if (!m_bUncountedLogged) {
            engine::logf(engine::LogLevel::Warn, kTag, "%s: the sails have no pixels to count; next after a stroke",
                         __func__);
            m_bUncountedLogged = true;
        }
        showNextButton();
    }
}

// Offers the sprite to each layer in turn. The caller must leave the sprite at its drop position,
// in its final scale, until this returns.
void P003_01::drawLayerFlower(KQSprite* sprite) {
    for (DrawLayer* layer : m_drawLayers)
        if (layer) layer->doDrawFlowerToDrawLayer(sprite);
}

// Tests a world point against pen_touch_layer. The point is converted to the space of the area's
// parent first, and a layout without that area answers false.
bool P003_01::isInPaintArea(const Vec2& world) const {
    KQLayerJson* json = getSceneJson();
    Node* area = json ? json->getSubNode("pen_touch_layer") : nullptr;
    return area && GameUtils::isPointInsideNode(GameUtils::parentSpaceOf(area, world), area, kPointSize);
}

// ---- palette colours and the pen ----

bool P003_01::onPaletteColorTouchAble(Node* node, KQTouchEvent* event) {
    if (!m_pen || !event || !event->touch) return false;
    if (node != m_pen) {
        const int tag = node ? node->getTag() : -1;
        if (!m_bPenReady || tag < 0 || tag >= kPaletteColours) return false;
        Common::sound.play("P003:014");
        m_iPaletteColor = tag;
        m_pen->loadSpriteTexture(named("game/p003_windmill/palette/palette_pen_%02d.png", tag + 1), false, true);
        showLight(tag);
        runPenAnimation();
        m_pen->setVisible(true);
        return false;
    }
    if (!m_bPenReady) return false;
    Common::sound.play("P003:012");
    // Checked before m_bPenReady is cleared, so a touch without a chosen colour leaves the pen
    // ready for the next one.
    if (m_iPaletteColor < 0) return false;
    // From here on palette and finger touches are refused until the callback in returnPen sets the
    // flag again.
    m_bPenReady = false;
    m_pen->stopAllActions();
    auto* toFinger = engine::MoveTo::create(0.1f, GameUtils::parentSpaceOf(m_pen, event->touch->getLocation()));
    // The tag lets a later move event stop this glide without touching the scaling that runs
    // beside it.
    toFinger->setTag(kTagToFinger);
    m_pen->runAction(toFinger);
    m_pen->runAction(engine::ScaleTo::create(0.1f, m_pen->getSavedScale() * 1.1f));
    m_pen->setTag(m_iPaletteColor);
    showLight(m_iPaletteColor);
    m_bClickSent = false;
    m_bDragSent = false;
    drawLayerAble(m_iPaletteColor, m_pen, event);
    return true;
}

// Moves the pen and extends the stroke. While m_bPenMovedOnce is unset, a move event just sets it
// and leaves the glide to the finger running; later events place the pen directly.
bool P003_01::onPaletteColorWillMoveTo(Node* node, KQTouchEvent* event) {
    if (node != m_pen || !event || !event->touch) return false;
    if (!m_bPenMovedOnce) {
        m_bPenMovedOnce = true;
    } else {
        // A glide still running would pull the pen back towards the point where the touch began.
        m_pen->stopActionByTag(kTagToFinger);
        m_pen->setPosition(GameUtils::parentSpaceOf(m_pen, event->touch->getLocation()));
        Node* tip = m_pen->getChildByName(kTip);
        // The drag event is reported at most once per touch, and not before the tip has reached
        // the paint area.
        if (tip && isInPaintArea(GameUtils::worldPositionOf(tip)) && !m_bDragSent) {
            m_bDragSent = true;
            KQUtils::umengEvent1("p003", "drag");
        }
    }
    drawLayerMoving(m_pen, event);
    return false;
}

void P003_01::onPaletteColorTouchEnded(Node* node, KQTouchEvent* event) {
    if (node != m_pen) return;
    returnPen();
    drawLayerEnd(m_pen, event);
}

// Sends the pen home from either way of painting. The caller must have checked m_pen. The pen
// becomes ready only on arrival, so touches during the 0.2 second flight are refused.
void P003_01::returnPen() {
    m_pen->stopAllActions();
    m_pen->runAction(engine::ScaleTo::create(0.2f, m_pen->getSavedScale()));
    m_pen->runAction(Sequence::create(engine::MoveTo::create(0.2f, m_pen->getSavedPosition()), CallFunc::create([this] {
                                          runPenAnimation();
                                          m_bPenReady = true;
                                      }),
                                      nullptr));
}

// ---- painting with the finger ----

bool P003_01::onFingerTouchAble(Node* /*node*/, KQTouchEvent* event) {
    KQLayerJson* json = getSceneJson();
    Node* area = json->getSubNode("pen_touch_layer");
    if (!m_pen || !m_bPenReady || m_iPaletteColor < 0 || !event || !event->touch || !area ||
        !GameUtils::isTouchInsideNode(event->touch, area, kPointSize))
        return false;
    m_bPenReady = false;
    // Besides the click report, this flag tells onFingerWillMoveTo that the stroke has not begun
    // yet.
    m_bClickSent = false;
    m_pen->stopActionByTag(kTagPenBob);
    auto* toFinger = engine::MoveTo::create(0.1f, GameUtils::parentSpaceOf(m_pen, event->touch->getLocation()));
    toFinger->setTag(kTagToFinger);
    m_pen->runAction(toFinger);
    return true;
}

// Places the pen under the finger and begins the stroke on the first move. At touch down the pen
// is still away from the finger, and since drawLayerAble starts at the pen's tip, a stroke begun
// then would start in the wrong place.
void P003_01::onFingerWillMoveTo(Node* /*node*/, KQTouchEvent* event) {
    if (!m_pen || !event || !event->touch) return;
    m_pen->stopActionByTag(kTagToFinger);
    m_pen->setPosition(GameUtils::parentSpaceOf(m_pen, event->touch->getLocation()));
    if (!m_bClickSent) {
        m_bClickSent = true;
        drawLayerAble(m_iPaletteColor, m_pen, event);
        KQUtils::umengEvent1("p003", "click");
    }
    drawLayerMoving(m_pen, event);
}

void P003_01::onFingerTouchEnded(Node* /*node*/, KQTouchEvent* event) {
    if (!m_pen) return;
    returnPen();
    drawLayerEnd(m_pen, event);
}

// ---- the grater ----

void P003_01::initPaletteGrater() {
    if (!m_grater) return;
    m_grater->noClickMoveEffect();
    m_grater->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onGraterTouchAble(n, e); });
    m_grater->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onGraterWillMoveTo(n, e); });
    m_grater->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onGraterTouchEnded(n, e); });
}

// Picks up the grater and turns the current pens into erasers. No new pen is created: a canvas
// that has no pen yet is skipped.
bool P003_01::onGraterTouchAble(Node* node, KQTouchEvent* event) {
    if (node != m_grater || !event || !event->touch) return false;
    Node* tip = m_grater->getChildByName(kTip);
    Common::sound.play("P003:013");
    m_grater->stopAllActions();
    m_grater->runAction(engine::ScaleTo::create(0.1f, m_grater->getSavedScale() * 1.2f));
    // Disabled for the length of the drag and the flight home, so that a second touch cannot pick
    // it up halfway. onGraterTouchEnded enables it again on arrival.
    m_grater->setEnabled(false, true);
    m_grater->setLocalZOrder(kGraterZ);
    m_grater->runAction(engine::MoveTo::create(0.1f, GameUtils::parentSpaceOf(m_grater, event->touch->getLocation())));
    m_grater->runAction(engine::RotateTo::create(0.1f, -30));
    for (DrawLayer* layer : m_drawLayers) {
        KQCanvas* canvas = layer ? layer->getCanvas() : nullptr;
        KQPen* pen = canvas ? canvas->getPen() : nullptr;
        if (!pen || !tip) continue;
        pen->setPenSize(1.1f);
        pen->setPenEraserMode(true);
        // The canvas's user tag, a float, holds the pen's draw step during erasing: a step of 3 is
        // stored as 3.0 and read back as 3.
        canvas->setUserTag(static_cast<float>(pen->getDrawStep()));
        pen->setDrawStep(1);
        // Erasing begins with size 1.2 and goes on with 1.1, which onGraterWillMoveTo sets on each
        // move.
        pen->setPenSize(1.2f);
        layer->doDrawTouchAble(tip, event, GameUtils::worldPositionOf(tip), false);
    }
    return true;
}

// Extends the erasing stroke. Unlike the pen's handler it does not place the node itself and
// returns true. Only the sound depends on the paint area.
bool P003_01::onGraterWillMoveTo(Node* node, KQTouchEvent* event) {
    if (node != m_grater) return false;
    Node* tip = m_grater->getChildByName(kTip);
    if (!tip) return true;
    if (isInPaintArea(GameUtils::worldPositionOf(tip)) && !Common::sound.isPlaying("P003:011")) Common::sound.play("P003:011");
    for (DrawLayer* layer : m_drawLayers) {
        KQCanvas* canvas = layer ? layer->getCanvas() : nullptr;
        KQPen* pen = canvas ? canvas->getPen() : nullptr;
        if (!pen) continue;
        pen->setPenSize(1.1f);
        pen->setPenEraserMode(true);
        layer->doDrawTouchMoved(tip, event, false);
    }
    return true;
}

// Undoes the pick-up: the grater flies home and the pens lose eraser mode and get back their step
// and size. No blank share is measured here, so erasing does not change which layers count as done
// through this method.
void P003_01::onGraterTouchEnded(Node* node, KQTouchEvent* event) {
    if (node != m_grater) return;
    Node* tip = m_grater->getChildByName(kTip);
    m_grater->stopAllActions();
    m_grater->runAction(engine::ScaleTo::create(0.1f, m_grater->getSavedScale()));
    m_grater->runAction(engine::RotateTo::create(0.1f, m_grater->getSavedRotation()));
    // Order and touch come back in the callback, when the grater has arrived.
    m_grater->restoreSavedPosition(0.1f, false, true, false, 0, [this] {
        m_grater->restoreSavedZOrder();
        m_grater->setEnabled(true, true);
    });
    for (DrawLayer* layer : m_drawLayers) {
        KQCanvas* canvas = layer ? layer->getCanvas() : nullptr;
        KQPen* pen = canvas ? canvas->getPen() : nullptr;
        if (!pen) continue;
        pen->setPenEraserMode(false);
        pen->setDrawStep(static_cast<int>(canvas->getUserTag()));
        pen->setPenSize(1.0f);
        if (tip) layer->doDrawTouchEnded(tip, event, false);
    }
}

// ---- stamps ----

bool P003_01::onPrintingTouchAble(Node* node, KQTouchEvent* /*event*/) {
    auto* stamp = dynamic_cast<KQSprite*>(node);
    if (!stamp) return false;
    Common::sound.play("P003:015");
    stamp->setUserObject(nullptr);
    stamp->stopAllActions();
    stamp->runAction(engine::ScaleTo::create(0.1f, stamp->getSavedScale() * 1.1f));
    return true;
}

// The first move hides the stamp and puts a clone in the scene layout that follows it, above the
// panels. The hidden stamp goes on moving inside its own parent and pulls the clone along.
bool P003_01::onPrintingWillMoveTo(Node* node, KQTouchEvent* event) {
    auto* stamp = dynamic_cast<KQSprite*>(node);
    if (!stamp || !event || !event->touch) return false;
    const Vec2 target = GameUtils::parentSpaceOf(stamp, event->touch->getLocation());
    // No clone yet means the first move of this touch. Should cloning fail, the next move takes
    // this branch again.
    if (!stamp->getUserObject()) {
        stamp->stopAllActions();
        auto* clone = dynamic_cast<KQSprite*>(stamp->cloneToNode(getSceneJson(), KQBase::kCloneKeepZOrder, false, true));
        if (clone) {
            stamp->setUserObject(clone);
            clone->followNode(stamp, Vec2::ZERO, true, true);
            clone->setLocalZOrder(kPenZ);
        }
        auto* toFinger = engine::MoveTo::create(0.1f, target);
        toFinger->setTag(kTagToFinger);
        stamp->runAction(toFinger);
        stamp->runAction(engine::ScaleTo::create(0.1f, 1.0f));
        stamp->setVisible(false);
    } else {
        stamp->stopActionByTag(kTagToFinger);
        stamp->setPosition(target);
    }
    return false;
}

// Prints the stamp and sends it back to the panel. Stars and sound depend on the paint area, while
// the print is offered to the layers wherever the stamp was dropped.
void P003_01::onPrintingTouchEnded(Node* node, KQTouchEvent* /*event*/) {
    auto* stamp = dynamic_cast<KQSprite*>(node);
    if (!stamp) return;
    stamp->stopAllActions();
    auto* clone = dynamic_cast<KQSprite*>(stamp->getUserObject());
    // A tap without a drag made no clone, so nothing is printed and the stamp goes back to its
    // saved scale and place.
    if (!clone) {
        stamp->runAction(engine::ScaleTo::create(0.1f, stamp->getSavedScale()));
        stamp->setPosition(stamp->getSavedPosition());
        return;
    }
    if (isInPaintArea(GameUtils::worldPositionOf(stamp))) {
        GameUtils::playParticle(stamp, "particles/eatstar.plist", Vec2::ZERO, kParticleZ, true);
        Common::sound.play("P003:016");
    }
    // The clone must let go before the stamp jumps home, or it would follow it instead of fading
    // where it was dropped.
    clone->followNode(nullptr, Vec2::ZERO, false, false);
    stamp->setUserObject(nullptr);
    // Stopping the actions may have cut the scaling short. The saved scale gives the print the
    // same size after a quick drag as after a slow one.
    stamp->setScale(stamp->getSavedScale());
    drawLayerFlower(stamp);
    // The faded clone has done its work: it leaves the layout instead of piling up there.
    clone->runAction(Sequence::create(engine::FadeOut::create(0.2f), engine::RemoveSelf::create(), nullptr));
    // Must come after drawLayerFlower, which needs the stamp at the drop point.
    stamp->setPosition(stamp->getSavedPosition());
    // Brings the stamp back into view in its panel, where it has been hidden since the drag began.
    Interaction::show(stamp, RHAniTypeShowBounce, 0, 1, 0.1f, nullptr, nullptr);
}
