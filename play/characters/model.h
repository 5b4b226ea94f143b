#pragma once
// Model: a framework layer holding one figure, a skeleton read from a skeleton file or the
// skeleton node "model_sk" of a layout file, with an optional ground shadow, tap handling
// and think bubbles. The figure files come from modelFileTable by model number. Main
// thread only.
#include <functional>
#include <string>

#include "engine/base/ref.h"
#include "engine/skeleton/animation_state.h"
#include "play/characters/think_bubble.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

class Model : public KQLayer {
public:
    using ChefClickCallBack = std::function<void(int)>;

    static constexpr const char* kShadowFile = "game/common/shadow.png";
    // A touch that goes this far from where it began is no tap.
    static constexpr float kTapMoveLimit = 20;

    // The figure of model number 8 or 9 (the main characters) from its skeleton file, with a
    // shadow; any other number from row n + 11's layout (n 0 to 6), playing idle. Taps on
    // the skeleton are handled. Null (with a log line) for a number without a row, a file
    // that does not load or a layout without "model_sk".
    static Model* create(int modelNO);
    // The figure of row n (0 to 17), or its alternate (the model then starts hidden),
    // playing idle; no shadow and no tap handling. Null (with a log line) for a row or an
    // alternate that does not exist or does not load.
    static Model* create(int modelNO, bool alternate);
    ~Model() override;

    // ---- slots added by the model ----
    virtual const char* getModelName() const { return _modelName.c_str(); }
    virtual void setModelName(const char* name) { _modelName = name ? name : ""; }
    virtual KQSkeletonAnimation* getSkeleton() const { return _skeleton.get(); }
    virtual void setSkeleton(KQSkeletonAnimation* skeleton) { _skeleton = skeleton; }
    virtual int getModelNO() const { return _modelNO; }
    virtual void setModelNO(int n) { _modelNO = n; }
    virtual bool getIsLeft() const { return _isLeft; }
    virtual void setIsLeft(bool left) { _isLeft = left; }
    // Kept for the scene, not held.
    virtual engine::Node* getOwned() const { return _owned; }
    virtual void setOwned(engine::Node* node) { _owned = node; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    // ---- facing and animation ----
    void setToLeft();
    void setToRight();
    void turnSide();
    // "aniIdle" looping on track 0; null when the skeleton has no such animation.
    engine::skel::TrackEntry* playAniIdle();
    // Loops the animation on track 1 and goes back to idle once it completed loops times;
    // loops below 1 keep it looping. Nothing for a name the skeleton lacks.
    void playAnimateByName(const std::string& name, int loops);
    void showShadow();
    void hideShadow();
    // Null for a layout figure.
    KQSprite* getShadow() const { return _shadow.get(); }
    // Null for a figure read from a skeleton file.
    KQLayerJson* getLayout() const { return _layout.get(); }

    // ---- taps and bubbles ----
    // Called with 1 when a tap on the figure ends; the figure then takes no more touches.
    void setChefClickCallBack(const ChefClickCallBack& callback) { _clickCallBack = callback; }
    // A seat bubble at the layout's "bubble_stand_pos"; nothing without that node.
    void showStandBubble();
    // A face bubble, mirrored, at the layout's "bubble_sit_pos"; nothing without that node.
    void showHappyBubble(bool visible);
    // A face bubble on the skeleton where the anchor stands, scaled by 1 / scale; nothing
    // for a null anchor or a scale of 0.
    void showFaceBubble(engine::Node* anchor, float scale);
    void removeBubble();
    // What the scene does for a bubble of that type: nothing here.
    virtual void pSceneDoAction(int type);
    ThinkBubble* getThinkBubble() const { return _thinkBubble.get(); }

protected:
    Model() = default;
    bool initWithModel(int modelNO);
    bool initWithModel(int modelNO, bool alternate);

private:
    // Loads the skeleton file, saves its properties and adds it at z 0 with its skin.
    bool addSkeletonFile(const char* file);
    void addShadow();
    void addTapHandling();
    void bubbleClick();
    // Makes the bubble current with the click handler; false when it cannot be made.
    ThinkBubble* newBubble(int type, float flipX);
    void showBubbleAt(int type, float flipX, const char* positionNode, bool visible);

    engine::RefPtr<KQLayerJson> _layout;
    std::string _modelName;
    engine::RefPtr<KQSkeletonAnimation> _skeleton;
    engine::RefPtr<ThinkBubble> _thinkBubble;
    bool _moved = false;
    engine::Vec2 _touchStart;
    ChefClickCallBack _clickCallBack;
    int _modelNO = -1;
    bool _isLeft = false;
    engine::Node* _owned = nullptr;
    engine::RefPtr<KQSprite> _shadow;
};
