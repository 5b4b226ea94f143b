#pragma once
// P002: the music house (scene 2). Six animals sit on a wheel; the child turns it to pick
// one, and the animal's instrument sounds on an eight-key pad. The music button opens the
// song chooser (PopMusic); once a song is chosen a count-down runs and candies fall along
// the lines of the song's notes: when one reaches the end of its line the play waits for
// the key of the oldest candy on screen. With every note played the praise, the song's
// music and the fireworks come; the end timer or OK finishes the scene, restart returns
// to free play.
//
// p002.cpp: registration, set-up, entry, the wheel and the animals; p002_keys.cpp: the
// keys, the key pad and the music button; p002_song.cpp: loading a song, the falling
// candies, the key matching and the finish. Main thread only.
#include <array>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "play/base/p_base.h"

namespace engine {
class Image;
class Node;
class ParticleSystemQuad;
class Touch;
}  // namespace engine

class KQLayer;
class KQSkeletonAnimation;
class KQSprite;
class PopMusic;

class P002 : public PBase {
public:
    static constexpr GameNumber kGameNumber = 2;
    static constexpr const char* kLayoutFile = "game/json/p002_musichouse.json";
    static constexpr int kAnimals = 6;
    static constexpr int kKeys = 8;
    static constexpr int kSongs = 6;
    static constexpr int kCandyTemplates = 10;
    // The wheel's tag while it may be turned and while it snaps to an animal.
    static constexpr int kWheelFree = 1;
    static constexpr int kWheelSnapping = 2;
    static constexpr float kAnimalDegrees = 60;
    // A release closer than this to the touch's start is a tap.
    static constexpr float kTapSlop = 5;
    // The wheel waits this far above its place until the entry.
    static constexpr float kWheelRaise = 210;
    // The end timer on the scene node.
    static constexpr int kEndTimerTag = 1;
    // The falling move of a candy: gone once the candy has arrived.
    static constexpr int kFallTag = 2002;
    // A right key this close to its line's end sets off fireworks.
    static constexpr float kFireworksRadius = 50;
    static constexpr float kFinishDelay = 0.5f;
    static constexpr float kFinishShowDelay = 1.0f;
    static constexpr float kCountDownDelay = 1.0f;
    static constexpr int kChooserZ = 999999;
    static constexpr const char* kClickKey = "popMusic";
    static constexpr int kClickMs = 1000;

    // Instrument of animals 1 to 6 (index 0 unused).
    static const int s_animalInstrument[7];
    // Seconds from the start of song n's music to the end of the scene.
    static const float s_songSeconds[kSongs];

    // One key line's held touch: the touch's id (-1: free) and where it was last seen.
    struct KeySlot {
        int touchId = -1;
        engine::Vec2 location;
    };

    ~P002() override;

    // ---- registration ----
    static engine::Node* createSceneNode(void* data);
    static void asyncLoadSceneResource();

    // ---- scene base ----
    GameNumber getGameNumber() override { return kGameNumber; }
    bool init() override;
    void initSceneJson(const std::string& file) override;
    void onEnterTransitionDidFinish() override;
    void onCountDownActionFinish() override;
    // The song clock and the spawner, while scheduled.
    void update(float dt) override;

    // ---- set-up and entry (p002.cpp) ----
    void initSelectAnimalLayer();
    void initKeyPadLayer();
    void initPopMusicLayer();
    void autoRotateAnimalSelectLayer();
    void exchangeAnimal(int previousAnimal);
    void updateDefaultAni(bool songChosen);
    // Inside the "box" of the current animal's skeleton; false without that skeleton.
    bool checkIsInBlank(const engine::Vec2& worldPoint);

    // ---- the wheel and the animals (p002.cpp) ----
    bool onAnimalSelectLayerTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onAnimalSelectLayerWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onAnimalSelectLayerTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onAnimalBgTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onAnimalBgWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onAnimalBgTouchEnded(engine::Node* node, KQTouchEvent* event);
    // The wheel's turn for one drag step from last to now (world points): minus half the
    // signed angle between them as seen from centre, in degrees.
    static float wheelTurn(const engine::Vec2& centre, const engine::Vec2& last, const engine::Vec2& now);
    // A rotation of 360 or more loses 360, one of -360 or less gains 360.
    static float wrapRotation(float degrees);
    // The animal a released wheel at this rotation shows; current when none matches.
    static int animalAtRotation(float degrees, int current);
    // The step of a tap at p (the wheel's parent's space): -1, 0 or +1.
    static int tapStep(const engine::Vec2& wheel, const engine::Vec2& p);

    // ---- keys, key pad and music button (p002_keys.cpp) ----
    // In the key node's box and on an opaque pixel (alpha above 200) of its line's image.
    bool isTouchInGamut(engine::Node* keyNode, engine::Touch* touch);
    bool isPointInGamut(engine::Node* keyNode, const engine::Vec2& worldPoint);
    void setP002ItemTouchAble(bool enabled);
    bool onLineItemTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onLineItemWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onLineItemTouchEnded(engine::Node* node, KQTouchEvent* event);
    bool onKeyLayerTouchAble(engine::Node* node, KQTouchEvent* event);
    bool onKeyLayerWillMoveTo(engine::Node* node, KQTouchEvent* event);
    void onKeyLayerTouchEnded(engine::Node* node, KQTouchEvent* event);
    void checkPlayedItem(engine::Node* node, engine::Touch* touch);
    void checkResume();
    // The key sound of key k (1 to 8) with the current animal's instrument.
    void playKeySound(int key);
    // The sound key playKeySound uses.
    std::string keySoundKey(int key) const;
    void onMusicButtonClicked(engine::Node* node, KQTouchEvent* event);
    // The chooser's answer: a song 1 to 6, or -1 for none.
    void onSongChosen(int song);

    // ---- song play (p002_song.cpp) ----
    // Loads the chosen song; false (with a log line) when it has no notes to play.
    bool initMusicData();
    void startGameAndUpdate();
    void resumeGameAndUpdate();
    void pauseGameAndUpdate();
    void createOneGamut(int note);
    void checkIsRight(int key);
    void playingFinish();
    void gameEnd();
    void onOKBtnClicked(engine::Node* node, KQTouchEvent* event);
    void onRestartBtnClicked(engine::Node* node, KQTouchEvent* event);

    // ---- what tests read ----
    int getCurrentAnimal() const { return m_iCurrentAnimal; }
    void setCurrentAnimal(int animal) { m_iCurrentAnimal = animal; }
    float getTurnSinceClick() const { return m_fTurnSinceClick; }
    bool isAnimalBusy() const { return m_bAnimalBusy; }
    bool isKeysLocked() const { return m_bKeysLocked; }
    int getChosenSong() const { return m_iChosenSong; }
    const std::vector<int>& getNotes() const { return m_notes; }
    const std::vector<float>& getTimes() const { return m_times; }
    float getSpeed() const { return m_fSpeed; }
    int getNextNote() const { return m_iNextNote; }
    int getRightCount() const { return m_iRightCount; }
    float getSongClock() const { return m_fSongClock; }
    bool isPaused() const { return m_bPaused; }
    bool isFinished() const { return m_bFinished; }
    const std::vector<KQSprite*>& getCandies() const { return m_candies; }
    const std::array<KeySlot, kKeys>& getKeySlots() const { return m_keySlots; }
    const std::vector<engine::Image*>& getLineImages() const { return m_lineImages; }
    PopMusic* getPopMusic() const { return m_popMusic; }
    KQLayer* getWheel() const { return m_wheel; }
    KQSprite* getMusicButton() const { return m_musicBtn; }

private:
    KQSkeletonAnimation* animalSkeleton(int animal) const;
    KQSprite* keyNode(int key) const;
    KQSprite* keyShape(int key) const;
    engine::Node* clickEffect(int key) const;
    // Takes slot k - 1 for the touch: pressed look and key sound, then the match.
    void pressKey(int key, engine::Touch* touch);
    // Every slot the touch holds takes its new location.
    void followTouch(engine::Touch* touch);
    // Frees every slot the touch holds, releasing the keys.
    void releaseTouch(int touchId);
    void releaseSlot(int key);
    void startMusicButtonTip();
    // "BGM:%03d" of the chosen song.
    std::string songMusicKey() const;
    void removeCandy(KQSprite* candy);

    // Scene state.
    KQLayer* m_wheel = nullptr;
    int m_iCurrentAnimal = 1;
    float m_fTurnSinceClick = 0;
    engine::Vec2 m_lastTouch;
    engine::Vec2 m_startTouch;
    bool m_bAnimalBusy = false;
    bool m_bKeysLocked = false;
    int m_iChosenSong = 0;
    std::array<KeySlot, kKeys> m_keySlots = {};
    std::vector<engine::Image*> m_lineImages;
    PopMusic* m_popMusic = nullptr;
    KQSprite* m_musicBtn = nullptr;

    // Song state.
    std::vector<int> m_notes;
    std::vector<float> m_times;
    float m_fSpeed = 0;
    int m_iNextNote = 0;
    int m_iRightCount = 0;
    float m_fSongClock = 0;
    bool m_bPaused = false;
    std::vector<KQSprite*> m_candies;
    bool m_bFinished = false;
    KQLayer* m_gamutLayer = nullptr;
    engine::ParticleSystemQuad* m_musicFire = nullptr;
};
