// The scene base's set-up, its engine steps, the home pop-up menu, the back button and the
// banner band with its poll.
#include "play/base/p_base.h"

#include <string>

#include "app/common/common.h"
#include "app/config/config_records.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/screen_scale.h"
#include "app/loading/loading.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/dialog/rh_toolbar.h"
#include "play/dialog/test_game_menu.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/sprites/kq_sprite.h"

namespace {
constexpr const char* kTag = "KQUtils";

// The store search that lists the maker's other apps: the deployment's row when it has one.
constexpr const char* kMoreGameSearchKey = "Google:MORE_GAME_SEARCH_URL";
constexpr const char* kMoreGameSearchDefault = "market://search?q=pub:kqplay";

}  // namespace

PBase::PBase() = default;

PBase::~PBase() = default;

// The order matters: the menu and the banner band read the sizes, and the back button or menu is
// added to the top layer, so both must exist before the init steps below. Those steps are mostly
// virtual, so a scene's override runs from here, before the scene's own set-up has gone on.
bool PBase::init() {
    if (!KQLayer::init()) return false;

    engine::Director* director = engine::Director::getInstance();
    _winSize = director->getWinSize();
    _visibleSize = director->getVisibleSize();
    _visibleOrigin = director->getVisibleOrigin();
    _visibleRect = engine::Rect(_visibleOrigin, _visibleSize);

    _topLayer = KQLayer::create();
    _topLayer->setName("topLayer");
    // The saved position is the rest point of the banner slides. They aim at it plus or minus an
    // offset, not at the current position, so repeated or interrupted slides never add up.
    _topLayer->saveCurrentPosition();
    addChild(_topLayer, kInterfaceZ);
    _bottomLayer = KQLayer::create();
    _bottomLayer->setName("bottomLayer");
    _bottomLayer->saveCurrentPosition();
    addChild(_bottomLayer, kInterfaceZ);

    if (getGameNumber() == kHomeScene) {
        // In front of the home menu, whose own bar would otherwise take the key first and,
        // through the bars' shared key pause, leave this one none.
        RHToolbar* bar = RHToolbar::createBackKey([] { KQUtils::callaction_void(kHostActionQuit, ""); });
        if (bar) addChild(bar, kInterfaceZ + 1);
    }

    initPopupMenu();
    initAdsBanner();
    initNextButton();
    if (DEBUG_APP) initDebugButtons();
    initScore();
    return true;
}

// The data goes in before init, so a scene's set-up can already read it. Autorelease also comes
// first: a scene refused here is left to the pool and needs no delete, and one that is returned
// must be retained by its taker.
engine::Node* PBase::adoptCreated(PBase* scene, void* data, bool refuseFailedSetUp) {
    scene->setSceneData(data);
    scene->autorelease();
    if (scene->init()) return scene;
    engine::logf(engine::LogLevel::Debug, kTag, "%s: the set-up of scene %d failed", __func__, scene->getGameNumber());
    return refuseFailedSetUp ? nullptr : scene;
}

void PBase::onEnter() { KQLayer::onEnter(); }

void PBase::onEnterTransitionDidFinish() {
    KQLayer::onEnterTransitionDidFinish();
    GameSaveData* state = GameSaveData::getInstance();
    state->setGameLoading(getGameNumber());
    showGameAds();
    playGameBgMusic();
    umengGameInEvent();
    if (isMiniGame()) state->setCharBoostGameCount(state->getCharBoostGameCount() + 1);
    // The purge is an action of the scene itself, so the captured pointer is used only while the
    // scene is there to run it.
    runAction(engine::Sequence::create(engine::DelayTime::create(kPurgeDelay),
                                       engine::CallFunc::create([this] { purgeUnusedCaches(); }), nullptr));
}

void PBase::onExit() {
    KQLayer::onExit();
    KQUtils::hideAds();
}

void PBase::purgeUnusedCaches() {
    KQSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
    engine::Director::getInstance()->purgeCachedData();
}

void PBase::initSceneJson(const std::string& file) {
    // A failed load leaves the pointer null, so a later call tries again, and users of the layout
    // must test for null.
    if (_sceneJson) return;
    _sceneJson = KQLayerJson::create(file);
    if (!_sceneJson) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot build %s", __func__, file.c_str());
        return;
    }
    // The anchor point counts only once it is no longer ignored. In a 960 by 640 window the
    // layout's middle then lands on (480, 320).
    _sceneJson->setIgnoreAnchorPointForPosition(false);
    _sceneJson->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _sceneJson->setPosition(engine::Vec2(_winSize.width / 2, _winSize.height / 2));
    addChild(_sceneJson, 0);
}

// ---- back button or home menu ----

void PBase::initPopupMenu() {
    if (getGameNumber() != kHomeScene) {
        _backButton = KQSprite::create("button/back.png", true);
        if (!_backButton) {
            engine::logf(engine::LogLevel::Debug, kTag, "%s: cannot load button/back.png", __func__);
        } else {
            _backButton->setName("backButton");
            _backButton->setScale(TO_SCALE_HEIGHT);
            _backButton->setAnchorPoint(engine::Vec2(0, 1));
            // The anchor is the upper left corner, so this is where that corner goes. With a
            // window 640 high and a visible area cut by 40 at both ends, y is 640 - 40 - 10 = 590,
            // 10 below the visible top at 600.
            _backButton->setPosition(
                engine::Vec2(_visibleOrigin.x + 10, _winSize.height - _visibleOrigin.y - 10));
            _backButton->setOnClick([this](engine::Node* node, KQTouchEvent* event) { onBackButtonClick(node, event); });
            _backButton->defaultClickMoveEffect();
            _topLayer->addChild(_backButton, kInterfaceZ);
        }
        // The back key shares the button's handler, which ignores both arguments, hence the nulls.
        // It answers only while the button exists and is enabled, so disabling the button silences
        // the key too.
        RHToolbar* bar = RHToolbar::createBackKey([this] {
            if (_backButton && _backButton->isEnabled()) onBackButtonClick(nullptr, nullptr);
        });
        if (bar) addChild(bar);
        return;
    }
    if (_popupMenu) return;

    _popupMenu = RHPopupMenu::create(
        [this](engine::Node* node, KQTouchEvent* event) { onPopupMenuClick(node, event); });
    if (!_popupMenu) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: the home menu was refused", __func__);
        return;
    }
    _popupMenu->setName("popupMenu");
    _popupMenu->setAutoCloseMenu(true);
    // The visible top edge: an origin of 40 and a height of 560 give 600, which puts the main
    // button at y = 540.
    const float top = _visibleOrigin.y + _visibleSize.height;
    // The braces evaluate their entries from left to right, so the buttons join the menu in this
    // order. An entry left out is null and is skipped by the loop.
    KQButton* buttons[] = {
        _popupMenu->setMainButton("button/menu.png", _visibleOrigin.x + 60, top - 60, RHToolbar::kTagMenu, 1.0f,
                                  std::string(), std::string(), 100, 0),
        _popupMenu->addHorizontalButton("button/home.png", RHToolbar::kTagHome),
        _popupMenu->addVerticalButton("button/music_on.png", RHToolbar::kTagMusic),
        _popupMenu->addVerticalButton("button/camera.png", kTagCamera),
        KQUtils::getPlatformStoreName() != "Huawei_InTouch" ? _popupMenu->addVerticalButton("button/rate.png", kTagInfo)
                                                            : nullptr,
        KQUtils::isMoreGameEnabled() ? _popupMenu->addFixedVerticalButton("button/moregame.png", kTagMoreGame)
                                     : nullptr,
    };
    for (KQButton* button : buttons) {
        if (!button) continue;
        button->setClickAniType(2);
        button->noClickMoveEffect();
    }
    _popupMenu->setMusicButtonFile("button/music_on.png", "button/music_off.png");
    _popupMenu->saveCurrentPosition();
    _topLayer->addChild(_popupMenu, kInterfaceZ);
}

// The tag read needs a node, so null is dropped first. The music button's tag has no case here and
// falls to the default.
void PBase::onPopupMenuClick(engine::Node* node, KQTouchEvent*) {
    if (!node) return;
    switch (node->getTag()) {
        case kTagCamera:
            // At most one snapshot in 2000 ms.
            if (KQUtils::canClick("camera", 2000)) showSnapshot(nullptr);
            break;
        case kTagInfo:
            showInfoDialog();
            break;
        case kTagMoreGame:
            if (DEBUG_APP) {
                TestGameMenu::show();
            } else {
                std::string appId = CommonTemplate::valueOf("Google:THIS_APP_ID");
                std::string search = CommonTemplate::valueOf(kMoreGameSearchKey);
                // A missing or blank row falls back to the built-in search.
                if (search.empty()) search = kMoreGameSearchDefault;
                KQUtils::showMoreGameDialog(appId.c_str(), search.c_str());
            }
            break;
        case RHToolbar::kTagMenu:
        case RHToolbar::kTagClose:
            Common::sound.play("Common:button");
            break;
        case RHToolbar::kTagHome:
            // Set before the scene change, so the home scene can find it when it is built.
            GameSaveData::getInstance()->setIsLaunchGame(true);
            Common::sound.play("Common:button");
            Loading::gotoScene(kHomeScene, nullptr);
            break;
        default:
            break;
    }
}

void PBase::hideBackButton() {
    if (!_backButton) return;
    // Hiding alone would leave the back key working, since its handler looks at the enabled state
    // and not at visibility.
    _backButton->setEnabled(false, true);
    _backButton->setVisible(false);
}

void PBase::onBackButtonClick(engine::Node*, KQTouchEvent*) {
    // This test comes first, so a dropped click sends no analytics and plays no sound.
    if (!KQUtils::canClick("", kBackClickMs)) return;
    umengBackButtonEvent();
    Common::sound.play("Common:button");
    // The button and the layout both stop taking touches for the 0.3 s until the scene change, so
    // nothing else can start in the scene meanwhile. Either may be null.
    if (_backButton) _backButton->setEnabled(false, true);
    if (_sceneJson) _sceneJson->setEnabled(false, true);
    GameSaveData::getInstance()->setIsBackGame(true);
    // The delayed step runs on this scene and ends in onBackToHome, which loads the home scene.
    runActionDelay(kBackDelay, [this] { onBackToHome(); });
}

void PBase::onBackToHome() { Loading::gotoScene(kHomeScene, nullptr); }

void PBase::onBackYesClick(engine::Node*, KQTouchEvent*) {}

void PBase::onBackNoClick(engine::Node*, KQTouchEvent*) {
    if (_backButton) _backButton->setEnabled(true, true);
}

void PBase::onClickPhotoButton(engine::Node*, KQTouchEvent*) { showSnapshot(nullptr); }

// ---- banner band ----

void PBase::initAdsBanner() {
    if (_adsBacking) return;
    engine::Size size = Common::getAdsSize();
    _adsBacking = engine::LayerColor::create(engine::Color4B(110, 110, 110, 125), _winSize.width, size.height);
    if (!_adsBacking) return;
    _adsBacking->setName("adsBacking");
    _adsBacking->setIgnoreAnchorPointForPosition(false);
    _adsBacking->setAnchorPoint(engine::Vec2(0, 1));
    // The anchor is the upper left corner, so y is the band's top edge. With a visible top of 600
    // and a height of 50 it waits at 655, its lower edge 5 above the visible area.
    _adsBacking->setPosition(engine::Vec2(0, _visibleRect.getMaxY() + size.height + 5));
    _adsShown = false;
    addChild(_adsBacking, kAdsBackingZ);
    // Takes in a banner that is already showing, with no slide time.
    refreshAdBanner(0);
    // The poll runs on the band and so ends with it. Each slide it starts lasts one poll interval.
    auto* poll = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(kAdsPollInterval),
        engine::CallFunc::create([this] { refreshAdBanner(kAdsPollInterval); }), nullptr));
    poll->setTag(kTagAdsPoll);
    _adsBacking->runAction(poll);
}

namespace {
void slide(engine::Node* node, float duration, const engine::Vec2& to) {
    // A slide still under way would pull the node towards its old target, so it is stopped first.
    // Stopping by tag spares the poll, which runs on the same band.
    node->stopActionByTag(PBase::kTagAdsMove);
    engine::Action* move = engine::MoveTo::create(duration, to);
    move->setTag(PBase::kTagAdsMove);
    node->runAction(move);
}
}  // namespace

// Acts only when the host's answer differs from _adsShown and does nothing otherwise, which is why
// the poll may call it all the time. The side is noted when the band comes in and kept until it
// has gone out.
void PBase::refreshAdBanner(float duration) {
    if (!_adsBacking) return;
    const bool visible = KQUtils::isAdsReallyVisible();
    const float h = _adsBacking->getContentSize().height;
    const float top = _visibleRect.getMaxY();
    const float bottom = _visibleRect.getMinY();
    if (visible && !_adsShown) {
        _adsShown = true;
        // A last position of -1 stands for the top; anything else is treated as the bottom.
        _adsShownAtTop = KQUtils::getAdsLastPosY() == -1;
        if (_adsShownAtTop) {
            // The band may still be parked at the other edge from last time, so it is first put
            // just outside this one.
            _adsBacking->setPosition(engine::Vec2(0, top + h + 5));
            slide(_adsBacking, duration, engine::Vec2(0, top));
            // With a band 50 high the top layer goes 60 down from its rest point: the band's
            // height and a gap of 10.
            slide(_topLayer, duration, _topLayer->getSavedPosition() - engine::Vec2(0, h + 10));
        } else {
            _adsBacking->setPosition(engine::Vec2(0, bottom - 5));
            // y is the band's top edge, so with a visible bottom of 40 and a height of 50 it
            // starts at 35, out of view, and stops at 90 with its lower edge on 40.
            slide(_adsBacking, duration, engine::Vec2(0, bottom + h));
            slide(_bottomLayer, duration, _bottomLayer->getSavedPosition() + engine::Vec2(0, h + 10));
        }
    } else if (!visible && _adsShown) {
        // Out on the side it came in on, even when the host has moved the banner since.
        _adsShown = false;
        if (_adsShownAtTop) {
            slide(_adsBacking, duration, engine::Vec2(0, top + h + 5));
            slide(_topLayer, duration, _topLayer->getSavedPosition());
        } else {
            slide(_adsBacking, duration, engine::Vec2(0, bottom - 5));
            slide(_bottomLayer, duration, _bottomLayer->getSavedPosition());
        }
    }
}

void PBase::showGameAds() {
    if (_adsBacking) Common::showAds(false);
}

float PBase::GetAdsH() const { return _adsBacking ? _adsBacking->getContentSize().height : 0.0f; }

void PBase::changeAdsTop() {
    if (KQUtils::getAdsLastPosY() == -1) return;
    KQUtils::hideAds();
    // This refresh between hiding and showing matters: refreshAdBanner reacts only to a change, so
    // it has to see the banner gone to send the band out on the old side before the next one
    // brings it in at the top.
    refreshAdBanner(0);
    Common::showAds(true);
    refreshAdBanner(0);
}

void PBase::changeAdsBottom() {
    // The mirror of changeAdsTop: only a banner last placed at the top is moved, through the same
    // hide, refresh, show and refresh.
    if (KQUtils::getAdsLastPosY() != -1) return;
    KQUtils::hideAds();
    refreshAdBanner(0);
    Common::showAds(false);
    refreshAdBanner(0);
}

// ---- hooks no code calls ----

void PBase::startGame() {}

void PBase::pauseGame() {}

void PBase::resumeGame() {}
