#pragma once
// P004_02: the lost gopher's second stage (scene 6). The father stands before the locked
// door with the three keys stage 1 found; the child drags each key off him into one of
// three shuffled key holes. A key fits only the hole of its own number: there it slides in
// under the hole's mask and turns; anywhere else it flies back to him. With all three in,
// the door opens, the mother and the baby come out and the scene base's finish follows.
// Main thread only.
#include <array>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

class KQSkeletonAnimation;
class KQSprite;
class KQTouchEvent;
class QDClippingNode;
class TipArrowSprite;

class P004_02 : public PBase {
public:
    static constexpr GameNumber kSceneNumber = 6;
    static constexpr const char* kLayoutFile = "game/json/p004_gopherlost_02.json";
    // The lift from the father to the finger.
    static constexpr int kTagKeyLift = 20161109;
    // The turn and growth that go with the lift (untagged where the lift is tagged alone).
    static constexpr int kTagKeyTurn = 20161110;
    static constexpr int kKeyCount = 3;
    static constexpr float kLiftTime = 0.2f;
    static constexpr float kLiftAngle = 90;
    static constexpr float kLiftScale = 1.1f;
    static constexpr float kKeyScale = 1.2f;
    static constexpr float kHoleRaisedScale = 1.2f;
    // The father's hold on a lifted key: it hangs this far from the finger.
    static constexpr float kFingerOffsetX = -50;
    static constexpr float kFingerOffsetY = 30;
    // A drag at least this long sounds the flight back.
    static constexpr float kLongDrag = 30;
    static constexpr float kArrowDelay = 3;

    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    P004_02() = default;
    ~P004_02() override;

    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    GameNumber getGameNumber() override { return kSceneNumber; }
    void onNextButtonClick() override {}

    // ---- set-up ----
    // False (with a log line) when the layout lacks a node the game needs; the scene then
    // stays still.
    bool initData();
    void initClippingNode();

    // ---- touches on the scene layout ----
    bool onScenceTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onScenceWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onScenceTouchEnded(engine::Node* node, KQTouchEvent* event);

    // The index of the key whose box on the father the touch is in (not yet home), or -1.
    int getKeyIndex(engine::Touch* touch);
    // The tag of the first hole whose collide rectangle meets the node's, or -1.
    int getTouchHoleIndex(engine::Node* node);
    // Raises hole index as the drop target and lowers every other raised one; below 0
    // lowers them all.
    void changeHoleScale(int index);
    bool isCompeleteAllHole();
    // Sends the dragged key back to its place on the father.
    void keyBackSavePosition();
    void playButtonArrowTip(float delay);
    void stopButtonArrowTip();
    void gameOver();

    // ---- what tests and scripts read ----
    KQSkeletonAnimation* getDady() const { return _dady; }
    const std::vector<KQSprite*>& getHoles() const { return _holes; }
    const std::vector<KQSkeletonAnimation*>& getKeys() const { return _keys; }
    QDClippingNode* getHoleClip(int tag) const { return tag >= 0 && tag < kKeyCount ? _holeClips[tag] : nullptr; }
    KQSkeletonAnimation* getDragKey() const { return _dragKey; }
    bool isKeyTouchEnabled() const { return _isKeyTouchEnabled; }
    TipArrowSprite* getArrowTip() const { return _arrowTip; }

private:
    void onIntroOver();
    void onKeyFitted(KQSkeletonAnimation* key, int hole);
    void onKeyHome(KQSkeletonAnimation* key);
    void onFamilyOut();
    void onFinish();
    // Where a key hangs from the finger, in the key's parent.
    engine::Vec2 keyPointForTouch(engine::Node* key, engine::Touch* touch) const;
    void showKeyOnDady(int index, bool shown);
    void lowerHole(KQSprite* hole);

    KQSkeletonAnimation* _dady = nullptr;
    std::vector<KQSprite*> _holes;
    std::vector<KQSkeletonAnimation*> _keys;
    std::array<QDClippingNode*, kKeyCount> _holeClips{};
    KQSkeletonAnimation* _dragKey = nullptr;
    bool _isKeyTouchEnabled = false;
    bool _ready = false;
    TipArrowSprite* _arrowTip = nullptr;
    engine::Vec2 _touchStartPoint;
    engine::Vec2 _touchEndPoint;
};
