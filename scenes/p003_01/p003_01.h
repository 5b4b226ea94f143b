#pragma once
// P003_01: the paper-windmill workshop (scene 3), the first scene of the windmill game.
// The child picks a sheet in the paper book (three types, six colours), cuts four slits
// with four pairs of scissors, folds the four corners to the centre, paints the sails with
// a pen, the finger, a grater and stamps, puts a stick and a pin on the windmill, drops
// wind onto four marks, and the finished windmill is handed to the windmill flight
// (scene 4). No count-down, no score, no finish dialog: nextStep leads from stage to stage.
//
// p003_01.cpp: registration, set-up, the step machine, the painted-share check and the
// scene-level touches; p003_01_paper.cpp: the paper book, cutting and folding;
// p003_01_paint.cpp: painting and stamps; p003_01_wind.cpp: stick, pin, wind, the capture
// and the hand-over. Main thread only.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Node;
namespace skel {
class TrackEntry;
}
}  // namespace engine

class DrawLayer;
class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQTouchEvent;
class TipArrowSprite;

class P003_01 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 3;
    static constexpr GameNumber kFlightScene = 4;
    static constexpr const char* kLayoutFile = "game/json/p003_windmill_01.json";
    static constexpr const char* kArrowImage = "game/common/arrowSmall.png";
    static constexpr int kPaperTypes = 3;
    static constexpr int kPaperColours = 6;
    static constexpr int kCorners = 4;
    static constexpr int kPaletteColours = 8;
    static constexpr int kSticks = 6;
    static constexpr int kWindItems = 6;

    // ---- action tags ----
    static constexpr int kTagIconHint = -1313628479;
    static constexpr int kTagPenBob = -1313628478;
    static constexpr int kTagCircle = -1304727479;
    static constexpr int kTagToFinger = 20161109;
    static constexpr int kTagHandedNode = 20161111;

    // ---- cutting and folding ----
    // The slit is done at this share of the corner-to-centre distance.
    static constexpr float kCutShare = 0.55f;
    // The fold is done at this share of the start-to-centre distance.
    static constexpr float kFoldShare = 0.75f;
    // Folds shorter than this show nothing.
    static constexpr float kFoldDeadZone = 10;
    // A fold starts within this distance of a corner point; leaving it off-angle ends it.
    static constexpr float kCornerRadius = 120;
    static constexpr float kFoldAngleSlack = 30;
    static constexpr float kCornerOffset = 200;
    static constexpr float kScissorsOut = 100;
    // The painted share that shows the next button.
    static constexpr float kPaintedShare = 0.2f;
    static constexpr float kCheckInterval = 1.0f;
    // A wind item dropped this close to a mark lands there.
    static constexpr float kMarkRadius = 80;

    // Fold direction per corner point index, in degrees.
    static const float g_pointDegree[kCorners];
    // The scissors arrow's angle per scissors index.
    static const float kScissorsArrowDegree[kCorners];

    // One per wind mark: its two pulsing rings and the mark's name.
    struct MarkDrop {
        KQSprite* ring1 = nullptr;
        KQSprite* ring2 = nullptr;
        std::string name;
    };

    P003_01() = default;
    ~P003_01() override;

    // ---- registration ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    // ---- scene base ----
    GameNumber getGameNumber() override { return kGameNumber; }
    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void onNextButtonClick() override;
    // The painted share of the four colouring layers; shows the next button at 20 %.
    virtual void updateCheckPixel(float dt);
    // At least 20 % of the picture pixels painted; never for a picture count of 0.
    static bool isPaintedEnough(float painted, float picture);

    // ---- set-up and steps (p003_01.cpp) ----
    void initData();
    void nextStep();
    // Praise (optional) and the step particle at the windmill.
    void playStepPraise(bool withScore);
    // The format with one or two numbers filled in ("%02d_down_%02d", 1, 1).
    static std::string named(const char* format, int a, int b = 0);
    // The named layout animation after delay, then callback once it and extra have passed.
    void playPaperMoveAni(const std::string& name, float delay, float extra, const std::function<void()>& callback);
    void playPaperMoveAni(const std::string& name, float delay, float extra);
    // The scene layout's touches: folding in step 4, painting with the finger in step 5.
    bool onScenceTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onScenceWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onScenceTouchEnded(engine::Node* node, KQTouchEvent* event);

    // ---- paper, cutting and folding (p003_01_paper.cpp) ----
    // Set-up of the book's icons, sheets and arrows, and of the scissors.
    void initPaperNodes();
    void initScissors();
    void showPaper(int type, int colour);
    void showColorIcon(int index);
    void initClippingNode();
    void setPaperSkin();
    void startRandomIcon();
    void stopRandomIcon();
    void stopAllIconTip();
    void playIconTip(float delay);
    bool onColorIconTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onColorIconWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onColorIconTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onButtonTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onButtonWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onButtonTouchEnded(engine::Node* node, KQTouchEvent* event);
    void onArrowLeftClick(engine::Node* node, KQTouchEvent* event);
    void onArrowRightClick(engine::Node* node, KQTouchEvent* event);
    // An arrow's click: the paper type moves on by `by` (mod 3).
    void changePaperType(int by);

    void randomShowScissors(bool shuffle);
    // Toward the centre on both axes, strictly, for scissors or corner point index.
    static bool isRightMoveScissors(int index, const engine::Vec2& point, const engine::Vec2& start);
    // The scissors' next world position along its diagonal, step further in.
    engine::Vec2 getMoveOffset(int index, const engine::Vec2& position, float step) const;
    // Scrubs the slit to the scissors' progress; true once it is finished.
    bool isEndCut(int index, engine::Node* scissors);
    void stopScissorsAni(KQSkeletonAnimation* skeleton);
    void playButtonArrowTip(float delay);
    void stopButtonArrowTip();
    bool onScissorsTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onScissorsWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onScissorsTouchEnded(engine::Node* node, KQTouchEvent* event);

    // The first unfolded corner point within 120 units of point, or -1.
    int getFingerClickPointIndex(const engine::Vec2& point) const;
    static int getOtherDegreeIndex(int index);
    static engine::Vec2 getChangedPos(int index, const engine::Vec2& point, float amount);
    // Scrubs the fold of corner point index to point; true once it is folded.
    bool isEndFold(int index, const engine::Vec2& point, KQSkeletonAnimation* sail, KQSkeletonAnimation* corner);
    void playAniBack(KQSkeletonAnimation* sail, KQSkeletonAnimation* corner);
    bool playFingerMoveTip();
    // The scene layout's touches in the folding stage.
    bool onFoldTouchAble(engine::Node* node, KQTouchEvent* event);
    void onFoldWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onFoldTouchEnded(engine::Node* node, KQTouchEvent* event);

    // ---- painting (p003_01_paint.cpp) ----
    // Set-up of the palette, the pen, the grater, the sail pictures and the stamps.
    void initPaintNodes();
    // The scene layout's touches in the painting stage: the finger paints.
    bool onFingerTouchAble(engine::Node* node, KQTouchEvent* event);
    void onFingerWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onFingerTouchEnded(engine::Node* node, KQTouchEvent* event);
    // The pen goes back to its place next to the palette and is ready again.
    void returnPen();
    // The world point lies inside "pen_touch_layer".
    bool isInPaintArea(const engine::Vec2& world) const;
    void showLayer();
    // After "aniIn2": pen, grater, palette and box ready, a first colour drawn.
    void startPainting();
    // After the pen has faded out at step 5's end.
    void endPainting();
    void randShowColorPen();
    void runPenAnimation();
    void showLight(int index);
    void changePen(int index);
    void drawLayerAble(int index, engine::Node* node, KQTouchEvent* event);
    void drawLayerMoving(engine::Node* node, KQTouchEvent* event);
    void drawLayerEnd(engine::Node* node, KQTouchEvent* event);
    void initPaletteGrater();
    void drawLayerFlower(KQSprite* sprite);
    bool onPaletteColorTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPaletteColorWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPaletteColorTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onGraterTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onGraterWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onGraterTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onPrintingTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPrintingWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPrintingTouchEnded(engine::Node* node, KQTouchEvent* event);

    // ---- stick, pin, wind, capture and hand-over (p003_01_wind.cpp) ----
    // Set-up of sticks, pins, their places, hints, arrows and zones, and the wind items.
    void initStickPinWind();
    void initDropVec();
    // After "aniOut2": the pins and sticks come in.
    void startDecorating();
    // After "aniOut3": the wind items come in and the rings pulse.
    void startWind();
    void showStickToPaper(KQSprite* stick, bool back);
    void showPinToPaper(KQSprite* pin, bool back);
    void showNext();
    void playRandomStickOrPinTip(float delay);
    void stopStickOrPinTip();
    void playsStickArrowTip(float delay);
    void stopStickArrowTip();
    void playPinArrowTip(float delay);
    void stopPinArrowTip();
    void startplayCircleAni(float delay);
    void _startplayCircleAni(MarkDrop* drop, float delay);
    void runCircleScaleAction(KQSprite* ring);
    void stopplayCircleAni(const std::string& name);
    int getTouchParicleNodeIndex(const engine::Vec2& point);
    int randomParticleIndex();
    void showParticlesInNode(engine::Node* item, int index);
    bool onStickTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onStickWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onStickTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onPinTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onPinWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onPinTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onParticleTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onParticleWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onParticleTouchEnded(engine::Node* node, KQTouchEvent* event);
    void captureGameScreen();
    // After "aniOut4": the windmill goes to the game manager, scene 4 follows 2 s later.
    void handOverWindmill();

    // ---- what tests and scripts read ----
    int getStep() const { return m_iStep; }
    int getPaperType() const { return m_iPaperType; }
    int getPaperColor() const { return m_iPaperColor; }
    int getPaletteColor() const { return m_iPaletteColor; }
    bool isPenReady() const { return m_bPenReady; }
    bool isPaintingOver() const { return m_bPaintingOver; }
    bool isStickPlaced() const { return m_bStickPlaced; }
    bool isPinPlaced() const { return m_bPinPlaced; }
    int getChosenStick() const { return m_iChosenStick; }
    int getChosenPin() const { return m_iChosenPin; }
    const std::string& getPicturePath() const { return m_strPicturePath; }
    const engine::Vec2& getCentre() const { return m_centre; }
    const engine::Vec2& getCornerPoint(int i) const { return m_cornerPoints[i & 3]; }
    KQLayer* getScissors(int i) const { return i >= 0 && i < kCorners ? m_scissors[i] : nullptr; }
    const std::vector<KQLayer*>& getScissorsToShow() const { return m_scissorsToShow; }
    bool isCutDone(int i) const { return i >= 0 && i < kCorners && m_cutDone[i]; }
    bool isCornerFolded(int j) const { return j >= 0 && j < kCorners && m_cornerFolded[j]; }
    KQSkeletonAnimation* getDownSkin(int j) const { return j >= 0 && j < (int)m_downSkins.size() ? m_downSkins[j] : nullptr; }
    KQSkeletonAnimation* getUpSkin(int j) const { return j >= 0 && j < (int)m_upSkins.size() ? m_upSkins[j] : nullptr; }
    DrawLayer* getDrawLayer(int k) const { return k >= 0 && k < kCorners ? m_drawLayers[k] : nullptr; }
    KQSprite* getPen() const { return m_pen; }
    KQSprite* getGrater() const { return m_grater; }
    KQSprite* getColorIcon(int i) const { return i >= 0 && i < kPaperColours ? m_colorIcons[i] : nullptr; }
    KQSprite* getArrowButton(int i) const { return i == 0 || i == 1 ? m_arrowButtons[i] : nullptr; }
    KQSprite* getPaletteColorNode(int i) const { return i >= 0 && i < kPaletteColours ? m_paletteColors[i] : nullptr; }
    TipArrowSprite* getScissorsArrow() const { return m_scissorsArrow; }
    TipArrowSprite* getStickArrow() const { return m_stickArrow; }
    TipArrowSprite* getPinArrow() const { return m_pinArrow; }
    const std::vector<KQSprite*>& getStamps() const { return m_stamps; }
    const std::vector<KQSprite*>& getSticks() const { return m_sticks; }
    const std::vector<KQSprite*>& getPins() const { return m_pins; }
    const std::vector<KQSprite*>& getWindItems() const { return m_windItems; }
    const std::vector<engine::Node*>& getWindMarks() const { return m_windMarks; }
    const std::vector<MarkDrop>& getMarkDrops() const { return m_markDrops; }
    // Whether a first-touch mark is set (colour icons 0..5, then the two arrows).
    bool isIconTouched(int i) const { return i >= 0 && i < kPaperColours + 2 && m_iconTouched[i]; }

protected:
    // ---- scene state ----
    int m_iStep = 0;
    int m_iPaperType = 0;
    int m_iPaperColor = -1;
    int m_iPaletteColor = -1;
    bool m_bPenReady = true;
    bool m_bPaintingOver = false;
    bool m_bStickPlaced = false;
    bool m_bPinPlaced = false;
    int m_iChosenStick = 0;
    int m_iChosenPin = 0;
    std::string m_strPicturePath;
    engine::Vec2 m_centre;
    std::array<engine::Vec2, kCorners> m_cornerPoints{};

    // ---- layout nodes ----
    KQLayer* m_layerBook = nullptr;
    KQLayer* m_layerBox = nullptr;
    KQLayer* m_layerWood = nullptr;
    KQLayer* m_aniWindmill = nullptr;
    KQLayer* m_layerStick = nullptr;
    KQLayer* m_layerColorIcon = nullptr;
    KQSprite* m_bookType = nullptr;
    engine::Node* m_particleNode = nullptr;
    std::array<KQSprite*, kPaperColours> m_colorIcons{};
    std::array<KQSprite*, kPaperColours> m_colorLights{};
    std::array<KQSprite*, 2> m_arrowButtons{};
    // First-touch marks: colour icons 0..5, then the left and right arrows.
    std::array<bool, kPaperColours + 2> m_iconTouched{};
    std::array<KQLayer*, kPaperTypes> m_bookPages{};
    // The colour copies (inside their clipping nodes) and the fronts, per type and sheet.
    std::array<std::array<KQSprite*, kCorners>, kPaperTypes> m_sheetBacks{};
    std::array<std::array<KQSprite*, kCorners>, kPaperTypes> m_sheetFronts{};

    // ---- cutting ----
    std::array<KQLayer*, kCorners> m_scissors{};
    std::array<KQSkeletonAnimation*, kCorners> m_scissorsSkeletons{};
    std::vector<KQLayer*> m_scissorsToShow;
    std::array<bool, kCorners> m_cutDone{};
    engine::Vec2 m_cutStart;
    TipArrowSprite* m_scissorsArrow = nullptr;

    // ---- folding ----
    std::vector<KQSkeletonAnimation*> m_downSkins;
    std::vector<KQSkeletonAnimation*> m_upSkins;
    std::array<bool, kCorners> m_cornerFolded{};
    engine::Vec2 m_foldStart;
    int m_iFoldIndex = -1;
    engine::skel::TrackEntry* m_sailEntry = nullptr;
    engine::skel::TrackEntry* m_cornerEntry = nullptr;
    bool m_bWentBack = false;
    bool m_bLeftCircle = false;
    bool m_bFoldSoundPlayed = false;

    // ---- painting ----
    std::array<DrawLayer*, kCorners> m_drawLayers{};
    std::array<KQSprite*, kCorners> m_sailPictures{};
    std::array<KQSprite*, kPaletteColours> m_paletteColors{};
    KQSprite* m_palettePen = nullptr;
    KQSprite* m_pen = nullptr;
    // The pen's first move ever does not place it.
    bool m_bPenMovedOnce = false;
    KQSprite* m_grater = nullptr;
    KQLayer* m_graterHome = nullptr;
    KQLayer* m_stampPanel = nullptr;
    KQLayer* m_pinPanel = nullptr;
    std::vector<KQSprite*> m_stamps;
    bool m_bClickSent = false;
    bool m_bDragSent = false;
    int m_iPenKind = 0;
    // The sails had nothing to count: the next button came with a stroke (logged once).
    bool m_bUncountedLogged = false;

    // ---- stick, pin and wind ----
    std::vector<KQSprite*> m_sticks;
    std::vector<KQSprite*> m_pins;
    KQSprite* m_stickPos = nullptr;
    KQSprite* m_pinPos = nullptr;
    KQSprite* m_stickHint = nullptr;
    KQSprite* m_pinHint = nullptr;
    TipArrowSprite* m_stickArrow = nullptr;
    TipArrowSprite* m_pinArrow = nullptr;
    engine::Node* m_stickZone = nullptr;
    engine::Node* m_pinZone = nullptr;
    std::vector<KQSprite*> m_windItems;
    std::vector<engine::Node*> m_windMarks;
    std::vector<MarkDrop> m_markDrops;

    // ---- stick, pin and wind: helpers and the wind box (p003_01_wind.cpp) ----
    KQLayer* m_windBox = nullptr;
    TipArrowSprite* makeArrow(KQSprite* place);
    KQSprite* makeRing(engine::Node* mark, int z);
    // The pin panel: the member once set, else the layout's.
    KQLayer* pinPanel() const;
    // Touch-able of a stick, pin or wind item: the sound, disabled, lifted a little.
    void liftItem(engine::Node* node, const char* sound);
    // Will-move of the same: true on the first move, when a copy starts to follow it.
    bool moveItem(engine::Node* node, KQTouchEvent* event, bool turnUpright, int copyZ);
    // Sticks and pins share their drags and drops; stick tells which of the two.
    bool moveDecoration(engine::Node* node, KQTouchEvent* event, bool stick);
    void dropDecoration(engine::Node* node, KQTouchEvent* event, bool stick);
    // The following copy of a dragged item fades out and leaves the layout.
    void fadeCopy(engine::Node* node);
    // The following copy of a dropped item flies onto its place, then placed runs.
    void settleCopy(KQSprite* item, KQSprite* place, float duration, const std::function<void()>& placed);
    void putOnPlace(KQSprite* place, KQSprite* item, const char* particle, const engine::Vec2& offset,
                    const char* sound);
};
