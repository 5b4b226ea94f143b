// The scene harness on its own test layout ("harness/board.json" of the sample pack): the
// launch and scene entry, lookups by name, path and tag, gestures landing where the touch
// mix-in expects, the failure dump, the merged host and sound lines, a screenshot pixel,
// and nodes that remove themselves inside their own callbacks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/loading/loading.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/p_loader.h"
#include "desktop/script/scene_query.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/nodes/sprite.h"
#include "support/gl_support.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_utils.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// Numbers no scene uses (90 and 91 belong to the shell's test scenes).
constexpr int kBoardScene = 92;

struct BoardRecord {
    int clicks = 0;
    int selfRemovedClicks = 0;
    std::string nameAfterSelfRemoval;
    std::string actionNameAfterSelfRemoval;
};
BoardRecord s_board;

KQBase* base(KQLayerJson* layout, const char* name) { return KQBase::convertToKQBase(layout->getSubNode(name)); }

// The board: its layout, touch set-ups on its named nodes, nodes made in code (three
// unnamed ones tagged 7001 to 7003, two clones "star" tagged 1 and 2), and a node that
// removes itself in its click and one that removes itself in its own action.
Node* createBoard(void*) {
    KQLayer* root = KQLayer::create();
    root->setName("boardScene");
    KQLayerJson* layout = KQLayerJson::create("harness/board.json");
    if (!layout) return root;
    root->addChild(layout);
    base(layout, "button_a")->setOnClick([](Node*, KQTouchEvent*) { ++s_board.clicks; });
    base(layout, "piece")->setOnWillMoveTo([](Node*, KQTouchEvent*) { return true; });
    base(layout, "photo")->setZoomAble(true, false);
    for (int tag = 7001; tag <= 7003; ++tag) {
        Node* dot = Node::create();
        dot->setTag(tag);
        dot->setContentSize(Size(20, 20));
        dot->setPosition(100.0f * static_cast<float>(tag - 7000), 700);
        root->addChild(dot);
    }
    for (int tag = 1; tag <= 2; ++tag) {
        Node* star = Node::create();
        star->setName("star");
        star->setTag(tag);
        star->setPosition(50, 50.0f * static_cast<float>(tag));
        root->addChild(star);
    }
    auto* leaver = KQSprite::create("harness/knob.png", true);
    leaver->setName("leaver");
    leaver->setPosition(400, 150);
    leaver->setOnClick([](Node* node, KQTouchEvent*) {
        node->removeFromParent();
        // The node must stay alive until its own callback returns.
        s_board.nameAfterSelfRemoval = node->getName();
        ++s_board.selfRemovedClicks;
    });
    root->addChild(leaver);
    Node* runner = Node::create();
    runner->setName("runner");
    root->addChild(runner);
    runner->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([runner] {
                                           runner->removeFromParent();
                                           s_board.actionNameAfterSelfRemoval = runner->getName();
                                       }),
                                       nullptr));
    return root;
}

PLoader s_boardRecord(kBoardScene, createBoard, nullptr);

class SceneHarnessTest : public ::testing::Test {
protected:
    bool start(const kqtest::HarnessOptions& options = kqtest::HarnessOptions()) {
        harness = std::make_unique<SceneHarness>(options);
        return harness->launch() && harness->runToHome() && harness->enterScene(kBoardScene);
    }
    std::unique_ptr<SceneHarness> harness;
};

Vec2 worldPosition(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

}  // namespace

TEST_F(SceneHarnessTest, LookupsByNamePathAndTag) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    // The layout registry answers first, so "knob" is the layout's first entry of that name.
    Node* knob = h.node("knob");
    Node* panelKnob = h.node("panel/knob");
    ASSERT_TRUE(knob && panelKnob);
    EXPECT_NE(knob, panelKnob);
    EXPECT_EQ(panelKnob->getParent(), h.node("panel"));
    EXPECT_EQ(h.node("button_a")->getTag(), 11);

    struct Case {
        const char* path;
        int tag;
    };
    for (const Case& c : {Case{"tag:7002", 7002}, Case{"star#2", 2}, Case{"star#1", 1}, Case{"boardScene/tag:7003", 7003}}) {
        Node* n = h.find(c.path);
        ASSERT_NE(n, nullptr) << c.path;
        EXPECT_EQ(n->getTag(), c.tag) << c.path;
    }
    for (const char* missing : {"nothing", "panel/button_a", "tag:9999", "star#3", "tag:x", "#"})
        EXPECT_EQ(h.find(missing), nullptr) << missing;
    EXPECT_NONFATAL_FAILURE(h.node("nothing"), "present: ");
    EXPECT_NONFATAL_FAILURE(h.node("nothing"), "button_a");
}

TEST_F(SceneHarnessTest, GesturesLandWhereTheMixInExpects) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    h.tap("button_a");
    h.tap("button_a", Vec2(30, 0));  // still inside its 96 x 96 picture
    h.tap("button_a", Vec2(80, 0));  // outside: no click
    EXPECT_EQ(s_board.clicks, 2);

    h.drag("piece", "slot", 30);
    Vec2 piece = worldPosition(h.node("piece"));
    Vec2 slot = worldPosition(h.node("slot"));
    EXPECT_NEAR(piece.x, slot.x, 1.0f);
    EXPECT_NEAR(piece.y, slot.y, 1.0f);

    // The mix-in scales by 1 + 2 x (distance change) / window width at each move after the first.
    const float before = h.node("photo")->getScale();
    h.pinch("photo", 100, 200, 20);
    const double perMove = 1 + 2 * 5.0 / Director::getInstance()->getWinSize().width;
    EXPECT_NEAR(h.node("photo")->getScale() / before, std::pow(perMove, 19), 1e-3);

    // A bounding-box slot's centre lies inside the figure.
    Vec2 centre;
    ASSERT_TRUE(kqdesktop::slotTouchPoint(h.node("kid"), "box", centre));
    EXPECT_TRUE(kqdesktop::worldRect(h.node("kid")).containsPoint(centre) ||
                h.node("kid")->getBoundingBox().size.width == 0);
    EXPECT_NONFATAL_FAILURE(h.tapSlot("kid", "nobox"), "no bounding box");
}

TEST_F(SceneHarnessTest, ScriptsByNameAndTheirStops) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    EXPECT_EQ(h.runScript("tap button_a\nwait 0.2\ntap button_a\ndrag piece to slot 10\nuntil knob visible 1\n"), "");
    EXPECT_EQ(s_board.clicks, 2);
    EXPECT_NEAR(worldPosition(h.node("piece")).x, worldPosition(h.node("slot")).x, 1.0f);

    struct Case {
        const char* script;
        const char* says;
    };
    for (const Case& c : {Case{"tap nowhere", "script line 1: tap nowhere: no node 'nowhere'; present: "},
                          Case{"wait 0.1\nuntil ghost 0.5", "script line 2: until ghost: not there after 0.500 s"},
                          Case{"scene 4242", "script line 1: scene 4242: no scene registered"},
                          Case{"tap kid@nobox", "shows no bounding box in a slot 'nobox'"}}) {
        const std::string said = h.runScript(c.script);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.script << " said: " << said;
    }
}

TEST_F(SceneHarnessTest, AWaitPastItsBoundFailsWithTheDump) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    KQUtils::hideAds();
    EXPECT_NONFATAL_FAILURE(h.runUntil([] { return false; }, 0.25, "a thing that never comes"),
                            "waited 0.250000 s for a thing that never comes");
    const std::string dump = h.dump("why");
    // The tree with name, tag, visibility, enabled state and world rectangle, and the last host line.
    EXPECT_NE(dump.find("button_a tag 11 visible enabled (252.0, 352.0, 96.0 x 96.0)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("host void 13"), std::string::npos) << dump;
}

TEST_F(SceneHarnessTest, HostAndSoundLinesComeInFrameOrder) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    const unsigned first = Director::getInstance()->getTotalFrames();
    Common::sound.play("Common:button");
    h.step(3);
    KQUtils::hideAds();
    h.step(2);
    Common::sound.play("Common:close");
    h.step();
    // Sounds by their key (their ids count on from whatever the home scene played before).
    std::vector<std::string> tail;
    for (const kqtest::HarnessLine& line : h.lines()) {
        if (line.frame < first) continue;
        const bool sound = line.text.rfind("sound ", 0) == 0;
        const size_t key = line.text.find("Common:");
        tail.push_back(sound && key != std::string::npos ? "sound " + line.text.substr(key, line.text.find_first_of(" \"", key) - key)
                                                       : line.text.substr(0, 9));
    }
    EXPECT_EQ(tail, std::vector<std::string>({"sound Common:button", "host void", "sound Common:close"}));
    const std::vector<kqtest::HarnessLine> all = h.lines();
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].frame, all[i].frame);
}

TEST_F(SceneHarnessTest, TheDeviceAnswersAndTheStore) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    const std::string temporary = KQUtils::getTemporaryFolderPath();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.back(), '/');
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(temporary));
    EXPECT_EQ(temporary.rfind(FileUtils::getInstance()->getWritablePath(), 0), 0u);
    EXPECT_FALSE(KQUtils::getPlatformStoreName().empty());
    UserDefault::getInstance()->setIntegerForKey("harnessKey", 7);
    EXPECT_EQ(h.storedInt("harnessKey"), 7);
    EXPECT_EQ(h.storedString("missing", "none"), "none");
}

TEST_F(SceneHarnessTest, NodesRemovedInTheirOwnCallbacksStayValidUntilTheyReturn) {
    ASSERT_TRUE(start());
    SceneHarness& h = *harness;
    h.tap("leaver");
    EXPECT_EQ(s_board.selfRemovedClicks, 1);
    EXPECT_EQ(s_board.nameAfterSelfRemoval, "leaver");
    EXPECT_EQ(h.find("leaver"), nullptr);
    h.advance(0.6);
    EXPECT_EQ(s_board.actionNameAfterSelfRemoval, "runner");
    EXPECT_EQ(h.find("runner"), nullptr);
}

// A 4:3 frame of the 1363 x 768 design (no border) crops the sides: the visible origin is
// not zero, and world coordinates stay design coordinates.
TEST_F(SceneHarnessTest, AScreenshotPixelOnAFrameWithAnOffsetOrigin) {
    kqtest::HarnessOptions options;
    options.frame = Size(1024, 768);
    options.gl = true;
    ASSERT_TRUE(start(options));
    SceneHarness& h = *harness;
    EXPECT_GT(Director::getInstance()->getVisibleOrigin().x, 0);
    h.step();
    kqtest::Pixels screen = kqtest::readScreen();
    ASSERT_EQ(screen.width, 1024);
    // Corner: the board's colour; the button's centre: its red.
    EXPECT_TRUE(kqtest::near(screen.at(5, 5), Color4B(30, 120, 60, 255))) << kqtest::describe(screen.at(5, 5));
    Vec2 button = kqdesktop::touchPoint(h.node("button_a"));
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const float scale = 1024.0f / Director::getInstance()->getVisibleSize().width;
    Color4B c = screen.at(static_cast<int>((button.x - origin.x) * scale), static_cast<int>((button.y - origin.y) * scale));
    EXPECT_TRUE(kqtest::near(c, Color4B(230, 80, 80, 255), 6)) << kqtest::describe(c);

    kqtest::TempDir dir;
    ASSERT_TRUE(h.screenshot(dir.file("board.png")));
    Image image;
    ASSERT_TRUE(image.initWithImageFile(dir.file("board.png"), false));
    EXPECT_EQ(image.getWidth(), 1024);
}
