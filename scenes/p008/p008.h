#pragma once
// P008: the sky mirror (scene 10). A fairy follows the child's finger across a scrolling
// night sky, catches the stars that fly in from the left (2 % of the bar each) and dodges
// the obstacles that cross after a blinking warning. At 50 stars the sky changes and the
// super mode sends figures made of stars past her while the bar drains over 15, 25 or
// 35 s; then the scene finishes. The first visit after the app starts opens with a
// one-star tutorial before the count-down.
//
// p008.cpp: set-up, entry, tutorial, the fairy, the normal stars and the voices;
// p008_obstacles.cpp: the obstacles; p008_super.cpp: the switch, the figures and the
// finish; p008_scenery.cpp: the scrolling sky and the drifting things. Main thread only.
#include <array>
#include <string>
#include <vector>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Node;
class ParticleSystemQuad;
}  // namespace engine

class KQLayerEx;
class KQSkeletonAnimation;
class KQSprite;
class ProgressDefault;

class P008 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 10;
    static constexpr const char* kLayoutFile = "game/json/p008_skymirror.json";
    // Every move, recovery and timer that must be found or stopped.
    static constexpr int kActionTag = 2507;
    static constexpr int kStarsForSuperMode = 50;
    static constexpr float kPercentPerStar = 2.0f;
    static constexpr float kStarInterval = 0.5f;
    // The fairy closes this share of the distance to the finger each frame.
    static constexpr float kFollowShare = 0.25f;
    static constexpr float kEdgeInset = 10.0f;
    static constexpr float kDizzySeconds = 1.5f;
    static constexpr float kNextObstacleDelay = 0.5f;
    static constexpr float kSuperStartDelay = 1.6f;
    static constexpr float kFigureCaughtDelay = 0.1f;
    static constexpr float kFigureLeftDelay = 0.2f;
    static constexpr float kFinishDelay = 1.0f;
    static constexpr const char* kSuperMusic = "BGM:p008_skymirror1";
    // The keys of the two per-frame steps.
    static constexpr const char* kMainLogicKey = "MainLogicDt";
    static constexpr const char* kBgMoveKey = "makeBgMoveLogic";
    static constexpr const char* kWarningSoundKey = "playwaringsound";

    // One per obstacle area, hung on the area as its user data.
    struct SObstacleData {
        int index = 0;            // the area's number minus 1
        bool horizontal = true;   // from the left (else from below)
        bool soundPlayed = false; // the crossing sound of this pass
        bool onPass = false;      // between the start and the end of its move
    };
    // One per drifting thing N (1 to 7), hung on the thing as its user data: the speeds of
    // the rows "things0N_1" and "_2" at 0 and 1, their pauses at 5 and 6.
    struct SThingData {
        float value[7] = {};
    };

    // Set when the tutorial star is caught; lives until the process ends.
    static bool m_bDoneNoviceGuide;

    // ---- registration ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    // ---- scene base ----
    GameNumber getGameNumber() override { return kGameNumber; }
    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void onCountDownActionFinish() override;
    void onNextButtonClick() override;

    // ---- set-up, entry and tutorial (p008.cpp) ----
    void InitGame();
    void DoNoviceGuide();

    // ---- the fairy ----
    bool onNpcTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onNpcTouchMove(engine::Node* node, KQTouchEvent* event);
    void onNpcTouchEnd(engine::Node* node, KQTouchEvent* event);
    // One frame of the fairy towards the finger target.
    void MakeFairyMove();
    // The tutorial star test, every frame after the fairy's move.
    void CheckNoviceStar();

    // ---- stars and voices ----
    void MainLogicDt(float dt);
    void MakeOneStarLogic();
    void CheckStarHitArea(engine::Node* star);
    void PlayEatParticle(engine::Node* star);
    void PlayNpcSound();

    // ---- obstacles (p008_obstacles.cpp) ----
    void MakeOneObstacleMove();
    void CheckHitObstacle(engine::Node* area);

    // ---- super mode and finish (p008_super.cpp) ----
    void ShiftToSuperMode();
    void MakeSuperStarLogic();
    void CheckHitOneSuperStar(engine::Node* star);
    void FinshGame();

    // ---- scenery (p008_scenery.cpp) ----
    void StartBgMove();
    void StopBgMove();
    void makeBgMoveLogic(float dt);
    // x, or low + (x - high) past high.
    static void IsMoveOutScreen(engine::Node* node, float x, float low, float high);
    void PlaceThings1Pos();
    void ControlFixThingsAction(bool stop);
    void MakeSimilaryFixThingsMove(bool stop);
    // Sprites 1 and 2 and the skeletons but 2 are fixed; the rest drift one at a time.
    static bool IsFixedThing(int number, bool isSkeleton);
    // lrand48() % count until it differs from last (any index when last is -1); the one
    // index again when count is 1, -1 when count is 0.
    static int DrawSimilarIndex(int count, int last);

    // ---- what tests read ----
    int getStarCount() const { return m_iStarCount; }
    int getObstacleHits() const { return m_iObstacleHits; }
    bool isNormalMode() const { return m_bNormalMode; }
    bool isFinished() const { return m_bFinished; }
    float getSuperTime() const { return m_fSuperTime; }
    const engine::Vec2& getFingerTarget() const { return m_fingerTarget; }
    ProgressDefault* getProgressBar() const { return m_progressBar; }
    KQLayer* getCurrentFigure() const { return m_currentFigure; }
    const std::vector<KQLayer*>& getFigures() const { return m_figures; }
    const std::array<KQLayerEx*, 4>& getObstacles() const { return m_obstacles; }
    const std::vector<engine::Node*>& getFixedThings() const { return m_fixedThings; }
    const std::vector<engine::Node*>& getSimilarThings() const { return m_similarThings; }
    int getLastSimilarIndex() const { return m_iLastSimilarIndex; }

private:
    // lrand48() times 2^-31: a float in [0, 1).
    static float randomUnit();
    // Set-up of the scenery, the obstacles and the figures.
    void initScenery();
    void initObstacles();
    void initFigures();
    // The scenery's rows of the current mode: 0 normal, 1 super.
    int thingEntry() const { return m_bNormalMode ? 0 : 1; }
    void startFixedThing(engine::Node* thing);
    void startSimilarThing(engine::Node* thing);
    // Fade out, then back to the saved position at full opacity.
    static void fadeAndPark(engine::Node* node);
    void switchSceneryToSuperMode();
    void startSuperMode();
    void recoverFromHit(KQLayerEx* area);
    // A caught normal star: its sound, one more on the count and the bar, its particles.
    void eatStar(engine::Node* star);
    // The visible rectangle's centre less half the fairy layer: where she waits.
    engine::Vec2 fairyCentre() const;
    // Disables and centres the fairy, dropping her touch.
    void parkFairy();
    void stopWarning();

    // Scene state.
    int m_iStarCount = 0;
    int m_iObstacleHits = 0;
    engine::Vec2 m_fingerTarget;
    engine::Vec2 m_grabOffset;
    bool m_bNormalMode = true;
    float m_fStarTimer = kStarInterval;
    float m_fSuperTime = 20;
    // Once the finish has begun no figure starts.
    bool m_bFinished = false;
    std::vector<std::string> m_voices;

    // Layout nodes.
    engine::Node* m_waringNodeY = nullptr;
    engine::Node* m_waringNodeX = nullptr;
    KQSprite* m_warning = nullptr;
    KQSprite* m_noviceStar = nullptr;
    engine::ParticleSystemQuad* m_fairy = nullptr;
    KQSkeletonAnimation* m_npcAni = nullptr;
    KQLayer* m_starArea = nullptr;
    engine::Node* m_beginPos = nullptr;
    KQLayer* m_touchNpcLayer = nullptr;
    engine::Node* m_noviceNpcNode = nullptr;
    KQLayer* m_starLayer = nullptr;
    engine::Node* m_normalStarY1 = nullptr;
    engine::Node* m_normalStarY2 = nullptr;
    std::array<KQLayerEx*, 4> m_obstacles = {};
    std::array<SObstacleData, 4> m_obstacleData = {};
    ProgressDefault* m_progressBar = nullptr;

    // Super mode.
    std::vector<KQLayer*> m_figures;
    KQLayer* m_currentFigure = nullptr;

    // Scenery.
    KQLayer* m_bg01 = nullptr;
    KQLayer* m_bg02 = nullptr;
    std::array<engine::Node*, 2> m_backLayers = {};
    std::array<engine::Node*, 4> m_midLayers = {};
    std::array<engine::Node*, 2> m_clouds = {};
    // Units a second of the back layers and clouds, and of the middle layers.
    float m_backSpeed = 0;
    float m_midSpeed = 0;
    std::array<SThingData, 7> m_thingData = {};
    std::vector<engine::Node*> m_fixedThings;
    std::vector<engine::Node*> m_similarThings;
    engine::Node* m_thing1Left = nullptr;
    engine::Node* m_thing1Right = nullptr;
    int m_iLastSimilarIndex = -1;
    engine::Node* m_currentSimilar = nullptr;
};
