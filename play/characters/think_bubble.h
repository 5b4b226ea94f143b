#pragma once
// ThinkBubble: a thought bubble a figure shows, a skeleton with a picture bound to its bone
// "guadian". Type -1 is a plain dialog bubble without a picture, -2 a seat, -3 and -4 a
// face, 0 and up a food. It pops up ("aniApp") and idles; a tap that stays on it and moves
// less than 20 units plays "aniTap" and calls the click callback once. Main thread only.
#include <functional>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

class ThinkBubble : public KQLayer {
public:
    using ClickCallBack = KQBase::TouchCallback;

    // The press feedback on the skeleton.
    static constexpr int kPressActionTag = 6111114;
    static constexpr const char* kBubbleFile = "game/skeleton/UI/hint_wants/hint_wants";
    static constexpr const char* kWantsFile = "game/skeleton/general/hint_wants";
    static constexpr const char* kDialogFile = "game/skeleton/general/hint_dialog";
    static constexpr const char* kContentBone = "guadian";

    // Shown at once; flipX -1 mirrors the bubble but not its picture. Null (with a log
    // line) when the bubble skeleton does not load; a picture that does not load gives a
    // bubble without one.
    static ThinkBubble* create(int type, float flipX);
    ~ThinkBubble() override;

    // ---- slots added by the bubble ----
    virtual bool getCanBubbleCall() const { return _canBubbleCall; }
    virtual void setCanBubbleCall(bool can) { _canBubbleCall = can; }

    void onEnterTransitionDidFinish() override;

    // Shows the bubble and plays its pop-up; once that completes it idles and takes taps.
    void showBubble();
    // Takes no more taps and fades out where it stands.
    void hideBubble();
    // Another skeleton and picture for another type; nothing for the current type.
    void changeBubble(int type);
    int getType() const { return _type; }
    void setCanClick(bool can) { _canClick = can; }
    // The tap's look and sound: no more taps on the skeleton, the picture hidden, "aniTap".
    void doThinkBubbleClickAction();
    void setOnThinkBubbleClickCallBack(const ClickCallBack& callback) { _clickCallBack = callback; }

    KQSkeletonAnimation* getBubbleSkeleton() const { return _skeleton.get(); }
    // Null for a bubble without a picture.
    KQSprite* getContent() const { return _content.get(); }

protected:
    ThinkBubble() = default;
    bool initWithType(int type, float flipX);

private:
    // Adds the picture to the skeleton, bound to its bone; a null picture is none.
    void attachContent(KQSprite* content, int tag);
    void pressTo(float scale);
    bool touchAble(KQTouchEvent* event);
    bool willMove(KQTouchEvent* event);
    void bubbleTouchEnded(KQTouchEvent* event);
    bool insideSkeleton(const engine::Vec2& world);

    bool _canBubbleCall = false;
    engine::RefPtr<KQSkeletonAnimation> _skeleton;
    ClickCallBack _clickCallBack;
    engine::RefPtr<KQSprite> _content;
    int _type = -1;
    bool _canClick = false;
    engine::Vec2 _touchStart;
    bool _moved = false;
};
