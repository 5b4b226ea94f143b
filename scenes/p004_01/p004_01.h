#pragma once
// P004_01: the lost gopher's first stage (scene 5). The father gopher sits in one of three
// mazes under a layer of soil. The child drags a finger; the father crawls towards it, held
// back by the maze walls through a physics world, and digs a tunnel where he passes. On the
// way he finds three keys and a hat box (a dialog where three taps break it open for a new
// hat), may eat a bug that walks across the maze, and with every key he leaves through the
// door: the scene hands over to stage 2 (scene 6) through the loading screen, with no finish
// dialog.
//
// p004_01.cpp: registration, set-up, the intro and the digging loop; p004_01_items.cpp: keys,
// door, thought bubble, bug and hand-over; p004_01_box.cpp: the hat box dialog. Main thread
// only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class RenderTexture;
class Touch;
}  // namespace engine

class KQCanvas;
class KQLayer;
class KQLayerJson;
class KQSkeletonAnimation;
class KQSkeletonAnimationEx;
class KQSprite;
class RHModalDialogEx;
class SimpleBox2d;

class P004_01 : public PBase {
public:
    static constexpr GameNumber kSceneNumber = 5;
    static constexpr GameNumber kStageTwo = 6;
    static constexpr const char* kLayoutFile = "game/json/p004_gopherlost_01.json";
    static constexpr const char* kBoxLayoutFile = "game/json/p004_gopherlost_box.json";
    static constexpr const char* kBodyFile = "game/box2d/p004.plist";
    static constexpr const char* kDadyShape = "dady_03";
    static constexpr const char* kPenFile = "pen/solid_brush.png";
    static constexpr const char* kDigSound = "P004:001";
    static constexpr const char* kCrawlSound = "P004:017";
    static constexpr const char* kDigStepKey = "updateMoveDady";
    static constexpr int kMazeCount = 3;
    static constexpr int kKeyCount = 3;
    static constexpr float kDigInterval = 0.01f;
    static constexpr float kDigTimeScale = 6;
    // Beyond this distance the father covers a quarter of the share of it per step.
    static constexpr float kFarDistance = 500;
    static constexpr float kNearStep = 0.02f;
    static constexpr float kFarStep = 0.005f;
    static constexpr float kDoorZone = 80;
    static constexpr float kDoorOpening = 25;
    static constexpr float kBugSpeed = 20;
    static constexpr float kBugEaten = 9999;
    static constexpr int kBugCrossings = 3;
    // Without the door's particles the hand-over waits this long, plus the pause.
    static constexpr float kNoParticleWait = 2.0f;
    static constexpr float kHandOverPause = 0.5f;
    static constexpr float kShadowScale = 0.2f;
    static constexpr int kItemParticleZ = 99999;
    static constexpr int kDialogZ = 999999;

    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    P004_01() = default;
    ~P004_01() override;

    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void update(float dt) override;
    GameNumber getGameNumber() override { return kSceneNumber; }
    void onNextButtonClick() override {}

    // ---- set-up (p004_01.cpp) ----
    // False (with a log line) when the layout lacks a node the game needs; the scene then
    // stays still.
    bool initData();
    // A maze index 0 to 2 from a shuffle of the three, never the one stored as last shown.
    int randomGraphIndex();
    void initBgSolidRender();
    void initKeyAndBox();

    // ---- digging (p004_01.cpp) ----
    bool onScenceTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onScenceWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onScenceTouchEnded(engine::Node* node, KQTouchEvent* event);
    void updateMoveDady(float dt);
    // The body angle (radians) that turns the father's mouth from `from` towards `to`:
    // atan2(dx, -dy), 0 with the point straight below; the last angle when they coincide.
    float twoPointRadian(const engine::Vec2& from, const engine::Vec2& to);
    // The share of the distance the father covers in one dig step.
    static float stepFraction(float distance) { return distance > kFarDistance ? kFarStep : kNearStep; }
    void render(engine::RenderTexture* target, KQSprite* sprite);
    void render(engine::RenderTexture* target, KQCanvas* canvas, const engine::Rect& rect);
    void visitNode(engine::Node* node, const engine::Rect& rect);
    void dadyCompleteListen(int track, int loopCount);

    // ---- keys, door, bubble, bug, hand-over (p004_01_items.cpp) ----
    void checkCollisionTool();
    void checkCollisionDoor();
    bool isGetAllKey() const;
    void showBug();
    void CheckBugHitMosue(engine::Node* node);

    // ---- the hat box dialog (p004_01_box.cpp) ----
    void showBoxDialog();
    bool onPopScenceTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPopScenceWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPopScenceTouchEnded(engine::Node* node, KQTouchEvent* event);
    void playHintFingerTipAni(float delay);
    void stopHintFingerTipAni();
    // A hat 0 to 2 other than the current one (any of the three without one).
    static int drawNewHat(int current);

    // ---- what tests and scripts read ----
    KQLayer* getMaze() const { return _maze; }
    KQLayer* getMazeLayer(int index) const { return index >= 0 && index < kMazeCount ? _mazeLayers[index] : nullptr; }
    KQSkeletonAnimation* getDady() const { return _dady; }
    SimpleBox2d* getBox2d() const { return _box2d.get(); }
    engine::RenderTexture* getSoilRender() const { return _soilRender; }
    KQCanvas* getDigCanvas() const { return _digCanvas; }
    const engine::Rect& getSoilRect() const { return _soilRect; }
    const std::vector<KQLayer*>& getItems() const { return _items; }
    KQSkeletonAnimation* getBubble() const { return _bubble; }
    const std::vector<KQSprite*>& getKeyShadows() const { return _keyShadows; }
    KQSkeletonAnimationEx* getBug() const { return _bug; }
    const std::array<engine::Vec2, 2>& getBugEnds() const { return _bugEnds; }
    int getBugSide() const { return _bugSide; }
    int getBugCrossings() const { return _bugCrossings; }
    bool isBugStarted() const { return _isBugStarted; }
    bool isMoving() const { return _isMoving; }
    bool isDigLoop() const { return _isDigLoop; }
    bool isBubbleReady() const { return _isBubbleReady; }
    bool isBubbleShown() const { return _isBubbleShown; }
    bool isExiting() const { return _isExiting; }
    int getHatIndex() const { return _hatIndex; }
    int getBoxTapCount() const { return _boxTapCount; }
    bool isBoxTappable() const { return _isBoxTappable; }
    KQLayerJson* getBoxLayer() const { return _boxLayer; }
    RHModalDialogEx* getBoxDialog() const { return _boxDialog; }
    KQLayer* getHatLayer() const { return _hatLayer; }
    KQSkeletonAnimation* getBoxDady() const { return _boxDady; }
    KQSkeletonAnimation* getFinger() const { return _finger; }

private:
    // ---- p004_01.cpp ----
    void onIntroOver();
    // The touch's current point onto the father, in interface coordinates as the platform's
    // touches take them.
    void moveTouchToDady(engine::Touch* touch);
    void destroyDadyBody();
    engine::Node* dadyProbe(const char* name) const;

    // ---- p004_01_items.cpp ----
    void collectKey(KQLayer* item);
    void showBubble(engine::Node* door);
    void hideBubble();
    void beginExit(engine::Node* door);
    void onBugCrossed();
    // The end of the father's meal: lifts the eating lock unless the exit began meanwhile.
    void onBugEaten();

    // ---- p004_01_box.cpp ----
    void onBoxHit(bool breaking);
    void onBoxOpening();
    void onHatJump();
    void onHatLanding();
    void onBoxClose();
    void onMazeHat();
    // The dialog is gone (closed): its nodes are not to be touched again.
    void forgetBoxDialog();

    int _hatIndex = -1;
    std::array<KQLayer*, kMazeCount> _mazeLayers{};
    KQLayer* _maze = nullptr;
    KQLayer* _bgLayer = nullptr;
    std::unique_ptr<SimpleBox2d> _box2d;
    KQSkeletonAnimation* _dady = nullptr;
    bool _isMoving = false;
    engine::Vec2 _targetPoint;
    float _lastAngle = 0;
    KQSprite* _soil = nullptr;
    engine::RenderTexture* _soilRender = nullptr;
    KQCanvas* _digCanvas = nullptr;
    engine::Rect _soilRect;
    std::vector<KQLayer*> _items;
    bool _isBubbleReady = true;
    bool _isBubbleShown = false;
    KQSkeletonAnimation* _bubble = nullptr;
    std::vector<KQSprite*> _keyShadows;
    bool _isDigLoop = true;
    std::array<engine::Vec2, 2> _bugEnds;
    bool _isBugStarted = false;
    int _bugSide = 0;
    int _bugCrossings = 0;
    KQSkeletonAnimationEx* _bug = nullptr;
    engine::Vec2 _introMove = engine::Vec2(0, -80);
    bool _isExiting = false;
    bool _ready = false;

    int _boxTapCount = 0;
    bool _isBoxTappable = true;
    bool _boxDialogBuilt = false;
    KQLayerJson* _boxLayer = nullptr;
    RHModalDialogEx* _boxDialog = nullptr;
    KQLayer* _hatLayer = nullptr;
    engine::Node* _hatLight = nullptr;
    KQSkeletonAnimation* _boxDady = nullptr;
    KQSkeletonAnimation* _finger = nullptr;
};
