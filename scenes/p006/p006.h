#pragma once
// P006, the tree hole (scene 8): a dark hollow tree where the child moves a flashlight spot,
// joined to the character's eyes by a beam, over hiding animals. An animal that idles in the
// spot reacts and can be picked; the light then goes out, the tray of shadows slides in and
// the child drags the animal onto its own shadow. When every animal has found its shadow the
// character cheers and the scene base's finish ends the game.
//
// p006.cpp: registration, set-up, intro, light on and off, touches and the eyes;
// p006_light.cpp: the darkness and the beam (two render textures and the circle geometry);
// p006_animals.cpp: the animals, their reactions, the pick, the drag and the drop.
// Main thread only.
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class DrawNode;
class Node;
class RenderTexture;
namespace skel {
class Bone;
}
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQSpriteEx;
class KQTouchEvent;

// The similitude point of two circles, the larger one first (see p006_light.cpp).
void CalThecircleV(engine::Vec2& out, const engine::Vec2& c1, const engine::Vec2& c2, float r1, float r2);
engine::Vec2 GetAPointForTwoCircle(const engine::Vec2& c1, const engine::Vec2& c2, float r1, float r2);
// The two points where the tangents from p touch the circle (c, r); false, and t1 and t2
// untouched, when p lies inside the circle.
bool circle_tangent_points(const engine::Vec2& c, float r, const engine::Vec2& p, engine::Vec2& t1, engine::Vec2& t2);
// The beam's four corners in outline order; false when there is no beam to draw (a centre
// of similitude inside a circle, or the two centres at one point).
bool BeamCorners(const engine::Vec2& light, float rL, const engine::Vec2& eye, float rE, engine::Vec2 corners[4]);
// The eye bone's new local position for a finger at (dx, dy) from it, the bone turned by
// rotation degrees and resting at rest: at most 10 units off, none at distance 0.
engine::Vec2 EyeOffsetPosition(const engine::Vec2& rest, float dx, float dy, float rotation);

class P006 : public PBase {
public:
    static constexpr GameNumber kNumber = 8;
    static constexpr const char* kLayout = "game/json/p006_treehole.json";
    static constexpr const char* kNoLight = "NoLight";
    // The schedule that brings the eyes back after a pick.
    static constexpr const char* kEyeBack = "eyeMoveBack";
    static constexpr int kTagMove = 2507;
    static constexpr int kRecordCount = 10;
    static constexpr int kStateWaiting = 0;
    static constexpr int kStatePicked = 3;
    static constexpr int kPickedZ = 999;
    static constexpr float kEyeReach = 10;
    static constexpr float kEyeFullAt = 150;
    static constexpr float kEyeBackInterval = 0.01f;

    // One chosen animal, hung on its skeleton as user data.
    struct SAnimalData {
        bool present = true;  // animal 10 only: out far enough to be picked
        bool inSoundPlayed = false;
        bool outSoundPlayed = false;
        bool chosen = false;
        bool lit = false;
        bool reacting = false;
        int state = kStateWaiting;
        int soundId = -1;
        KQLayer* area = nullptr;
        KQSprite* item = nullptr;
        KQSprite* lightSprite = nullptr;
        engine::skel::Bone* bone = nullptr;
        KQSkeletonAnimation* partner = nullptr;
        engine::Vec2 offset;
    };

    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    bool init() override;
    GameNumber getGameNumber() override { return kNumber; }
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onNextButtonClick() override;

    // ---- set-up ----
    void InitGame();
    void InitClipThings();
    engine::RenderTexture* CreateOneRender();
    engine::DrawNode* CreateDrawCircleNode(engine::Node* node, const std::string& name);
    void InitSomeTouchThings();

    // ---- the light and the eyes ----
    void ScaleTheLight(bool on);
    bool onLayerTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onLayerMove(engine::Node* node, KQTouchEvent* event);
    void onLayerEnd(engine::Node* node, KQTouchEvent* event);
    void eyeMoveBack(float dt);
    void LightHolePositionChange(engine::Node* node);
    void LightScaleToDraw(engine::Node* node);
    void DrawLightWay(const engine::Vec2& lightPosition);
    void visitWholeLight();
    void visitTargetHole();
    void onNpcAniComplete(int track, int loopCount);

    // ---- the animals ----
    void SetBindBoneOffset(KQSkeletonAnimation* animal);
    static bool IsFlyingAnimal(KQSkeletonAnimation* animal);
    static bool IsFlyingAnimal(int number);
    void PlayAniByState(KQSkeletonAnimation* animal);
    void PlayShingThingsSound(KQSkeletonAnimation* animal);
    void UpdateCheckAniShining(float dt);
    void onAnimalAniComplete(int track, int loopCount, KQSkeletonAnimation* animal);
    bool onMatchGoodsAble(engine::Node* node, KQTouchEvent* event);
    bool onMatchGoodsMove(engine::Node* node, KQTouchEvent* event);
    void onMatchGoodsEnd(engine::Node* node, KQTouchEvent* event);
    void ClearScreenItemStateNone();

    // ---- what tests and scripts read ----
    static SAnimalData* dataOf(engine::Node* animal);
    KQSkeletonAnimation* getCharacter() const { return _npc; }
    KQSpriteEx* getFlashlight() const { return _light; }
    engine::RenderTexture* getDarkness() const { return _darkness; }
    engine::DrawNode* getBeam() const { return _beam; }
    const std::vector<KQSkeletonAnimation*>& getChosenAnimals() const { return _chosen; }
    const std::vector<KQSkeletonAnimation*>& getWaitingAnimals() const { return _waiting; }
    const std::vector<KQSkeletonAnimation*>& getHidingAnimals() const { return _hiding; }
    KQSkeletonAnimation* getPickedAnimal() const { return _picked; }
    float getLightRadius() const { return _rL; }
    float getEyeRadius() const { return _rE; }
    const engine::Vec2* getBeamCorners() const { return _corners; }
    // The touch layer's lowest spot: the banner's height plus half the light radius.
    float lowestLightY() const;

protected:
    // The intro's steps, in the order they run.
    void onIntroWalkIn();
    void onIntroCheer();
    // The eyes towards a world point.
    void turnEyesTo(const engine::Vec2& world);
    // The flashlight to p (raised above the banner), its move stopped.
    void placeLight(const engine::Vec2& p);
    engine::Vec2 clampTouch(const engine::Vec2& p) const;
    bool isGirl() const;
    void redraw();

    // Animals: choosing, the lit routine, the pick and the drop.
    std::vector<KQSkeletonAnimation*> chooseAnimals(std::vector<KQSkeletonAnimation*> pool, size_t count);
    void prepareAnimal(KQSkeletonAnimation* animal, KQSprite* item);
    void playHidingRoutine(KQSkeletonAnimation* animal, SAnimalData* data);
    void playLitRoutine(KQSkeletonAnimation* animal, SAnimalData* data);
    void pickAnimal(KQSkeletonAnimation* animal, SAnimalData* data, KQTouchEvent* event);
    void onAnimalPlaced(KQSkeletonAnimation* animal);
    void onTrayOut();
    // Lights the places under point (none when nowhere) among the animal's and the waiting ones'.
    void showItemsUnder(const engine::Vec2& point, KQSkeletonAnimation* animal, bool nowhere);
    void removeWaiting(KQSkeletonAnimation* animal);

    KQSkeletonAnimation* _npc = nullptr;
    engine::Node* _scoreNode = nullptr;
    std::vector<engine::skel::Bone*> _eyes;
    std::vector<engine::Vec2> _eyeRest;
    KQLayer* _shadowLayer = nullptr;
    KQLayer* _touchLayer = nullptr;
    KQSpriteEx* _light = nullptr;
    float _rL = 0;
    float _rE = 0;
    KQSprite* _eyeLight = nullptr;
    engine::DrawNode* _eyeCircle = nullptr;
    engine::DrawNode* _beam = nullptr;
    engine::Node* _blackMask = nullptr;
    KQSprite* _wholeLight = nullptr;
    engine::RenderTexture* _darkness = nullptr;
    engine::RenderTexture* _wholeLightTexture = nullptr;
    engine::Vec2 _corners[4];

    engine::Node* _clickGoodPos = nullptr;
    std::vector<KQSprite*> _items;
    std::vector<SAnimalData> _records;
    std::vector<KQSkeletonAnimation*> _chosen;
    std::vector<KQSkeletonAnimation*> _waiting;
    std::vector<KQSkeletonAnimation*> _hiding;
    KQSkeletonAnimation* _picked = nullptr;
    KQSkeletonAnimation* _partner1 = nullptr;
};
