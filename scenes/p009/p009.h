#pragma once
// P009: the cloud catch (scene 11). Clouds of ten kinds drift across a scrolling sky for
// 60 s; a child drags a cloud onto a small balloon whose rider wishes for that kind, the
// child against the computer's finger ("pve") or two children at once ("pvp"). A tap
// changes a cloud's kind. The first visit after the start teaches one delivery first.
//
// p009.cpp: registration, set-up, the rising balloons, the tutorial's frame, the mode
// panel, the count-down, the clock, the sky and the end with its result; p009_clouds.cpp:
// the spawner, the clouds, the wishes, the touches and the deliveries; p009_computer.cpp:
// the computer's finger.
//
// A cloud that drifts out, and one replaced by a tap, leaves the cloud layer (never one the
// computer has taken); a delivered one stays at its balloon.
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"
#include "play/utils/versus.h"

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQTouchEvent;

class P009 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 11;
    static constexpr const char* kLayout = "game/json/p009_cloudcatch.json";

    // ---- action tags ----
    static constexpr int kTagClock = -1313707479;    // B1B26A29
    static constexpr int kTagSpawner = -1313707478;  // B1B26A2A
    static constexpr int kTagCatchUp = 20161109;
    static constexpr int kTagDragSound = 20170112;

    static constexpr int kModePvp = 0;
    static constexpr int kModePve = 1;
    static constexpr int kKinds = 10;
    static constexpr int kNoWish = -1;
    // A tap's kind when the draw gives a closed bubble's wish.
    static constexpr int kFallbackKind = 4;
    static constexpr int kCloudZ = 999;
    static constexpr int kHeldZ = 1000;
    static constexpr float kDropRadius = 100;
    static constexpr float kDrift = 1500;
    static constexpr float kTapSeconds = 0.1f;
    static constexpr float kMachineInterval = 1.0f;
    static constexpr float kMachineSpeed = 1800;
    static constexpr float kEndDelay = 4.0f;
    static constexpr float kSkyTopSpeed = 0.5f;
    static constexpr float kBalloonGrowth = 0.04f;
    static constexpr float kBalloonMax = 2.0f;
    static constexpr float kBallonDrop = 300;
    static const int G_CLOUD_DIR[kKinds];

    // The rule for equal wishes: free until the first coincidence, then only once more than
    // nine wishes have been drawn since the count restarted.
    struct WishDraw {
        bool firstAllowed = true;
        int count = 0;
        // The next wish against the other player's, drawing with draw (0 to 9).
        int next(int other, const std::function<int()>& draw);
    };

    // The sky's speed in units a frame: half the time run while below the top speed.
    struct SkyRamp {
        float time = 0;
        float speed = 0;
        void step(float dt);
    };

    // ---- registry ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    // ---- the scene base's steps ----
    bool init() override;
    GameNumber getGameNumber() override { return kGameNumber; }
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onCountDownActionFinish() override;
    void onNextButtonClick() override {}

    // ---- set-up, entry, tutorial, mode panel, clock, sky, end (p009.cpp) ----
    void initData();
    void moveLayerBallon();
    bool isFirstInThisGame();
    void newPlayerTech();
    void playHintFingerTipAni(float delay);
    void stopHintFingerTipAni();
    void showSeletedModeDialog();
    void moveInTwoRole() { showSeletedModeDialog(); }
    void onSelectVSClick(engine::Node* node, KQTouchEvent* event);
    void playArrowTip(engine::Node* sprite, const std::function<void()>& callback);
    void stopArrawTip(engine::Node* sprite);
    void showCountdownDialog();
    // The clock's tick is the shared versus clock's (VersusClock).
    void startGameTime();
    void updateSky(float dt);
    void overP009Game();
    void playNPCEndAni();
    void playWinerAni(int player);
    void setGameScore();

    // ---- clouds, wishes and touches (p009_clouds.cpp); player 0 the girl, 1 the boy ----
    void startAddCloud();
    float getRandomAddCloudTime();
    void randomAddCloudToScreen();
    int getCloudRandomIndex();
    KQSkeletonAnimation* addCloudToScreen(const engine::Vec2& position, int kind, int side, bool drift);
    void addOneCloudToScreen(int player);
    static int getCloudDir(int kind, int side);
    int getRandCloudIndex(int kind);
    void setCloudToBubble(int player);
    void showTwoRoleBubble();
    void playBubbleAppAni(int player);
    void playBubbleAppAni();
    void playBubbleDelAni(int player);
    bool onCloudTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onCloudWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onCloudTouchEnded(engine::Node* node, KQTouchEvent* event);
    void addPlayerScore(int player, engine::Node* cloud);
    void changeHotBallScale();
    void playWrong(int player, const engine::Vec2& position);
    // Whether a visible, untaken cloud of the player's wish drifts in the cloud layer.
    bool isHavePlayerNeedCloud(int player);
    // The spawn interval for the time left and a draw of 0 to 15.
    static float spawnInterval(int timeLeft, int draw);
    // A tapped cloud's next kind for the mode and the wishes, drawing with draw(n) (0 to n-1).
    static int randCloudIndex(int kind, int mode, int wish1, int wish2, const std::function<int(int)>& draw);

    // ---- the computer (p009_computer.cpp) ----
    void updateMachine(float dt);
    KQSkeletonAnimation* getRightCloudObject();
    // The first cloud the computer may take, before its chance is drawn.
    KQSkeletonAnimation* firstEligibleCloud();
    bool isAIEatBug();
    void onMachineDelivered(KQSkeletonAnimation* cloud);

    // ---- state, for tests ----
    int getTimeLeft() const { return _clock.timeLeft(); }
    int getMode() const { return _mode; }
    int getWish(int player) const { return player == 0 ? _wish1 : _wish2; }
    int getScore(int player) const { return player == 0 ? _score1 : _score2; }
    bool isTutorial() const { return _tutorial; }
    bool isFirstHintPending() const { return _firstHintPending; }
    bool isGameOver() const { return _gameOver; }
    bool isEndAnimationShown() const { return _endAniShown; }
    bool isComputerBusy() const { return _machineBusy; }
    bool isPanelBusy() const { return _panelBusy; }
    float getBigBalloonScale() const { return _ballonScale; }
    float getSkySpeed() const { return _sky.speed; }
    engine::Node* getCloudLayer() const { return _cloudLayer; }
    KQSkeletonAnimation* getComputerFinger() const { return _machineFinger; }
    KQSkeletonAnimation* getHintFinger() const { return _hintFinger; }
    KQSkeletonAnimation* getTutorialCloud() const { return _tutorialCloud; }
    engine::Node* getSky(int copy) const { return copy == 0 ? _skyFront : _skyBack; }

private:
    struct Player {
        KQSkeletonAnimation* rider = nullptr;
        KQSkeletonAnimation* horn = nullptr;
        KQSkeletonAnimation* bubble = nullptr;
        KQSprite* wishPicture = nullptr;
        engine::Node* area = nullptr;
        engine::Label* scoreLabel = nullptr;
        engine::Node* wrong = nullptr;
        engine::Node* winner = nullptr;
    };
    Player& playerOf(int player) { return player == 0 ? _player1 : _player2; }
    int& wishOf(int player) { return player == 0 ? _wish1 : _wish2; }
    bool findNodes();
    void initBubbles();
    void initBoat();
    void initSelectPanel();
    bool initFingers();
    void initSky();
    void initWinners();
    void afterRising();
    void finishEnd();
    // Delivery by a child (p009_clouds.cpp).
    void deliver(int player, KQSkeletonAnimation* cloud);
    void sendBack(KQSkeletonAnimation* cloud);
    void backToRest(KQSkeletonAnimation* cloud);
    void replaceCloud(KQSkeletonAnimation* cloud, int kind, bool drift);
    void driftAway(KQSkeletonAnimation* cloud, float seconds, float delay);
    void slideHint(const engine::Vec2& from, float delay);
    void playRider(int player, const char* animation);
    bool near(engine::Node* area, const engine::Vec2& world) const;
    // Where a world point lies in a node's parent.
    static engine::Vec2 inParentOf(engine::Node* node, const engine::Vec2& world);
    bool ready() const { return _ready; }

    bool _ready = false;
    VersusClock _clock;
    // The tutorial runs before any pick: against the computer, player 2's balloon takes no
    // drop, so the tutorial's only road leads to player 1's.
    int _mode = kModePve;
    bool _panelBusy = false;
    int _wish1 = kNoWish;
    int _wish2 = kNoWish;
    int _score1 = 0;
    int _score2 = 0;
    bool _gameOver = false;
    bool _endPending = false;
    bool _tutorial = false;
    bool _firstHintPending = false;
    bool _endAniShown = false;
    bool _skyRunning = false;
    SkyRamp _sky;
    float _ballonScale = 1.0f;
    int _side = 0;
    bool _sideFlipPending = false;
    WishDraw _wishDraw;
    bool _machineBusy = false;
    int _praiseCount = 0;

    Player _player1;
    Player _player2;
    KQLayer* _ballonLayer = nullptr;
    KQSkeletonAnimation* _boat = nullptr;
    engine::Label* _timeLabel = nullptr;
    engine::Node* _timeBack = nullptr;
    KQLayer* _select = nullptr;
    engine::Node* _skyFront = nullptr;
    engine::Node* _skyBack = nullptr;
    int _skyZ = 0;
    engine::Node* _iconTip = nullptr;
    engine::Node* _winerLayer = nullptr;
    engine::Node* _cloudPos1 = nullptr;
    engine::Node* _cloudPos2 = nullptr;
    engine::Node* _cloudLayer = nullptr;
    KQSkeletonAnimation* _machineFinger = nullptr;
    KQSkeletonAnimation* _hintFinger = nullptr;
    KQSkeletonAnimation* _tutorialCloud = nullptr;
    // The user object of a cloud the computer has taken (a mark that holds nothing back).
    engine::RefPtr<engine::Node> _takenMark;
};
