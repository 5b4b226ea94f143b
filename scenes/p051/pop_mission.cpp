// The mission dialog: set-up from its layout, the data of a mission and its type, the show
// with the asker's voice, the buttons and the close that flies a completed mission's reward.
#include "scenes/p051/pop_mission.h"

#include <cstdio>
#include <string>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "engine/nodes/label.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

namespace {

// initLayerJson requires these buttons and the destructor detaches them. A new button whose click
// captures the dialog has to be listed here as well as connected in init.
const char* const kButtonNames[] = {"playBtn", "cancelBtn", "GO", "closeBtn"};
// Nodes without a click that the layout must also have, or the dialog is not created.
const char* const kOtherNodes[] = {"missionIntro", "itemIcon", "mission_1", "mission_2"};

// Askers count from 1, so asker 1 has the skeleton "headIcon01".
std::string headName(int asker) {
    char name[16];
    std::snprintf(name, sizeof name, "headIcon%02d", asker);
    return name;
}

void setShown(KQLayerJson* layout, const char* name, bool shown) {
    if (Node* node = layout->getSubNode(name)) node->setVisible(shown);
}

}  // namespace

PopMission::PopMission() = default;

PopMission::~PopMission() {
    // Someone else may hold the layout: its buttons must not call back into a freed dialog.
    if (!_layout) return;
    for (const char* name : kButtonNames)
        if (KQBase* base = _layout->getSubBase(name)) base->setOnClick(nullptr);
}

// Returns null when init fails. The new dialog is auto-released, so the caller must add it to a
// parent to keep it.
PopMission* PopMission::create(const MissionStruct& mission, eMissionType type) {
    auto* dialog = new PopMission();
    if (!dialog->init(mission, type)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

// Checks everything the dialog later uses and gives no layout if one piece is missing. This is why
// init and updateData can use the buttons, the heads and the label without testing them again.
KQLayerJson* PopMission::initLayerJson() {
    KQLayerJson* layout = KQLayerJson::create(kLayoutFile);
    if (!layout) {
        KQUtils::logWarning(__func__, std::string(kLayoutFile) + " cannot be loaded");
        return nullptr;
    }
    for (const char* name : kButtonNames) {
        if (!layout->getSubBase(name)) {
            KQUtils::logWarning(__func__, std::string(kLayoutFile) + " has no button \"" + name + "\"");
            return nullptr;
        }
    }
    for (const char* name : kOtherNodes) {
        if (!layout->getSubNode(name)) {
            KQUtils::logWarning(__func__, std::string(kLayoutFile) + " has no \"" + name + "\"");
            return nullptr;
        }
    }
    // The names were found as nodes above; this makes sure they are also of the right kind, a
    // label for the text and a sprite for the icon.
    if (!layout->getSubLabel("missionIntro") || !layout->getSubSprite("itemIcon")) {
        KQUtils::logWarning(__func__,
                            std::string(kLayoutFile) + " has no label \"missionIntro\" or sprite \"itemIcon\"");
        return nullptr;
    }
    for (int i = 1; i <= kAskerCount; ++i) {
        if (!layout->getSubSkeleton(headName(i))) {
            KQUtils::logWarning(__func__, std::string(kLayoutFile) + " has no skeleton \"" + headName(i) + "\"");
            return nullptr;
        }
    }
    centreInWindow(layout);
    return layout;
}

bool PopMission::init(const MissionStruct& mission, eMissionType type) {
    _mission = MissionStruct{};
    KQLayerJson* layout = initLayerJson();
    if (!layout) return false;
    // Without the dialog the layout is only auto-released, so it goes with the pool.
    if (!RHModalDialogEx::init(layout, false)) return false;
    _layout = layout;
    layout->getSubBase("playBtn")->setOnClick([this](Node*, KQTouchEvent*) { onPlayBtnClicked(); });
    layout->getSubBase("cancelBtn")->setOnClick([this](Node*, KQTouchEvent*) { onCancelBtnClicked(); });
    layout->getSubBase("GO")->setOnClick([this](Node*, KQTouchEvent*) { onOkBtnClicked(); });
    layout->getSubBase("closeBtn")->setOnClick([this](Node*, KQTouchEvent*) { onCloseBtnClicked(); });
    // Kept for updateData, which changes its picture, and for the home scene, which clones it for
    // the reward's flight.
    _giftIcon = layout->getSubSprite("itemIcon");
    // Comes after _layout and _giftIcon are set, since it fills both.
    updateData(mission, type);
    // A tap beside the dialog closes it, as the back key does.
    setClickOutsideClose(true);
    // Tied to the dialog being shown, so the asker does not speak when show() is merely called.
    setOnDialogShown([this](RHModalDialog*) { playAskerVoice(); });
    // show() returns at once for a visible dialog, so it has to start hidden.
    setVisible(false);
    return true;
}

// Sets every part that depends on the mission or the type, so one dialog can go from a new mission
// to a completed one and back. It does not open the dialog.
void PopMission::updateData(const MissionStruct& mission, eMissionType type) {
    _type = type;
    _mission = mission;
    char icon[64];
    std::snprintf(icon, sizeof icon, "game/p023_mission/Icon_%02d.png", mission.level);
    if (_giftIcon) _giftIcon->loadSpriteTexture(icon, false, true);
    for (int i = 1; i <= kAskerCount; ++i) {
        KQSkeletonAnimation* head = _layout->getSubSkeleton(headName(i));
        // Just the asker's head is shown and animated; the others are hidden and stopped. An asker
        // outside 1 to kAskerCount leaves no head visible.
        const bool asker = i == mission.asker;
        head->setVisible(asker);
        if (asker)
            head->playAnimation("aniIdle", true, 0);
        else
            head->stopAllAnimation();
    }
    // The two types use opposite sets: a new mission has play, cancel and close, a completed one
    // has just "GO".
    const bool completed = type == eMissionTypeComplete;
    setShown(_layout, "mission_1", !completed);
    setShown(_layout, "closeBtn", !completed);
    setShown(_layout, "mission_2", completed);
    setShown(_layout, "GO", completed);
    setShown(_layout, "playBtn", !completed);
    setShown(_layout, "cancelBtn", !completed);
    std::string key = "mission:complete";
    // A new mission takes its text from its row, "mission05" for mission 5. A missing row or an
    // empty key gives an empty text without a lookup.
    if (!completed) {
        char row[16];
        std::snprintf(row, sizeof row, "mission%02d", mission.mission);
        const MissionTemplate* mt = ConfigDataTemplate<MissionTemplate>::Tem(row);
        key = mt ? mt->messageKey : std::string();
        if (!mt) KQUtils::logWarning(__func__, std::string("no mission row ") + row);
    }
    _layout->getSubLabel("missionIntro")->setString(key.empty() ? std::string() : MessageTemplate::getText(key));
}

void PopMission::show() {
    if (isVisible()) return;
    _layout->setPosition(_layout->getSavedPosition());
    if (_type == eMissionTypeComplete) Common::sound.play("P023:003");
    // Arms the reward once per showing; close spends it.
    _okPending = true;
    RHModalDialogEx::show(kAnimationKind);
}

void PopMission::playAskerVoice() {
    // Ordered by asker, not by sound number: asker 2 has "P023:006" and asker 3 "P023:005". The
    // index is asker - 1, so the table needs at least kAskerCount entries.
    static const char* const kVoices[] = {"P023:004", "P023:006", "P023:005"};
    if (_mission.asker >= 1 && _mission.asker <= kAskerCount) Common::sound.play(kVoices[_mission.asker - 1]);
}

// The argument is not used, so closing with 0 or -1 does the same. For a completed mission the
// reward's callback runs before the base class closes, while the icon is still in place.
void PopMission::close(int) {
    // Spent before it runs: "GO" and then an outside tap or the back key fly one reward.
    if (_type == eMissionTypeComplete && _okPending && _okCallback) {
        _okPending = false;
        // A copy is called, so the function stays alive even if the callback replaces the stored
        // one.
        Callback callback = _okCallback;
        callback();
    }
    _okPending = false;
    RHModalDialogEx::close(kAnimationKind);
}

void PopMission::runThenClose(const Callback& callback) {
    // Alive to the end of the frame: the click is still on the stack in the dialog's button.
    retain();
    autorelease();
    // Remembered because the callback may take the dialog off the running scene. It is then
    // already gone and must not be closed again; a dialog that was not running beforehand is still
    // closed.
    const bool wasRunning = isRunning();
    if (Callback copy = callback) copy();
    if (wasRunning && !isRunning()) return;
    close(0);
}

void PopMission::onPlayBtnClicked() { runThenClose(_playCallback); }

void PopMission::onCancelBtnClicked() { runThenClose(_cancelCallback); }

// Calls no callback itself: close does that for a completed mission, so "GO" and an outside tap
// give the reward in the same way.
void PopMission::onOkBtnClicked() { close(0); }

void PopMission::onCloseBtnClicked() { close(-1); }
