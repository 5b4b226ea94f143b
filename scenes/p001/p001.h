#pragma once
// P001: the tea party (scene 1). The child lays a round table in five steps (a cloth, three
// plates, three cups, three cakes, the guests' cards with a choice of chairs, radio and
// tissue box); a bell then calls the guests, who are served cake and tea, and the table is
// cleared into a dish tub. The next button drives the steps: its first press praises, the
// second (made by the praise's end) swaps the step layers.
//
// Files: p001.cpp (registration, set-up, entry and the step machine), p001_table.cpp
// (laying the table: the cloth, the common things and their hints), p001_bell.cpp (the
// bell, the guests and their wishes), p001_meal.cpp (serving cakes), p001_tea.cpp (pouring
// and drinking tea), p001_choices.cpp (chairs, radio, tissue box, candle and the egg),
// p001_clear.cpp (stains, wiping, clearing and the finish). Main thread only.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/geometry.h"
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
class KQTouchEvent;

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
    // A sip running under the finger or a tap.
    static constexpr int kTagSip = 9734;
    static constexpr int kZParticles = 999999;

    // Guest kinds (a card's tag) and the wishes a guest shows: 1 to 3 the cake standing for
    // that seat, then the two teas, then none.
    static constexpr int kGuestKinds = 4;
    enum Wish { kWishTeapot1 = 4, kWishTeapot2 = 5, kNoWish = 6 };
    // Voice bases of a guest kind k: "P001:%03d" with base + 5 k.
    enum Voice { kVoiceEat = 26, kVoiceOpenMouth = 27, kVoiceSing = 28, kVoiceAngry = 29, kVoiceProud = 30 };
    // A cup's state: never filled, filled, tipped over.
    enum CupState { kCupNeverFilled = 0, kCupFilled = 2, kCupTipped = 3 };
    // A seat's cup: hung on the cup as its user data.
    struct CupRecord {
        int state = kCupNeverFilled;
        int drink = 0;  // the tag of the teapot that filled it
        int sips = 0;   // 0 to 3
        int rubs = 0;   // wipes left of its stain
        float fill = 0;  // the time in the cup's "aniUp" that shows its tea level
        KQSprite* stain = nullptr;
    };
    // A stain on the table and the cup it came from; the sprite's tag is its index.
    struct Stain {
        KQSprite* sprite = nullptr;
        KQSkeletonAnimation* cup = nullptr;
    };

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

    // ---- the bell, the guests and their wishes (p001_bell.cpp) ----
    // Shows the bell once, when the three seats are filled.
    void ShowBell();
    bool isBellPending() const { return bellPending; }
    bool onBellTouchAble(engine::Node* node, KQTouchEvent* event);
    void ReadyNpcAni();
    // Dresses a main character (tag 1 the boy, else the girl) in the saved outfit.
    void DressUpNpc(KQSkeletonAnimation* guest);
    void onNpcAniComplete(int track, int loopCount, KQSkeletonAnimation* guest);
    void AfterEattingPlayNpcAni(int seat);
    int GetOneWannaState(KQSkeletonAnimation* guest);
    // The wish rule over the draws it takes: the first decides a tea for a guest whose cup
    // was never filled, the next picks the tea, or the cake among the seats of cakesBySeat.
    static int wishFrom(bool cupEmpty, const std::map<int, int>& cakesBySeat, int cakesLeft,
                        const std::function<float()>& draw);
    bool IsSomeTeaCupEmpty(KQSkeletonAnimation* guest) const;
    void ShowPubleWannaThings(int wish, KQSkeletonAnimation* guest, engine::Node* bubble);
    void AutoGenerateOnePubleThing();
    bool IsSomeEatingPlateEmpty() const;
    void CleanPuble();
    void PlayNpcEatingSound(int base, int kind);
    void PlayNpcHappyOrAngryAni(KQSkeletonAnimation* guest, bool happy, bool tea);
    void PlayNpcProudAni(KQSkeletonAnimation* cup);
    // The seat of a guest, or -1.
    int seatOfGuest(KQSkeletonAnimation* guest) const;

    // ---- serving cakes (p001_meal.cpp) ----
    void ReadyToEat();
    // When the teapots have arrived: cakes, tissue and teapots touchable, the radio plays.
    void startMeal();
    bool onReadyCakeTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onReadyCakeMove(engine::Node* node, KQTouchEvent* event);
    void onReadyCakeEnd(engine::Node* node, KQTouchEvent* event);
    void _registerToEatingEvent(KQSprite* cake);
    bool onEatingCakeTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onEatingCakeMove(engine::Node* node, KQTouchEvent* event);
    void onEatingCakeEnd(engine::Node* node, KQTouchEvent* event);
    // The seat whose plate holds the cake, or -1.
    int seatOfCake(engine::Node* cake) const;

    // ---- pouring and drinking tea (p001_tea.cpp) ----
    void _registerToPourTeaEvent(KQBase* teapot);
    bool onTeaPotTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onTeaPotMove(engine::Node* node, KQTouchEvent* event);
    void onTeaPotEnd(engine::Node* node, KQTouchEvent* event);
    void onTeaPotComplete(int track, int loopCount, KQSkeletonAnimation* image);
    // The teapot at home again: its shadow and z order back, its image gone.
    void putTeapotBack(KQSkeletonAnimation* teapot);
    // The seat of the cup under the teapot's spout, or -1.
    int IsOnSomeCup(KQSkeletonAnimation* teapot);
    bool onTeaCupTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onTeaCupMove(engine::Node* node, KQTouchEvent* event);
    void onTeaCupEnd(engine::Node* node, KQTouchEvent* event);
    // One sip on the cup or on its drag image.
    void TeaCupDownOnceUp(KQSkeletonAnimation* sipper);
    // The record of a guest cup, null for anything else.
    CupRecord* cupRecordOf(engine::Node* cup);

    // ---- stains, wiping, clearing and the finish (p001_clear.cpp) ----
    void MakeOneCleanPuble(KQSkeletonAnimation* cup);
    // The first shown stain whose world position lies inside rect, or -1.
    int IsInTeaCrudArea(const engine::Rect& rect) const;
    bool onTrayPaperTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onTrayPaperMove(engine::Node* node, KQTouchEvent* event);
    void onTrayPaperEnd(engine::Node* node, KQTouchEvent* event);
    void StepToCleanTable();
    // The guests leave, the party things slide away and the dish tub comes in.
    void showDishTub();
    bool onCleanThingTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onCleanThingMove(engine::Node* node, KQTouchEvent* event);
    void onCleanThingEnd(engine::Node* node, KQTouchEvent* event);
    static void SetTableCleanThingsShadowVisible(engine::Node* thing, bool show);
    void PlaceOneThingIntoDishPool(KQBase* thing);
    // The praise, then the experience won and the finish dialog.
    void finishParty();
    // The plates and cups handed to the clearing, and how many of them are in the tub.
    int getCleanThings() const { return cleanThings; }
    int getThingsInTub() const { return thingsInTub; }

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
    const std::vector<KQSprite*>& getEatingPlates() const { return eatingPlates; }
    const std::vector<KQSkeletonAnimation*>& getGuestCups() const { return guestCups; }
    const std::vector<KQSkeletonAnimation*>& getGuests() const { return guests; }
    const std::vector<engine::Node*>& getThinkBubbles() const { return thinkBubbles; }
    const std::map<int, int>& getCakeCounts() const { return cakeCounts; }
    const std::map<int, int>& getPlateCakes() const { return plateCakes; }
    int getCakesLeft() const { return cakesLeft; }
    int getCakesEaten() const { return cakesEaten; }
    int getCakesTotal() const { return cakesTotal; }
    bool isWishShowing() const { return wishShowing; }
    const std::vector<KQSprite*>& getReadyPlates() const { return readyPlates; }
    bool isPouring() const { return pouring; }
    KQSkeletonAnimation* getPourCup() const { return pourCup; }
    bool isDrinking() const { return drinking; }
    bool isCupOverMouth() const { return cupOverMouth; }
    const std::array<CupRecord, kSeats>& getCupRecords() const { return cupRecords; }
    const std::vector<Stain>& getStains() const { return stains; }
    const std::vector<engine::Vec2>& getDishPositions() const { return dishPositions; }
    KQSkeletonAnimation* getTeapot(int which) const { return which == 1 ? teapot1 : teapot2; }
    KQSkeletonAnimation* getBell() const { return bell; }
    KQSkeletonAnimation* getCandle() const { return candle; }
    KQLayer* getCakeplateLayer() const { return cakeplateLayer; }
    KQLayer* getDishesplateLayer() const { return dishesplateLayer; }
    KQLayer* getRaidosLayer() const { return raidosLayer; }
    KQLayer* getTissueboxLayer() const { return tissueboxLayer; }
    const std::vector<KQLayer*>& getMouthAreas() const { return mouthAreas; }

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
    // By cake kind: index k - 1 is the serving plate of cake kind k, null when absent.
    std::vector<KQSprite*> readyPlates;
    std::vector<engine::Vec2> readyPlatePositions;

    // ---- filled later ----
    std::vector<KQBase*> chosenPlates;
    std::vector<engine::Node*> chosenPlateShadows;
    bool bellPending = true;
    // Per seat (index 0 to 2), null where a seat has no such thing: a seat whose card is no
    // guest kind has no guest, so no wish and no reaction.
    std::vector<KQSprite*> eatingPlates;
    std::vector<KQSkeletonAnimation*> guestCups;
    std::vector<KQSkeletonAnimation*> guests;
    std::vector<engine::Node*> thinkBubbles;
    std::map<KQSkeletonAnimation*, int> guestSeats;
    std::map<int, int> cakeCounts;      // cake kind -> pieces left on the stand
    std::map<int, int> cakePlateIndex;  // cake kind -> seat number (1 to 3) it stands for
    std::map<int, int> plateCakes;      // seat number (1 to 3) -> cake kind
    int cakesLeft = 3;
    int cakesEaten = 0;
    int cakesTotal = 12;
    bool wishShowing = false;
    // The meal's tea.
    bool pouring = false;
    KQSkeletonAnimation* pourCup = nullptr;
    engine::Vec2 pourPoint;
    KQLayer* pourLayer = nullptr;
    bool drinking = false;
    bool cupOverMouth = false;
    std::array<CupRecord, kSeats> cupRecords = {};
    // Stains and clearing.
    std::vector<Stain> stains;
    std::vector<engine::Vec2> dishPositions;
    // The tub waits for what the table holds, not for a fixed count: a seat without a cup
    // or a layout with fewer "dishNode" places still ends.
    int cleanThings = 0;
    int thingsInTub = 0;
    void tubArrived();
    // The next place in the tub; its middle once the places are used up.
    engine::Vec2 takeDishPosition();
    // Once every thing is in: the tub leaves and the finish follows.
    void leaveTubWhenFull();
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
