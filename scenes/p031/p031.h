#pragma once
// P031: the dressing room (scene 16). The girl and the boy stand on the stage, one in front
// (the one being dressed) and one behind; a clipped wardrobe carousel of nine pages of four
// items shows the front child's clothes, hats, accessories and shoes. A tap on a free item
// puts it on, an item lifted up or down can be dropped on the front child, a sideways drag
// turns the pages. The children change places by the head button, a tap on the one behind
// or a swipe. There is no finish: the child leaves by the back button or key.
//
// Files: p031.cpp (registration, set-up, the children, plates, buttons and the exchange),
// p031_wardrobe.cpp (the carousel and what each item shows), p031_equip.cpp (putting items
// on). Main thread only.
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

class Chef;
class KQLayer;
class KQLayerJson;
class KQSkeletonAnimation;
class KQSprite;
class PopDialog;

class P031 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 16;
    static constexpr const char* kLayoutFile = "game/json/p031_cloth.json";
    static constexpr int kPages = 9;
    static constexpr int kItemsPerPage = 4;
    static constexpr int kTopLevel = 15;
    // Item types, the order of a page's items.
    enum ItemType { kCloth = 0, kHat = 1, kAddition = 2, kShoes = 3 };
    // Front child.
    static constexpr int kGirl = 1;
    static constexpr int kBoy = 2;
    // User strings of an item layer.
    static constexpr const char* kWorn = "equiped";
    static constexpr const char* kLocked = "levelLock";
    // Action tag of the scale actions of a picture and of its flying copy.
    static constexpr int kTagScale = 1;
    // Action tag of the carousel's settle after a release.
    static constexpr int kTagSettle = 2;
    static constexpr int kCopyZ = 300;
    static constexpr float kSlideInSeconds = 2.5f;
    static constexpr float kSettleSeconds = 0.5f;
    static constexpr float kExchangeSeconds = 0.5f;
    static constexpr float kExchangeDoneSeconds = 0.6f;
    static constexpr float kSwipeDistance = 130.0f;
    static constexpr int64_t kButtonClickMs = 500;

    P031();
    ~P031() override;

    // ---- registration ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    GameNumber getGameNumber() override { return kGameNumber; }

    // ---- set-up (p031.cpp) ----
    // The base's set-up, the layout and every node the room uses; false (with a log line
    // naming it) when the layout lacks one.
    bool init() override;
    void initSceneJson(const std::string& file) override;
    void initNpc();
    void initUIButtons();
    // The level caption and the experience bar of a plate.
    void updateNameState(KQSprite* plate);
    void onEnterTransitionDidFinish() override;
    void onSnapshotBefore() override;
    void onSnapshotAfter() override;

    // ---- buttons, taps and swipes (p031.cpp) ----
    bool onUIButtonTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onUIButtonWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onUIButtonTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onSceneTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onSceneWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onSceneTouchEnded(engine::Node* node, KQTouchEvent* event);
    void onNpcClicked(engine::Node* node, KQTouchEvent* event);
    // The children change places; nothing while busy.
    void exchangeNpc();

    // ---- the wardrobe carousel (p031_wardrobe.cpp) ----
    void initClothScroll();
    // Fills the four items of a page layer with the front child's items of the page.
    void updateItemByIndex(KQLayer* pageLayer, int page);
    bool checkIsEquip(int type, int page);
    // Whether item id is on the front child's list of new clothes; remove takes it off
    // (the game state and the stored list).
    bool checkIsNew(int id, bool remove);
    // The page the wardrobe opens on; resets the stored page of the newest clothes.
    int checkFirstItemIsBlank();
    void autoShowScroll(bool afterExchange);
    bool onScrollLayerTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onScrollLayerWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onScrollLayerTouchEnded(engine::Node* node, KQTouchEvent* event);
    void autoMoveScroll(int direction);
    void changeScrollItems(int side);
    void exchangeHideShowItem(int step);
    void shakeHanger(const std::string& animation);

    // ---- equipping (p031_equip.cpp) ----
    bool onClothItemTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onClothItemWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onClothItemTouchEnded(engine::Node* node, KQTouchEvent* event);
    void exchangeEquip(int type);

    // ---- read back ----
    int getFrontNpc() const { return _frontNpc; }
    int getLevel() const { return _level; }
    bool isFrontOnLeft() const { return _frontOnLeft; }
    bool isBusy() const { return _busy; }
    Chef* getFrontChef() const { return _frontChef; }
    Chef* getBackChef() const { return _backChef; }
    PopDialog* getPopDialog() const { return _popDialog; }
    int getCurrentPage() const { return _curPage; }
    float getPageWidth() const { return _pageWidth; }
    KQLayer* getShowPage() const { return _showPage; }
    KQLayer* getHidePage() const { return _hidePage; }
    const std::vector<KQLayer*>& getItems() const { return _items; }

    // ---- rules the room reads by (pure, for its tables) ----
    // The stored level brought into 1 to 15.
    static int clampLevel(int stored);
    // The experience bar's fill, 0 to 100, of experience at a level: full from level 15 and
    // (with a log line) when the level's row is missing or needs nothing.
    static float plateFill(int level, int experience);
    // The opening page: the stored page of the newest clothes when it is 1 to 9, else 2
    // when everything of page 1 is worn ("1:1:1:1"), else 1.
    static int firstPage(int newestPage, const std::string& equipment);
    // The drag a release needs to turn the page: 300 after 500 ms, else 30.
    static float releaseThreshold(int64_t elapsedMs);
    // Pages wrap 10 to 1 and 0 to 9.
    static int wrapPage(int page);

private:
    // The front child's stored keys and wardrobe.
    bool girlInFront() const { return _frontNpc == kGirl; }
    KQLayer* frontWardrobe() const;
    // The children of an item layer the room uses.
    static KQSprite* pictureOf(engine::Node* item);
    static KQSkeletonAnimation* hangerOf(engine::Node* item);
    static KQSprite* lockOf(engine::Node* item);
    static engine::Label* lockTextOf(engine::Node* item);
    static KQSprite* lightOf(engine::Node* item);
    // The picture (the hanger is its user object) and the lock stop following the hanger.
    static void unbindFromHanger(engine::Node* item);
    // Names the first of count item layers of parent that lacks a child the room uses,
    // unless missing names something already.
    static void findIncompleteItem(engine::Node* parent, int count, std::string& missing);
    // The end of a whole wardrobe's slide.
    void finishShowScroll();
    bool isSettling() const;
    bool isCopyFlying() const;
    void onExchangeDone(bool wasOnLeft);
    // Putting on by release: the endings of a flying copy, and where each lands.
    void landCopy(KQLayer* item, KQSprite* picture, KQSprite* copy, bool pictureShown);
    void dropCopyOnChild(KQLayer* item, KQSprite* picture, KQSprite* copy, int type);
    void flyCopyBack(KQLayer* item, KQSprite* picture, KQSprite* copy);
    void showLockMessage(KQLayer* item, KQSprite* picture);
    // The caption "common:level" followed by the level.
    static std::string levelText(int level);
    // The item id of the current page's item of a type.
    int itemId(int type) const { return (_curPage - 1) * kItemsPerPage + type + 1; }

    // ---- the room ----
    int _frontNpc = kGirl;
    int _level = 1;
    Chef* _frontChef = nullptr;
    Chef* _backChef = nullptr;
    bool _frontOnLeft = true;
    KQSprite* _girlPlate = nullptr;
    KQSprite* _boyPlate = nullptr;
    bool _busy = false;
    engine::Vec2 _swipeStart;
    PopDialog* _popDialog = nullptr;
    KQLayer* _btnLayer = nullptr;
    KQSprite* _cameraBtn = nullptr;
    KQLayer* _headLayer = nullptr;
    KQSprite* _headNela = nullptr;
    KQSprite* _headTobin = nullptr;
    KQSprite* _headNew = nullptr;
    engine::Node* _places[4] = {};  // left front, right back, right front, left back

    // ---- the carousel ----
    int _curPage = 1;
    float _pageWidth = 0;
    float _scrollOffset = 0;
    engine::Vec2 _lastTouch;
    bool _hideOnRight = true;
    bool _nextPrepared = false;
    bool _dragging = false;
    bool _tapAllowed = false;
    KQLayer* _touchArea = nullptr;
    KQLayer* _clothScroll = nullptr;
    KQLayer* _showPage = nullptr;
    KQLayer* _hidePage = nullptr;
    KQLayer* _girlWardrobe = nullptr;
    KQLayer* _boyWardrobe = nullptr;
    std::vector<KQLayer*> _items;
};
