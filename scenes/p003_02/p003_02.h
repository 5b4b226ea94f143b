#pragma once
// P003_02: the windmill flight (scene 4), the windmill game's second stage. The windmill the
// workshop made (or, entered without one, the layout's own) is held up in the sky; after
// the count-down it spins, the sky scrolls down and clouds drift in. The child steers it
// through them: each white cloud broken scores one and every fifth in a row brings a
// praise; a black cloud stops it for 1.5 s and costs 2 s of the 45 s clock. When the clock
// runs out the windmill glides back, a rainbow shows and the finish follows with stars and
// experience by the white clouds broken.
//
// p003_02.cpp: registration, set-up, entry, start of play, the arrows and the end;
// p003_02_flight.cpp: steering, spinning, scrolling, the clock, the clouds and the hit test.
//
// A cloud leaves the cloud layer when its last fade ends, so the hit test only walks the
// clouds still on their way. Main thread only.
#include <functional>
#include <string>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQTouchEvent;

class P003_02 : public PBase {
public:
    static constexpr GameNumber kSceneNumber = 4;
    static constexpr const char* kLayoutFile = "game/json/p003_windmill_02.json";

    // ---- action tags ----
    static constexpr int kTagClock = 2016111401;
    static constexpr int kTagSpawner = 2016111402;
    static constexpr int kTagSkewBack = 10;
    static constexpr int kTagArrowBlink = -1304726479;
    static constexpr int kTagArrowDelay = -1304726478;

    // Cloud kinds, kept in each cloud's tag.
    enum CloudType { kCloudWhite = 0, kCloudBlack = 1, kCloudStill = 2 };

    static constexpr int kGameSeconds = 45;
    static constexpr int kWarnFrom = 10;
    static constexpr int kBlackPenalty = 2;
    static constexpr float kBlackStop = 1.5f;
    static constexpr int kPraiseRun = 5;
    static constexpr float kFollow = 0.05f;
    static constexpr float kSkewLimit = 20;
    static constexpr float kRotorTopSpeed = 3;
    static constexpr float kSkyTopSpeed = 1;
    static constexpr float kTileHeight = 768;
    static constexpr float kSpinInterval = 0.01f;
    static constexpr float kRainbowDelay = 2.0f;
    static constexpr float kFinishDelay = 5.0f;
    static constexpr float kCloudFade = 0.5f;
    static constexpr int kCloudLayerZ = 20;
    static constexpr int kCloudZ = 11;

    // Stars and experience for the white clouds broken.
    struct Score {
        int stars;
        int exp;
    };
    static Score scoreFor(int whiteClouds);

    // The sides (0 left, 1 right) of the last two clouds; -1 before there were two.
    struct CloudSides {
        int older = -1;
        int newer = -1;
        // The side of the next cloud for a draw of 0 or 1: never a third in a row from
        // one side.
        int next(int draw);
    };

    // ---- registry ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    // ---- the scene base's steps ----
    // The base's set-up, then the layout; false when either fails (a layout without the
    // nodes the flight needs is refused with a log line).
    bool init() override;
    void initSceneJson(const std::string& file) override;
    GameNumber getGameNumber() override { return kSceneNumber; }
    void onEnterTransitionDidFinish() override;
    void onCountDownActionFinish() override;
    void onNextButtonClick() override {}

    // ---- set-up, entry and end (p003_02.cpp) ----
    bool initData();
    // After delay, the layout animation name, then callback once it has played plus extra.
    void playPaperMoveAni(const char* name, float delay, float extra, const std::function<void()>& callback);
    void playWindmillRotae();
    void gameOver();
    void setGameScore();
    void allCloudDestroy();
    void windMillBackOri();
    void QDtip(engine::Node* node, float delay, int count, bool forever, float interval, float duration,
               const std::function<void()>& start, const std::function<void()>& end);
    void stopQDtip(engine::Node* node);
    void playArrowTip();
    void stopArrowTip();

    // ---- flight (p003_02_flight.cpp) ----
    void startUseTime();
    void addCloud();
    int randomCloudType();
    static std::string getCloudPath(int kind);
    void checkCollision();
    void moveWindmill();
    void updateWindmill(float dt);
    void updateSky(float dt);
    bool onWindmillTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onWindmillWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onWindmillTouchEnded(engine::Node* node, KQTouchEvent* event);
    // Whether the cloud was hit already (a mark the hit sets, so a cloud counts once).
    static bool isCloudHit(engine::Node* cloud);

    // ---- what tests and scripts read ----
    engine::Node* getWindmill() const { return _windmill; }
    engine::Node* getRotor() const { return _rotor; }
    KQLayer* getHand() const { return _hand; }
    engine::Node* getCloudLayer() const { return _cloudLayer; }
    engine::Node* getSkyTile(bool lower) const { return lower ? _skyLower : _skyUpper; }
    engine::Node* getArrow(int index) const { return index == 0 || index == 1 ? _arrows[index] : nullptr; }
    KQSkeletonAnimation* getRainbow() const { return _rainbow; }
    bool isHandedWindmill() const { return _handed; }
    int getTimeLeft() const { return _timeLeft; }
    void setTimeLeft(int seconds) { _timeLeft = seconds; }
    int getWhiteCount() const { return _whiteCount; }
    void setWhiteCount(int count) { _whiteCount = count; }
    int getWhiteRun() const { return _whiteRun; }
    float getRotorSpeed() const { return _rotorSpeed; }
    float getSkySpeed() const { return _skySpeed; }
    float getRampTime() const { return _rampTime; }
    float getSpawnPause() const { return _spawnPause; }
    const engine::Vec2& getTarget() const { return _target; }
    void setTarget(const engine::Vec2& target) { _target = target; }
    bool isPlaying() const { return _playing; }
    bool isSpinning() const { return _spinning; }
    bool isTouching() const { return _touching; }
    void setTouching(bool touching) { _touching = touching; }
    bool isGameOver() const { return _gameOver; }

private:
    bool findNodes();
    // The workshop's windmill in place of the layout's; false (and it is let go) when it
    // lacks what the flight spins.
    bool takeHandedWindmill(engine::Node* handed);
    void playWindParticles();
    void onBlackCloudOver();
    void hitCloud(KQSkeletonAnimation* cloud);
    // Fades the cloud out and takes it off the cloud layer when the fade ends.
    void fadeAwayCloud(engine::Node* cloud, float duration);
    void showCount();
    void showTime();

    bool _ready = false;
    bool _handed = false;
    engine::Node* _windmill = nullptr;
    engine::Node* _rotor = nullptr;
    KQLayer* _hand = nullptr;
    engine::Node* _skyLower = nullptr;
    engine::Node* _skyUpper = nullptr;
    engine::Node* _cloudLayer = nullptr;
    engine::Label* _timeLabel = nullptr;
    engine::Label* _countLabel = nullptr;
    engine::Node* _timeBack = nullptr;
    KQSkeletonAnimation* _rainbow = nullptr;
    engine::Node* _arrows[2] = {nullptr, nullptr};

    int _timeLeft = kGameSeconds;
    int _whiteCount = 0;
    int _whiteRun = 0;
    float _rotorSpeed = 0;
    float _skySpeed = 0;
    // Both speed ramps grow this one accumulator.
    float _rampTime = 0;
    float _spawnPause = 0;
    engine::Vec2 _target;
    engine::Vec2 _previous;
    CloudSides _sides;
    bool _playing = false;
    bool _spinning = false;
    bool _skyScrolling = false;
    bool _touching = false;
    bool _gameOver = false;
};
