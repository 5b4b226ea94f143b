// The think bubble on the sample pack's bubble skeletons and pictures, on the engine clock:
// what each type shows, mirroring, the pop-up before taps count, taps against drags,
// changing the bubble (also to the plain one and back), hiding, and the bubbles a figure
// shows at its layout's places or on its skeleton.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/scene.h"
#include "play/characters/chef.h"
#include "play/characters/model.h"
#include "play/characters/think_bubble.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"

using engine::Node;
using engine::Vec2;

namespace {

// Turns seconds into frames at 60 a second, so 0.5 s is 30 frames. Rounding keeps a float product
// just under a whole number from losing a frame.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
void wait(float seconds) { kqtest::step(frames(seconds)); }

// The tests expect an empty name for a track on which nothing plays, which is how they see that
// the pop-up has ended.
std::string playing(ThinkBubble* bubble, int track) {
    return bubble->getBubbleSkeleton()->getPlayingAnimationName(track);
}

// Gives the centre in world coordinates, which is what the tap and drag helpers take. It is
// measured from the content rectangle because a node's position need not be its middle.
Vec2 middleOf(KQBase* node) {
    const engine::Rect r = node->getContentRectInWorld();
    return r.origin + Vec2(r.size.width / 2, r.size.height / 2);
}

// A figure that records what its bubbles ask the scene to do.
class RecordingModel : public Model {
public:
    // Creation has two steps: a figure whose initWithModel fails is deleted and null comes back,
    // which add() reports as a failure. A good one is autoreleased, so it has to be added to a
    // parent to live on.
    static RecordingModel* make(int modelNO) {
        auto* model = new RecordingModel();
        if (!model->initWithModel(modelNO)) {
            delete model;
            return nullptr;
        }
        model->autorelease();
        return model;
    }
    // Replaces the base behaviour entirely: the type is noted and no scene action follows, so the
    // tests can compare the list of requests in order.
    void pSceneDoAction(int type) override { actions.push_back(type); }
    std::vector<int> actions;
};

class ThinkBubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
    }
    template <typename T>
    T* add(T* node, const Vec2& at = Vec2(600, 300)) {
        // A null node is recorded as a failure and returned, since ASSERT_NE can only be used in
        // functions returning void. The callers that go on to use the node assert on it again.
        EXPECT_NE(node, nullptr);
        if (!node) return nullptr;
        node->setPosition(at);
        scene->addChild(node);
        kqtest::step();
        return node;
    }
    // A bubble in the scene whose pop-up has finished, recording its clicks.
    ThinkBubble* readyBubble(int type, std::vector<Node*>* clicks) {
        ThinkBubble* bubble = add(ThinkBubble::create(type, 1));
        if (!bubble) return nullptr;
        // The callback keeps the pointer to the caller's vector, so that vector must outlive any
        // click on the bubble.
        bubble->setOnThinkBubbleClickCallBack([clicks](Node* node, KQTouchEvent*) { clicks->push_back(node); });
        wait(0.5f);
        return bubble;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(ThinkBubbleTest, EachTypeShowsItsPictureOnTheBubblesBone) {
    struct Row {
        int type;
        const char* picture;  // "" for none
        float scale;
    };
    // A type from 0 up is a food whose picture number is the type plus one: 3 shows p004.png at
    // scale 0.7. Types -3 and -4 share the face picture. Rows with an empty picture still expect a
    // visible bubble, only without content.
    const Row rows[] = {
        {-1, "", 0},
        {-2, "game/common/think/seat.png", 1},
        {-3, "game/common/think/face.png", 1},
        {-4, "game/common/think/face.png", 1},
        {0, "game/p051_scene/food/p001.png", 0.7f},
        {3, "game/p051_scene/food/p004.png", 0.7f},
        {4, "", 0},   // the pack has no fifth food
        {-9, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        ThinkBubble* bubble = add(ThinkBubble::create(row.type, 1));
        ASSERT_NE(bubble, nullptr);
        KQSkeletonAnimation* skeleton = bubble->getBubbleSkeleton();
        EXPECT_EQ(skeleton->getSkeletonDataFile(), std::string(ThinkBubble::kBubbleFile) + ".json");
        EXPECT_EQ(skeleton->getTag(), row.type);
        EXPECT_EQ(bubble->getType(), row.type);
        EXPECT_TRUE(bubble->isVisible());
        KQSprite* content = bubble->getContent();
        if (!*row.picture) {
            EXPECT_EQ(content, nullptr);
            bubble->removeFromParent();
            continue;
        }
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getSpriteFileName(), row.picture);
        EXPECT_EQ(content->getParent(), skeleton);
        EXPECT_EQ(content->getTag(), row.type);
        // The vertical scale is compared because the horizontal one also carries the mirror sign.
        EXPECT_FLOAT_EQ(content->getScaleY(), row.scale);
        // After 12 frames of animation the picture must be where the bone is now, so a position
        // set once at creation and never updated would not do if the bone has moved.
        wait(0.2f);
        const Vec2 bone = skeleton->getBonePosition(ThinkBubble::kContentBone);
        EXPECT_NEAR(content->getPosition().x, bone.x, 0.01);
        EXPECT_NEAR(content->getPosition().y, bone.y, 0.01);
        EXPECT_GT(bone.y, 30) << "the bone lies inside the cloud, not at the skeleton's origin";
        bubble->removeFromParent();
    }
}

TEST_F(ThinkBubbleTest, FlipMirrorsTheBubbleButNotItsPicture) {
    ThinkBubble* bubble = add(ThinkBubble::create(-3, -1));
    ASSERT_NE(bubble, nullptr);
    EXPECT_FLOAT_EQ(bubble->getScaleX(), -1);
    ASSERT_NE(bubble->getContent(), nullptr);
    // The picture is a descendant of the mirrored bubble, so it needs a flip of its own: -1 * -1 =
    // 1 leaves it the right way round on screen.
    EXPECT_FLOAT_EQ(bubble->getContent()->getScaleX(), -1);
    EXPECT_FLOAT_EQ(bubble->getScaleX() * bubble->getContent()->getScaleX(), 1);
}

TEST_F(ThinkBubbleTest, TapsCountOnceThePopUpHasEnded) {
    std::vector<Node*> clicks;
    ThinkBubble* bubble = add(ThinkBubble::create(0, 1));
    bubble->setOnThinkBubbleClickCallBack([&](Node* node, KQTouchEvent*) { clicks.push_back(node); });
    // The pop-up runs on track 1 and the idle animation on track 0. add() has stepped a single
    // frame, so the pop-up is still under way; readyBubble() would already have waited it out.
    EXPECT_EQ(playing(bubble, 1), "aniApp");
    EXPECT_FALSE(bubble->getCanBubbleCall());
    kqtest::tap(middleOf(bubble->getBubbleSkeleton()));
    EXPECT_TRUE(clicks.empty()) << "no tap counts during the pop-up";

    wait(0.5f);
    EXPECT_TRUE(bubble->getCanBubbleCall());
    EXPECT_EQ(playing(bubble, 0), "aniIdle");
    EXPECT_EQ(playing(bubble, 1), "");
    kqtest::tap(middleOf(bubble->getBubbleSkeleton()));
    ASSERT_EQ(clicks, std::vector<Node*>{bubble});
    // The first tap closes the bubble to further ones: it may no longer call, it is disabled and
    // its picture is hidden. That is why the tap below adds no second click.
    EXPECT_FALSE(bubble->getCanBubbleCall());
    EXPECT_FALSE(bubble->isEnabled());
    EXPECT_FALSE(bubble->getContent()->isVisible());
    EXPECT_EQ(playing(bubble, 0), "aniTap");
    kqtest::tap(middleOf(bubble->getBubbleSkeleton()));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ThinkBubbleTest, OnlyATouchThatStaysNearAndOnTheBubbleIsATap) {
    struct Row {
        const char* name;
        Vec2 move;
        int calls;
    };
    // The limit falls between 19 and 20 units: a move of 19 still counts, one of exactly 20 does
    // not. The last row moves 60, so it breaks the distance limit as well as leaving the bubble.
    const Row rows[] = {
        {"still", Vec2(0, 0), 1},
        {"19 units", Vec2(19, 0), 1},
        {"20 units, still on the bubble", Vec2(0, 20), 0},
        {"off the bubble", Vec2(0, -60), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Node*> clicks;
        ThinkBubble* bubble = readyBubble(-2, &clicks);
        ASSERT_NE(bubble, nullptr);
        // Starting 20 below the middle lets the upward move of 20 end exactly at the middle. That
        // touch is surely still on the bubble, so only its distance can have refused it.
        const Vec2 at = middleOf(bubble->getBubbleSkeleton()) + Vec2(0, -20);
        kqtest::drag(at, at + row.move, 5);
        kqtest::step(2);
        EXPECT_EQ(static_cast<int>(clicks.size()), row.calls);
        EXPECT_FALSE(bubble->isTouching());
        if (row.calls == 0) {
            // A refused touch leaves the bubble as it was, ready for the next.
            wait(0.3f);
            EXPECT_TRUE(bubble->isEnabled());
            EXPECT_FLOAT_EQ(bubble->getBubbleSkeleton()->getScaleX(), 1);
            kqtest::tap(at);
            EXPECT_EQ(clicks.size(), 1u);
        }
        bubble->removeFromParent();
    }
}

TEST_F(ThinkBubbleTest, APressGrowsTheSkeletonUntilLetGo) {
    std::vector<Node*> clicks;
    ThinkBubble* bubble = readyBubble(-2, &clicks);
    ASSERT_NE(bubble, nullptr);
    const Vec2 at = middleOf(bubble->getBubbleSkeleton());
    // A drag from a point to itself is a press held in place, and it still counts as a click. The
    // press action is still there right after the release, so the scale is checked only once 0.3 s
    // have passed.
    kqtest::drag(at, at, 15);
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_NE(bubble->getBubbleSkeleton()->getActionByTag(ThinkBubble::kPressActionTag), nullptr);
    wait(0.3f);
    EXPECT_FLOAT_EQ(bubble->getBubbleSkeleton()->getScaleX(), 1);
}

TEST_F(ThinkBubbleTest, ChangingTheTypeChangesSkeletonAndPicture) {
    kqtest::LogCapture log;
    ThinkBubble* bubble = add(ThinkBubble::create(0, 1));
    ASSERT_NE(bubble, nullptr);
    KQSkeletonAnimation* first = bubble->getBubbleSkeleton();
    // Asking for the type it already has must keep the very same skeleton object, not build an
    // equal one.
    bubble->changeBubble(0);
    EXPECT_EQ(bubble->getBubbleSkeleton(), first);

    struct Row {
        int type;
        const char* skeleton;
        const char* picture;  // "" for none
    };
    // The rows run in order on one bubble, so each change starts from what the row before left,
    // with and without a picture. Type 1 takes icon 1 + 1 = 02. Type -3 goes through the same sum,
    // -3 + 1 = -2, and ends at an icon that does not exist.
    const Row rows[] = {
        {-1, ThinkBubble::kDialogFile, ""},
        {1, ThinkBubble::kWantsFile, "game/k01_ui/guestIcon/foodicon_02.png"},
        {-2, ThinkBubble::kWantsFile, "game/k01_ui/guestIcon/tip.png"},
        {-1, ThinkBubble::kDialogFile, ""},
        {-3, ThinkBubble::kWantsFile, ""},  // no such icon
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        bubble->changeBubble(row.type);
        KQSkeletonAnimation* skeleton = bubble->getBubbleSkeleton();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->getParent(), bubble);
        EXPECT_EQ(skeleton->getSkeletonDataFile(), std::string(row.skeleton) + ".json");
        EXPECT_EQ(skeleton->getTag(), row.type);
        EXPECT_EQ(bubble->getType(), row.type);
        EXPECT_EQ(bubble->getChildrenCount(), 1u) << "the old skeleton is gone";
        if (*row.picture) {
            ASSERT_NE(bubble->getContent(), nullptr);
            EXPECT_EQ(bubble->getContent()->getSpriteFileName(), row.picture);
            EXPECT_EQ(bubble->getContent()->getParent(), skeleton);
        } else {
            EXPECT_EQ(bubble->getContent(), nullptr);
        }
        // Showing touches only what the bubble now has (the sanitizers watch the old picture).
        bubble->showBubble();
        wait(0.5f);
        EXPECT_TRUE(bubble->getCanBubbleCall());
        // Called directly rather than by a tap, so the click handling also runs for the rows that
        // have no picture to hide.
        bubble->doThinkBubbleClickAction();
        kqtest::step(2);
    }
    EXPECT_TRUE(log.contains("foodicon_-2.png"));
}

TEST_F(ThinkBubbleTest, HidingFadesOutInPlaceAndTakesNoTaps) {
    std::vector<Node*> clicks;
    ThinkBubble* bubble = readyBubble(-4, &clicks);
    ASSERT_NE(bubble, nullptr);
    // The middle is taken before hiding, so the later tap lands where the bubble was while it
    // could still be clicked.
    const Vec2 at = middleOf(bubble->getBubbleSkeleton());
    bubble->hideBubble();
    EXPECT_FALSE(bubble->isEnabled());
    wait(1.5f);
    EXPECT_EQ(bubble->getOpacity(), 0);
    EXPECT_EQ(bubble->getParent(), scene);
    EXPECT_EQ(bubble->getPosition(), Vec2(600, 300));
    kqtest::tap(at);
    EXPECT_TRUE(clicks.empty());
    // No frame is stepped before the checks: showing restores full opacity and enables the bubble
    // at once, while hiding disables at once but fades over time.
    bubble->showBubble();
    EXPECT_EQ(bubble->getOpacity(), 255);
    EXPECT_TRUE(bubble->isEnabled());
}

// ---- the figures' bubbles ----

TEST_F(ThinkBubbleTest, ALayoutFigureShowsItsBubblesAtTheLayoutsPlaces) {
    RecordingModel* model = add(RecordingModel::make(0), Vec2(300, 100));
    ASSERT_NE(model, nullptr);
    model->showStandBubble();
    ThinkBubble* stand = model->getThinkBubble();
    ASSERT_NE(stand, nullptr);
    // The layout holds a node that marks the place. The bubble becomes its sibling, so the
    // marker's position and z-order can be compared with the bubble's directly, without converting
    // coordinates.
    Node* place = model->getLayout()->getSubNode("bubble_stand_pos");
    EXPECT_EQ(stand->getType(), -2);
    EXPECT_EQ(stand->getParent(), place->getParent());
    EXPECT_EQ(stand->getPosition(), place->getPosition());
    EXPECT_EQ(stand->getLocalZOrder(), place->getLocalZOrder());
    EXPECT_FLOAT_EQ(stand->getScaleX(), 1);
    EXPECT_TRUE(stand->isVisible());

    // Showing the next bubble takes this one out of the tree; the extra reference keeps it valid
    // for the parent check.
    engine::RefPtr<ThinkBubble> old(stand);
    model->showHappyBubble(false);
    ThinkBubble* happy = model->getThinkBubble();
    ASSERT_NE(happy, nullptr);
    EXPECT_EQ(old->getParent(), nullptr) << "the stand bubble was removed";
    EXPECT_EQ(happy->getType(), -3);
    EXPECT_FALSE(happy->isVisible());
    EXPECT_FLOAT_EQ(happy->getScaleX(), -1) << "mirrored";
    EXPECT_FLOAT_EQ(happy->getScaleY(), 1);
    EXPECT_EQ(happy->getPosition(), model->getLayout()->getSubNode("bubble_sit_pos")->getPosition());

    model->removeBubble();
    EXPECT_EQ(model->getThinkBubble(), nullptr);
}

TEST_F(ThinkBubbleTest, TappingAFiguresBubbleOrTheFigureTellsTheSceneTheType) {
    RecordingModel* model = add(RecordingModel::make(0), Vec2(300, 100));
    ASSERT_NE(model, nullptr);
    model->showStandBubble();
    wait(0.5f);
    kqtest::tap(middleOf(model->getThinkBubble()->getBubbleSkeleton()));
    EXPECT_EQ(model->actions, std::vector<int>{-2});

    // A tap on the figure itself handles the bubble's click while the bubble may call.
    model->showStandBubble();
    // Showing the bubble again starts another pop-up, so the wait is needed once more before a tap
    // on the figure can pass for a click on the bubble.
    wait(0.5f);
    kqtest::tap(middleOf(model->getSkeleton()));
    EXPECT_EQ(model->actions, (std::vector<int>{-2, -2}));
    EXPECT_FALSE(model->getThinkBubble()->isEnabled());
    EXPECT_EQ(model->getThinkBubble()->getBubbleSkeleton()->getPlayingAnimationName(0), "aniTap");

    // Before its pop-up has ended the bubble cannot call.
    model->showStandBubble();
    kqtest::tap(middleOf(model->getSkeleton()));
    EXPECT_EQ(model->actions.size(), 2u);
}

TEST_F(ThinkBubbleTest, FaceBubblesSitOnTheSkeletonAndBadArgumentsDoNothing) {
    RecordingModel* girl = add(RecordingModel::make(8), Vec2(300, 100));
    ASSERT_NE(girl, nullptr);
    // Declared before the first call and alive to the end of the test, so it also catches the line
    // about the missing place at the bottom.
    kqtest::LogCapture log;
    girl->showStandBubble();
    girl->showHappyBubble(true);
    EXPECT_EQ(girl->getThinkBubble(), nullptr) << "a figure without a layout has no bubble places";

    Node* holder = Node::create();
    holder->setPosition(Vec2(100, 50));
    scene->addChild(holder);
    Node* anchor = Node::create();
    anchor->setPosition(Vec2(250, 250));
    holder->addChild(anchor);
    // Either bad argument alone is enough to get no bubble: a missing node with a good kind, then
    // a good node with kind 0.
    girl->showFaceBubble(nullptr, 2);
    girl->showFaceBubble(anchor, 0);
    EXPECT_EQ(girl->getThinkBubble(), nullptr);

    girl->showFaceBubble(anchor, 2);
    ThinkBubble* face = girl->getThinkBubble();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getType(), -4);
    EXPECT_EQ(face->getParent(), girl->getSkeleton());
    EXPECT_FLOAT_EQ(face->getScaleX(), 0.5f);
    const Vec2 world = face->getParent()->convertToWorldSpace(face->getPosition());
    // The anchor lies at (100, 50) + (250, 250) = (350, 300) in the world. The bubble hangs on the
    // skeleton instead, so its position is converted back to world space before comparing.
    EXPECT_NEAR(world.x, 350, 0.01);
    EXPECT_NEAR(world.y, 300, 0.01);

    // A layout whose place is missing: nothing, with a line.
    RecordingModel* other = add(RecordingModel::make(1));
    // Only the marker is removed and the layout stays, so this covers a failed lookup, unlike
    // figure 8 above, which has no layout at all.
    other->getLayout()->removeSubNode("bubble_stand_pos", true);
    other->showStandBubble();
    EXPECT_EQ(other->getThinkBubble(), nullptr);
    EXPECT_TRUE(log.contains("bubble_stand_pos"));
}

}  // namespace
