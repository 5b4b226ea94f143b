// The home scene's missions: the board at the mission's entry, the mission dialog and the
// give-up question, the completion on arrival and the reward's flight into the landscape.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_utils_host.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/io/user_default.h"
#include "engine/nodes/particle_system.h"
#include "play/dialog/pop_dialog.h"
#include "play/dialog/pop_finish.h"
#include "scenes/p051/p051.h"
#include "scenes/p051/pop_mission.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

// A zero in either field marks the empty mission, so a mission number without an asker counts as
// none too. addOneMission and the give-up callback both test this before they build a board.
bool missionExists(const MissionStruct& m) { return m.mission != 0 && m.asker != 0; }

// With nothing stored under "giftLevel" the level reads as 1, so the first reward needs no earlier
// write.
int storedGiftLevel() { return engine::UserDefault::getInstance()->getIntegerForKey("giftLevel", 1); }

// The flag is cleared before the sounds start, so a further call stays silent until a new mission
// sets it again.
void announceNewMission() {
    GameSaveData* state = GameSaveData::getInstance();
    if (!state->getHaveNewMission()) return;
    state->setHaveNewMission(false);
    Common::sound.play("P023:001");
    Common::sound.play("P051:006");
}

}  // namespace

// ---- the board ----

void P051::addOneMission() {
    // The argument is false here and true after the player gives a mission up, where a replacement
    // is wanted.
    _mission = MissionManager::createOneMission(false);
    if (!missionExists(_mission)) return;
    // The gift button appears for any existing mission, but the board is held back while a
    // completion is waiting to be shown, because checkMissionIsComplete then opens the dialog
    // instead.
    if (_giftButton) _giftButton->setVisible(true);
    if (!GameSaveData::getInstance()->getIsMissionComplete()) createMissionBoard();
}

// Replaces the board with a clone of the layout's "missionBoardMod", put where the marker for the
// mission's game stands. _missionBoard is set only once the clone exists, so a failed build leaves
// it null and no board on screen.
void P051::createMissionBoard() {
    // The old board goes first so that two never stand together, and the pointer is cleared at
    // once because the early returns below would otherwise leave it pointing at a removed node.
    if (_missionBoard) {
        _missionBoard->removeFromParentAndCleanup(true);
        _missionBoard = nullptr;
    }
    KQLayerJson* layout = getSceneJson();
    char name[32];
    // Game 7, for example, looks for the node "missionPos007".
    std::snprintf(name, sizeof name, "missionPos%03d", _mission.game);
    KQBase* mod = layout ? layout->getSubBase("missionBoardMod") : nullptr;
    Node* position = layout ? layout->getSubNode(name) : nullptr;
    // The marker needs a parent because the clone is added there. Sharing that parent is what lets
    // the marker's position, order and scale be copied unconverted below.
    if (!mod || !position || !position->getParent()) {
        KQUtils::logWarning(__func__, std::string("no ") + (mod ? name : "missionBoardMod") + " for the board");
        return;
    }
    KQBase* clone = mod->cloneToNode(position->getParent(), KQBase::kCloneKeepZOrder, false, true);
    if (!clone) {
        KQUtils::logWarning(__func__, "the board cannot be cloned");
        return;
    }
    Node* board = clone->nodeInstance();
    board->setPosition(position->getPosition());
    board->setLocalZOrder(position->getLocalZOrder());
    board->setScale(position->getScaleX(), position->getScaleY());
    // The template may stand hidden in the layout; its clone is the board.
    board->setVisible(true);
    _missionBoard = board;

    if (Node* area = board->getChildByName("iconArea")) {
        char icon[64];
        // The picture follows the mission's level, so level 3 loads Icon_03.png; the mission
        // dialog builds the same path for its own icon. If the sprite cannot be made, the board
        // stays up without a picture.
        std::snprintf(icon, sizeof icon, "game/p023_mission/Icon_%02d.png", _mission.level);
        if (KQSprite* sprite = KQSprite::create(icon, true)) {
            sprite->setPosition(area->getPosition());
            resetIconScale(sprite, area->getContentSize().width, area->getContentSize().height);
            board->addChild(sprite, kZBoardIcon);
        }
    } else {
        KQUtils::logWarning(__func__, "the board has no \"iconArea\"");
    }
    Node* parNode = board->getChildByName("parNode");
    Node* parParent = parNode ? parNode->getParent() : nullptr;
    // The scale is tested here because it is the divisor below. It is the board's own horizontal
    // scale, copied from the marker above.
    if (parParent && parParent->getScaleX() != 0) {
        if (auto* par = engine::ParticleSystemQuad::create("particles/missiontips.plist")) {
            par->setPosition(parNode->getPosition());
            par->setAutoRemoveOnFinish(true);
            par->setPositionType(engine::ParticleSystemQuad::PositionType::RELATIVE);
            parParent->addChild(par, kZBoardParticle);
            // Cancels the parent's scale so that the particles keep their size on a resized board:
            // with a parent scale of 0.5 they get 2, and 0.5 * 2 is 1.
            par->setScale(1 / parParent->getScaleX());
        }
    } else {
        KQUtils::logWarning(__func__, "the board has no \"parNode\"");
    }

    board->setTag(kTagMissionBoard);
    clone->noClickMoveEffect();
    clone->setTouchSwallowsTouches(false);
    // Saved only after position, order and scale are set, so the saved state is that of the placed
    // board and not of the template.
    clone->saveCurrentProperties();
    // The board's own panel: its particle node would stretch the union of its children.
    clone->setCustomizeTouchRect(engine::Rect(Vec2::ZERO, board->getContentSize()), true);
    clone->setOnTouchAble([this](Node* n, KQTouchEvent* e) { return onUIButtonTouchAble(n, e); });
    clone->setOnWillMoveTo([this](Node* n, KQTouchEvent* e) { return onUIButtonWillMoveTo(n, e); });
    clone->setOnTouchEnded([this](Node* n, KQTouchEvent* e) { onUIButtonTouchEnded(n, e); });
}

// Fits an icon into an area through PopFinish, after checking that the area has a size.
void P051::resetIconScale(KQSprite* sprite, float width, float height) {
    if (!sprite) return;
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(width > 0) || !(height > 0)) {
        KQUtils::logWarning(__func__, "an icon area of no size leaves the icon as it is");
        return;
    }
    PopFinish::resetIconScale(sprite, width, height);
}

// Clears what the player sees of a mission, the board and the gift button, and can be called when
// neither is there. _mission itself is left alone.
void P051::dropMission() {
    if (_missionBoard) {
        _missionBoard->removeFromParentAndCleanup(true);
        _missionBoard = nullptr;
    }
    if (_giftButton) _giftButton->setVisible(false);
}

// ---- the dialog ----

void P051::checkMissionIsComplete() {
    GameSaveData* state = GameSaveData::getInstance();
    if (!state->getIsMissionComplete()) return;
    // The flag is spent before the dialog opens, so one completion is rewarded once even if the
    // scene checks again.
    state->setIsMissionComplete(false);
    popMissionBoard(true);
}

// Opens the mission dialog for a new mission or a completed one. The dialog is built at the first
// call and then reused with fresh data.
void P051::popMissionBoard(bool completed) {
    if (completed) {
        // Stored before anything shows: the reward is kept whatever happens to the dialog.
        MissionManager::missionComplete();
        char arg[32];
        // The level is read after missionComplete has run and is capped at kGiftCount, so a stored
        // level above the last gift is reported as the last gift.
        std::snprintf(arg, sizeof arg, "deco_%d", std::min(storedGiftLevel(), kGiftCount));
        KQUtils::umengEvent1("deco", arg);
    }
    const eMissionType type = completed ? eMissionTypeComplete : eMissionTypeNew;
    // A reused dialog keeps the callbacks it was given at creation. They read _mission when they
    // run rather than holding a copy, so they act on the current mission.
    if (_missionDialog) {
        _missionDialog->updateData(_mission, type);
    } else {
        PopMission* dialog = PopMission::create(_mission, type);
        if (!dialog) {
            KQUtils::logWarning(__func__, "no mission dialog; the home goes on without it");
            return;
        }
        addChild(dialog, kZMissionDialog);
        // The score is reset and _leaving is set before leaveFor, so both already hold when the
        // change of scene starts. The game is looked up at the tap, from the mission then current.
        dialog->setPlayBtnCallback([this] {
            GameSaveData::getInstance()->setScore(0);
            _leaving = true;
            leaveFor(getGameNumberByIndex(_mission.game, false));
        });
        dialog->setCancelBtnCallback([this] { popDialogCancelSure(); });
        // PopMission runs this from its close, before the dialog goes away, which is why giftFly
        // can still read the icon's place on screen.
        dialog->setOkBtnCallback([this] {
            if (_giftButton) _giftButton->setVisible(false);
            giftFly();
        });
        _missionDialog = dialog;
    }
    _missionDialog->show();
}

// Asks whether to give the mission up. Until the player confirms, _mission and the board stay as
// they are.
void P051::popDialogCancelSure() {
    Common::sound.play("P023:002");
    if (!_giveUpPopup) {
        // The kind and the empty text given here are placeholders: updateData below sets the
        // yes/no buttons and the question at every call, before the popup shows.
        PopDialog* popup = PopDialog::create(PopDialog::BUTTON_CLOSE, "");
        if (!popup) {
            KQUtils::logWarning(__func__, "no give-up question; the mission stays");
            return;
        }
        addChild(popup, kZGiveUpPopup);
        popup->setSureBtnCallback([this] {
            // Replaces the mission in place. The mission dialog still holds the old data until
            // popMissionBoard next updates it.
            _mission = MissionManager::createOneMission(true);
            // The service answers none only for inconsistent stored data: no board then.
            if (!missionExists(_mission)) {
                KQUtils::logWarning("popDialogCancelSure", "no fresh mission after giving up");
                dropMission();
                return;
            }
            createMissionBoard();
            announceNewMission();
        });
        _giveUpPopup = popup;
    }
    _giveUpPopup->updateData(PopDialog::BUTTON_YES_NO, MessageTemplate::getText("mission:giveup"), "");
    _giveUpPopup->show();
}

// ---- the reward's flight ----

void P051::giftFly() {
    Common::sound.play("P051:005");
    // The checks run in order: an icon, then its parent, which the conversion below needs, then
    // the landscape that receives the clone.
    KQSprite* icon = _missionDialog ? _missionDialog->getGiftIcon() : nullptr;
    KQBase* cloneBase = icon && icon->getParent() && _sceneBg
                            ? icon->cloneToNode(_sceneBg, KQBase::kCloneKeepZOrder, false, true)
                            : nullptr;
    if (!cloneBase) {
        KQUtils::logWarning(__func__, "the reward's icon cannot fly");
        return;
    }
    Node* clone = cloneBase->nodeInstance();
    // The icon and the landscape lie under different parents, so the position goes through world
    // space; the flight then starts exactly where the dialog shows the icon.
    clone->setPosition(_sceneBg->convertToNodeSpace(icon->getParent()->convertToWorldSpace(icon->getPosition())));
    // The clone kept the icon's own order, which means nothing among the landscape's children, so
    // it is replaced.
    clone->setLocalZOrder(kZFlyingGift);

    // Read once and captured below, so the gift added on landing matches the place flown to even
    // if the stored level changes during the flight.
    const int level = storedGiftLevel();
    Vec2 target = Vec2::ZERO;
    char key[16];
    std::snprintf(key, sizeof key, "gift%02d", level);
    GiftTemplate* row = ConfigDataTemplate<GiftTemplate>::Tem(key);
    std::vector<std::string> holders;
    // The row lists its holders separated by colons, and the first one is the target: "a:b" sends
    // the reward to "a". Without a row or a holder the target stays at zero, and the flight still
    // runs so that the gift is added on landing.
    if (row) GameSaveData::split(row->itemHolders, ":", holders);
    Node* holder = holders.empty() ? nullptr : getSceneJson()->getSubNode(holders.front());
    if (holder && holder->getParent())
        target = _sceneBg->convertToNodeSpace(holder->getParent()->convertToWorldSpace(holder->getPosition()));
    else
        KQUtils::logWarning(__func__, row ? "the reward's place is missing; it flies to the landscape's origin"
                                 : std::string("no gift row ") + key + "; the reward flies to the landscape's origin");

    // Takes the offset from target to start, (200, 150) for a start of (300, 200) and a target of
    // (100, 50), and the same duration as the icon's flight.
    autoMoveSceneToPos(clone->getPosition() - target, kGiftFlySeconds);
    // On landing the gift is put into the scene before the games' entries are registered, so
    // registration finds it there; the flying clone removes itself last.
    clone->runAction(engine::Sequence::create(engine::MoveTo::create(kGiftFlySeconds, target),
                                              engine::CallFunc::create([this, level] {
                                                  addNewGiftToScene(level);
                                                  registerGamesInto();
                                              }),
                                              engine::RemoveSelf::create(), nullptr));
}
