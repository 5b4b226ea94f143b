// The yes/no and OK pop-up on the sample pack's layout and the engine clock: which buttons
// each type shows, buttons that wait for "popIn", each callback once with its button, the
// button sound, no second call during "popOut", the close and removal after it, the back
// key by type, and the text setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/scene/scene.h"
#include "play/dialog/base_popup.h"
#include "play/dialog/rh_modal_dialog_ex.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "support/scene_probe.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kBack = 6;

using kqtest::worldOf;

// Counts from the last clearSoundLog(), not from the start of a pop-up, so a test that opens
// several has to clear the log between them to compare with an absolute number.
int buttonSounds() {
    int n = 0;
    for (const engine::SoundLogEntry& e : engine::soundLog()) n += e.key == BasePopup::kSoundButton ? 1 : 0;
    return n;
}

class BasePopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock restarts at 0 for each test, and the sound log is emptied last so that nothing
        // logged while the scene starts is counted as a button sound.
        engine::Clock::reset(0);
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        engine::clearSoundLog();
    }
    // A shown pop-up whose callbacks record the button they got.
    BasePopup* shown(int type) {
        BasePopup* popup = BasePopup::create(scene, type);
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, hence the EXPECT followed by an explicit return. Callers assert on the result
        // again.
        EXPECT_NE(popup, nullptr);
        if (!popup) return nullptr;
        // The prefix tells which callback ran and the suffix which node it was given, so a button
        // wired to the wrong callback shows up. The back button, for example, is expected to give
        // "no:back".
        popup->setOnYesClick([this](Node* n, KQTouchEvent*) { calls.push_back("yes:" + nameOf(n)); });
        popup->setOnNoClick([this](Node* n, KQTouchEvent*) { calls.push_back("no:" + nameOf(n)); });
        popup->setOnOKClick([this](Node* n, KQTouchEvent*) { calls.push_back("ok:" + nameOf(n)); });
        popup->show();
        kqtest::step(30);  // past "popIn"
        return popup;
    }
    // A missing node becomes "null", which fails the comparison in the test instead of crashing
    // inside the callback.
    std::string nameOf(Node* n) const { return n ? n->getName() : "null"; }

    engine::Scene* scene = nullptr;
    // Grows across all pop-ups of one test, so tests that loop over types clear it for each row.
    std::vector<std::string> calls;
};

TEST_F(BasePopupTest, EachTypeShowsItsButtonsDisabledUntilPopInEnds) {
    struct Row {
        int type;
        bool yes, no, back, ok;
    };
    // Type 7 is expected to behave like type 1 and show OK alone; only type 0 shows yes, no and
    // back.
    for (const Row& row : {Row{0, true, true, true, false}, Row{1, false, false, false, true},
                           Row{7, false, false, false, true}}) {
        SCOPED_TRACE(row.type);
        BasePopup* popup = BasePopup::create(scene, row.type);
        ASSERT_NE(popup, nullptr);
        RHModalDialogEx* dialog = popup->getDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getParent(), scene);
        EXPECT_EQ(dialog->getLocalZOrder(), BasePopup::kDialogZOrder);
        EXPECT_EQ(popup->getParent(), dialog);
        EXPECT_FALSE(dialog->isKeyEscapeClose());
        KQSprite* const buttons[] = {popup->getYesButton(), popup->getNoButton(), popup->getBackButton(),
                                     popup->getOkButton()};
        const bool shownByType[] = {row.yes, row.no, row.back, row.ok};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(buttons[i], nullptr);
            EXPECT_EQ(buttons[i]->isVisible(), shownByType[i]) << i;
        }
        popup->show();
        // One step lands inside "popIn", where the visible buttons must still refuse touches.
        kqtest::step();
        EXPECT_TRUE(dialog->isShowing());
        for (int i = 0; i < 4; ++i)
            if (shownByType[i]) {
                EXPECT_FALSE(buttons[i]->isEnabled()) << i;
            }
        kqtest::step(20);
        // All four are checked, hidden ones included: the end of "popIn" enables buttons whatever
        // the type, and only visibility depends on it.
        for (KQSprite* button : buttons) EXPECT_TRUE(button->isEnabled());
        // The pop-up is a child of its dialog, so this takes both out of the scene before the next
        // row.
        dialog->removeFromParent();
    }
    EXPECT_EQ(BasePopup::create(nullptr, 0), nullptr);
}

TEST_F(BasePopupTest, AButtonCallsBackOnceSoundsAndClosesAfterPopOut) {
    struct Row {
        int type;
        const char* button;
        const char* call;
    };
    // The back button has no callback of its own: it reports through the No callback but passes
    // its own node.
    for (const Row& row : {Row{0, "yes", "yes:yes"}, Row{0, "no", "no:no"}, Row{0, "back", "no:back"},
                           Row{1, "ok", "ok:ok"}}) {
        SCOPED_TRACE(row.button);
        calls.clear();
        engine::clearSoundLog();
        BasePopup* popup = shown(row.type);
        ASSERT_NE(popup, nullptr);
        // Holds a reference so that the dialog outlives its removal from the scene and getParent()
        // can still be read at the end.
        engine::RefPtr<RHModalDialogEx> dialog(popup->getDialog());
        int closes = 0;
        dialog->setOnDialogClose([&](RHModalDialog*) { ++closes; });
        Node* button = popup->getLayout()->getSubNode(row.button);
        ASSERT_NE(button, nullptr);
        // Taken while the pop-up is at rest, so the second tap hits the same point even though
        // "popOut" is running by then.
        const Vec2 at = worldOf(button);

        kqtest::tap(at);
        ASSERT_EQ(calls, std::vector<std::string>{row.call});
        EXPECT_EQ(buttonSounds(), 1);
        // During "popOut" every button, OK included, is off: neither a tap nor the back key
        // calls again.
        for (KQSprite* b : {popup->getYesButton(), popup->getNoButton(), popup->getBackButton(), popup->getOkButton()})
            EXPECT_FALSE(b->isEnabled());
        kqtest::tap(at);
        kqtest::keyPress(kBack);
        EXPECT_EQ(calls.size(), 1u);
        // The button's callback has already run here while the close handler has not: the handler
        // waits for the end of "popOut".
        EXPECT_EQ(closes, 0);
        kqtest::step(12);  // the end of "popOut"
        EXPECT_EQ(closes, 1);
        kqtest::step(60);
        EXPECT_EQ(dialog->getParent(), nullptr);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(buttonSounds(), 1);
    }
}

TEST_F(BasePopupTest, TheBackKeyPressesNoOrOkOnlyOnceTheyTakeTouches) {
    struct Row {
        int type;
        const char* call;
    };
    // The key is expected to pass the No button's node, "no:no", unlike a tap on the back button,
    // which gives "no:back".
    for (const Row& row : {Row{0, "no:no"}, Row{1, "ok:ok"}}) {
        SCOPED_TRACE(row.type);
        calls.clear();
        // Before the show the buttons are off and the key does nothing.
        BasePopup* waiting = BasePopup::create(scene, row.type);
        ASSERT_NE(waiting, nullptr);
        // Longer than "popIn" takes after a show, so it is show() and not elapsed time that turns
        // the buttons on.
        kqtest::step(60);
        kqtest::keyPress(kBack);
        EXPECT_TRUE(calls.empty());
        // Leaves the next pop-up as the only one that could answer the key.
        waiting->getDialog()->removeFromParent();

        BasePopup* popup = shown(row.type);
        ASSERT_NE(popup, nullptr);
        kqtest::step(60);
        kqtest::keyPress(kBack);
        EXPECT_EQ(calls, std::vector<std::string>{row.call});
        kqtest::step(60);
        kqtest::keyPress(kBack);
        EXPECT_EQ(calls.size(), 1u);
        kqtest::step(60);
    }
}

TEST_F(BasePopupTest, WithoutCallbacksTheButtonStillSoundsAndHides) {
    // Created directly because shown() would install the callbacks.
    BasePopup* popup = BasePopup::create(scene, 0);
    ASSERT_NE(popup, nullptr);
    engine::RefPtr<RHModalDialogEx> dialog(popup->getDialog());
    popup->show();
    kqtest::step(30);
    kqtest::tap(worldOf(popup->getYesButton()));
    EXPECT_EQ(buttonSounds(), 1);
    kqtest::step(80);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(BasePopupTest, TextSettersAndShowingANode) {
    BasePopup* popup = BasePopup::create(scene, 1);
    ASSERT_NE(popup, nullptr);
    engine::Label* label = popup->getLayout()->getSubLabel("text");
    ASSERT_NE(label, nullptr);
    popup->setText("a <color=ff0000>red</color> word");
    EXPECT_EQ(label->getString(), "a red word");
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    // Lines wrap at three quarters of the parent's width: a parent 400 wide would give 300.
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), label->getParent()->getContentSize().width * 0.75f);
    popup->setTextByKey("P106:001", "a default");
    // For this key the label takes the "not found message" text, not the default passed in.
    EXPECT_EQ(label->getString(), "not found message");

    Node* yes = popup->getYesButton();
    ASSERT_FALSE(yes->isVisible());
    // Finds the node by name and reveals it even though type 1 hides the yes button.
    popup->setSpriteShow("yes");
    EXPECT_TRUE(yes->isVisible());
    // An unknown name must be ignored; the test only needs the call to return.
    popup->setSpriteShow("no such node");
}

}  // namespace
