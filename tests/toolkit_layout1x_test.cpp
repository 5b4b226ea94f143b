// The 1.x layout reader: the widget tree walk with its placement and options, packed
// textures, skeleton widgets, scroll set-up, and the key-frame animations with their easing,
// looping, tags and play forms.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/action/action_interval.h"
#include "engine/action/tween_function.h"
#include "engine/base/ref.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skin.h"
#include "support/layout_support.h"
#include "support/test_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layer_json_1x.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;

namespace {

// The time of one frame at 60 frames a second. The animation tests step by it first, to use up the
// step that takes no time, so that the next step's length can be read straight as animation time.
constexpr float kFrame = 1.0f / 60.0f;
// Tolerance for positions, angles and scales that result from float interpolation. Opacity is a
// whole number and is compared exactly.
constexpr float kEps = 1e-3f;

using kqtest::FakeScroll;

// The caller owns the tree and has to free it with cJSON_Delete. Text that does not parse is
// expected to give null, which build() turns into a null layout.
cJSON* parse(const std::string& text) { return jsonParse(text.data(), text.size()); }

// Runs n separate frames of dt each, not one long one: steps(0.5f, 10) is ten frames and five
// seconds in total.
void steps(float dt, int n = 1) {
    for (int i = 0; i < n; ++i) Director::getInstance()->step(dt);
}

// Lets a test get its layout from a file through load() or from inline text through build(), and
// put it on stage with run(). Tests hold plain pointers, so the layouts must be kept alive
// elsewhere; build() does this through _held.
class Layout1xTest : public kqtest::LayoutFixture {
protected:
    Layout1xTest() : LayoutFixture("layout1x") {}
    // The cast gives null when another reader was picked for the file, so a test's null check on
    // the result also covers the choice of reader.
    KQLayerJson1x* load(const std::string& file) { return dynamic_cast<KQLayerJson1x*>(loadLayout(file)); }

    // A layout built from JSON text.
    KQLayerJson1x* build(const std::string& text) {
        cJSON* tree = parse(text);
        RefPtr<KQLayerJson1x> layout = createWithInit<KQLayerJson1x>();
        // The tree is tested first, so a null tree is not handed to the reader.
        const bool ok = tree && layout->initFromJson(tree, "inline.json");
        // The tree goes before the layout is used. Whatever the layout needs later, for example
        // for its animations, it must have taken over by the end of initFromJson. Deleting a null
        // tree does nothing.
        cJSON_Delete(tree);
        if (!ok) return nullptr;
        // The local reference ends with this function; the entry in _held is what keeps the
        // returned plain pointer valid for the rest of the test.
        _held.emplace_back(layout.get());
        return layout.get();
    }

    // Puts the layout into a running scene, so that its actions advance with the frames.
    void run(Node* layout) {
        Scene* scene = Scene::create();
        scene->addChild(layout);
        Director::getInstance()->runWithScene(scene);
        // A frame of zero length gets the scene going without using up animation time, so the
        // tests can count their seconds from the play call.
        Director::getInstance()->step(0);
    }
};

// Goes by index and not by name, because a lookup by name finds just the first of several equal
// names. The list shows both the order and the duplicates.
std::vector<std::string> registryNames(const KQLayerJson* layout) {
    std::vector<std::string> names;
    for (int i = 0; i < layout->getSubNodeCount(); ++i) names.emplace_back(layout->getSubKeyByIndex(i));
    return names;
}

}  // namespace

// ---- the tree walk ----

TEST_F(Layout1xTest, WidgetTreeRootPicksThe1xReader) {
    ASSERT_NE(load("tree.json"), nullptr);
    // Asks the 1.x class directly, without the choice made from the root of the file.
    RefPtr<KQLayerJson1x> direct = KQLayerJson1x::create("tree.json");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->getJsonFileName(), "tree.json");
    // A file that cannot be read gives null and not an empty layout.
    EXPECT_EQ(KQLayerJson1x::create("missing.json"), nullptr);
}

TEST_F(Layout1xTest, ChildrenArePlacedRelativeToTheirParentsAnchor) {
    KQLayerJson1x* layout = load("tree.json");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getContentSize(), Size(1363, 768));
    // The root is anchored at (0, 0): its children stand where the file says.
    Node* panel = layout->getSubLayer("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParent(), layout);
    EXPECT_EQ(panel->getPosition(), Vec2(300, 200));
    // (10, 20) in a 200 x 100 panel anchored at its centre.
    KQSprite* child = layout->getSubSprite("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParent(), panel);
    // The panel's centre is at (100, 50) in its own space, so the file's (10, 20) becomes (100 +
    // 10, 50 + 20).
    EXPECT_EQ(child->getPosition(), Vec2(110, 70));
    // The saved position is the converted one. Were it the file's (10, 20), going back to it would
    // move the sprite.
    EXPECT_EQ(child->getSavedPosition(), Vec2(110, 70));
    // (-1, 1) in the child's own 4 x 4 image, anchored at its centre.
    KQSprite* grandchild = layout->getSubSprite("grandchild");
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(grandchild->getParent(), child);
    // The centre of a 4 x 4 image is (2, 2), which gives (2 - 1, 2 + 1).
    EXPECT_EQ(grandchild->getPosition(), Vec2(1, 3));
}

TEST_F(Layout1xTest, RegistryInReadingOrderWithoutUnknownClassesOrTheLayout) {
    KQLayerJson1x* layout = load("tree.json");
    ASSERT_NE(layout, nullptr);
    // The walk goes depth first, with a parent ahead of its children: "grandchild" comes before
    // "shared". A repeated name gets a second entry and does not replace the first.
    EXPECT_EQ(registryNames(layout),
              (std::vector<std::string>{"panel", "child", "grandchild", "shared", "defaults", "child"}));
    // The first "child" is the one inside the panel.
    EXPECT_EQ(layout->getSubNode("child")->getParent(), layout->getSubNode("panel"));
    // An unknown class is skipped with its whole subtree.
    EXPECT_EQ(layout->getSubNode("unknown"), nullptr);
    EXPECT_EQ(layout->getSubNode("insideUnknown"), nullptr);
    // The direct children are the panel, "shared", "defaults" and the second "child". The other
    // two registered nodes hang deeper in the tree.
    EXPECT_EQ(layout->getChildrenCount(), 4u);
    // The root's options are applied to the layout itself, so no node is registered under the
    // root's name.
    EXPECT_EQ(layout->getSubNode("root"), nullptr);
    EXPECT_EQ(layout->getSubNode("panel")->getName(), "panel");
}

TEST_F(Layout1xTest, SharedOptionsAndTheirDefaults) {
    KQLayerJson1x* layout = load("tree.json");
    ASSERT_NE(layout, nullptr);
    KQSprite* shared = layout->getSubSprite("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getLocalZOrder(), -2);
    EXPECT_EQ(shared->getPosition(), Vec2(5, 6));
    EXPECT_FLOAT_EQ(shared->getScaleX(), 2);
    EXPECT_FLOAT_EQ(shared->getScaleY(), 0.5f);
    EXPECT_EQ(shared->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(shared->getRotation(), 30);
    EXPECT_EQ(shared->getTag(), 77);
    EXPECT_FALSE(shared->isVisible());
    // Saved before placement, then the placed position.
    EXPECT_FLOAT_EQ(shared->getSavedScaleX(), 2);
    EXPECT_FLOAT_EQ(shared->getSavedRotation(), 30);
    EXPECT_FALSE(shared->getSavedVisible());
    // With cascading on, a colour or opacity set on a widget reaches its children too.
    EXPECT_TRUE(shared->isCascadeColorEnabled());
    EXPECT_TRUE(shared->isCascadeOpacityEnabled());

    KQSprite* defaults = layout->getSubSprite("defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getLocalZOrder(), 0);
    EXPECT_EQ(defaults->getPosition(), Vec2(0, 0));
    // A missing scale has to be read as 1. Read as 0, as missing numbers are for position and tag,
    // it would make the widget vanish.
    EXPECT_FLOAT_EQ(defaults->getScaleX(), 1);
    EXPECT_FLOAT_EQ(defaults->getScaleY(), 1);
    EXPECT_EQ(defaults->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(defaults->getTag(), 0);
    EXPECT_TRUE(defaults->isVisible());
    EXPECT_EQ(layout->getSubLayer("panel")->getLocalZOrder(), 3);
}

TEST_F(Layout1xTest, TheRootIsTheLayoutWhateverItsClass) {
    // Lower in the tree these class names would stand for widgets of other kinds. At the root the
    // class must make no difference, so the same checks run for the three of them.
    for (const char* classname : {"ScrollView", "RHSpineView", "ImageView"}) {
        SCOPED_TRACE(classname);
        // The root leaves out "anchorPointY" and the child leaves out "y", so the expected
        // position below also rests on the defaults of 0.5 and 0.
        KQLayerJson1x* layout = build(std::string(R"({"widgetTree": {"classname": ")") + classname +
                                      R"(", "options": {"width": 80, "height": 60, "anchorPointX": 0, "tag": 5},
                                       "children": [{"classname": "Panel", "options": {"name": "p", "x": 1}}]}})");
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getContentSize(), Size(80, 60));
        EXPECT_EQ(layout->getTag(), 5);
        ASSERT_NE(layout->getSubNode("p"), nullptr);
        EXPECT_EQ(layout->getSubNode("p")->getParent(), layout);
        // Across, 0 * 80 + 1 = 1. Up, the default anchor gives 0.5 * 60 + 0 = 30.
        EXPECT_EQ(layout->getSubNode("p")->getPosition(), Vec2(1, 30));
        // The single entry is "p"; the root adds none, whatever its class.
        EXPECT_EQ(layout->getSubNodeCount(), 1);
    }
}

TEST_F(Layout1xTest, ImageViewButtonAndPanelOptions) {
    KQLayerJson1x* layout = load("widgets.json");
    ASSERT_NE(layout, nullptr);
    // Without packing, the image names checked below are file paths and not sprite frame names.
    EXPECT_FALSE(layout->isPackedTextures());

    KQSprite* image = layout->getSubSprite("image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getSpriteFileName(), "images/wide.png");
    EXPECT_EQ(image->getColor(), Color3B(10, 255, 255));  // 300 is held to 255
    EXPECT_EQ(image->getOpacity(), 128);
    EXPECT_TRUE(image->isFlippedX());
    EXPECT_FALSE(image->isFlippedY());
    // In contrast to "natural" below, the size here comes from the options.
    EXPECT_EQ(image->getContentSize(), Size(30, 12));
    // "ignoreSize" true (the default) keeps the image's size.
    EXPECT_EQ(layout->getSubSprite("natural")->getContentSize(), Size(6, 2));

    KQButton* button = layout->getSubButton("button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalFileName(), "images/dot.png");
    EXPECT_EQ(button->getSelectedFileName(), "images/wide.png");
    EXPECT_EQ(button->getDisabledFileName(), "images/sheet.png");
    // Of its three images the button shows the normal one to begin with.
    EXPECT_EQ(button->getSpriteFileName(), "images/dot.png");
    EXPECT_FALSE(button->getClickEffect());  // a pressed image turns the press effect off
    EXPECT_TRUE(button->isFlippedY());
    ASSERT_NE(button->getTitleControl(), nullptr);
    EXPECT_EQ(button->getTitleControl()->getString(), "Go");
    EXPECT_EQ(button->getTitleControl()->getTextColor(), Color4B(1, 2, 3, 255));
    // This checks the font path that was configured, not that a font was loaded from it.
    EXPECT_EQ(button->getTitleControl()->getTTFConfig().fontFilePath, "fonts/none.ttf");
    EXPECT_FLOAT_EQ(button->getTitleControl()->getTTFConfig().fontSize, 16);
    // A title needs both a text and a font.
    KQButton* plain = layout->getSubButton("plainButton");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTitleControl(), nullptr);
    // The reverse of the case above: with no pressed image the press effect stays on.
    EXPECT_TRUE(plain->getClickEffect());

    KQLayer* clipped = layout->getSubLayer("clipped");
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->getContentSize(), Size(50, 40));
    EXPECT_TRUE(clipped->isClipAreaEnabled());
    // The clip rectangle is in the panel's own space, so it starts at (0, 0) wherever the panel
    // stands.
    EXPECT_EQ(clipped->getClipArea(), Rect(0, 0, 50, 40));
}

TEST_F(Layout1xTest, LabelSizesAreTruncated) {
    KQLayerJson1x* layout = load("widgets.json");
    ASSERT_NE(layout, nullptr);
    Label* label = layout->getSubLabel("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDimensions(), Size(100, 40));
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 18);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/none.ttf");
    EXPECT_EQ(label->getTextColor(), Color4B(200, 100, 50, 255));
    // The widget's colour went into the text colour. The node's own colour stays white, or the
    // text would be tinted a second time.
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_EQ(label->getOpacity(), 90);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(label->getString(), "hello");

    // One area side of 0 leaves the dimensions alone; the defaults centre the text.
    Label* line = layout->getSubLabel("lineLabel");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getDimensions(), Size(0, 0));
    EXPECT_FLOAT_EQ(line->getTTFConfig().fontSize, 20);
    EXPECT_EQ(line->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(line->getVerticalAlignment(), TextVAlignment::CENTER);

    Label* bmfont = layout->getSubLabel("bmfont");
    ASSERT_NE(bmfont, nullptr);
    EXPECT_EQ(bmfont->getBMFontFilePath(), "fonts/simple.fnt");
    EXPECT_EQ(bmfont->getString(), "AB");
    // A bitmap font label takes its colour as the node's colour, unlike the TTF label above, which
    // takes it as text colour.
    EXPECT_EQ(bmfont->getColor(), Color3B(255, 255, 0));
    EXPECT_EQ(bmfont->getOpacity(), 100);
}

TEST_F(Layout1xTest, SkeletonWidgetsNeedBothFiles) {
    // The capture has to exist before the layout is loaded, because the message checked at the end
    // is logged during loading.
    kqtest::LogCapture log;
    KQLayerJson1x* layout = load("skeleton.json");
    ASSERT_NE(layout, nullptr);

    KQSkeletonAnimation* full = layout->getSubSkeleton("full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getSkeletonDataFile(), "skeleton/dude.json");
    EXPECT_EQ(full->getAtlasFile(), "skeleton/dude.atlas");
    ASSERT_NE(full->getSkeleton()->getSkin(), nullptr);
    EXPECT_EQ(full->getSkeleton()->getSkin()->getName(), "blue");
    EXPECT_EQ(full->getAnimationName(0), "wave");
    EXPECT_TRUE(full->isAnimationLoop(0));
    // "ignoreSize" false: a touch rectangle of the size around the anchor.
    EXPECT_TRUE(full->isCustomizeTouchRectSet());
    // A 40 x 20 size with its middle on the node's origin starts at (-40 / 2, -20 / 2).
    EXPECT_EQ(full->getCustomizeTouchRect(), Rect(-20, -10, 40, 20));
    ASSERT_NE(layout->getSubNode("onFull"), nullptr);
    // Children in the file are attached to the skeleton node itself, as with other widgets.
    EXPECT_EQ(layout->getSubNode("onFull")->getParent(), full);

    // An empty or absent skin or animation name is not applied.
    KQSkeletonAnimation* emptySkin = layout->getSubSkeleton("emptySkin");
    ASSERT_NE(emptySkin, nullptr);
    EXPECT_EQ(emptySkin->getSkeleton()->getSkin(), nullptr);
    EXPECT_EQ(emptySkin->getAnimationName(0), "");
    KQSkeletonAnimation* noSkin = layout->getSubSkeleton("noSkin");
    ASSERT_NE(noSkin, nullptr);
    EXPECT_EQ(noSkin->getSkeleton()->getSkin(), nullptr);
    EXPECT_EQ(noSkin->getAnimationName(0), "wave");
    EXPECT_FALSE(noSkin->isAnimationLoop(0));
    EXPECT_FALSE(noSkin->isCustomizeTouchRectSet());

    // Without both files (or with files that do not load) the widget and its subtree go.
    for (const char* name : {"noAtlas", "onNoAtlas", "noJson", "notJson", "missingFiles"})
        EXPECT_EQ(layout->getSubNode(name), nullptr) << name;
    // What remains is "full", its child "onFull", "emptySkin" and "noSkin". The count would also
    // show a dropped widget that had been registered under some other name.
    EXPECT_EQ(layout->getSubNodeCount(), 4);
    // A dropped widget is reported in the log, so a mistake in a layout file can be traced.
    EXPECT_TRUE(log.contains("names no skeleton and atlas file", "KQUtils"));
}

TEST_F(Layout1xTest, PackedTexturesAreSpriteFrameNames) {
    KQLayerJson1x* layout = load("packed.json");
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isPackedTextures());
    // The cache is shared by the whole program. The frames are looked up after the load, since
    // reading the layout is what has to put them there.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const char* name : {"red", "green"}) {
        SCOPED_TRACE(name);
        SpriteFrame* frame = cache->getSpriteFrameByName(std::string(name) + ".png");
        ASSERT_NE(frame, nullptr);
        KQSprite* sprite = layout->getSubSprite(name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), frame->getTexture());
        // Frames cut from one sheet can share a texture, so the texture alone would not tell "red"
        // from "green"; the rectangle does.
        EXPECT_EQ(sprite->getTextureRect(), frame->getRect());
    }
    // "green" is a button and was still found as a sprite above. Its image name is the frame's
    // name, not a path.
    EXPECT_EQ(layout->getSubButton("green")->getNormalFileName(), "green.png");
}

TEST_F(Layout1xTest, TexturesNeedAsManyImagesToBePacked) {
    // This part is the same in each case. Its path names a plain image file, which can be shown
    // only if the layout does not take it for a frame name.
    const char* image = R"("widgetTree": {"classname": "Panel", "children": [{"classname": "ImageView",
                           "options": {"name": "dot", "fileNameData": {"path": "images/dot.png"}}}]})";
    // The cases are: a sheet without an image, one sheet with two images, two empty lists, a
    // string where a list belongs, and neither key. The pieces end in a comma, so that they can
    // stand in front of the widget tree; the last case adds nothing.
    for (const char* textures : {R"("textures": ["sheet.plist"], "texturesPng": [],)",
                                 R"("textures": ["sheet.plist"], "texturesPng": ["a.png", "b.png"],)",
                                 R"("textures": [], "texturesPng": [],)", R"("textures": "sheet.plist",)", ""}) {
        SCOPED_TRACE(textures);
        KQLayerJson1x* layout = build(std::string("{") + textures + image + "}");
        ASSERT_NE(layout, nullptr);
        EXPECT_FALSE(layout->isPackedTextures());
        EXPECT_EQ(layout->getSubSprite("dot")->getSpriteFileName(), "images/dot.png");
    }
}

// ---- scroll, list and page views ----

TEST_F(Layout1xTest, ScrollLayersAreSetUpAfterTheirChildrenAndPlacement) {
    KQLayerJson1x* layout = load("scroll.json");
    ASSERT_NE(layout, nullptr);
    // The expected state of one scroll layer. The fake layer notes what it sees when it is set up,
    // which lets the test check the order of the build and not just its outcome.
    struct Row {
        const char* name;
        bool horizontal, paged, clip;
        size_t children;
    } rows[] = {
        {"vlist", false, false, true, 2},  // "direction" 1; "editorClipAble"; the unknown child is left out
        {"hlist", true, false, false, 1},  // no "direction": horizontal
        {"vscroll", false, false, false, 1},
        {"pages", true, true, false, 2},  // "direction" 3: horizontal
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A null here means that the widget became some other kind of node.
        auto* fake = dynamic_cast<FakeScroll*>(layout->getSubNode(r.name));
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->horizontal, r.horizontal);
        EXPECT_EQ(fake->paged, r.paged);
        // A second set-up call would go unnoticed in the other fields, so the calls are counted.
        EXPECT_EQ(fake->initCalls, 1);
        EXPECT_EQ(fake->initClip, r.clip);
        // The children must already be attached at set-up, as a scroll layer may need them to work
        // out how far it can scroll.
        EXPECT_EQ(fake->childrenAtInit, r.children);
        // The position seen at set-up is the final one, so nothing moves the layer afterwards.
        EXPECT_EQ(fake->positionAtInit, fake->getPosition());
    }
    // Used without a null check, because the loop above has already asserted that this node is a
    // FakeScroll.
    auto* vlist = dynamic_cast<FakeScroll*>(layout->getSubNode("vlist"));
    EXPECT_EQ(vlist->getPosition(), Vec2(0, 0));
    // A scroll layer's clipping is passed to the set-up call as a flag, seen above as initClip. No
    // clip rectangle is set on the layer, unlike the clipped panel.
    EXPECT_EQ(vlist->getClipArea(), Rect(0, 0, 0, 0));
    // Pages stand relative to the page view's centre.
    EXPECT_EQ(layout->getSubNode("page1")->getPosition(), Vec2(300, 50));
}

TEST_F(Layout1xTest, VerticalListLowersChildrenStandingAboveItsTop) {
    KQLayerJson1x* layout = load("scroll.json");
    ASSERT_NE(layout, nullptr);
    // v0's top is 126 + 8 / 2 = 130: 30 above the list's height of 100.
    struct Row {
        const char* name;
        // The expected height after loading. v0 sinks by the 30 it stood too high, 126 - 30 = 96.
        // h0 and s0 are still at 126, where v0 stood before, because their containers are not
        // vertical lists.
        float y;
    } rows[] = {{"v0", 96}, {"v1", 70}, {"h0", 126}, {"s0", 126}};
    for (const Row& r : rows) {
        KQSprite* item = layout->getSubSprite(r.name);
        ASSERT_NE(item, nullptr) << r.name;
        EXPECT_FLOAT_EQ(item->getPositionY(), r.y) << r.name;
        // The saved position must sink with the real one, or going back to it would undo the
        // shift.
        EXPECT_FLOAT_EQ(item->getSavedPosition().y, r.y) << r.name;
    }
    // The shift comes before the list is set up.
    EXPECT_FLOAT_EQ(dynamic_cast<FakeScroll*>(layout->getSubNode("vlist"))->firstChildYAtInit, 96);
}

// ---- animations: the build ----

TEST_F(Layout1xTest, StepDurationsFromFrameIdsAndUnitTime) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    const KQJsonAnimation* move = layout->getAnimation("move");
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(layout->getAnimationDuration("move"), 3.0f);
    EXPECT_FALSE(layout->isAnimationLoop("move"));
    // "ghost" is not in the layout and "moon" has no key frames.
    ASSERT_EQ(move->getNodeCount(), 1u);
    EXPECT_EQ(move->getNode(0), layout->getSubNode("star"));
    auto* sequence = dynamic_cast<Sequence*>(move->getAction(0));
    ASSERT_NE(sequence, nullptr);
    // The tag sits on the outermost action, the one that runs on the node, so the running
    // animation can be found by it.
    EXPECT_EQ(sequence->getTag(), 41);
    std::vector<float> durations;
    for (FiniteTimeAction* step : sequence->getActions()) durations.push_back(step->getDuration());
    // There is one step for each key frame, lasting the gap to the frame before it times the unit
    // time. At 0.1 a frame, keys at 0, 10 and 30 give 0, 1 and 2 seconds, 3 in total. The
    // tolerance is there because 0.1 has no exact float form.
    ASSERT_EQ(durations.size(), 3u);
    EXPECT_FLOAT_EQ(durations[0], 0);
    EXPECT_NEAR(durations[1], 1.0f, 1e-6f);
    EXPECT_NEAR(durations[2], 2.0f, 1e-6f);

    // "unittime" defaults to 0.1; a looping animation repeats its sequence for ever.
    const KQJsonAnimation* spin = layout->getAnimation("spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(layout->isAnimationLoop("spin"));
    // For a looping animation the duration is that of a single round: five frame units of 0.1
    // seconds.
    EXPECT_NEAR(layout->getAnimationDuration("spin"), 0.5f, 1e-6f);
    auto* forever = dynamic_cast<RepeatForever*>(spin->getAction(0));
    ASSERT_NE(forever, nullptr);
    // When looping, the tag belongs to the repeating action and not to the sequence inside it.
    EXPECT_EQ(forever->getTag(), 44);
    EXPECT_NE(dynamic_cast<Sequence*>(forever->getInnerAction()), nullptr);
}

TEST_F(Layout1xTest, WhichAnimationsAreStored) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    // "empty" has no action nodes and the last one no name; the second "twice" replaced the first.
    EXPECT_EQ(layout->getAnimationCount(), 3u);
    EXPECT_EQ(layout->getAnimation("empty"), nullptr);
    EXPECT_NEAR(layout->getAnimationDuration("twice"), 1.0f, 1e-6f);
    // The tag shows which of the two "twice" entries was kept; the count alone could not.
    EXPECT_EQ(layout->getAnimation("twice")->getAction(0)->getTag(), 46);
    // Names not in the map.
    EXPECT_EQ(layout->getAnimationDuration("none"), 0);
    // A null name is handled like an unknown one: zero, false or no effect, without a crash.
    EXPECT_EQ(layout->getAnimationDuration(nullptr), 0);
    EXPECT_FALSE(layout->isAnimationLoop("none"));
    EXPECT_FALSE(layout->isAnimationPlaying(nullptr));
    EXPECT_EQ(layout->playAnimation("none", true, true, nullptr, nullptr), nullptr);
    // These two calls return nothing to check. It is enough that they come back.
    layout->stopAnimation("none");
    layout->stopAnimation(nullptr);
}

TEST_F(Layout1xTest, ReadingAgainDropsTheOldAnimations) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    // The test keeps its own reference, since reading again drops the star from the layout and its
    // actions are counted after that.
    RefPtr<Node> star = layout->getSubNode("star");
    // The animations have to be running, or there would be nothing for the second reading to stop.
    layout->playAllAnimation(false, false, nullptr, nullptr);
    cJSON* tree = parse(R"({"widgetTree": {"classname": "Panel", "options": {"name": "root"}}})");
    ASSERT_TRUE(layout->initFromJson(tree, "again.json"));
    cJSON_Delete(tree);
    // The second tree has neither animations nor children, so whatever is still counted here would
    // be left over from the first file.
    EXPECT_EQ(layout->getAnimationCount(), 0u);
    EXPECT_EQ(layout->getSubNodeCount(), 0);
    // Forgetting the old animations is not enough: the actions they had started must be gone from
    // the node too.
    EXPECT_EQ(star->getNumberOfRunningActions(), 0u);
}

// ---- animations: playing ----

TEST_F(Layout1xTest, StepsMoveRotateScaleAndFadeRelativeToTheParentsAnchor) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    Node* star = layout->getSubNode("star");
    int calls = 0;
    // The callback counts its calls, so that the check at the end can show it was not used.
    EXPECT_EQ(layout->playAnimation("move", true, false, nullptr, [&](KQActionTimeline*) { ++calls; }), nullptr);
    EXPECT_TRUE(layout->isAnimationPlaying("move"));
    EXPECT_NE(star->getActionByTag(41), nullptr);
    steps(kFrame);  // the first step takes no time
    // One second at 0.1 a frame ends exactly on the second key, where the values are those of the
    // file with no easing mixed in.
    steps(1.0f);
    // Frame 10: (10, 20) from the 200 x 100 panel's centre.
    EXPECT_NEAR(star->getPositionX(), 110, kEps);
    EXPECT_NEAR(star->getPositionY(), 70, kEps);
    EXPECT_NEAR(star->getRotation(), 90, kEps);
    EXPECT_NEAR(star->getScaleX(), 2, kEps);
    EXPECT_NEAR(star->getScaleY(), 3, kEps);
    EXPECT_EQ(star->getOpacity(), 100);
    steps(2.0f);
    // The sum of the float steps may fall just short of three seconds. One more frame takes the
    // sequence past its end, so that it counts as finished.
    steps(kFrame);
    // The last key is at (-10, -20) from the panel's centre: (100 - 10, 50 - 20).
    EXPECT_NEAR(star->getPositionX(), 90, kEps);
    EXPECT_NEAR(star->getPositionY(), 30, kEps);
    EXPECT_NEAR(star->getRotation(), 45, kEps);
    EXPECT_NEAR(star->getScaleX(), 0.5f, kEps);
    EXPECT_NEAR(star->getScaleY(), 0.25f, kEps);
    EXPECT_EQ(star->getOpacity(), 0);
    EXPECT_FALSE(layout->isAnimationPlaying("move"));
    // There is no timeline to hand over.
    EXPECT_EQ(calls, 0);
}

TEST_F(Layout1xTest, TweenTypeTable) {
    // Pairs the number in the file with the expected curve. Up to 21 the numbers run in threes of
    // in, out and in-out; after 22 the table goes straight on to the back curves. Numbers outside
    // it, such as -1, 28 or 1000, must move linearly.
    struct Case {
        int tweenType;
        tweenfunc::TweenType easing;
    } cases[] = {
        {0, tweenfunc::Linear},
        {1, tweenfunc::Sine_EaseIn},
        {2, tweenfunc::Sine_EaseOut},
        {3, tweenfunc::Sine_EaseInOut},
        {4, tweenfunc::Quad_EaseIn},
        {5, tweenfunc::Quad_EaseOut},
        {6, tweenfunc::Quad_EaseInOut},
        {7, tweenfunc::Cubic_EaseIn},
        {8, tweenfunc::Cubic_EaseOut},
        {9, tweenfunc::Cubic_EaseInOut},
        {10, tweenfunc::Quart_EaseIn},
        {11, tweenfunc::Quart_EaseOut},
        {12, tweenfunc::Quart_EaseInOut},
        {13, tweenfunc::Quint_EaseIn},
        {14, tweenfunc::Quint_EaseOut},
        {15, tweenfunc::Quint_EaseInOut},
        {16, tweenfunc::Expo_EaseIn},
        {17, tweenfunc::Expo_EaseOut},
        {18, tweenfunc::Expo_EaseInOut},
        {19, tweenfunc::Circ_EaseIn},
        {20, tweenfunc::Circ_EaseOut},
        {21, tweenfunc::Circ_EaseInOut},
        {22, tweenfunc::Elastic_EaseIn},
        {23, tweenfunc::Back_EaseOut},  // not elastic out
        {24, tweenfunc::Back_EaseInOut},
        {25, tweenfunc::Bounce_EaseIn},
        {26, tweenfunc::Bounce_EaseOut},
        {27, tweenfunc::Bounce_EaseInOut},
        {28, tweenfunc::Linear},
        {30, tweenfunc::Linear},
        {-1, tweenfunc::Linear},
        {1000, tweenfunc::Linear},
    };
    // The two readings of 23 must differ where the test looks, or the row would prove nothing.
    ASSERT_GT(std::fabs(tweenfunc::tweenTo(0.25f, tweenfunc::Back_EaseOut, nullptr) -
                        tweenfunc::tweenTo(0.25f, tweenfunc::Elastic_EaseOut, nullptr)),
              0.05f);
    // One scene serves the whole table. The layouts come and go in it, so the scene is not
    // replaced for each row.
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tweenType);
        // Two keys one unit apart, with a unit of one second, make a move from x = 0 to x = 100 in
        // one second. The root's anchor at (0, 0) adds no offset. The tween type stands on the
        // later key, as it governs the move towards that key.
        const std::string text =
            R"({"widgetTree": {"classname": "Panel", "options": {"anchorPointX": 0, "anchorPointY": 0},
                 "children": [{"classname": "ImageView", "options": {"name": "n"}}]},
                "animation": {"actionlist": [{"name": "a", "unittime": 1, "actionnodelist": [{"name": "n",
                 "actionframelist": [{"frameid": 0}, {"frameid": 1, "positionx": 100, "tweenType": )" +
            std::to_string(c.tweenType) + "}]}]}]}}";
        KQLayerJson1x* layout = build(text);
        ASSERT_NE(layout, nullptr);
        scene->addChild(layout);
        layout->playAnimation("a", true, false, nullptr, nullptr);
        steps(kFrame);
        // A quarter of the way tells the curves apart: linear gives 25, quadratic ease-in gives
        // 100 * 0.25 * 0.25 = 6.25. Half-way would be a poor choice, since linear and the
        // quadratic in-out curve both give 50 there.
        steps(0.25f);
        EXPECT_NEAR(layout->getSubNode("n")->getPositionX(), 100 * tweenfunc::tweenTo(0.25f, c.easing, nullptr), 0.01f);
        // Removed so that the next row has the scene to itself; the fixture still holds the
        // layout.
        layout->removeFromParent();
    }
}

TEST_F(Layout1xTest, LoopComesFromTheFile) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    // Loop false on a looping animation: it still repeats.
    layout->playAnimation("spin", true, false, nullptr, nullptr);
    // Loop true on one that does not loop: it still ends.
    layout->playAnimation("move", true, true, nullptr, nullptr);
    steps(kFrame);
    // Ten frames of half a second make five seconds: ten rounds of "spin", but well past the three
    // seconds of "move".
    steps(0.5f, 10);
    EXPECT_TRUE(layout->isAnimationPlaying("spin"));
    EXPECT_FALSE(layout->isAnimationPlaying("move"));
    // Half-way through a later round the rotation is half-way again.
    steps(0.25f);
    // The rotation covers 90 degrees in half a second, so 0.25 seconds give 45. The tolerance is
    // wider here, as small timing errors can add up over the rounds.
    EXPECT_NEAR(layout->getSubNode("moon")->getRotation(), 45, 0.5f);
}

TEST_F(Layout1xTest, StopFirstDecidesWhichOtherActionsStop) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    Node* star = layout->getSubNode("star");
    // A delay changes nothing on the node and outlasts the test, so it can only disappear by being
    // stopped. Its tag differs from those of the animations.
    star->runAction(DelayTime::create(100))->setTag(999);
    layout->playAnimation("move", false, false, nullptr, nullptr);
    steps(kFrame);
    steps(0.5f);
    // Playing again without stopFirst restarts the animation and keeps the other action.
    layout->playAnimation("move", false, false, nullptr, nullptr);
    EXPECT_NE(star->getActionByTag(999), nullptr);
    // The two are the delay and a single run of "move". Had the first run been left going, there
    // would be three.
    EXPECT_EQ(star->getNumberOfRunningActions(), 2u);
    steps(kFrame);
    steps(1.0f);
    // One second after the restart the star is at the second key. Counted from the first play call
    // it would already be past it, so this shows that the time began again.
    EXPECT_NEAR(star->getPositionX(), 110, kEps);
    // stopFirst stops every action of the node.
    layout->playAnimation("move", true, false, nullptr, nullptr);
    EXPECT_EQ(star->getActionByTag(999), nullptr);
    // The delay is gone and just the new run of "move" is left.
    EXPECT_EQ(star->getNumberOfRunningActions(), 1u);
    layout->stopAnimation("move");
    EXPECT_FALSE(layout->isAnimationPlaying("move"));
    EXPECT_EQ(star->getNumberOfRunningActions(), 0u);
}

TEST_F(Layout1xTest, PlayAllAndStopAllGoInNameOrder) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    // As with a single animation, there is no timeline to return.
    EXPECT_EQ(layout->playAllAnimation(false, false, nullptr, nullptr), nullptr);
    // "spin" and "twice" run on the same node and do not get in each other's way as long as
    // stopFirst is false.
    for (const char* name : {"move", "spin", "twice"}) EXPECT_TRUE(layout->isAnimationPlaying(name)) << name;
    layout->stopAllAnimation();
    for (const char* name : {"move", "spin", "twice"}) EXPECT_FALSE(layout->isAnimationPlaying(name)) << name;
    // With stopFirst, "twice" (after "spin" in name order) stops the moon's spin.
    layout->playAllAnimation(true, false, nullptr, nullptr);
    // "move" runs on the star, so the later animations on the moon do not touch it. stopFirst is
    // applied as each animation starts, not once before the first.
    EXPECT_TRUE(layout->isAnimationPlaying("move"));
    EXPECT_FALSE(layout->isAnimationPlaying("spin"));
    EXPECT_TRUE(layout->isAnimationPlaying("twice"));
}

TEST_F(Layout1xTest, AnimationsKeepTheirNodesAlive) {
    KQLayerJson1x* layout = load("animation.json");
    ASSERT_NE(layout, nullptr);
    run(layout);
    const KQJsonAnimation* move = layout->getAnimation("move");
    ASSERT_NE(move, nullptr);
    layout->playAnimation("move", true, false, nullptr, nullptr);
    // Out of the tree and the registry: the animation's hold is the last one.
    layout->removeSubNode("star", true);
    // Releases that are still pending would keep the star alive a little longer. Clearing the pool
    // carries them out, so that the test really depends on the animation's own reference.
    AutoreleasePool::getInstance()->clear();
    ASSERT_EQ(layout->getSubNode("star"), nullptr);
    // Valid because the stored animation still owns the node; the layout can no longer find it by
    // name.
    Node* star = move->getNode(0);
    EXPECT_EQ(star->getParent(), nullptr);
    // Playing must also work on a node without a parent.
    layout->playAnimation("move", false, false, nullptr, nullptr);
    // Three frames are about 0.05 of the animation's 3 seconds, so it cannot have ended by itself
    // before the check.
    steps(kFrame, 3);
    EXPECT_TRUE(layout->isAnimationPlaying("move"));
    layout->stopAnimation("move");
    layout->playAllAnimation(true, false, nullptr, nullptr);
    layout->stopAllAnimation();
    EXPECT_FALSE(layout->isAnimationPlaying("move"));
}
