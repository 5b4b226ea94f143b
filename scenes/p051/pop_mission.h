#pragma once
// PopMission: the mission dialog of the home scene, built from "game/json/p023_mission.json".
// One of three askers asks for a game (type 0: play or give up, the close button leaves it
// as it is) or thanks the child for a completed mission (type 1: "GO"). It grows in and
// fades out (kind 3); the asker speaks once the show has ended. Any close of a completed
// dialog runs the ok callback (the reward's flight) first, once per showing. It stays in
// its parent when it closes, so the home scene updates and shows it again.
//
// The layout must hold "playBtn", "cancelBtn", "GO", "closeBtn" (touch nodes), the label
// "missionIntro", the sprites "itemIcon", "mission_1", "mission_2" and the skeletons
// "headIcon01" to "headIcon03". Main thread only.
#include <functional>

#include "app/state/mission_manager.h"
#include "play/dialog/rh_modal_dialog_ex.h"

class KQLayerJson;
class KQSprite;
class KQTouchEvent;

enum eMissionType {
    eMissionTypeNew = 0,
    eMissionTypeComplete = 1,
};

class PopMission : public RHModalDialogEx {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/p023_mission.json";
    static constexpr int kAnimationKind = 3;
    static constexpr int kAskerCount = 3;

    PopMission();
    ~PopMission() override;

    // Auto-released and hidden; null (with a log line) when the layout cannot be read, lacks
    // one of its nodes, or the dialog kit refuses it.
    static PopMission* create(const MissionStruct& mission, eMissionType type);

    // A completed dialog runs the ok callback first (once per showing); always kind 3.
    void close(int kind) override;

    // ---- after the dialog kit's slots ----
    using RHModalDialogEx::show;
    // Nothing while visible. The layout back at its place; "P023:003" for a completed
    // mission; the asker's voice once the show has ended.
    virtual void show();
    virtual KQSprite* getGiftIcon() const { return _giftIcon; }
    virtual void setGiftIcon(KQSprite* sprite) { _giftIcon = sprite; }

    void updateData(const MissionStruct& mission, eMissionType type);
    void setPlayBtnCallback(const Callback& callback) { _playCallback = callback; }
    void setCancelBtnCallback(const Callback& callback) { _cancelCallback = callback; }
    void setOkBtnCallback(const Callback& callback) { _okCallback = callback; }

    const MissionStruct& getMission() const { return _mission; }
    eMissionType getType() const { return _type; }
    KQLayerJson* getLayout() const { return _layout; }

    using RHModalDialogEx::init;
    bool init(const MissionStruct& mission, eMissionType type);
    // The layout, centred in the window; null (logged) when it or one of its nodes is missing.
    KQLayerJson* initLayerJson();

    void onPlayBtnClicked();
    void onCancelBtnClicked();
    void onOkBtnClicked();
    void onCloseBtnClicked();

private:
    void playAskerVoice();
    // Runs the callback with the dialog kept alive, then closes unless it left the scene.
    void runThenClose(const Callback& callback);

    KQSprite* _giftIcon = nullptr;
    KQLayerJson* _layout = nullptr;  // the content, held by the dialog
    Callback _playCallback;
    Callback _cancelCallback;
    Callback _okCallback;
    MissionStruct _mission;
    eMissionType _type = eMissionTypeNew;
    // Set by each show and spent by the first close after it.
    bool _okPending = false;
};
