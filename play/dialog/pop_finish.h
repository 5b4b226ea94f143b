#pragma once
// PopFinish: the pop-up that ends a play scene, and the one place where experience turns
// into levels. Building it reads "npcExp" and "npcLevel", consumes the experience won from
// the game state and, on a level-up (at most one per finish), grants the new level's clothes
// to both characters and stores "npcExp", "npcLevel", "haveNewEquip", "girlNewShowIdx" and
// "boyNewShowIdx", all before anything shows, so nothing is lost if the child never presses
// OK. At level 15 or more nothing is consumed or stored.
//
// show() then runs one fixed sequence: the content drops in, 1 s later the cheering head
// (its skin and voice by the stars won), the experience bar filling by the experience won,
// on a level-up the new clothes, last the close button; OK closes and leads home (scene 20)
// through the loading screen, and so does the back key at any moment.
//
// The bar's percentage runs from 10.828 (empty: the part under its frame) to 100 (full):
// experience x of a level that needs n stands at x * 89.172 / n + 10.828 in single
// precision, clamped to that range. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "play/dialog/rh_modal_dialog_ex.h"

namespace engine {
class Label;
class ProgressTimer;
}  // namespace engine

class KQLayer;
class KQLayerJson;
class KQSkeletonAnimation;
class KQSprite;

// What the scene base passes: 1 for the music house, 0 for every other scene. The dialog
// does the same for both.
enum eFinishType {
    eFinishTypeNormal = 0,
    eFinishTypeMusicHouse = 1,
};

class PopFinish : public RHModalDialogEx {
public:
    using SureCallback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/p021_finish.json";
    // Where the scene base adds the dialog.
    static constexpr int kZOrder = 999999;
    static constexpr int kTopLevel = 15;
    static constexpr float kBarEmpty = 10.828f;
    static constexpr float kBarSpan = 89.172f;
    static constexpr float kBarFull = 100.0f;
    // A whole bar's run, in seconds.
    static constexpr float kBarRunSeconds = 3.0f;
    static constexpr float kHeadDelay = 1.0f;
    static constexpr float kBarPause = 0.3f;
    static constexpr float kPrizeStep = 0.125f;
    static constexpr float kCloseButtonDelay = 1.0f;
    static constexpr float kCloseDelay = 0.2f;
    // The show and close kind of the dialog kit.
    static constexpr int kDialogKind = 6;
    static constexpr const char* kStarSound = "common:star";

    PopFinish();
    ~PopFinish() override;

    // Null (with a log line) when the layout cannot be read or lacks a node the dialog
    // needs, or when the dialog kit refuses it; then nothing is read or stored.
    static PopFinish* create(eFinishType kind, std::string text);

    // ---- the node's steps: the base's ----
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    // Closes through the dialog kit's base close with kind 6 (the content leaves upwards).
    // At the start of that close the sequence stops; for -1 the back-to-game flag is set and
    // the loading screen goes home. Any other value only closes.
    void close(int value) override;

    // ---- after the dialog kit's slots ----
    using RHModalDialogEx::show;
    // Starts the sequence; a second call while the dialog shows does nothing.
    virtual void show();

    // ---- set-up ----
    using RHModalDialogEx::init;
    bool init(eFinishType kind, const std::string& text);
    // Loads the layout and prepares its nodes; false (with a log line naming it) when a node
    // is missing, before anything is changed.
    bool initLayerJson();
    // Reads and stores the experience and the level (see the file comment).
    void updateData(eFinishType kind, const std::string& text, const std::string& secondText);
    // Shrinks the icon, keeping its proportions, until its content fits w x h; never grows it.
    static void resetIconScale(KQSprite* icon, float w, float h);

    // ---- the sequence, each step starting the next ----
    void headLayerIn();
    // Reacts to the end of track 1 only (the head's entry).
    void onHeadInDone(int trackIndex, int loopCount);
    void progressIn();
    void progressRun();
    void showGetLayer();
    void revealPrizes();
    void okButtonIn();
    void onCloseBtnClicked(engine::Node* node, KQTouchEvent* event);

    // ---- handlers no node of the layout is wired to ----
    void onOkBtnClicked(engine::Node* node, KQTouchEvent* event);
    void onSureBtnClicked(engine::Node* node, KQTouchEvent* event);
    void onCancelBtnClicked(engine::Node* node, KQTouchEvent* event);
    void setSureBtnCallback(const SureCallback& callback) { _sureCallback = callback; }
    bool onLayerTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onLayerWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onLayerTouchEnded(engine::Node* node, KQTouchEvent* event);

    // ---- state ----
    bool isLevelUp() const { return _levelUp; }
    bool isTopLevel() const { return _topLevel; }
    bool isBarFull() const { return _barFull; }
    // The stored level, raised by one on a level-up.
    int getLevel() const { return _level; }
    int getStoredExp() const { return _storedExp; }
    // What "npcExp" holds after this finish.
    int getNewExp() const { return _newExp; }
    // The experience the level needs (after a level-up, the new level's).
    int getNeed() const { return _need; }
    // How many clothes each character got: 0 to 2.
    int getPrizeCount() const { return _prizeCount; }
    KQLayer* getHeadLayer() const { return _headLayer; }
    KQLayer* getProgressLayer() const { return _progressLayer; }
    engine::ProgressTimer* getBar() const { return _bar; }
    engine::Label* getLevelLabel() const { return _levelLabel; }
    KQSprite* getCloseButton() const { return _closeButton; }
    KQLayerJson* getLayout() const { return _layout; }

    // The bar's share above its empty part for experience of a level that needs need, in
    // 0 to 89.172; a need of 0 or less counts as a full bar.
    static float barShare(int experience, int need);
    // Seconds to run experience of a need at a whole bar per 3 s; 0 for a need of 0 or less.
    static float barSeconds(int experience, int need);

private:
    struct Prize {
        int page = 0;
        int item = 0;
        std::string part;
    };

    // The level row's experience; 0 (with a log line) when the row is missing.
    static int levelNeed(int level);
    // The clothes rows a level grants, in page and item order.
    static std::vector<Prize> prizesOfLevel(int level);
    void setLevelText(int level);
    void levelUp(int& total);
    void dressIcons(const std::vector<Prize>& prizes, bool girl);
    bool hasPrize(int holder) const;
    void stopSequence();

    bool _levelUp = false;
    bool _topLevel = false;
    bool _barFull = false;
    int _level = 1;
    int _storedExp = 0;
    int _newExp = 0;
    int _need = 0;
    KQLayer* _headLayer = nullptr;
    KQLayer* _progressLayer = nullptr;
    engine::ProgressTimer* _bar = nullptr;
    engine::Label* _levelLabel = nullptr;
    KQSprite* _closeButton = nullptr;
    KQLayerJson* _layout = nullptr;
    SureCallback _sureCallback;

    // The layout's nodes the sequence uses beside those above.
    KQSkeletonAnimation* _headSkeleton = nullptr;
    KQSkeletonAnimation* _items[4] = {};
    KQSprite* _icons[4] = {};
    KQLayer* _iconArea = nullptr;
    int _prizeCount = 0;
    // Set when a close begins: later steps of the sequence do nothing.
    bool _closing = false;
    bool _started = false;
};
