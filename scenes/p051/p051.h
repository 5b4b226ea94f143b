#pragma once
// P051: the home scene (20). A large landscape the child pans with one finger and zooms
// with two, holding the game entries, the walking pair, drifting clouds and a small copy of
// the last windmill built; an interface layer with the head icon and the gift button; and,
// on the first visit after launch (or after a play scene's home button), the start page:
// the children run in, a balloon comes up, and tapping it zooms out into the landscape.
//
// p051.cpp holds registration, set-up, the life cycle and the landscape; p051_entries.cpp
// the entries, the interface buttons and the sky; p051_npc.cpp the start page and the walk;
// p051_gifts.cpp the decorations earned by missions; p051_missions.cpp the mission board,
// the mission dialog's use and the reward's flight (the dialog itself is pop_mission.h).
// Main thread only; every delay is an action on a node of the scene.
#include <memory>
#include <string>
#include <vector>

#include "app/state/mission_manager.h"
#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Node;
}  // namespace engine

class Chef;
class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQTouchEvent;
class PopDialog;
class PopMission;
class ToolBarAndDialog;

class P051 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 20;
    static constexpr GameNumber kDressingRoom = 16;
    static constexpr const char* kLayoutFile = "game/json/p051_scene.json";

    // ---- landscape ----
    static constexpr float kSceneScale = 0.4f;
    static constexpr float kStartPageScale = 0.6f;
    static constexpr float kZoomMax = 0.82f;
    static constexpr float kZoomMin = 0.38f;
    // A release beyond these snaps back to them.
    static constexpr float kSnapMax = 0.8f;
    static constexpr float kSnapMin = 0.4f;
    static constexpr float kSnapSeconds = 0.3f;
    static constexpr int kTagZoomSnap = 161116;
    static constexpr float kMarginX = 256;
    static constexpr float kMarginY = 50;
    static constexpr float kSpringSeconds = 0.3f;
    // The near layer moves by this share of every background drag step, the other way.
    static constexpr float kNearFactor = -0.5f;

    // ---- presses ----
    static constexpr int kTagPress = 1;
    static constexpr float kPressScale = 1.05f;
    static constexpr float kPressSeconds = 0.1f;
    static constexpr float kEntryDelay = 0.5f;
    static constexpr float kHeadIconDelay = 0.3f;
    static constexpr const char* kButtonClickKey = "P051Button";
    static constexpr int64_t kButtonClickMs = 1000;

    // ---- node tags ----
    static constexpr int kTagPair = 11;
    static constexpr int kTagDecoration = 12;
    static constexpr int kTagHeadIcon = 1;
    static constexpr int kTagGiftButton = 2;
    static constexpr int kTagMissionBoard = 3;

    // ---- sky and windmill ----
    static constexpr int kCloudCount = 12;
    static constexpr float kWheelTurnSeconds = 3;

    // ---- the pair ----
    static constexpr float kPairScaleFactor = 0.6f;
    static constexpr float kWalkSpeed = 100;
    static constexpr float kPairFadeSeconds = 0.5f;
    static constexpr float kRestExtraSeconds = 0.1f;
    static constexpr int kPathCount = 5;
    // Draws of a next path before the walk gives up on finding one of two or more points.
    static constexpr int kPathTries = 8;

    // ---- gifts and missions ----
    static constexpr int kGiftCount = 30;
    static constexpr int kZBoardIcon = 999;
    static constexpr int kZBoardParticle = 500;
    static constexpr int kZMissionDialog = 9999;
    static constexpr int kZGiveUpPopup = 10000;
    static constexpr int kZFlyingGift = 999999;
    static constexpr float kGiftFlySeconds = 1.4f;

    // ---- the start page ----
    static constexpr float kRunInSeconds = 3;
    static constexpr float kIntroSeconds = 5;
    static constexpr float kBalloonRise = 768;
    static constexpr float kBalloonRiseSeconds = 0.8f;
    static constexpr float kToolbarSlideSeconds = 0.2f;
    static constexpr float kUiLayerOffset = 150;
    static constexpr float kUiLayerSlideSeconds = 0.5f;

    // The registry's factory and preloader.
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();
    // What the splash builds at launch: the scene made directly with null data.
    static engine::Node* createForSplash();

    P051();
    ~P051() override;

    // ---- life cycle ----
    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void update(float dt) override;
    GameNumber getGameNumber() override { return kGameNumber; }
    void onSnapshotBefore() override;
    void onSnapshotAfter() override;

    // ---- set-up steps ----
    void initUILayer();
    void initCloudLayer();
    void addOneCloud(int kind, bool initial);
    void cloudMoveEnd();
    void addSmallWindmill();
    void registerGamesInto();

    // ---- gift decorations ----
    // Every gift of the stored level: before objects of the gifts not earned, the earned
    // gifts that no reached member of their group supersedes.
    void addGiftByGiftLevel();
    void addNewGiftToScene(int number);
    void addSpriteToScene(const std::string& object, const std::string& placeholder, const std::string& name);
    void addSkeletonToScene(const std::string& object, const std::string& placeholder, const std::string& name);
    void addParticleToScene(const std::string& object, const std::string& placeholder, const std::string& name);

    // ---- missions ----
    void addOneMission();
    void createMissionBoard();
    // Shrinks the sprite to fit width x height, keeping its proportions; never grows it.
    static void resetIconScale(KQSprite* sprite, float width, float height);
    void checkMissionIsComplete();
    void popMissionBoard(bool completed);
    void popDialogCancelSure();
    void giftFly();

    // ---- the landscape ----
    // The band kept beyond an edge: half the background's excess over the screen, at most
    // full, never below 0.
    static float bandMargin(float full, float excess);
    // Keeps the background's edges outside the visible rectangle (every frame).
    void keepBackgroundOverScreen();
    void checkResumeBound();
    void autoMoveSceneToPos(const engine::Vec2& offset, float duration);
    bool onSceneTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onSceneWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onSceneTouchEnded(engine::Node* node, KQTouchEvent* event);

    // ---- entries, the pair layer, decorations and interface buttons ----
    bool onGameIntoTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onGameIntoWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onGameIntoTouchEnded(engine::Node* node, KQTouchEvent* event);
    // The tag is the entry's at the tap: the entry may be gone (a gift flight replaced it).
    void onGameIntoDelayed(int tag);
    bool onUIButtonTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onUIButtonWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onUIButtonTouchEnded(engine::Node* node, KQTouchEvent* event);
    // Draws the background at scale 1 into "p051Scene.png" in the host's temporary folder.
    void getScenePicture();

    // ---- the start page and the walking pair ----
    // During initSceneJson on a start-page visit: pair, pictures, balloon.
    void prepareStartPage();
    void addNpc(bool startPage);
    void npcWalk();
    void npcChangePath();
    void exchangeNpcParent();
    void checkNpcSide();
    void npcPlayRunAction();
    void balloonplayIn();
    bool onStartBtnTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onStartBtnWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onStartBtnTouchEnded(engine::Node* node, KQTouchEvent* event);
    void onWalkStepDone(int direction);
    void onGirlArrived();
    void onBoyArrived();
    void onIntroZoomDone();

    // ---- read back ----
    float getMarginX() const { return _marginX; }
    float getMarginY() const { return _marginY; }
    KQLayer* getBackground() const { return _sceneBg; }
    KQLayer* getNearLayer() const { return _nearLayer; }
    KQLayer* getPairLayer() const { return _chefLayer; }
    Chef* getGirl() const { return _girl.get(); }
    Chef* getBoy() const { return _boy.get(); }
    const std::vector<engine::Node*>& getPathPoints() const { return _pathPoints; }
    bool isInputLocked() const { return _inputLocked; }
    bool isStartPage() const { return _startPage; }
    bool isPressing() const { return _pressing; }
    bool isPressValid() const { return _pressValid; }
    bool isLeaving() const { return _leaving; }
    ToolBarAndDialog* getToolBar() const { return _toolBar.get(); }
    const MissionStruct& getMission() const { return _mission; }
    engine::Node* getMissionBoard() const { return _missionBoard; }
    PopMission* getMissionDialog() const { return _missionDialog; }
    PopDialog* getGiveUpPopup() const { return _giveUpPopup; }

private:
    // The change through the loading screen; one it refuses (no such scene) leaves the
    // scene usable.
    void leaveFor(GameNumber number);
    // The press scale-back every release starts with; clears the pressing flag.
    void releasePress(engine::Node* node);
    // The end of a press: whether it was still a press. The flag goes with the press, or
    // the near layer would stop following the drags after it.
    bool endPress();
    // The drag-out rule shared by entries, buttons and the balloon; always false.
    bool dragOutCancelsPress(engine::Node* node, KQTouchEvent* event);
    void setPressedNode(engine::Node* node);
    // The children of "path%02d" (p) tagged 0, 1, 2 ... into the path points.
    void loadPath(int path);
    // Draws paths until one has two or more points and loads it; 0 when none has.
    int pickUsablePath();
    // The z marker of the girl's front flag.
    engine::Node* pairZNode() const;
    // Moves the pair layer onto the point (in the z marker's parent space) with its z order.
    void placePairAt(engine::Node* point);
    void showShadows(int path);
    void playIdle();
    // Both fade in over 0.5 s; then the walk (or the idle pair when no path is usable).
    void fadePairIn();
    bool canWalk() const { return _pathPoints.size() >= 2; }
    // Places one object by its kind ("1" picture, "2" skeleton, "3" particle; others nothing).
    void placeGiftObject(const std::string& kind, const std::string& object, const std::string& placeholder,
                         const std::string& name);
    // The placeholder's parent with any child of that name removed; null (logged) without one.
    engine::Node* prepareGiftPlace(const char* function, const std::string& placeholder, const std::string& name);
    // Gives a placed object the placeholder's position, z order and the name, into parent.
    void putAtPlaceholder(engine::Node* object, engine::Node* parent, const std::string& placeholder,
                          const std::string& name);
    // The current mission's new board gone and the gift button hidden: no mission to show.
    void dropMission();

    float _marginX = 0;
    float _marginY = 0;
    KQLayer* _homePageLayer = nullptr;
    KQSkeletonAnimation* _balloon = nullptr;
    KQLayer* _sceneBg = nullptr;
    KQLayer* _nearLayer = nullptr;
    engine::Vec2 _lastBgPosition;
    bool _inputLocked = false;
    bool _startPage = false;
    KQLayer* _uiLayer = nullptr;
    KQSkeletonAnimation* _headIcon = nullptr;
    KQLayer* _giftButton = nullptr;
    engine::Node* _missionBoard = nullptr;
    KQLayer* _cloudLayerFar = nullptr;
    PopDialog* _giveUpPopup = nullptr;
    PopMission* _missionDialog = nullptr;
    KQLayer* _chefLayer = nullptr;
    engine::RefPtr<Chef> _girl;
    engine::RefPtr<Chef> _boy;
    std::vector<engine::Node*> _pathPoints;
    MissionStruct _mission;
    bool _pressValid = false;
    bool _pressing = false;
    bool _leaving = false;
    std::shared_ptr<ToolBarAndDialog> _toolBar;
    // The node of the press in progress: a press whose node leaves the stage ends with it.
    engine::RefPtr<engine::Node> _pressedNode;
    // Whether the entry tap in progress opened the mission dialog.
    bool _tapOpensMission = false;
};
