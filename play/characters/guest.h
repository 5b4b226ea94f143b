#pragma once
// Guest: a seated guest figure on the character base. It sits, eats, drinks, is happy,
// waves and walks; a second guest in front of it (its front figure: usually the same model's
// alternate figure, the table-side part) follows it and mirrors its seated animations, and
// shows the cup of a drink in its slot "p070_001". It speaks through the sound keys
// "NpcMM:NNN" of its model number (model 10 speaks as 4) and shows think and tip bubbles
// unless it was made without bubbles. Each animation call returns the length of the first
// animation it started, in seconds (0 when the skeleton lacks it). Main thread only.
#include <string>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "play/characters/model.h"
#include "play/characters/think_bubble.h"

namespace engine {
class Sprite;
}

class Guest : public Model {
public:
    // The front figure's slot that shows a drink's cup.
    static constexpr const char* kCupSlot = "p070_001";
    // Seconds after a drink starts until its sound.
    static constexpr float kDrinkSoundDelay = 0.7f;
    static constexpr const char* kDrinkSound = "P103:010";
    static constexpr const char* kSitSound = "P000:014";
    static constexpr int kSoundEat = 11;
    static constexpr int kSoundHello = 12;
    static constexpr int kSoundEnding = 13;
    // The skeleton event of an eat that plays kSoundEat.
    static constexpr const char* kEatEvent = "k";
    static constexpr int kWalkBackModel = 3;

    // The figure of row modelNO; noBubble also picks the row's alternate figure (which starts
    // hidden). Null (with a log line) when the figure cannot be made.
    static Guest* create(int modelNO, bool noBubble);
    // The front figure stops following, leaves its parent and is released.
    ~Guest() override;

    void onEnterTransitionDidFinish() override;

    // ---- seated animations: the front figure is shown and plays the same ----
    // "P000:014", then "aniSit" once and "aniIdle_sit" looping.
    float playAnimationSit();
    float playAnimationReadySit();
    float playAnimationIdleSit();
    float playAnimationHappySit();
    float playAnimationScoreEnd();
    float playAnimationScore();
    // "aniEating" twice, an ending ("aniEating_end_02" with secondEnding, else "_01"), then
    // "aniIdle_sit" looping; the first event "k" says kSoundEat, the ending kSoundEnding.
    // Twice the length of "aniEating".
    float playAnimationEat(bool secondEnding);
    // "aniDrink", the ending and "aniIdle_sit"; kDrinkSound 0.7 s later (unless it plays),
    // kSoundEnding at the ending. The front figure shows the cup's picture (none for a null
    // cup).
    float playAnimationDrink(bool secondEnding, engine::Sprite* cup);

    // ---- standing animations: the front figure is hidden ----
    float playAnimationWalk();
    float playAnimationIdle();
    float playAnimationHappy();
    float playAnimationHello(bool withVoice);
    // Only model 3 walks away; others do nothing.
    float playAnimationWalkBack();

    void addAnimationName(const std::string& name, bool loop);
    float getAnimationDuration(const std::string& name) const;

    // ---- sounds ----
    // "Npc", the model number in two digits (10 as 4), ":", n in three digits.
    std::string getAnimationSoundKey(int n) const;
    void playAnimationSound(int n);
    void stopAnimationSound(int n);
    void stopAllAnimationSound();
    bool isSoundOn() const { return _soundOn; }

    // ---- the front figure ----
    // An earlier front figure stops following and is released; the new one (not this guest)
    // loses its cup, follows this guest with its scale and rotation, and is held.
    void setSKFront(Guest* front);
    Guest* getSKFront() const { return _front.get(); }
    void clearDrink();

    // ---- bubbles (nothing for a guest made without bubbles) ----
    // A think bubble at the world point, undistorted by the guest's scale; it replaces an
    // earlier one.
    void creatThinkBubble(const engine::Vec2& worldPoint, int type);
    // A seat bubble (type -2) where the last think bubble was made, shown.
    void createTipBubble();
    void showBubble();
    void hideBubble();
    void setThinkBubbleType(int type);
    void setThinkBubbleTag(int tag);
    void removeBubble();
    // The think bubble's click look, or the tip bubble's without a think bubble.
    void doThinkBubbleClickAction();
    ThinkBubble* getBubble() const { return _bubble.get(); }
    ThinkBubble* getTipBubble() const { return _tipBubble.get(); }
    const engine::Vec2& getBubblePosition() const { return _bubblePosition; }
    bool isNoBubble() const { return _noBubble; }

    // ---- kept for the scene ----
    void setHaveStory(bool have) { _haveStory = have; }
    bool isHaveStory() const { return _haveStory; }
    void setShownStory() { _shownStory = true; }
    bool isShownStory() const { return _shownStory; }
    void setIsEnd(bool end) { _isEnd = end; }
    bool getIsEnd() const { return _isEnd; }
    void setFoodType(int type) { _foodType = type; }
    int getFoodType() const { return _foodType; }

protected:
    Guest() = default;

private:
    // first once (or looping), then next looping when given; first's length.
    float playOn(KQSkeletonAnimation* skeleton, const char* first, bool loop, const char* next) const;
    // first, then the queue of names played once, then "aniIdle_sit" looping; the entry of
    // the ending (the last queued name) is returned through ending.
    float playSeated(KQSkeletonAnimation* skeleton, const char* first, const char* const* queue, int count,
                     engine::skel::TrackEntry** ending) const;
    // The same on the guest and its front figure, which is shown first (only its skeleton
    // with frontSkeletonOnly); the guest's length.
    float playMirrored(const char* first, bool loop, const char* next, bool frontSkeletonOnly);
    KQSkeletonAnimation* frontSkeleton() const;
    void showFront(bool shown);
    void showFrontSkeleton(bool shown);
    ThinkBubble* makeBubble(int type, const engine::Vec2& at);
    // Stops the front figure following and lets go of it (out of its parent too, on request).
    void releaseFront(bool removeFromParent);

    engine::RefPtr<ThinkBubble> _tipBubble;
    bool _soundOn = true;
    bool _haveStory = false;
    bool _shownStory = false;
    bool _isEnd = false;
    bool _noBubble = false;
    engine::RefPtr<Guest> _front;
    int _foodType = 0;
    engine::RefPtr<ThinkBubble> _bubble;
    engine::Vec2 _bubblePosition;
};
