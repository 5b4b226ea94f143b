/*
 * Runs the home scene: it builds the layout with its pannable, zoomable background and opens
 * either as the start page or as the ordinary scene with its characters. The launch flag read in
 * init decides between the two, and set-up, entry, menu and ads all follow it. While the scene
 * runs, a hard limit applied every frame keeps the background over the screen. A softer one
 * springs it back on release, so that a margin stays beyond each edge. A nearer layer follows the
 * background's drags and springs by a fraction, which gives depth.
 */
#include "scenes/p051/p051.h"

#include <algorithm>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/splash.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_property.h"
#include "engine/scene/director.h"
#include "play/characters/chef.h"
#include "play/dialog/rh_popup_menu.h"
#include "scenes/p051/tool_bar_and_dialog.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Vec2;

namespace {

// Built during static initialisation, so the loader receives the game number, the factory and the
// preload function before any scene is asked for.
PLoader s_loader(P051::kGameNumber, &P051::createSceneNode, &P051::asyncLoadSceneResource);
// The splash builds the home scene itself at launch.
const bool s_splashBuilder = (Splash::setHomeSceneBuilder(&P051::createForSplash), true);

void logMissing(const char* function, const char* what) {
    KQUtils::logDebug(function, what);
}

// A move-by of 0.3 s, sine-out.
engine::Action* springBy(const Vec2& delta) {
    return engine::EaseSineOut::create(engine::MoveBy::create(P051::kSpringSeconds, delta));
}

}  // namespace

// ---- registration and construction ----

engine::Node* P051::createSceneNode(void* data) {
    return createScene<P051>(data, false);
}

engine::Node* P051::createForSplash() { return createSceneNode(nullptr); }

// Loads the same layout file that init uses, so the work can be done ahead of the scene's
// creation.
void P051::asyncLoadSceneResource() { KQLayerJsonPreload::getInstance()->asyncPreload(kLayoutFile, nullptr, nullptr); }

P051::P051() = default;

P051::~P051() = default;

// ---- set-up ----

bool P051::init() {
    (void)s_splashBuilder;
    if (!PBase::init()) return false;
    GameSaveData* state = GameSaveData::getInstance();
    // Read and then cleared, so the next scene built in this run opens the ordinary way unless the
    // flag is set again. It must be known before initSceneJson, which builds the start page from
    // it.
    _startPage = state->getIsLaunchGame();
    state->setIsLaunchGame(false);
    initSceneJson(kLayoutFile);
    // Without a background there is nothing to pan or attach to, so creation fails here before the
    // other parts are added.
    if (!_sceneBg) {
        logMissing(__func__, "the home layout has no background");
        return false;
    }
    initUILayer();
    initCloudLayer();
    addSmallWindmill();
    addGiftByGiftLevel();
    registerGamesInto();
    addOneMission();
    if (_startPage) {
        if (engine::Node* menu = getPopupMenu()) menu->setVisible(false);
        hidePopupMenu(nullptr);
        KQUtils::hideAds();
    } else {
        addNpc(false);
        Common::showAds(false);
    }
    return true;
}

void P051::initSceneJson(const std::string& file) {
    PBase::initSceneJson(file);
    KQLayerJson* layout = getSceneJson();
    _sceneBg = layout ? layout->getSubLayer("sceneBg") : nullptr;
    if (!_sceneBg) return;
    _sceneBg->setMoveAble(true);
    _sceneBg->setClickAble(true);
    _sceneBg->setZoomAble(true, true);
    // Positions now refer to the anchor point. All the edge calculations below measure from the
    // anchor and would be off without this.
    _sceneBg->setIgnoreAnchorPointForPosition(false);
    _sceneBg->noClickMoveEffect();
    _sceneBg->setZoomMaxScale(kZoomMax);
    _sceneBg->setZoomMinScale(kZoomMin);
    // Set before the margins are worked out, since they depend on the scaled size.
    _sceneBg->setScale(kSceneScale);
    _sceneBg->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onSceneTouchAble(n, e); });
    _sceneBg->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onSceneWillMoveTo(n, e); });
    _sceneBg->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onSceneTouchEnded(n, e); });
    _sceneBg->saveCurrentPosition();

    _nearLayer = layout->getSubLayer("layer01");
    if (_nearLayer) _nearLayer->saveCurrentPosition();

    const engine::Size content = _sceneBg->getContentSize();
    const engine::Size visible = getVisibleSize();
    // The margin is at most half of what the background has beyond the screen, so both sides can
    // be kept at once. With 100 to spare, a wanted 80 becomes 50; a background smaller than the
    // screen gives 0.
    _marginX = bandMargin(kMarginX, content.width * _sceneBg->getScaleX() - visible.width);
    _marginY = bandMargin(kMarginY, content.height * _sceneBg->getScaleY() - visible.height);

    _homePageLayer = layout->getSubLayer("homePageLayer");
    if (_homePageLayer) _homePageLayer->setVisible(false);
    _inputLocked = false;
    if (_startPage) {
        prepareStartPage();
        _toolBar = ToolBarAndDialog::create(layout->getSubNode("infoLayer"));
        _toolBar->initToolbar();
        _toolBar->restoreToolBarPosition();
    }
}

// ---- life cycle ----

void P051::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    // Starts the per-frame update, and with it the hard limit on the background's position.
    scheduleUpdate();
    checkMissionIsComplete();
    if (_startPage) {
        if (_toolBar) _toolBar->playBottomAni(false, kToolbarSlideSeconds);
        balloonplayIn();
        KQUtils::hideAds();
    } else {
        GameSaveData* state = GameSaveData::getInstance();
        if (state->getHaveNewMission()) {
            // Cleared at once, so the sounds for a new mission are played on one entry only.
            state->setHaveNewMission(false);
            Common::sound.play("P023:001");
            Common::sound.play("P051:006");
        }
        npcWalk();
    }
    Common::sound.play("P051:003");
}

void P051::update(float) {
    keepBackgroundOverScreen();
    // A pressed node that left the stage (a gift flight replaced it) never sees its release.
    if (_pressedNode && !_pressedNode->isRunning()) {
        _pressedNode = nullptr;
        _pressing = false;
    }
}

// The interface layer is hidden for the picture and shown again by onSnapshotAfter, so the two
// have to come as a pair.
void P051::onSnapshotBefore() {
    PBase::onSnapshotBefore();
    if (_uiLayer) _uiLayer->setVisible(false);
}

void P051::onSnapshotAfter() {
    PBase::onSnapshotAfter();
    if (_uiLayer) _uiLayer->setVisible(true);
}

// ---- the landscape ----

float P051::bandMargin(float full, float excess) { return std::max(0.0f, std::min(full, excess * 0.5f)); }

// Compares how far the background reaches from its anchor with how far the screen does. On a
// screen from 0 to 1000, a background 1200 wide with anchor 0.5 reaches 600 to the left, so at x =
// 650 it is moved back to 600. If it is narrower than the screen, the later test wins and the
// right or top edge is covered.
void P051::keepBackgroundOverScreen() {
    if (!_sceneBg) return;
    const engine::Rect& v = getVisibleRect();
    const float minX = v.getMinX(), maxX = v.getMaxX(), minY = v.getMinY(), maxY = v.getMaxY();
    const engine::Size content = _sceneBg->getContentSize();
    const Vec2 anchor = _sceneBg->getAnchorPoint();
    const float w = content.width * _sceneBg->getScaleX(), h = content.height * _sceneBg->getScaleY();
    Vec2 p = _sceneBg->getPosition();
    const Vec2 start = p;
    const float left = w * anchor.x;
    if (left < p.x - minX) p.x += left - (p.x - minX);
    const float right = w - left;
    if (right < maxX - p.x) p.x += (maxX - p.x) - right;
    const float bottom = h * anchor.y;
    if (bottom < p.y - minY) p.y += bottom - (p.y - minY);
    const float top = h - bottom;
    if (top < maxY - p.y) p.y += (maxY - p.y) - top;
    // This runs every frame, so the position is written only when it has changed.
    if (p != start) _sceneBg->setPosition(p);
}

bool P051::onSceneTouchAble(engine::Node*, KQTouchEvent*) {
    if (_inputLocked) return false;
    // The starting point for the first step that onSceneWillMoveTo passes on to the near layer.
    _lastBgPosition = _sceneBg->getPosition();
    return true;
}

bool P051::onSceneWillMoveTo(engine::Node*, KQTouchEvent*) {
    const Vec2 p = _sceneBg->getPosition();
    if (!_pressValid && _nearLayer) _nearLayer->setPosition(_nearLayer->getPosition() + (p - _lastBgPosition) * kNearFactor);
    // Updated even when the near layer is held still, so it doesn't jump by the missed distance
    // afterwards.
    _lastBgPosition = p;
    return true;
}

void P051::onSceneTouchEnded(engine::Node*, KQTouchEvent*) {
    const float scale = _sceneBg->getScale();
    // Zero stands for a scale within the limits, which needs no snap.
    const float snap = scale > kSnapMax ? kSnapMax : scale < kSnapMin ? kSnapMin : 0;
    if (snap != 0) {
        // A snap from an earlier release may still be running and would pull the scale towards its
        // own target.
        _sceneBg->stopActionByTag(kTagZoomSnap);
        engine::Action* zoom = engine::ScaleTo::create(kSnapSeconds, snap);
        zoom->setTag(kTagZoomSnap);
        _sceneBg->runAction(zoom);
    }
    // Measured at the scale of the release, not at the snap's target.
    checkResumeBound();
}

void P051::checkResumeBound() {
    if (!_sceneBg) return;
    const engine::Rect& v = getVisibleRect();
    const engine::Size content = _sceneBg->getContentSize();
    const Vec2 a = _sceneBg->getAnchorPoint();
    const float sx = _sceneBg->getScaleX(), sy = _sceneBg->getScaleY();
    // The reach to the left, less the margin that must stay off screen. With a reach of 600, a
    // margin of 50 and a screen starting at 0, the limit is 550: a background at x = 580 springs
    // back by 30 and keeps 50 beyond the edge.
    const float lx = content.width * sx * a.x - _marginX * sx;
    const float rx = content.width * sx * (1 - a.x) - _marginX * sx;
    const float ly = content.height * sy * a.y - _marginY * sy;
    const float ry = content.height * sy * (1 - a.y) - _marginY * sy;
    const Vec2 p = _sceneBg->getPosition();
    // One possible move for each of the four sides. Moves along the two axes run side by side as
    // separate actions.
    Vec2 moves[4];
    int count = 0;
    if (lx < p.x - v.getMinX()) moves[count++] = Vec2(lx - (p.x - v.getMinX()), 0);
    if (rx < v.getMaxX() - p.x) moves[count++] = Vec2((v.getMaxX() - p.x) - rx, 0);
    if (ly < p.y - v.getMinY()) moves[count++] = Vec2(0, ly - (p.y - v.getMinY()));
    if (ry < v.getMaxY() - p.y) moves[count++] = Vec2(0, (v.getMaxY() - p.y) - ry);
    for (int i = 0; i < count; ++i) {
        _sceneBg->runAction(springBy(moves[i]));
        // The near layer gets the same spring, scaled like the drag, so the two layers keep their
        // relation.
        if (_nearLayer) _nearLayer->runAction(springBy(moves[i] * kNearFactor));
    }
}

void P051::autoMoveSceneToPos(const Vec2& offset, float duration) {
    if (!_sceneBg) return;
    const engine::Rect& v = getVisibleRect();
    const engine::Size content = _sceneBg->getContentSize();
    const Vec2 a = _sceneBg->getAnchorPoint();
    const float sx = _sceneBg->getScaleX(), sy = _sceneBg->getScaleY();
    const Vec2 p = _sceneBg->getPosition();
    // The room left in each direction before the margin is reached. With a reach of 600, a margin
    // of 50 and x = 500 on a screen starting at 0, it is 50, so a move of 80 is cut to 50.
    const float roomRight = content.width * sx * a.x - _marginX * sx - (p.x - v.getMinX());
    const float roomLeft = content.width * sx * (1 - a.x) - _marginX * sx - (v.getMaxX() - p.x);
    const float roomUp = content.height * sy * a.y - _marginY * sy - (p.y - v.getMinY());
    const float roomDown = content.height * sy * (1 - a.y) - _marginY * sy - (v.getMaxY() - p.y);
    // The offset is given in the background's own units, so at scale 2 an offset of 30 moves it 60
    // on the screen.
    Vec2 d(offset.x * sx, offset.y * sy);
    // If the background is already past the margin, the room is negative and the move brings it
    // back to the limit.
    if (d.x > 0 && d.x > roomRight) d.x = roomRight;
    if (d.x < 0 && -d.x > roomLeft) d.x = -roomLeft;
    if (d.y > 0 && d.y > roomUp) d.y = roomUp;
    if (d.y < 0 && -d.y > roomDown) d.y = -roomDown;
    _sceneBg->runAction(engine::MoveBy::create(duration, d));
}

void P051::getScenePicture() {
    if (!_sceneBg) return;
    const Vec2 scale(_sceneBg->getScaleX(), _sceneBg->getScaleY());
    // Captured at full size so that the rectangle can use the unscaled content size. Both scale
    // factors are kept and put back afterwards.
    _sceneBg->setScale(1);
    const engine::Size content = _sceneBg->getContentSize();
    const Vec2 p = _sceneBg->getPosition();
    KQUtils::captureScreen(_sceneBg, engine::Rect(p.x, p.y, content.width, content.height), false);
    KQUtils::saveLastScreenShot(KQUtils::getTemporaryFolderPath() + "p051Scene.png", false, false);
    _sceneBg->setScale(scale.x, scale.y);
}
