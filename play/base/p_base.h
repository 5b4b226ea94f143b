#pragma once
// PBase: the base of the home scene and of every play scene, itself a framework layer. It
// owns what the scenes share around their play area: the window and visible area read at
// set-up, two interface layers (z 1000) above the scene layout, the home pop-up menu on the
// home scene (20) or the back button and back key elsewhere, the grey band that keeps the
// host's banner clear, the next button, the count-down, the praise pop-up, the hint finger,
// the particle bursts, the side boards, the snapshot and information dialogs, the scene
// music and the analytics of entering, leaving and finishing a game, and pGameFinish, which
// opens the finish dialog.
//
// Each scene supplies getGameNumber, calls the base's init first (and stops when it fails),
// builds its layout through initSceneJson and chains its onEnterTransitionDidFinish and
// onExit to the base's. The base holds its nodes only as children of the tree: it releases
// nothing itself. Its own nodes carry names for scripts and tests: "topLayer",
// "bottomLayer", "backButton", "popupMenu", "adsBacking", "nextButton", "nextParticle" and
// "praiseLayout". Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "app/loading/p_loader.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class LayerColor;
class Node;
}  // namespace engine

class KQButton;
class KQLayerJson;
class KQSprite;
class ParticleSystemQuadEx;
class RHPopupMenu;
class RHToolbar;

// Debug buttons and the test menu; off in every build.
constexpr int DEBUG_APP = 0;

class PBase : public KQLayer {
public:
    using Callback = std::function<void()>;

    // ---- numbers the base and its scenes share ----
    static constexpr GameNumber kHomeScene = 20;
    static constexpr int kInterfaceZ = 1000;
    static constexpr int kAdsBackingZ = 8000;
    static constexpr int kScoreZ = 9999999;
    static constexpr int kFinishZ = 999999;
    static constexpr int kParticleZ = 999999;
    // The banner poll runs under the first tag, every banner slide under the second.
    static constexpr int kTagAdsPoll = 2547;
    static constexpr int kTagAdsMove = 2548;
    // The home pop-up menu's buttons (3101 to 3105 are the tool bar's own).
    static constexpr int kTagCamera = 109;
    static constexpr int kTagInfo = 111;
    static constexpr int kTagMoreGame = 125;
    // The host's quit prompt, asked for by the home scene's back key.
    static constexpr int kHostActionQuit = 16;
    // Clicks and back keys this close after the last accepted one are dropped.
    static constexpr int64_t kBackClickMs = 500;
    static constexpr float kBackDelay = 0.3f;
    static constexpr float kPurgeDelay = 0.1f;
    static constexpr float kAdsPollInterval = 0.2f;
    // Where the praise layout waits between two praises.
    static constexpr float kScoreParkedAt = -999.0f;

    PBase();
    ~PBase() override;

    // ---- engine steps ----
    // Window, visible area, interface layers, back key or home menu, banner band, next
    // button, debug buttons and praise layout; false when the framework layer's fails.
    bool init() override;
    // The framework layer's, unchanged.
    void onEnter() override;
    // Loading number, banner, music, game-in event, started-games count and a purge 0.1 s on.
    void onEnterTransitionDidFinish() override;
    // The framework layer's exit, then the host hides its banner.
    void onExit() override;

    // ---- virtual operations, in slot order ----
    // The scene's fixed number.
    virtual GameNumber getGameNumber() = 0;
    // Creates the scene layout once, centred in the window, at z 0; later calls keep it.
    virtual void initSceneJson(const std::string& file);
    // The home pop-up menu on scene 20, else the back button and the back key.
    virtual void initPopupMenu();
    // The grey banner band and its 0.2 s poll.
    virtual void initAdsBanner();
    // Empty hooks no code calls.
    virtual void startGame();
    virtual void pauseGame();
    virtual void resumeGame();
    // Asks the host for a bottom banner when the band exists.
    virtual void showGameAds();
    // The home pop-up menu's click handler, by the button's tag.
    virtual void onPopupMenuClick(engine::Node* node, KQTouchEvent* event);
    // Screenshot with the app icon (and the overlay image when given), then the snapshot dialog.
    virtual void showSnapshot(const char* overlay);
    // The snapshot dialog's buttons, by name: share, e-mail, album, close.
    virtual void onSnapshotClick(engine::Node* node, KQTouchEvent* event);
    // Hides the menu and the banner before the capture.
    virtual void onSnapshotBefore();
    // Empty; scenes bring back what they hid.
    virtual void onSnapshotAfter();
    // Brings the menu and the banner back and asks for an interstitial.
    virtual void onSnapshotClosed();
    // The information dialog: contact, like and rate entries.
    virtual void showInfoDialog();
    // The scene's music by scene number; none for an unknown one.
    virtual void playGameBgMusic();
    // One step of the 3-2-1-GO count-down over the scene layout, shifted by offset.
    virtual void countDownAction(const engine::Vec2& offset);
    // Empty; runs once after GO, before the count-down sprite goes.
    virtual void onCountDownActionFinish();
    // The end of a game: stars, experience, finish dialog, sounds off, mission, analytics,
    // play counts. Runs once per scene; a second call is ignored with a log line.
    virtual void pGameFinish();
    // The scene number of a mission game index (secondStage picks 4 over 3 and 6 over 5).
    virtual GameNumber getGameNumberByIndex(int index, bool secondStage);
    // Disables and hides the back button.
    virtual void hideBackButton();
    // Leaves the scene for home 0.3 s later; at most once per 500 ms.
    virtual void onBackButtonClick(engine::Node* node, KQTouchEvent* event);
    // Empty.
    virtual void onBackYesClick(engine::Node* node, KQTouchEvent* event);
    // Enables the back button again.
    virtual void onBackNoClick(engine::Node* node, KQTouchEvent* event);
    // A touch of the next button ended inside it: the base hides the button.
    virtual void onNextButtonClick();
    // showSnapshot(null).
    virtual void onClickPhotoButton(engine::Node* node, KQTouchEvent* event);

    // ---- banner ----
    // The band's height; 0 without a band.
    float GetAdsH() const;
    // The poll: slides the band and the interface layer of the banner's side in or out.
    void refreshAdBanner(float duration);
    // Move the host banner to the top or the bottom (nothing when it is there already).
    void changeAdsTop();
    void changeAdsBottom();

    // ---- per scene number ----
    // The analytics id; empty outside 1 to 11.
    std::string getGameIdForUmeng();
    // 1 free, 2 paid, 0 none.
    int getGameType();
    // Whether the scene is the first of its game.
    bool isMiniGame();
    // The registry's game name of the scene number.
    std::string getGameName();
    // Since the start time, on the millisecond clock.
    int64_t getCostMillisecond() const;
    int64_t getCostSecond() const;
    int64_t getCostMinute() const;

    // ---- analytics steps ----
    void umengGameInEvent();
    void umengBackButtonEvent();
    void umengGameFinishEvent();

    // ---- next button ----
    // The hidden, disabled next button in the upper right corner, and its particles.
    void initNextButton();
    // Shows the button (enabled once it has appeared, then its tip); nothing when shown.
    void showNextButton();
    // Hides the button, its tip and its particles; nothing when hidden or hiding.
    void hideNextButton();
    // Enables the button and starts a shorter tip; nothing calls it.
    void addNextButtonTip();
    // Moves the button and its particles by offset and saves the position.
    void updateNextButtonPosition(const engine::Vec2& offset);

    // ---- count-down, finger and label tips ----
    // Plays the hint finger (made on first use) from one point to another.
    void playFingerTip(const engine::Vec2& from, const engine::Vec2& to, float delay, float interval, bool forever,
                       int count, float speed);
    // The same with a return leg in each cycle.
    void playFingerTipRound(const engine::Vec2& from, const engine::Vec2& to, float delay, float interval,
                            bool forever, int count, float speed);
    // Stops the finger and makes it transparent; nothing before its first use.
    void stopFingerTip();
    // Pulses the node twice to 1.1 times its scale.
    void playLabelTip(engine::Node* node);

    // ---- praise ----
    // Loads the praise layout, parked off screen, and keeps its four label scales.
    void initScore();
    // One of four praises at position, spoken, with particles; then the callback (always).
    void showScore(const engine::Vec2& position, const Callback& callback, float scale);

    // ---- particle bursts ("particles/<name>.plist"; a null node means the scene layout) ----
    ParticleSystemQuadEx* playParticle(engine::Node* node, const std::string& name, const engine::Vec2& offset);
    void playParticle(float delay, engine::Node* node, const std::string& name, const engine::Vec2& offset);
    ParticleSystemQuadEx* playSmallStepParticle1(engine::Node* node, const engine::Vec2& offset, bool withSound);
    void playSmallStepParticle1(float delay, engine::Node* node, const engine::Vec2& offset);
    ParticleSystemQuadEx* playSmallStepParticle2(engine::Node* node, const engine::Vec2& offset);
    void playSmallStepParticle2(float delay, engine::Node* node, const engine::Vec2& offset);
    ParticleSystemQuadEx* playStepParticle(engine::Node* node, const engine::Vec2& offset);
    void playStepParticle(float delay, engine::Node* node, const engine::Vec2& offset);
    // All six finish bursts; answers the last.
    ParticleSystemQuadEx* playFinishParticle(engine::Node* node, const engine::Vec2& offset);
    void playFinishParticle(float delay, engine::Node* node, const engine::Vec2& offset);
    ParticleSystemQuadEx* playEndParticle(engine::Node* node, const engine::Vec2& offset);
    void playEndParticle(float delay, engine::Node* node, const engine::Vec2& offset);

    // ---- side boards (a layer with a child "sidebar") ----
    void initBoardLayer(KQLayer* layer);
    void moveBoardLayerOut(KQLayer* layer, float delay, float duration, const Callback& callback);
    void moveBoardLayerIn(KQLayer* layer, float delay, float duration, const Callback& callback);

    // ---- home pop-up menu slides ----
    void hidePopupMenu(const Callback& callback);
    void showPopupMenu();
    void setPopupMenuEnable(bool enabled);
    void setPopupMenuVisible(bool visible);
    void hidePopupMenu2(const Callback& callback);
    void showPopupMenu2();
    void setPopupMenu2Enable(bool enabled);

    // ---- photo button ----
    // A camera button at position, or at the next button's when position is (0, 0).
    void initPhotoButton(const engine::Vec2& position);
    void showPhotoButton();
    void hidePhotoButton();

    // Shrinks the label, keeping its proportions, until it fits size; never grows it. A box
    // without room on a side leaves the label as it is.
    static void fitTextToSize(engine::Node* label, const engine::Size& size);

    // The registry's factory form of scene class T: a new scene holding data, auto-released
    // and set up. With refuseFailedSetUp a scene whose set-up answers false gives null (with
    // a log line); without, the scene as far as its set-up came.
    template <class T>
    static engine::Node* createScene(void* data, bool refuseFailedSetUp) {
        return adoptCreated(new T(), data, refuseFailedSetUp);
    }
    static engine::Node* adoptCreated(PBase* scene, void* data, bool refuseFailedSetUp);

    // ---- what the scenes read ----
    const engine::Size& getWinSize() const { return _winSize; }
    const engine::Size& getVisibleSize() const { return _visibleSize; }
    const engine::Rect& getVisibleRect() const { return _visibleRect; }
    const engine::Vec2& getVisibleOrigin() const { return _visibleOrigin; }
    KQLayer* getTopLayer() const { return _topLayer; }
    KQLayer* getBottomLayer() const { return _bottomLayer; }
    KQLayerJson* getSceneJson() const { return _sceneJson; }
    RHPopupMenu* getPopupMenu() const { return _popupMenu; }
    RHToolbar* getPopupMenu2() const { return _popupMenu2; }
    engine::LayerColor* getAdsBacking() const { return _adsBacking; }
    bool isAdsShown() const { return _adsShown; }
    // Whether the band last slid in at the top.
    bool isAdsShownAtTop() const { return _adsShownAtTop; }
    KQSprite* getCountDownSprite() const { return _countDownSprite; }
    KQSprite* getBackButton() const { return _backButton; }
    KQSprite* getNextButton() const { return _nextButton; }
    ParticleSystemQuadEx* getNextParticle() const { return _nextParticle; }
    KQButton* getPhotoButton() const { return _photoButton; }
    KQSprite* getFingerTip() const { return _fingerTip; }
    KQLayerJson* getScoreJson() const { return _scoreJson; }
    float getScoreScale(int index) const { return index >= 0 && index < 4 ? _scoreScale[index] : 0.0f; }
    bool isGameFinished() const { return _gameFinished; }
    // The opaque data pointer the scene factory stores.
    void* getSceneData() const { return _sceneData; }
    void setSceneData(void* data) { _sceneData = data; }
    void setStartTime(int64_t ms) { _startTime = ms; }

protected:
    // ---- steps run by actions ----
    void onBackToHome();
    void purgeUnusedCaches();
    void onNextButtonShown();
    void onCountDownFinished();
    void onPhotoButtonShown();
    void onDelayedParticle(engine::Node* node, const std::string& name, const engine::Vec2& offset);
    void playBoardOutSound();
    void playBoardInSound();
    // The finger sprite in the scene layout, made once.
    void initFingerTip();
    // The two debug buttons (only with DEBUG_APP).
    void initDebugButtons();
    // The information dialog's entries, by registered name.
    void onInfoDialogClick(engine::Node* node, KQTouchEvent* event);

    engine::Size _winSize;
    engine::Size _visibleSize;
    engine::Rect _visibleRect;
    engine::Vec2 _visibleOrigin;
    KQLayer* _topLayer = nullptr;
    KQLayer* _bottomLayer = nullptr;
    KQLayerJson* _sceneJson = nullptr;
    RHPopupMenu* _popupMenu = nullptr;
    RHToolbar* _popupMenu2 = nullptr;
    engine::LayerColor* _adsBacking = nullptr;
    bool _adsShown = false;
    KQSprite* _countDownSprite = nullptr;
    KQSprite* _backButton = nullptr;
    int64_t _startTime = 0;
    KQSprite* _nextButton = nullptr;
    ParticleSystemQuadEx* _nextParticle = nullptr;
    KQButton* _photoButton = nullptr;
    KQSprite* _fingerTip = nullptr;
    KQLayerJson* _scoreJson = nullptr;
    float _scoreScale[4] = {};
    // The opaque data pointer the scene factory stores.
    void* _sceneData = nullptr;
    // The side the band slid in on, so it slides out from there.
    bool _adsShownAtTop = false;
    // Set by the first pGameFinish.
    bool _gameFinished = false;
};
