#pragma once
// P007: the lizard hunt (scene 9). Two lizards at the sides of the screen catch bugs with
// their tongues for 60 s, the child against the computer ("pve") or two children sharing
// the screen ("pvp"); a one-bug tutorial comes first on the first visit after the start.
//
// p007.cpp: registration, set-up, entry, tutorial bug, mode panel, count-down, clock and
// the end; p007_bugs.cpp: the spawner, its tables, the flight paths and the computer
// player; p007_tongues.cpp: aiming, shooting, the tongue step, the catch and the scores.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"
#include "play/utils/versus.h"

namespace engine {
class ActionInterval;
class Label;
class Node;
class Sprite;
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQSkeletonAnimationEx;
class KQSprite;
class KQSpriteImageView;
class KQTouchEvent;

class P007 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 9;
    static constexpr const char* kLayout = "game/json/p007_anolehunt.json";

    // ---- action tags ----
    static constexpr int kTagBugSpawner = 20161122;
    static constexpr int kTagClock = 20161123;
    static constexpr int kTagComputerFlip = 20170116;
    static constexpr int kTagArrowDelay = 20170105;
    static constexpr int kTagArrowSwing = 20170109;
    static constexpr int kTagCloudDrift = -1304726477;  // B23B7433

    static constexpr int kModePvp = 0;
    static constexpr int kModePve = 1;
    // Reach at which a tongue turns back before anyone aims it, and its greatest reach.
    static constexpr float kStartReach = 480;
    static constexpr float kMaxReach = 1363;
    static constexpr float kTongueStep = 35;
    static constexpr float kTongueTick = 0.01f;
    static constexpr int kDotCount = 200;
    static constexpr float kCatchRadius = 50;
    static constexpr float kEndDelay = 4.5f;
    // The bugs' buzz, looping while bugs fly.
    static constexpr const char* kBugBuzz = "P007:004";
    static constexpr int kBugScore[4] = {1, 2, 2, 2};

    // One lizard with its tongue and aim line (k = 1 and 2).
    struct SLizard {
        KQSkeletonAnimation* front = nullptr;  // tag: the colour (bug kind) it wears
        KQSkeletonAnimation* back = nullptr;
        engine::Node* layer = nullptr;
        engine::Node* mouth = nullptr;  // "shetou_pos"
        KQSpriteImageView* tongue = nullptr;
        KQSprite* tip = nullptr;  // "collision"
        KQLayer* area = nullptr;  // the touch area that aims it
        KQLayer* indicator = nullptr;
        engine::Node* indicatorArrow = nullptr;
        engine::Label* scoreLabel = nullptr;
        engine::Node* winner = nullptr;
        bool active = false;
        int direction = 1;
        float reach = kStartReach;
        int score = 0;
        std::vector<engine::Vec2> aimPoints;
        std::vector<engine::Sprite*> dots;
    };

    // A bug's flight by its start and end edges.
    struct BugPath {
        bool flies = false;
        engine::Vec2 control1, control2;
        engine::Vec2 scale;
        float duration = 0;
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

    // ---- set-up, entry, tutorial, mode panel (p007.cpp) ----
    void initData();
    void startCloudDrift();
    void playGreeting();
    void addTutorialBug();
    void playArrowRotationAni(float delay, float pause);
    void stopArrowRotationAni();
    void showSelect();
    void onSelectVSClick(engine::Node* node, KQTouchEvent* event);
    void startP007Game();
    void playArrowTip(engine::Node* sprite, const std::function<void()>& callback);

    // ---- clock and end ----
    void overP007Game();
    void setGameScore();
    void playDragonAni();
    void playWinerAni(int k);

    // ---- bugs and the computer (p007_bugs.cpp) ----
    // A bug goes once its flight ends or its tongue brings it home; one that a spawn with no
    // path leaves hidden and still stays.
    void startAddBug();
    float getRandomAddBugTime();
    int getRandomAddBugIndex();
    void randomAddBugToScreen();
    engine::ActionInterval* createBezierAction(const engine::Vec2& control1, const engine::Vec2& control2,
                                               const engine::Vec2& end, float duration);
    bool isAIEatBug();
    void machineEatBug(engine::Node* bug);
    // The kind row's percentages for the time left (outside 1 to 60 the nearest row).
    static const int* kindChances(int timeLeft);
    // The kind for a draw of 0 to 99 at the time left.
    static int kindForDraw(int timeLeft, int draw);
    // The interval for the time left and a draw of 0 to 9.
    static float intervalFor(int timeLeft, int draw);
    // How many marks a lead of the computer spreads one "ok" over: 1 in n.
    static int computerMarkSpread(int childScore, int computerScore);
    // The computer's wait before a mark flips, for the scores.
    static float computerFlipDelay(int childScore, int computerScore);
    // The control points, scale and time of a flight from edge start to edge end; r1, r2
    // are the two draws of 0 to 599, flight the drawn time.
    static BugPath bugPath(const std::string& start, const std::string& end, const engine::Vec2& from,
                           const engine::Vec2& to, const engine::Rect& startRect, const engine::Rect& visible, int r1,
                           int r2, float flight);

    // ---- tongues (p007_tongues.cpp) ----
    bool onPlayer01TouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPlayer01WillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPlayer01TouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onPlayer02TouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPlayer02WillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPlayer02TouchEnded(engine::Node* node, KQTouchEvent* event);
    void updatePlayer01(float dt);
    void updatePlayer02(float dt);
    void CheckBugHitMosue(engine::Node* bug);
    void addPlayerScore(int player, int points);
    // Lizard 1 takes and aims a touch at these angles; lizard 2 takes one from 115 to 255
    // and aims by dragging from 135 to 255.
    static bool isLizard1Angle(float degrees);
    static bool isLizard2TouchAngle(float degrees);
    static bool isLizard2AimAngle(float degrees);
    // The distance to the touch, at most kMaxReach.
    static float reachTo(const engine::Vec2& base, const engine::Vec2& touch);
    // The sampled aim line from the base to the touch, every 20 units.
    static std::vector<engine::Vec2> aimLine(const engine::Vec2& from, const engine::Vec2& to);

    // ---- state, for tests ----
    const SLizard& lizard(int k) const { return k == 1 ? _lizard1 : _lizard2; }
    int getTimeLeft() const { return _clock.timeLeft(); }
    int getMode() const { return _mode; }
    bool isTutorial() const { return _tutorial; }
    bool isGameOver() const { return _gameOver; }
    bool isEndAnimationPlayed() const { return _endAniPlayed; }
    engine::Node* getTutorialBug() const { return _tutorialBug; }
    // Bugs on the screen (flying, or still as a path that makes no flight leaves them).
    int getBugCount() const;

private:
    SLizard& lizardOf(int k) { return k == 1 ? _lizard1 : _lizard2; }
    // Set-up pieces, in the order the set-up runs them; false when a node is missing.
    bool findNodes();
    void initTouchAreas();
    void initLizards();
    bool initTongues();
    void initDots();
    void initSelectPanel();
    void initWinners();
    void afterGreeting();
    void startCountDown();
    // The scene is idle when its layout lacks a node it needs.
    bool ready() const { return _ready; }
    KQSkeletonAnimationEx* createBug(int kind);
    // Aiming, shared by both lizards: base in world space and the angle of the touch.
    engine::Vec2 mouthWorld(const SLizard& lizard) const;
    float touchAngle(const SLizard& lizard, const engine::Vec2& touch) const;
    void turnHead(SLizard& lizard, float boneRotation, float tongueRotation);
    // Where a touch aims a lizard (its reach follows the touch).
    struct Aim {
        engine::Vec2 touch, base;
        float angle = 0;
    };
    Aim aimAt(SLizard& lizard, KQTouchEvent* event);
    // The indicator and the aim line at once, or faded in 0.2 s later after first runs.
    void showAim(SLizard& lizard, float arrowRotation, const Aim& aim);
    void showAimLater(SLizard& lizard, float arrowRotation, const Aim& aim, const std::function<void()>& first);
    void release(SLizard& lizard, int k);
    void updateTongue(SLizard& lizard, int k);
    void settleShot(SLizard& lizard, int k);
    void changeColour(SLizard& lizard, int kind);
    bool catchBug(SLizard& lizard, int k, engine::Node* bug);
    void computerStep(engine::Node* bug);
    void hideDots(SLizard& lizard);
    void drawLine(SLizard& lizard, const engine::Vec2& from, const engine::Vec2& to);
    void playLizards(SLizard& lizard, const char* animation, bool loop);

    bool _ready = false;
    VersusClock _clock;
    int _mode = kModePvp;
    bool _tutorial = false;
    bool _selectClickable = true;
    bool _gameOver = false;
    bool _endAniPlayed = false;
    bool _aimed = false;
    int _childCatches = 0;
    engine::Node* _tutorialBug = nullptr;
    SLizard _lizard1;
    SLizard _lizard2;
    std::vector<KQLayer*> _edges;
    engine::Label* _timeLabel = nullptr;
    KQLayer* _touchArea01 = nullptr;
    KQLayer* _touchArea02 = nullptr;
    KQLayer* _touchArea03 = nullptr;
    KQLayer* _select = nullptr;
    engine::Node* _arrowRotation = nullptr;
    engine::Node* _cloud = nullptr;
    engine::Node* _iconTip = nullptr;
    engine::Node* _winerLayer = nullptr;
};
