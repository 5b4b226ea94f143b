#pragma once
// Chef: a main character, model number 8 the girl or 9 the boy. It dresses its skeleton
// from the dressing tables and saves each choice in the game state (restored at creation),
// plays its animations with their voices (each returns the animation's length in seconds),
// and decides walk paths and rest moments for the home scene. Main thread only.
#include "play/characters/model.h"
#include "play/characters/model_tables.h"

class Chef : public Model {
public:
    // Skeleton events where the path may change and where the character may rest.
    static constexpr const char* kChangePathEvent = "nP_sp";
    static constexpr const char* kRestEvent = "np_rest";

    enum WalkState { kWalkNone = 0, kWalking = 1, kResting = 2 };

    // The character dressed in the saved outfit of its sex; null when the model cannot be made.
    static Chef* create(int modelNO);

    // ---- slots added by the character ----
    virtual bool getIsFront() const { return _isFront; }
    virtual void setIsFront(bool front) { _isFront = front; }
    virtual int getPrePath() const { return _prePath; }
    virtual void setPrePath(int path) { _prePath = path; }
    virtual int getPathItemIdx() const { return _pathItemIdx; }
    virtual void setPathItemIdx(int index) { _pathItemIdx = index; }

    void onEnterTransitionDidFinish() override;

    // ---- animations: each returns the length of the animation it started, 0 for none ----
    void stopAllAni();
    float playAniWalk();
    float playAniWalk(float timeScale);
    void resetTimeScale();
    float playAniRun();
    float playAniHappy();
    float playAniSpecial(bool voice);
    float playAniAngry(bool voice);
    float playAniHappy01(bool voice);
    float playAniHappy02(bool voice);
    float playAniRest();
    float playAniIdleBack();
    float playAniIdleFront();
    int getWalkState() const { return _walkState; }

    // ---- dressing: index k shows the attachments numbered k and is saved for the sex ----
    void changeHat(int index);
    void changeCloth(int index);
    void changeShoes(int index);
    void changeAddtions(int index);
    int getHatIndex() const { return 0; }
    int getClothIndex() const { return 0; }
    int getShoesIndex() const { return 0; }
    bool isDressed(int index) const;
    void saveCurrentCloth() {}
    // "boy" for model 9, else "girl".
    const char* getNpcSexIdx() const;
    // "girl" for model 8, else "boy".
    const char* getKey1String() const;

    // ---- walking ----
    // The next path, 1 to 5: never the previous one; 1 and 2 (front) and 4 and 5 (back)
    // only from the other group or from 3.
    int getPath();
    // At "nP_sp": true with a chance that grows by 0.35 after each refusal.
    bool canChangePath(const char* eventName);
    // After more than 9 steps since the last rest, an even chance.
    bool canRest();
    // At "np_rest": true at most every second one; any other event re-arms it.
    bool canRest(const char* eventName);
    // Makes other follow a point 200 units to one side of this character.
    void addFollow(Chef* other);
    float getChangePathChance() const { return _changePathChance; }
    int getWalkStepCount() const { return _walkStepCount; }

    // ---- voices ----
    void sayClothEffect();
    void sayInEffect();
    void sayNameEffect();
    void sayHelloEffect();
    void sayHappyEffect();
    void sayHiEffect();

protected:
    Chef() = default;

private:
    bool isGirl() const;
    void dress(const DressTable& girl, const DressTable& boy, int index);
    // Plays the animation on track 0; its length, or 0 when the skeleton lacks it.
    float playOnTrack0(const char* name, bool loop);
    void say(const char* format);

    int _walkState = kWalkNone;
    int _walkStepCount = 0;
    bool _canRest = true;
    float _changePathChance = 0.3f;
    bool _isFront = false;
    int _prePath = 0;
    int _pathItemIdx = 0;
};
