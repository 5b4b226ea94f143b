#pragma once
// P005: the monkeys' meal (scene 7). The boy on the left and the girl on the right throw
// fruit, one at a time, to four monkeys on wooden plates; a monkey held down opens its
// mouth and eats a fruit that passes through it. Three good fruits put a monkey to sleep
// (one star each); a bad fruit (8 %) is spat out. Twelve good fruits end the game. The
// first visit after the app starts opens with a guided throw: the fruit stops in the air
// under a spotlight until the child holds the second monkey's mouth open.
//
// p005.cpp: registration, set-up, the intro, the monkeys under the finger, the clouds and
// the end; p005_throws.cpp: choosing, throwing, catching and eating; p005_novice.cpp: the
// guided throw. Main thread only.
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/action/action_property.h"
#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Label;
class Node;
class RenderTexture;
namespace skel {
struct Event;
}
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQSpriteEx;

class P005 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 7;
    static constexpr const char* kLayoutFile = "game/json/p005_monkeyeat.json";
    static constexpr int kMonkeyCount = 4;
    static constexpr int kBoy = 0;
    static constexpr int kGirl = 1;
    // The monkey the guided throw serves.
    static constexpr int kNoviceMonkey = 1;
    static constexpr int kGoodToSleep = 3;
    static constexpr int kGoodToFinish = 12;
    // A drifting cloud, the pulsing hold-on text, the growing spotlight and the hold check.
    static constexpr int kActionTag = 2507;
    static constexpr int kFruitZ = 999;
    static constexpr float kMouthOpenSpeed = 1.5f;
    static constexpr float kHoldSeconds = 0.5f;
    static constexpr float kNextThrowDelay = 0.5f;
    static constexpr float kEndCheckDelay = 0.1f;
    static constexpr float kBadFruitShare = 0.08f;
    static constexpr const char* kEntryVoice = "Voice:boy_p005_01";
    static constexpr const char* kFlightSound = "P005:004";
    // Paused on the guided stop, resumed when the fruit goes on.
    static constexpr const char* kPauseMark = "pause";
    static constexpr const char* kResumeMark = "resume";

    // One per monkey, hung on its skeleton as user data.
    struct SMonkeyData {
        // The fruit flying to this monkey; cleared when it is caught or lands.
        KQSpriteEx* fruit = nullptr;
        KQLayer* mouseArea = nullptr;
        std::array<engine::Node*, 3> stars = {};
        int index = 0;
        // Good fruits eaten; kGoodToSleep means asleep.
        int goodCount = 0;
        // (monkey, thrower) to the thrower's path file, for the throwers that serve it.
        std::map<std::pair<int, int>, engine::ccBezierConfig> paths;
        // Whether the last fruit aimed here was the boy's (its spin direction).
        bool byBoy = false;
        // From the end of "aniMouseopen" until the finger lifts or a fruit is eaten.
        bool mouthOpen = false;
        // False for 10 to 15 s after a sleeping monkey was poked.
        bool canWake = true;
        // From the catch until the eating starts.
        bool eating = false;
        KQSkeletonAnimation* skeleton = nullptr;

        // Sleeping monkeys; reset at every set-up.
        static int iHasDoneNum;
        // The targets of the last throw and of the one before it (null at first); they
        // point into the running scene and are cleared when it goes.
        static KQSkeletonAnimation* curAni;
        static KQSkeletonAnimation* preAni;
    };
    // One per thrower, hung on its skeleton as user data.
    struct SNpcData {
        int index = 0;
        // Awake monkeys this thrower serves.
        int awakeCount = 3;
        KQSpriteEx* fruit = nullptr;
        // The target of the fruit in hand; it keeps the last one.
        KQSkeletonAnimation* target = nullptr;
    };

    // The guided throw has been played; lives until the process ends, never stored.
    static bool m_bDoneNovice;

    // Jump heights by thrower * 4 + monkey; the unused pairs hold 0.
    static const float _fCurveH[8];
    // Each monkey's voice while its mouth opens.
    static const char* const _strMonkeySoundId[kMonkeyCount];

    P005() = default;
    ~P005() override;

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

    // ---- set-up, intro, monkeys, clouds and end (p005.cpp) ----
    void InitGame();
    // Monkeys 0, 2 and 3; the guided monkey is left alone.
    void SetNoNoviceMonkeyEnable(bool enable);
    void NpcBlowPipe();
    void MonkeyStepInScreen();
    void DoBeginGameLogic();
    bool onMonkeyTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onMonkeyMove(engine::Node* node, KQTouchEvent* event);
    void onMonkeyEnd(engine::Node* node, KQTouchEvent* event);
    void onMonkeyComplete(int track, int loopCount, KQSkeletonAnimation* skeleton);
    void MonkeyEventListener(int track, const engine::skel::Event* event, KQSkeletonAnimation* skeleton);
    void onNpcAniComplete(int track, int loopCount, KQSkeletonAnimation* skeleton);
    void DoBgCloudMove();
    // Twelve good fruits: the praise, then endThisGame.
    void CheckGameEnd();
    void endThisGame();

    // ---- throws (p005_throws.cpp) ----
    void BindFruitToNpc();
    void DoNpcThrowFruit();
    void NpcEventListener(int track, const engine::skel::Event* event, KQSkeletonAnimation* skeleton);
    void BeginToThrowOutOfHand(KQSkeletonAnimation* thrower);
    void CheckFruitHitMosue(engine::Node* fruit);
    void DelayAutoDoThrowFruit();
    // The caught fruit's clone has reached the mouth.
    void DoMonkeyEatFruit(SMonkeyData* data, engine::Node* clone, KQSkeletonAnimation* monkey, int variant);
    // A fruit's flight is over; it was not caught when it is still visible.
    void onFruitFlightEnd(KQSpriteEx* fruit, KQSkeletonAnimation* monkey);
    // The monkeys thrower t may aim at now, in index order.
    std::vector<int> throwCandidates(int thrower) const;
    // Which thrower serves which monkey.
    static bool serves(int thrower, int monkey);
    // 2 (bad) for a draw in [0, 1) at or below kBadFruitShare, else 1; always 1 in the guided throw.
    static int FruitVariant(float draw, bool doneNovice);

    // ---- the guided throw (p005_novice.cpp) ----
    void FingerTipAniIn();
    void DoNoviceGuide(bool stop);
    void UpdateNoviceMaskLogic(float dt);
    // The stop at "noviceline"; answers whether the fruit hangs there.
    bool CheckNoviceStop(KQSpriteEx* fruit, SMonkeyData* data);
    // The child touched the guided monkey: hint off, the hold check 0.5 s on.
    void onNoviceTouch(KQSkeletonAnimation* monkey);
    void onNoviceRelease(SMonkeyData* data);
    // The fruit goes on once the mouth is open and the finger has been held 0.5 s.
    void ResumeNoviceFruit(SMonkeyData* data);
    // The guided fruit was eaten: the count-down starts the game.
    void EndNoviceGuide();

    // ---- what tests read ----
    static SMonkeyData* monkeyData(engine::Node* monkey);
    static SNpcData* npcData(engine::Node* thrower);
    KQSkeletonAnimation* getMonkey(int m) const { return m >= 0 && m < kMonkeyCount ? m_monkeys[m] : nullptr; }
    KQSkeletonAnimation* getThrower(int t) const { return t == kBoy || t == kGirl ? m_npcs[t] : nullptr; }
    int getGoodTotal() const { return m_iGoodTotal; }
    bool isFinished() const { return m_bFinished; }
    bool canScheduleNextThrow() const { return m_bCanThrow; }
    float getFlightTime(int t, int m) const { return m_flightTime[t][m]; }
    const engine::Vec2& getEndPoint(int t, int m) const { return m_endPoint[t][m]; }
    const engine::ccBezierConfig& getPath(int t, int m) const { return m_paths[t][m]; }
    engine::RenderTexture* getMaskTexture() const { return m_maskTexture; }
    KQSkeletonAnimation* getFinger() const { return m_finger; }
    int getCurrentThrower() const { return m_iCurThrower; }
    KQSkeletonAnimation* getCurrentTarget() const { return m_curTarget; }

private:
    // lrand48() times 2^-31: a float in [0, 1).
    static float randomUnit();
    void initNovicePieces();
    void initThrowTables();
    void initThrowers();
    void initMonkeys();
    // A new fruit in the thrower's hand, popping in.
    void makeFruit(KQSkeletonAnimation* thrower, SNpcData* npc);
    // The eaten fruit's star, sounds, sleep and the next throw.
    void lightStar(SMonkeyData* data);
    void fallAsleep(SMonkeyData* data);
    // Draws the mask nodes into the render texture.
    void drawNoviceMask();

    // Scene state.
    bool m_bFinished = false;
    bool m_bCanThrow = true;
    int m_iGoodTotal = 0;
    int m_iCurThrower = kGirl;
    KQSkeletonAnimation* m_curTarget = nullptr;
    std::array<SMonkeyData, kMonkeyCount> m_monkeyData = {};
    std::array<SNpcData, 2> m_npcData = {};

    // Per-pair tables, by [thrower][monkey].
    engine::Vec2 m_endPoint[2][kMonkeyCount];
    float m_flightTime[2][kMonkeyCount] = {};
    engine::ccBezierConfig m_paths[2][kMonkeyCount] = {};

    // Layout nodes.
    std::array<KQSprite*, 3> m_clouds = {};
    std::array<KQSkeletonAnimation*, 2> m_npcs = {};
    std::array<KQSkeletonAnimation*, kMonkeyCount> m_monkeys = {};

    // The guided throw.
    engine::Label* m_holdOnText = nullptr;
    KQLayer* m_blackMask = nullptr;
    KQSprite* m_fruitMask = nullptr;
    KQSprite* m_monkeyMask = nullptr;
    engine::RenderTexture* m_maskTexture = nullptr;
    KQLayer* m_noviceLine = nullptr;
    KQSkeletonAnimation* m_finger = nullptr;
    float m_fMaskTime = 0.5f;
    // The guided monkey's finger is down, and has been for the hold time.
    bool m_bNoviceHeld = false;
    bool m_bNoviceHoldDone = false;
};
