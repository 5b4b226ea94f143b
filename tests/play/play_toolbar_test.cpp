// The tool bar: the back key's shared debounce and its button lookup, bars that compete
// for one key, the menu key's host prompt, the music toggle and the key catcher.
// Keys are injected and delivered by Director::step; gaps between keys are whole steps of
// the engine clock, so the times are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sound/kq_audio.h"
#include "engine/event/input.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_toolbar.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"

using namespace engine;

namespace {

constexpr int kBack = RHToolbar::kKeyBack;
constexpr int kMenu = RHToolbar::kKeyMenu;

void usePlayFixtures() {
    FileUtils::getInstance()->setSearchPaths({kqtest::fixture("play") + "/", std::string(KQ_ASSETS) + "/"});
}

// Waits gapMs of engine time, then releases the key (delivered in a step of no time).
void releaseKeyAfter(int gapMs, int code) {
    Director::getInstance()->step(static_cast<float>(gapMs) / 1000.0f);
    Input::keyReleased(code);
    Director::getInstance()->step(0);
}

// One bar in a running scene, recording each click's tag and whether it came with an event.
struct Bar {
    RHToolbar* bar = nullptr;
    std::vector<int> clicks;
    std::vector<bool> clickHadEvent;
    int backCalls = 0;

    // Without a parent the bar is added later, in the same frame.
    explicit Bar(Node* parent, int z = 0) {
        bar = RHToolbar::create([this](Node* node, KQTouchEvent* event) {
            clicks.push_back(node ? node->getTag() : -1);
            clickHadEvent.push_back(event != nullptr);
        });
        if (parent) parent->addChild(bar, z);
    }
    KQButton* add(int tag, float x = 100, float y = 100) {
        return bar->addButton("button/item.png", x, y, tag, 1.0f, "", "", 0, 0);
    }
    void countBackCalls() {
        bar->setOnBackKey([this] { ++backCalls; });
    }
};

struct Stage {
    Scene* scene = nullptr;
    Stage() {
        usePlayFixtures();
        scene = kqtest::runScene();
    }
};

}  // namespace

// ---- the back key ----

TEST(RHToolbarBackKey, TwoKeysActTwiceOnlyWhenMoreThan800MsApart) {
    struct Row {
        int gapMs;
        size_t acts;
    };
    const std::vector<Row> rows = {{500, 1}, {800, 1}, {801, 2}, {900, 2}};
    Stage stage;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.gapMs << " ms apart");
        Bar bar(stage.scene);
        bar.add(RHToolbar::kTagClose);
        bar.countBackCalls();
        // Well clear of the previous row's last key.
        releaseKeyAfter(2000, kBack);
        releaseKeyAfter(row.gapMs, kBack);
        EXPECT_EQ(bar.clicks, std::vector<int>(row.acts, RHToolbar::kTagClose));
        EXPECT_EQ(bar.backCalls, static_cast<int>(row.acts));
        EXPECT_EQ(bar.clickHadEvent, std::vector<bool>(row.acts, false));
        bar.bar->removeFromParent();
    }
}

TEST(RHToolbarBackKey, TheFirstKeyOfTheProcessActs) {
    Stage stage;
    Bar bar(stage.scene);
    bar.add(RHToolbar::kTagClose);
    // The engine clock is still within its first 800 ms.
    ASSERT_LT(KQUtils::millisecond(), RHToolbar::kKeyIntervalMs);
    releaseKeyAfter(0, kBack);
    EXPECT_EQ(bar.clicks, std::vector<int>{RHToolbar::kTagClose});
}

TEST(RHToolbarBackKey, SwitchedOffOrHiddenBarsIgnoreTheKeyAndKeepTheDebounceFree) {
    Stage stage;
    Bar bar(stage.scene);
    bar.add(RHToolbar::kTagClose);
    bar.countBackCalls();

    RHToolbar::setBackKeyEnabled(false);
    releaseKeyAfter(1000, kBack);
    EXPECT_TRUE(bar.clicks.empty());
    EXPECT_EQ(bar.backCalls, 0);
    RHToolbar::setBackKeyEnabled(true);
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());

    // Hidden higher up the parent chain: the bar itself stays visible.
    Node* holder = Node::create();
    stage.scene->addChild(holder);
    bar.bar->retain();
    bar.bar->removeFromParent();
    holder->addChild(bar.bar);
    bar.bar->release();
    holder->setVisible(false);
    releaseKeyAfter(100, kBack);
    EXPECT_TRUE(bar.clicks.empty());

    // Neither ignored key took the debounce: a key right after them acts.
    holder->setVisible(true);
    releaseKeyAfter(100, kBack);
    EXPECT_EQ(bar.clicks, std::vector<int>{RHToolbar::kTagClose});
    EXPECT_EQ(bar.backCalls, 1);
}

TEST(RHToolbarBackKey, LooksForCloseThenHomeThenSecondClose) {
    struct Row {
        std::vector<int> tags;
        int pressed;
    };
    const std::vector<Row> rows = {
        {{RHToolbar::kTagSecondClose, RHToolbar::kTagHome, RHToolbar::kTagClose}, RHToolbar::kTagClose},
        {{RHToolbar::kTagSecondClose, RHToolbar::kTagHome}, RHToolbar::kTagHome},
        {{RHToolbar::kTagSecondClose, RHToolbar::kTagMusic}, RHToolbar::kTagSecondClose},
    };
    Stage stage;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "expects " << row.pressed);
        Bar bar(stage.scene);
        for (int tag : row.tags) bar.add(tag);
        releaseKeyAfter(1000, kBack);
        EXPECT_EQ(bar.clicks, std::vector<int>{row.pressed});
        bar.bar->removeFromParent();
    }
}

TEST(RHToolbarBackKey, AHiddenOrDisabledButtonIsNotPressedButTheCallbackStillRuns) {
    Stage stage;
    Bar bar(stage.scene);
    KQButton* close = bar.add(RHToolbar::kTagClose);
    bar.countBackCalls();

    close->setVisible(false);
    releaseKeyAfter(1000, kBack);
    EXPECT_TRUE(bar.clicks.empty());
    EXPECT_EQ(bar.backCalls, 1);

    // The key found the hidden button, so it took the debounce.
    bar.bar->setInvisibleBackKey(true);
    releaseKeyAfter(500, kBack);
    EXPECT_TRUE(bar.clicks.empty());
    EXPECT_EQ(bar.backCalls, 1);

    releaseKeyAfter(500, kBack);
    EXPECT_EQ(bar.clicks, std::vector<int>{RHToolbar::kTagClose});
    EXPECT_EQ(bar.backCalls, 2);

    close->setVisible(true);
    close->setEnabled(false, false);
    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(bar.clicks.size(), 1u);
    EXPECT_EQ(bar.backCalls, 3);
}

TEST(RHToolbarBackKey, ABarWithoutBackButtonOrCallbackLetsTheNextBarAct) {
    Stage stage;
    Bar behind(stage.scene, 0);
    behind.add(RHToolbar::kTagClose);
    Bar front(stage.scene, 10);
    front.add(RHToolbar::kTagMusic);  // a button, but none the back key presses

    releaseKeyAfter(1000, kBack);
    EXPECT_TRUE(front.clicks.empty());
    EXPECT_EQ(behind.clicks, std::vector<int>{RHToolbar::kTagClose});
}

TEST(RHToolbarBackKey, OfTwoBarsTheFrontMostActsAndAHiddenOneStandsAside) {
    Stage stage;
    Bar behind(stage.scene, 0);
    behind.add(RHToolbar::kTagClose);
    Bar front(stage.scene, 10);
    front.add(RHToolbar::kTagClose);

    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(front.clicks.size(), 1u);
    EXPECT_TRUE(behind.clicks.empty());

    releaseKeyAfter(900, kBack);
    EXPECT_EQ(front.clicks.size(), 2u);
    EXPECT_TRUE(behind.clicks.empty());

    front.bar->setVisible(false);
    releaseKeyAfter(900, kBack);
    EXPECT_EQ(front.clicks.size(), 2u);
    EXPECT_EQ(behind.clicks.size(), 1u);
}

TEST(RHToolbarBackKey, TheClickMayRemoveTheBarBeforeTheCallbackRuns) {
    Stage stage;
    int backCalls = 0;
    RHToolbar* bar = RHToolbar::create([](Node* node, KQTouchEvent*) {
        // A dialog closing on its close button takes the bar with it.
        node->getParent()->removeFromParent();
    });
    bar->setOnBackKey([&backCalls] { ++backCalls; });
    bar->addButton("button/item.png", 100, 100, RHToolbar::kTagClose);
    stage.scene->addChild(bar);
    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(stage.scene->getChildrenCount(), 0u);
    EXPECT_EQ(backCalls, 1);
}

TEST(RHToolbarBackKey, ABarOutsideTheRunningSceneHearsNothing) {
    Stage stage;
    Bar bar(stage.scene);
    bar.add(RHToolbar::kTagClose);
    Scene* other = Scene::create();
    Bar away(other);
    away.add(RHToolbar::kTagClose);
    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(bar.clicks.size(), 1u);
    EXPECT_TRUE(away.clicks.empty());
}

TEST(RHToolbarBackKey, CreateBackKeyRunsItsFunctionWhileVisible) {
    Stage stage;
    int calls = 0;
    RHToolbar* catcher = RHToolbar::createBackKey([&calls] { ++calls; });
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->getChildrenCount(), 0u);
    stage.scene->addChild(catcher);

    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(calls, 1);
    releaseKeyAfter(100, kBack);
    EXPECT_EQ(calls, 1);

    catcher->setVisible(false);
    releaseKeyAfter(1000, kBack);
    EXPECT_EQ(calls, 1);

    // Other keys (and key presses) do nothing.
    catcher->setVisible(true);
    releaseKeyAfter(1000, 59);
    Input::keyPressed(kBack);
    Director::getInstance()->step(0);
    EXPECT_EQ(calls, 1);
}

// ---- the menu key ----

TEST(RHToolbarMenuKey, AsksTheHostForItsQuitPromptAtMostOncePer800Ms) {
    DesktopHost* host = DesktopHost::install();
    Stage stage;
    Bar front(stage.scene, 10);
    Bar behind(stage.scene, 0);

    // The back key's switch does not apply to the menu key; two bars send one prompt.
    RHToolbar::setBackKeyEnabled(false);
    releaseKeyAfter(0, kMenu);
    releaseKeyAfter(500, kMenu);
    releaseKeyAfter(300, kMenu);  // 800 ms after the first: still too soon
    releaseKeyAfter(100, kMenu);
    auto calls = host->callsFor(RHToolbar::kHostActionQuitPrompt);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].channel, HostChannel::Void);
    EXPECT_EQ(calls[0].text, "");

    // The two debounces are apart: a back key right after a menu key acts.
    RHToolbar::setBackKeyEnabled(true);
    front.add(RHToolbar::kTagClose);
    releaseKeyAfter(0, kBack);
    EXPECT_EQ(front.clicks.size(), 1u);

    // Hidden bars send nothing.
    front.bar->setVisible(false);
    behind.bar->setVisible(false);
    releaseKeyAfter(1000, kMenu);
    EXPECT_EQ(host->callsFor(RHToolbar::kHostActionQuitPrompt).size(), 2u);
    EXPECT_TRUE(behind.clicks.empty());
}

// ---- buttons and the music toggle ----

TEST(RHToolbarButtons, AddButtonPlacesTheButtonAndGetButtonByTagWantsAButton) {
    Stage stage;
    Bar bar(stage.scene);
    KQButton* button = bar.bar->addButton("button/item.png", 30, 40, 7, 2.0f, "_s", "", 3, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getParent(), bar.bar);
    EXPECT_EQ(button->getPosition(), Vec2(30, 40));
    EXPECT_FLOAT_EQ(button->getScale(), 2.0f);
    EXPECT_EQ(button->getLocalZOrder(), 3);
    EXPECT_EQ(button->getSelectedSpriteSuffix(), "_s");
    EXPECT_TRUE(button->isTouchSwallowsTouches());
    EXPECT_EQ(bar.bar->getButtonByTag(7), button);

    Node* plain = Node::create();
    bar.bar->addChild(plain, 0, 8);
    EXPECT_EQ(bar.bar->getButtonByTag(8), nullptr);
    EXPECT_EQ(bar.bar->getButtonByTag(9), nullptr);
    EXPECT_EQ(bar.bar->addButton("button/missing.png", 0, 0, 9), nullptr);

    kqtest::tap(Vec2(30, 40));
    EXPECT_EQ(bar.clicks, std::vector<int>{7});
    EXPECT_EQ(bar.clickHadEvent, std::vector<bool>{true});
}

TEST(RHToolbarMusic, TheToggleMutesAndRestoresMusicAndEffectsTogether) {
    Stage stage;
    Bar bar(nullptr);
    bar.bar->setMusicButtonFile("button/music_on.png", "button/music_off.png");
    KQButton* music = bar.add(RHToolbar::kTagMusic, 200, 200);
    ASSERT_FALSE(KQUtils::getIsBGMusicMute());
    // Entering the bar shows the image of the current state.
    stage.scene->addChild(bar.bar);
    EXPECT_EQ(music->getSpriteFileName(), "button/music_on.png");

    kqtest::tap(Vec2(200, 200));
    EXPECT_TRUE(KQUtils::getIsBGMusicMute());
    EXPECT_TRUE(KQUtils::getIsEffectMute());
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("isBGMusicMute"), 1);
    EXPECT_EQ(music->getSpriteFileName(), "button/music_off.png");
    EXPECT_EQ(bar.clicks, std::vector<int>{RHToolbar::kTagMusic});

    kqtest::tap(Vec2(200, 200));
    EXPECT_FALSE(KQUtils::getIsBGMusicMute());
    EXPECT_FALSE(KQUtils::getIsEffectMute());
    EXPECT_EQ(music->getSpriteFileName(), "button/music_on.png");
    EXPECT_EQ(bar.clicks.size(), 2u);
}

TEST(RHToolbarMusic, EffectsFollowTheMusicEvenWhenTheyWereApart) {
    Stage stage;
    Bar bar(stage.scene);
    KQButton* music = bar.add(RHToolbar::kTagMusic, 200, 200);
    KQUtils::setIsEffectMute(true);
    bar.bar->onMenuButtonClick(music, nullptr);
    EXPECT_TRUE(KQUtils::getIsBGMusicMute());
    EXPECT_TRUE(KQUtils::getIsEffectMute());
    bar.bar->onMenuButtonClick(music, nullptr);
    EXPECT_FALSE(KQUtils::getIsBGMusicMute());
    EXPECT_FALSE(KQUtils::getIsEffectMute());
}

TEST(RHToolbarMusic, EmptyImageNamesStandForTheDefaultImages) {
    UserDefault::getInstance()->setIntegerForKey("isBGMusicMute", 1);
    Stage stage;
    RHToolbar* bar = RHToolbar::create(nullptr);
    KQButton* music = bar->addButton("button/item.png", 200, 200, RHToolbar::kTagMusic);
    stage.scene->addChild(bar);
    EXPECT_EQ(music->getSpriteFileName(), RHToolbar::kDefaultMusicOffFile);

    // Without a click callback the toggle still works.
    kqtest::tap(Vec2(200, 200));
    EXPECT_EQ(music->getSpriteFileName(), RHToolbar::kDefaultMusicOnFile);

    KQUtils::setIsBGMusicMute(true);
    bar->resetMusicButtonStatus();
    EXPECT_EQ(music->getSpriteFileName(), RHToolbar::kDefaultMusicOffFile);
}
