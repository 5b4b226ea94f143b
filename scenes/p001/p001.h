#pragma once
// P001: the tea party (scene 1). The child lays a round table in five steps (a cloth, three
// plates, three cups, three cakes, the guests' cards with a choice of chairs, radio and
// tissue box); a bell then calls the guests, who are served cake and tea, and the table is
// cleared into a dish tub. The next button drives the steps: its first press praises, the
// second (made by the praise's end) swaps the step layers.
//
// Files: p001.cpp (registration, set-up, entry and the step machine), p001_table.cpp
// (laying the table: the cloth, the common things and their hints), p001_bell.cpp (the
// bell), p001_choices.cpp (chairs, radio, tissue box, candle and the egg). Main thread only.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Node;
class ClippingNode;
}  // namespace engine

class KQBase;
class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
struct KQTouchEvent;

class P001 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 1;
    static constexpr const char* kLayoutFile = "game/json/p001_teaparty.json";
    static constexpr int kSeats = 3;
    // Steps of the table: the step layer in front and the things dragged.
    enum Step { kCloth = 1, kPlates = 2, kCups = 3, kCakes = 4, kPlaces = 5, kClearing = 6 };
    // Egg flags, in order.
    enum Egg { kEggCloth = 0, kEggPlate = 1, kEggCup = 2, kEggChair = 3 };
    // Action tags.
    static constexpr int kTagUnderFinger = 3984;
    static constexpr int kTagHint = 2507;
    static constexpr int kTagGlow = 110;
    // Local z orders.
    static constexpr int kZFlying = 9999;
    static constexpr int kZPlaced = 900;  // plus the step
    static constexpr int kZDragImage = 999;
    // Layer slides.
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kEntrySlideDelay = 1.0f;
    static constexpr float kRadioSlideDelay = 1.0f;
    static constexpr float kTissueSlideDelay = 1.5f;
    static constexpr float kGlowSeconds = 1.0f;
    static constexpr float kMusicDelay = 1.5f;
    // Stored keys and names the scene reads by.
    static constexpr const char* kKeyIn = "p001In";
    static constexpr const char* kKeyEgg = "p001Egg";
    static constexpr const char* kPlaced = "ChooseOneThing";
    static constexpr const char* kPlacedCake = "ChooseCake";
    static constexpr const char* kHasOne = "hasOne";
    static constexpr const char* kLighting = "Lighting";
    static constexpr const char* kPlayingMusic = "PlayingMusic";

    P001();
    ~P001() override;

    // ---- registration ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();
    GameNumber getGameNumber() override { return kGameNumber; }

    // ---- set-up, entry and the step machine (p001.cpp) ----
    bool init() override;
    void initSceneJson(const std::string& file) override;
    // Looks the layout's nodes up and wires their callbacks; false (with a log line) when a
    // single node the scene needs is missing.
    bool InitGame();
    void onEnterTransitionDidFinish() override;
    void onNextButtonClick() override;
    // Slides out away (disabled at once), then in to the step place (enabled on arrival).
    template <class T>
    void StepToTask(T* out, T* in);

    // ---- laying the table (p001_table.cpp) ----
    bool onTableClothTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onTableClothTouchMove(engine::Node* node, KQTouchEvent* event);
    void onTableClothTouchEnd(engine::Node* node, KQTouchEvent* event);
    void SpreadCloth(KQSprite* cloth);
    void _registerToCommonEvent(KQBase* thing);
    bool onCommonThingTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onCommonThingTouchMove(engine::Node* node, KQTouchEvent* event);
    void onCommonThingTouchEnd(engine::Node* node, KQTouchEvent* event);
    static bool IsTheRightPlateTouchOrder(engine::Node* plate);
    static bool IsTakeOffAllPlates(engine::Node* plate);
    void CreateCakeShadowByState(KQSprite* cake, bool halfEaten);
    void CakeShadowVisible(KQSprite* cake, bool show);
    void ShowPlateShadowVisible(engine::Node* plate, bool show);
    static void SetCupShadowVisibleByCup(engine::Node* cup, bool show);
    static void SetTableCupShadowVisible(engine::Node* cup, engine::Node* homeCopy, bool show);
    static void ShowScaleOnPlateShadow(const std::vector<engine::Node*>& shadows, bool show);
    template <class T>
    void ShowScaleShadowVisible(const std::vector<T*>& list, bool show);
    template <class T>
    void ShowShadowVisible(const std::vector<T*>& list, bool show);
    // The offset of a cake kind on a plate kind; (0, 0) with a log line for a missing row.
    static engine::Vec2 cakeOffset(int cakeKind, int plateKind);

    // ---- the bell (p001_bell.cpp) ----
    // Shows the bell once, when the three seats are filled.
    void ShowBell();
    bool isBellPending() const { return bellPending; }

    // ---- chairs, radio, tissue box, candle and the egg (p001_choices.cpp) ----
    void SetTargetActionSome(KQBase* thing, bool show);
    static void _glowAnimate(engine::Node* node);
    static void StopThingKuangAni(KQBase* thing);
    // Frames on, the chairs, radios and current tissue box touchable.
    void offerChoices();
    void onChairClick(engine::Node* node, KQTouchEvent* event);
    void onRadioClick(engine::Node* node, KQTouchEvent* event);
    void onTissueBoxClick(engine::Node* node, KQTouchEvent* event);
    void onCandleClick(engine::Node* node, KQTouchEvent* event);
    void PlayRaidoMusic();
    // The meal's start: the radio plays, the candle is touchable.
    void startMealRadio();
    // When the serving stand has arrived: the choices' frames stop.
    void stopChoiceFrames();
    // After the praise that follows the bell; start runs the guests (at once, or after the
    // egg's background change when all four flags hold).
    void checkEgg(const Callback& startGuests);

    // ---- read back ----
    int getStep() const { return step; }
    bool isScoreShown() const { return scoreShown; }
    int getFilledTargets() const { return filledTargets; }
    const std::vector<KQBase*>& getTargets() const { return targets; }
    const std::vector<KQBase*>& getPlateTargets() const { return plateTargets; }
    const std::vector<KQBase*>& getCupTargets() const { return cupTargets; }
    const std::vector<KQBase*>& getSeatTargets() const { return seatTargets; }
    const std::vector<KQBase*>& getChosenPlates() const { return chosenPlates; }
    const std::vector<std::pair<KQSprite*, KQSprite*>>& getCloths() const { return cloths; }
    KQSprite* getCurrentCloth() const { return currentCloth; }
    int getClothIndex() const { return clothIndex; }
    const std::array<bool, 4>& getEggFlags() const { return eggFlags; }
    bool isEggFound() const { return eggFound; }
    int getChairStyle() const { return chairStyle; }
    int getRadioStyle() const { return radioStyle; }
    int getTissueBoxStyle() const { return tissueBoxStyle; }
    KQLayer* getCurrentChairLayer() const { return currentChairLayer; }
    KQSkeletonAnimation* getCurrentRadio() const { return currentRadio; }
    KQSprite* getCurrentTissueBox() const { return currentTissueBox; }
    bool isFirstTune() const { return firstTune; }
    KQLayer* getStepLayer(int which) const;
    engine::Node* getCommonNode() const { return commonNode; }

    // A name of a numbered family ("plate%02d_%d").
    static std::string numbered(const char* format, int a, int b = 0);
    // Where node stands in its parent's space to sit on marker.
    static engine::Vec2 placeOver(engine::Node* node, engine::Node* marker);

private:
    // The layer of a step, null for 6.
    KQLayer* layerOf(int which) const { return getStepLayer(which); }
    // Disables the current step's layer and drops the drags it holds (praise start).
    void freezeStep();
    // Names a missing single node, unless one is named already.
    template <class T>
    T* required(T* found, const char* name, std::string& missing);

    // ---- step machine and dragging ----
    int step = kCloth;
    bool scoreShown = false;
    std::vector<KQBase*> targets;
    int filledTargets = 0;
    engine::Vec2 dragOffset;
    bool moved = false;
    // Bumped at each step change: a drag begun in an earlier step returns home.
    int stepSerial = 0;
    int dragSerial = -1;

    // ---- layout nodes ----
    engine::Node* commonNode = nullptr;
    KQLayer* tableclothLayer = nullptr;
    KQLayer* plateLayer = nullptr;
    KQLayer* teacupLayer = nullptr;
    KQLayer* cakeLayer = nullptr;
    KQLayer* npcheadLayer = nullptr;
    KQLayer* cakeplateLayer = nullptr;
    KQLayer* dishesplateLayer = nullptr;
    KQSprite* tableclothBoard = nullptr;
    KQSprite* circleTable = nullptr;
    KQLayer* table = nullptr;
    engine::Node* maxClothZOrderNode = nullptr;
    KQSprite* glow = nullptr;
    engine::Node* glowEndNode = nullptr;
    engine::ClippingNode* clothClip = nullptr;
    std::vector<std::pair<KQSprite*, KQSprite*>> cloths;  // chooser cloth, large cloth
    KQSprite* currentCloth = nullptr;
    int clothIndex = -1;
    KQLayer* chairTouchLayer = nullptr;
    std::vector<KQLayer*> chairLayers;
    KQLayer* currentChairLayer = nullptr;
    KQLayer* raidosLayer = nullptr;
    KQLayer* tissueboxLayer = nullptr;
    KQSprite* currentTissueBox = nullptr;
    KQSkeletonAnimation* candle = nullptr;
    KQSkeletonAnimation* teapot1 = nullptr;
    KQSkeletonAnimation* teapot2 = nullptr;
    KQSkeletonAnimation* bell = nullptr;
    KQSkeletonAnimation* bubbles = nullptr;
    KQLayer* bg01 = nullptr;
    KQLayer* bg02 = nullptr;

    // ---- lists built at set-up (index 0 to 2 is seat 1 to 3) ----
    std::vector<KQBase*> plateTargets;
    std::vector<KQBase*> cupTargets;
    std::vector<KQBase*> seatTargets;
    std::vector<KQLayer*> mouthAreas;
    std::vector<KQSprite*> readyPlates;
    std::vector<engine::Vec2> readyPlatePositions;

    // ---- filled later ----
    std::vector<KQBase*> chosenPlates;
    std::vector<engine::Node*> chosenPlateShadows;
    bool bellPending = true;
    int chairStyle = 1;
    int tissueBoxStyle = 1;
    int radioStyle = 1;
    KQSkeletonAnimation* currentRadio = nullptr;
    bool radioReady = false;
    bool firstTune = true;
    // Bumped at each switch of the music: a delayed start plays only for its own switch-on.
    int musicSerial = 0;
    std::array<bool, 4> eggFlags = {};
    bool eggFound = false;
};
