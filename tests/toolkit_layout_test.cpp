// The layout loader and its 2.x reader: reader choice, the name registry and its typed
// getters, the node types, the keys of each entry, nesting and bad files.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/scale9_sprite.h"
#include "engine/nodes/sprite.h"
#include "engine/nodes/tmx_tiled_map.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/layout_support.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/scroll/kq_scroll_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"

using namespace engine;

namespace {

// Positions and skews computed in float are compared with this tolerance. It is a hundred times
// smaller than the 0.01 step of the two-decimal cut, so a cut that lands on the wrong hundredth
// still fails.
constexpr float kEps = 1e-4f;

using kqtest::FakeScroll;

// Tests that build a layout from a file or need an instance of the reader use this fixture. The
// LayoutValues tests further down call static functions alone and so use plain TEST. load()
// returns a bare pointer that the tests do not release; where a test replaces or reloads a layout
// it holds its own RefPtr from create() instead.
class LayoutTest : public kqtest::LayoutFixture {
protected:
    LayoutTest() : LayoutFixture("layout") {}
    KQLayerJson* load(const std::string& file) { return loadLayout(file); }
};

// Goes by index, so duplicates and the empty name show up at their real places, which a lookup by
// name would hide because it stops at the first match. The loop has to stay below
// getSubNodeCount(): past the end getSubKeyByIndex() gives null, and a std::string must not be
// built from null.
std::vector<std::string> registryNames(const KQLayerJson* layout) {
    std::vector<std::string> names;
    for (int i = 0; i < layout->getSubNodeCount(); ++i) names.emplace_back(layout->getSubKeyByIndex(i));
    return names;
}

// The caller owns the returned tree and has to free it with cJSON_Delete(). Items and strings
// reached through it die with it, so the tests delete it after their last check.
cJSON* parse(const std::string& text) { return jsonParse(text.data(), text.size()); }

}  // namespace

// ---- the registry ----

TEST_F(LayoutTest, RegistryListsNamedNodesParentsFirstInFileOrder) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getJsonFileName(), "main.json");
    // "panel" is 0 and its children "dup" and "panelChild" are 1 and 2, all before its sibling
    // "sprite" at 3. The second "dup" is 17 and the unnamed entry 18. Other tests use index 17
    // directly, so moving entries in main.json breaks them as well.
    const std::vector<std::string> expected = {"panel",     "dup",   "panelChild", "sprite",   "placeholder",
                                               "button",    "label", "skeleton",   "bmfont",   "scroll",
                                               "scrollItem", "list", "page",       "imageView", "particle",
                                               "nested",    "map",   "dup",        ""};
    EXPECT_EQ(registryNames(layout), expected);

    // The first "dup" is the panel's child, read before the later sibling of the panel.
    EXPECT_EQ(layout->getSubNodeIndexByKey("dup"), 1);
    EXPECT_EQ(layout->getSubNode("dup")->getParent(), layout->getSubNode("panel"));
    EXPECT_EQ(layout->getSubNode("dup"), layout->getSubNodeByIndex(1));
    // The second "dup" cannot be reached by name, since that lookup stops at index 1. The index
    // finds it, and the reverse lookup from the node still gives its name.
    EXPECT_STREQ(layout->getSubKeyByNode(layout->getSubNodeByIndex(17)), "dup");
    // An entry without a name is registered under the empty string, which then works as a key like
    // the others. The tag tells that the right node came back.
    EXPECT_EQ(layout->getSubNode("")->getTag(), 99);

    // Dropped entries and whole skipped subtrees are absent; nested nodes live in the nested layout.
    for (const char* absent : {"ghost", "mystery", "hidden", "brokenParticle", "star", "main", "Dup"}) {
        // "Dup" shows that node names are matched with their case, unlike the keys inside the
        // JSON, which ignore it.
        EXPECT_EQ(layout->getSubNode(absent), nullptr) << absent;
        EXPECT_EQ(layout->getSubNodeIndexByKey(absent), -1) << absent;
    }
    // A nested layout keeps a registry of its own. Both registries hold a "dup", and the two names
    // lead to different nodes without getting in each other's way.
    KQLayerJson* nested = layout->getSubLayerJson("nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(registryNames(nested), (std::vector<std::string>{"star", "dup"}));
    EXPECT_NE(nested->getSubNode("dup"), layout->getSubNode("dup"));

    // One below the start, exactly one past the end and far beyond it: each gives null instead of
    // being clamped to a valid entry.
    for (int index : {-1, layout->getSubNodeCount(), 1000}) {
        EXPECT_EQ(layout->getSubNodeByIndex(index), nullptr) << index;
        EXPECT_EQ(layout->getSubKeyByIndex(index), nullptr) << index;
    }
    // A layout is not an entry of its own registry, so asking it for its own name gives null, just
    // as a null node does.
    EXPECT_EQ(layout->getSubKeyByNode(layout), nullptr);
    EXPECT_EQ(layout->getSubKeyByNode(nullptr), nullptr);
}

TEST_F(LayoutTest, TypedGettersTestTheClassAtRunTime) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    // name, then which getters find it: base, sprite, image view, layer, button, label, skeleton,
    // particle, layout, tile map.
    struct Row {
        const char* name;
        bool base, sprite, imageView, layer, button, label, skeleton, particle, layerJson, map;
    };
    // A node can answer to several getters: the button is also a sprite and an image view, and the
    // nested layout is also a layer. Labels, the particle system and the tile map lack the KQBase
    // part, so the base getter gives null for them although they are registered. "missing" has no
    // entry and must fail everywhere.
    const Row rows[] = {
        {"panel", true, false, false, true, false, false, false, false, false, false},
        {"sprite", true, true, false, false, false, false, false, false, false, false},
        {"placeholder", false, false, false, false, false, false, false, false, false, false},
        {"button", true, true, true, false, true, false, false, false, false, false},
        {"label", false, false, false, false, false, true, false, false, false, false},
        {"skeleton", true, false, false, false, false, false, true, false, false, false},
        {"bmfont", false, false, false, false, false, true, false, false, false, false},
        {"scroll", true, false, false, true, false, false, false, false, false, false},
        {"imageView", true, true, true, false, false, false, false, false, false, false},
        {"particle", false, false, false, false, false, false, false, true, false, false},
        {"nested", true, false, false, true, false, false, false, false, true, false},
        {"map", false, false, false, false, false, false, false, false, false, true},
        {"missing", false, false, false, false, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(layout->getSubBase(r.name) != nullptr, r.base);
        EXPECT_EQ(layout->getSubSprite(r.name) != nullptr, r.sprite);
        EXPECT_EQ(layout->getSubImageView(r.name) != nullptr, r.imageView);
        EXPECT_EQ(layout->getSubLayer(r.name) != nullptr, r.layer);
        EXPECT_EQ(layout->getSubButton(r.name) != nullptr, r.button);
        EXPECT_EQ(layout->getSubLabel(r.name) != nullptr, r.label);
        EXPECT_EQ(layout->getSubSkeleton(r.name) != nullptr, r.skeleton);
        EXPECT_EQ(layout->getSubParticle(r.name) != nullptr, r.particle);
        EXPECT_EQ(layout->getSubLayerJson(r.name) != nullptr, r.layerJson);
        EXPECT_EQ(layout->getSubTMXTiledMap(r.name) != nullptr, r.map);
        // The stand-in scroll layer is no KQScrollLayer.
        EXPECT_EQ(layout->getSubScrollLayer(r.name), nullptr);
    }
    // Null from a typed getter can mean "no such name" or "another class". "placeholder" is null
    // in all the columns above, so this line shows that it is registered and that its class is the
    // reason.
    EXPECT_NE(layout->getSubNode("placeholder"), nullptr);
}

TEST_F(LayoutTest, RegistryKeepsItsNodesAlive) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    Node* sprite = layout->getSubNode("sprite");
    // Removing the node from the tree drops the parent's reference, and clearing the pool next
    // drops any autoreleased one. What is left to keep the node alive is the registry, which is
    // the thing under test; without the clear, a pool reference could hide a registry that does
    // not retain.
    sprite->removeFromParentAndCleanup(true);
    AutoreleasePool::getInstance()->clear();
    // Still listed and alive: the registry holds it.
    EXPECT_EQ(layout->getSubNode("sprite"), sprite);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_GE(sprite->getReferenceCount(), 1u);
    EXPECT_EQ(layout->getSubSprite("sprite")->getSpriteFileName(), "images/red.png");
}

TEST_F(LayoutTest, ChildrenTakeZSlotsOnlyWhenBuilt) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    // "ghost" (editor only), "mystery" (unknown ctype) and "brokenParticle" (no file) take no slot.
    const std::vector<std::pair<std::string, int>> expected = {
        {"panel", 10},     {"sprite", 20},  {"placeholder", 30}, {"button", 40},    {"label", 50},
        {"skeleton", 60},  {"bmfont", 70},  {"scroll", 80},      {"list", 90},      {"page", 100},
        {"imageView", 110}, {"particle", 120}, {"nested", 130},  {"map", 140},      {"dup", 150},
        {"", 160}};
    // This has to stop the test on a mismatch, because the loop below indexes the children by the
    // length of the expected list.
    ASSERT_EQ(layout->getChildrenCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        Node* child = layout->getChildren().at(i);
        EXPECT_EQ(child->getName(), expected[i].first) << i;
        EXPECT_EQ(child->getLocalZOrder(), expected[i].second) << expected[i].first;
    }
    Node* panel = layout->getSubNode("panel");
    // Slots are counted anew under each parent. This "dup" is the panel's first child and gets 10,
    // while its namesake directly under the layout got 150 above.
    EXPECT_EQ(layout->getSubNode("dup")->getLocalZOrder(), 10);
    EXPECT_EQ(layout->getSubNode("panelChild")->getLocalZOrder(), 20);
    EXPECT_EQ(panel->getChildrenCount(), 2u);
}

// ---- keys of the entries ----

TEST_F(LayoutTest, GeneralKeysOfASprite) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    KQSprite* sprite = layout->getSubSprite("sprite");
    ASSERT_NE(sprite, nullptr);
    // Positions go through the two-decimal cut, which drops digits toward zero instead of
    // rounding. The result is a float, so it is compared with a tolerance.
    EXPECT_NEAR(sprite->getPositionX(), 12.34f, kEps);
    EXPECT_NEAR(sprite->getPositionY(), -12.34f, kEps);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->getRotationSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(sprite->getRotationSkewY(), 10.0f);  // 10.2 is within 0.25 of 10.0
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getTag(), 7);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_TRUE(sprite->isCascadeColorEnabled());
    EXPECT_TRUE(sprite->isCascadeOpacityEnabled());
    EXPECT_EQ(sprite->getUserString(), "hello");
    EXPECT_EQ(sprite->getAnimationActionTag(), 102);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getBlendFunc().src, 770u);
    EXPECT_EQ(sprite->getBlendFunc().dst, 1u);
    // "CallBackName": click-able, swallowing, no press effect, a touch rectangle over the image.
    EXPECT_TRUE(sprite->isClickAble());
    EXPECT_TRUE(sprite->isTouchSwallowsTouches());
    EXPECT_FALSE(sprite->getClickEffect());
    EXPECT_TRUE(sprite->isCustomizeTouchRectSet());
    EXPECT_TRUE(sprite->isCustomizeTouchRectInNodeSpace());
    EXPECT_EQ(sprite->getCustomizeTouchRect().size, Size(8, 8));
    // Saved as added to the parent.
    EXPECT_NEAR(sprite->getSavedPosition().x, 12.34f, kEps);
    EXPECT_EQ(sprite->getSavedOpacity(), 128);

    // Defaults of an entry with nothing but a type.
    Node* bare = layout->getSubNode("");
    // These are the fallbacks of the parse functions for missing keys: (0, 0) for position and
    // anchor point, 1 for scale and white for colour. The anchor matters most, because a sprite
    // made in code starts at (0.5, 0.5).
    EXPECT_EQ(bare->getPosition(), Vec2(0, 0));
    EXPECT_EQ(bare->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(bare->getScaleX(), 1.0f);
    EXPECT_EQ(bare->getColor(), Color3B::WHITE);
    EXPECT_EQ(bare->getOpacity(), 255);
    EXPECT_FALSE(KQBase::convertToKQBase(bare)->isClickAble());
}

TEST_F(LayoutTest, SkewYSnapsToXWithinAQuarterDegree) {
    // Y takes the value of X when the two differ by less than 0.25, in either direction. The bound
    // itself is excluded: 0 and -0.25 differ by exactly 0.25, which a float holds without error,
    // so Y stays -0.25, while 0.24 is pulled to 0. 10.2 becomes 10 and 10.3 stays.
    struct Case {
        float x, y, expectedY;
    } cases[] = {{10.0f, 10.2f, 10.0f}, {10.0f, 10.3f, 10.3f}, {10.0f, 9.8f, 10.0f}, {10.0f, 9.7f, 9.7f},
                 {0, 0.24f, 0}, {0, -0.25f, -0.25f}, {-30, -30.1f, -30}};
    for (const Case& c : cases) {
        char text[200];
        std::snprintf(text, sizeof text, R"({"RotationSkewX": %g, "RotationSkewY": %g})", c.x, c.y);
        cJSON* item = parse(text);
        // The option reader is called directly on a bare node, so no file, parent or timeline can
        // touch the rotation between reading and checking.
        RefPtr<KQLayerJson2x> layout = createWithInit<KQLayerJson2x>();
        Node* node = Node::create();
        layout->readJsonNodeOptionsGeneral(item, node, JSON_NODE_SPRITE);
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), c.x) << text;
        EXPECT_NEAR(node->getRotationSkewY(), c.expectedY, kEps) << text;
        cJSON_Delete(item);
    }
}

TEST_F(LayoutTest, PanelSizeClipAndBackgroundsInTheProtectedNode) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    KQLayer* panel = layout->getSubLayer("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(200, 100));
    EXPECT_FALSE(panel->isIgnoreAnchorPointForPosition());  // a layer anchored away from (0, 0)
    EXPECT_EQ(panel->getTag(), 11);
    EXPECT_TRUE(panel->isClipAreaEnabled());
    EXPECT_EQ(panel->getClipArea(), Rect(0, 0, 200, 100));
    // Frame 0 of the master timeline is shown over the entry's own position.
    EXPECT_EQ(panel->getPosition(), Vec2(300, 200));

    // Backgrounds live in the protected node and not among the normal children. That is why the
    // panel's child count stays at 2, the entries from the file, and why the backgrounds take none
    // of their z slots.
    ASSERT_TRUE(panel->hasProtectedNode());
    const Vector<Node>& backgrounds = panel->getProtectedNode()->getChildren();
    ASSERT_EQ(backgrounds.size(), 2u);
    auto* colour = dynamic_cast<LayerColor*>(backgrounds.at(0));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getTag(), KQLayerJson2x::kBackgroundTag);
    EXPECT_EQ(colour->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(colour->getOpacity(), 128);
    EXPECT_EQ(colour->getContentSize(), Size(200, 100));
    EXPECT_FALSE(colour->isIgnoreAnchorPointForPosition());
    // A centred anchor at half of 200 x 100, which is (100, 50), makes the colour layer cover the
    // panel exactly.
    EXPECT_EQ(colour->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(colour->getPosition(), Vec2(100, 50));
    EXPECT_EQ(colour->getLocalZOrder(), 0);
    auto* image = dynamic_cast<Sprite*>(backgrounds.at(1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTag(), KQLayerJson2x::kBackgroundTag);
    EXPECT_EQ(image->getPosition(), Vec2(100, 50));
    // The plain image is centred at its own 12 x 12 size and is not stretched over the panel. A
    // background with cap insets, as on "pages" in scroll.json, is a Scale9Sprite that fills the
    // whole area.
    EXPECT_EQ(image->getContentSize(), Size(12, 12));

    // The layout root is a plain layer without a background.
    EXPECT_EQ(layout->getContentSize(), Size(1363, 768));
    EXPECT_TRUE(layout->isIgnoreAnchorPointForPosition());
}

TEST_F(LayoutTest, LayoutOnlySpriteBecomesAPlainRegisteredNode) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    Node* node = layout->getSubNode("placeholder");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<Sprite*>(node), nullptr);
    // With no KQBase part there is no animation tag member to fill, so the number itself is stored
    // in the user data pointer. It is not an address and must not be dereferenced by code that
    // walks these nodes.
    EXPECT_EQ(KQBase::convertToKQBase(node), nullptr);
    EXPECT_EQ(node->getName(), "placeholder");
    EXPECT_EQ(node->getPosition(), Vec2(40, 50));
    EXPECT_EQ(node->getTag(), 8);
    // Without the mix-in, the action tag goes to the user data.
    EXPECT_EQ(reinterpret_cast<intptr_t>(node->getUserData()), 106);
    EXPECT_EQ(node->getParent(), layout);
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
}

TEST_F(LayoutTest, ButtonImagesTitleAndState) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    KQButton* button = layout->getSubButton("button");
    ASSERT_NE(button, nullptr);
    // The button remembers all three image names whatever its state. getSpriteFileName() then
    // tells which of them is on display.
    EXPECT_EQ(button->getNormalFileName(), "images/green.png");
    EXPECT_EQ(button->getSelectedFileName(), "images/blue.png");
    EXPECT_EQ(button->getDisabledFileName(), "images/red.png");
    EXPECT_EQ(button->getSpriteFileName(), "images/red.png");  // disabled: the disabled image shows
    // A pressed image unlike the normal one turns the press effect off.
    EXPECT_FALSE(button->getClickEffect());
    EXPECT_FALSE(button->getEffectOpacityEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->getCapInsets(), Rect(2, 2, 4, 4));
    ASSERT_NE(button->getTitleControl(), nullptr);
    EXPECT_EQ(button->getTitleControl()->getString(), "Go");
    EXPECT_EQ(button->getTitleControl()->getColor(), Color3B(0, 0, 255));
}

TEST_F(LayoutTest, ButtonPressEffectStaysWithoutADifferentPressedImage) {
    // name, pressed image, normal "Path" (null: no member), press effect kept
    struct Case {
        const char* pressed;
        const char* normal;
        bool effect;
    } cases[] = {
        {"images/blue.png", "images/green.png", false},
        {"images/green.png", "images/green.png", true},
        {"images/blue.png", "", false},  // an empty normal path still counts as a path
        {"images/blue.png", nullptr, true},
        {nullptr, "images/green.png", true},
    };
    for (const Case& c : cases) {
        // The text is put together by hand so that a null in the table leaves the whole member
        // out. An empty string writes the member with an empty path, and the reader treats these
        // two cases differently.
        std::string item = R"({"ctype": "ButtonObjectData")";
        if (c.pressed) item += std::string(R"(, "PressedFileData": {"Path": ")") + c.pressed + "\"}";
        if (c.normal) item += std::string(R"(, "NormalFileData": {"Path": ")") + c.normal + "\"}";
        item += "}";
        cJSON* json = parse(item);
        RefPtr<KQLayerJson2x> layout = createWithInit<KQLayerJson2x>();
        RefPtr<KQButton> button = KQButton::create();
        layout->readJsonNodeOptionsButton(json, button);
        EXPECT_EQ(button->getClickEffect(), c.effect) << item;
        cJSON_Delete(json);
    }
}

TEST_F(LayoutTest, LabelTakesItsColourAsTextColour) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    Label* label = layout->getSubLabel("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hello");
    EXPECT_EQ(label->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getColor(), Color3B::WHITE);  // the node keeps white
    // The size becomes the label's dimensions because the entry asks for a custom size. The next
    // test reads a size without that flag and gets (0, 0).
    EXPECT_EQ(label->getDimensions(), Size(120, 30));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::SHADOW);
    EXPECT_EQ(label->getShadowColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(label->getShadowOffset(), Size(3, -4));

    // A bitmap-font label does take the node colour.
    Label* bmfont = layout->getSubLabel("bmfont");
    ASSERT_NE(bmfont, nullptr);
    EXPECT_EQ(bmfont->getBMFontFilePath(), "fonts/simple.fnt");
    EXPECT_EQ(bmfont->getString(), "AB");
    EXPECT_EQ(bmfont->getColor(), Color3B(0, 255, 0));
}

TEST_F(LayoutTest, LabelFontOutlineAndAlignmentKeys) {
    // Several keys are left out on purpose: green and blue of the outline, the text, the vertical
    // alignment and "IsCustomSize". One read thus shows the values that are set next to the
    // fallbacks for those that are not.
    const char* text = R"({"FontResource": {"Path": "fonts/none.ttf"}, "FontSize": 22, "OutlineEnabled": true,
                          "OutlineColor": {"R": 9}, "OutlineSize": 3, "HorizontalAlignmentType": "HT_Left",
                          "Size": {"X": 50, "Y": 20}})";
    cJSON* item = parse(text);
    RefPtr<KQLayerJson2x> layout = createWithInit<KQLayerJson2x>();
    RefPtr<Label> label = Label::create();
    layout->readJsonNodeOptionsLabel(item, label);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/none.ttf");
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 22);
    // Only red is given. Missing colour parts read as 255, not 0, so the outline becomes (9, 255,
    // 255), and its alpha is full.
    EXPECT_EQ(label->getEffectColor(), Color4B(9, 255, 255, 255));
    EXPECT_EQ(label->getOutlineSize(), 3);
    // Any alignment value other than the centre one means right; absent means top.
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    // A size without "IsCustomSize" leaves the dimensions alone.
    EXPECT_EQ(label->getDimensions(), Size(0, 0));
    EXPECT_EQ(label->getString(), "");
    cJSON_Delete(item);
}

TEST_F(LayoutTest, SkeletonImageViewParticleMapAndNestedLayout) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);

    KQSkeletonAnimation* skeleton = layout->getSubSkeleton("skeleton");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getSkeletonDataFile(), "skeleton/kid.json");
    EXPECT_EQ(skeleton->getAtlasFile(), "skeleton/kid.atlas");
    EXPECT_EQ(skeleton->getAnimationName(0), "walk");
    EXPECT_FALSE(skeleton->isAnimationLoop(0));
    EXPECT_EQ(skeleton->getAnimationActionTag(), 103);

    KQSpriteImageView* view = layout->getSubImageView("imageView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(48, 24));
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_EQ(view->getCapInsets(), Rect(3, 3, 6, 6));

    ParticleSystemQuad* particle = layout->getSubParticle("particle");
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->getBlendFunc().src, 1u);
    EXPECT_EQ(particle->getBlendFunc().dst, 1u);
    EXPECT_NE(layout->getSubTMXTiledMap("map"), nullptr);

    // getSubLayerJson() returns the base class. The cast checks that the nested file was given to
    // the 2.x reader too, as the outer one was.
    auto* nested = dynamic_cast<KQLayerJson2x*>(layout->getSubLayerJson("nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getJsonFileName(), "nested.json");
    EXPECT_EQ(nested->getPosition(), Vec2(600, 400));
    EXPECT_EQ(nested->getAnimationActionTag(), 104);
    // The nested layout has its own timeline, separate from the one of the outer layout. Its 30
    // frames are the same as when nested.json is read alone, as a later test does.
    ASSERT_NE(nested->getActionTimeline(), nullptr);
    EXPECT_EQ(nested->getActionTimeline()->getDuration(), 30);
    EXPECT_NE(nested->getSubSprite("star"), nullptr);
}

TEST_F(LayoutTest, SkeletonComesFromTheDataCacheWhenItHoldsTheFile) {
    // The data has to be in the cache before the node is made. The lookup goes by the skeleton
    // file, so the different atlas name passed below does not cause a miss: the node shares the
    // cached data and merely records "other.atlas" as its atlas.
    KQSkeletonData* cached = KQSkeletonDataCache::getInstance()->addSkeletonData("skeleton/kid.json", "skeleton/kid.atlas");
    ASSERT_NE(cached, nullptr);
    RefPtr<KQLayerJson2x> layout = createWithInit<KQLayerJson2x>();
    RefPtr<Node> node = layout->createJsonNodeByType("s", JSON_NODE_SKELETON, "skeleton/kid.json", "other.atlas", false);
    auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(node.get());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getSharedSkeletonData(), cached);
    EXPECT_EQ(skeleton->getSkeletonDataFile(), "skeleton/kid.json");
    EXPECT_EQ(skeleton->getAtlasFile(), "other.atlas");
}

TEST_F(LayoutTest, NodeFactoryByType) {
    RefPtr<KQLayerJson2x> layout = createWithInit<KQLayerJson2x>();
    // Skeletons, particles and tile maps cannot be made without a file and give null for an empty
    // name. The other known types start empty, a nested layout included. JSON_NODE_NONE and the
    // numbers on either side of the known range, -1 and 14, give null.
    struct Case {
        int type;
        const char* file;
        bool horizontal;
        bool made;
    } cases[] = {
        {JSON_NODE_LAYER, "", false, true},       {JSON_NODE_SPRITE, "", false, true},
        {JSON_NODE_BUTTON, "", false, true},      {JSON_NODE_LABEL, "", false, true},
        {JSON_NODE_SKELETON, "", false, false},   {JSON_NODE_SKELETON, "skeleton/kid.json", false, true},
        {JSON_NODE_BMFONT, "", false, true},      {JSON_NODE_SCROLL, "", true, true},
        {JSON_NODE_LIST, "", false, true},        {JSON_NODE_PAGE, "", false, true},
        {JSON_NODE_IMAGE_VIEW, "", false, true},  {JSON_NODE_PARTICLE, "", false, false},
        {JSON_NODE_PARTICLE, "particles/burst.plist", false, true}, {JSON_NODE_LAYOUT, "", false, true},
        {JSON_NODE_TMX, "", false, false},        {JSON_NODE_TMX, "tmx/map.tmx", false, true},
        {JSON_NODE_NONE, "", false, false},       {14, "", false, false},
        {-1, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.file);
        std::string atlas = c.file;
        // A skeleton needs its atlas beside the data file, so the file name that serves as filler
        // for the other types would not do here.
        if (c.type == JSON_NODE_SKELETON && !atlas.empty()) atlas = "skeleton/kid.atlas";
        RefPtr<Node> node = layout->createJsonNodeByType("n", c.type, c.file, atlas, c.horizontal);
        // This stops the test when the result is not the expected one. A node that was rightly not
        // made is then skipped before the checks below use it.
        ASSERT_EQ(node != nullptr, c.made);
        if (!node) continue;
        // Both cascade flags are set by the factory itself, whatever the type, so nodes fade and
        // tint together with their parent even before any options are read.
        EXPECT_TRUE(node->isCascadeColorEnabled());
        EXPECT_TRUE(node->isCascadeOpacityEnabled());
        if (auto* fake = dynamic_cast<FakeScroll*>(node.get())) {
            EXPECT_EQ(fake->horizontal, c.horizontal);
        }
    }
    // The loop checks that something was made but not its class. These two are looked at again
    // because a plain layer or a plain sprite would have passed there.
    RefPtr<Node> nested = layout->createJsonNodeByType("n", JSON_NODE_LAYOUT, "", "", false);
    EXPECT_NE(dynamic_cast<KQLayerJson2x*>(nested.get()), nullptr);
    RefPtr<Node> view = layout->createJsonNodeByType("n", JSON_NODE_IMAGE_VIEW, "", "", false);
    EXPECT_NE(dynamic_cast<KQSpriteImageView*>(view.get()), nullptr);
}

// ---- scroll, list and page views ----

TEST_F(LayoutTest, ScrollListAndPageViewsAreSetUpAfterTheirChildren) {
    KQLayerJson* layout = load("scroll.json");
    ASSERT_NE(layout, nullptr);
    struct Row {
        const char* name;
        bool horizontal, paged, clip;
        size_t children;
        int locks;
    } rows[] = {
        {"vlist", false, false, true, 3, 1},   // gradient background: pinned
        {"hlist", true, false, false, 3, 0},
        {"vscroll", false, false, false, 3, 0},
        {"hscroll", true, false, false, 0, 0},  // "DirectionType" is not a scroll view's key
        {"pages", true, true, false, 2, 1},     // image background: pinned
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* fake = dynamic_cast<FakeScroll*>(layout->getSubNode(r.name));
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->horizontal, r.horizontal);
        EXPECT_EQ(fake->paged, r.paged);
        // A second call would set up the same children again, so the exact count matters and not
        // just that a call was made.
        EXPECT_EQ(fake->initCalls, 1);
        EXPECT_EQ(fake->initClip, r.clip);
        EXPECT_EQ(fake->childrenAtInit, r.children);
        EXPECT_EQ(fake->lockCalls, r.locks);
    }

    auto* vlist = layout->getSubLayer("vlist");
    // The background is found by its tag in the protected node. It is not one of the normal
    // children, so it is not counted in the column above.
    auto* gradient = dynamic_cast<LayerGradient*>(vlist->getProtectedNode()->getChildByTag(KQLayerJson2x::kBackgroundTag));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(gradient->getStartOpacity(), 200);
    EXPECT_EQ(gradient->getVector(), Vec2(0, -1));
    EXPECT_EQ(gradient->getContentSize(), Size(100, 100));

    auto* pages = layout->getSubLayer("pages");
    // The cap insets turn this background into a nine-part image, which is stretched to the full
    // 200 x 100 and centred at half of that.
    auto* nine = dynamic_cast<Scale9Sprite*>(pages->getProtectedNode()->getChildByTag(KQLayerJson2x::kBackgroundTag));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), Size(200, 100));
    EXPECT_EQ(nine->getCapInsets(), Rect(2, 2, 4, 4));
    EXPECT_EQ(nine->getPosition(), Vec2(100, 50));
}

TEST_F(LayoutTest, VerticalListLowersChildrenStandingAboveItsTop) {
    KQLayerJson* layout = load("scroll.json");
    ASSERT_NE(layout, nullptr);
    // The first child's top is 126 + 8 / 2 = 130: 30 above the list's height of 100.
    struct Row {
        const char* name;
        float shift;
    } rows[] = {{"v", 30}, {"h", 0}, {"s", 0}};
    // The same heights stand in three containers. Only the vertical list moves them, all by the
    // same 30, so the gaps remain: 126, 100 and 74 become 96, 70 and 44. The horizontal list and
    // the vertical scroll view leave them alone.
    for (const Row& r : rows) {
        const float ys[] = {126, 100, 74};
        for (int i = 0; i < 3; ++i) {
            std::string name = std::string(r.name) + std::to_string(i);
            KQSprite* item = layout->getSubSprite(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_FLOAT_EQ(item->getPositionY(), ys[i] - r.shift) << name;
            // The saved position has to move with the node. Otherwise putting an item back to its
            // saved place would lift it by 30 again.
            EXPECT_FLOAT_EQ(item->getSavedPosition().y, ys[i] - r.shift) << name;
        }
    }
}

TEST_F(LayoutTest, WithoutTheScrollLayerScrollEntriesAreDropped) {
    // Empty hooks leave the reader with nothing to make a scroll layer from. set() is static and
    // not tied to one layout, so it has to come before load(), because the hooks are needed while
    // the file is read.
    KQLayoutScrollHooks::set(KQLayoutScrollHooks());
    kqtest::LogCapture log;
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    // "scrollItem" is an ordinary entry below "scroll". It goes too, because a dropped entry takes
    // its whole subtree with it.
    for (const char* name : {"scroll", "scrollItem", "list", "page"}) EXPECT_EQ(layout->getSubNode(name), nullptr);
    // Scroll, list and page take no slots now, so the image view moves down by three steps of 10,
    // from 110 to 80.
    EXPECT_EQ(layout->getSubNode("imageView")->getLocalZOrder(), 80);
    EXPECT_TRUE(log.contains("no scroll layer", "KQUtils"));
}

TEST_F(LayoutTest, TheScrollLayerItselfIsBuiltForScrollListAndPageViews) {
    KQLayoutScrollHooks::reset();
    KQLayerJson* layout = load("scroll.json");
    ASSERT_NE(layout, nullptr);
    struct Row {
        const char* name;
        bool horizontal, paged;
        int items;
        float shift;  // of the first item
    } rows[] = {{"vlist", false, false, 3, 30}, {"hlist", true, false, 3, 0}, {"vscroll", false, false, 3, 0},
                {"hscroll", true, false, 0, 0},  {"pages", true, true, 2, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KQScrollLayer* scroll = layout->getSubScrollLayer(r.name);
        ASSERT_NE(scroll, nullptr);
        // Both getters have to lead to one object. The cast brings the two pointers to the same
        // type, so that the compiler adjusts the address where the base class needs it.
        EXPECT_EQ(static_cast<KQLayer*>(scroll), layout->getSubLayer(r.name));
        EXPECT_EQ(scroll->isHScrollbox(), r.horizontal);
        EXPECT_EQ(scroll->getIsPageScroll(), r.paged);
        EXPECT_TRUE(scroll->isBuiltFromSubNodes());
        ASSERT_EQ(scroll->getItemCount(), r.items);
        // The tags count up with the items, so this checks that the items keep the order of the
        // children and not just their number.
        for (int i = 0; i < r.items; ++i) EXPECT_EQ(scroll->getItem(i)->getContentNode()->getTag(), i);
    }
    // The list's items were lowered before they became items: the top one comes first.
    KQScrollLayer* vlist = layout->getSubScrollLayer("vlist");
    // 126 less the shift of 30. Had the children become items first and been lowered later, the
    // scroll layer would have been built from the old heights.
    EXPECT_FLOAT_EQ(vlist->getItem(0)->getContentNode()->getPositionY(), 96);
    EXPECT_EQ(vlist->getItem(0)->getContentNode(), layout->getSubNode("v0"));
    EXPECT_TRUE(vlist->isClipAreaEnabled());
    EXPECT_NE(vlist->getProtectedNode()->getChildByTag(KQScrollLayer::kPinnedBackgroundTag), nullptr);
    EXPECT_FLOAT_EQ(layout->getSubNode("h0")->getPositionY(), 126);

    KQLayerJson* main = load("main.json");
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->getSubScrollLayer("scroll"), nullptr);
    EXPECT_NE(main->getSubScrollLayer("page"), nullptr);
    EXPECT_EQ(main->getSubScrollLayer("panel"), nullptr);
    // With scroll, list and page built again, the image view is back in slot 110.
    EXPECT_EQ(main->getSubNode("imageView")->getLocalZOrder(), 110);
}

TEST_F(LayoutTest, ButtonsScrolledOutOfTheWindowTakeNoTap) {
    KQLayoutScrollHooks::reset();
    Scene* scene = kqtest::runScene();
    // A 300 x 100 window at (100, 100) with three buttons; the third stands beyond its right edge.
    KQLayerJson* layout = load("scroll_window.json");
    ASSERT_NE(layout, nullptr);
    // Taps are delivered through the running scene, so the layout has to be part of it before the
    // first one.
    scene->addChild(layout);
    KQScrollLayer* strip = layout->getSubScrollLayer("strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getItemCount(), 3);
    std::vector<std::string> clicks;
    // The callback copies "name", which points to a string literal and outlives the loop. "clicks"
    // is captured by reference and belongs to this test, so the callbacks must not run after it
    // ends. A null result would mean that the name is missing or cannot take clicks.
    for (const char* name : {"b0", "b1", "b2"})
        ASSERT_NE(layout->setSubNodeOnClick(name, [&clicks, name](Node*, KQTouchEvent*) { clicks.emplace_back(name); },
                                            1, 0, true),
                  nullptr);
    // The point is worked out from the button's position at the moment of the tap, so the same
    // call follows a button after the strip has scrolled.
    auto tapOn = [&](const char* name) {
        Node* button = layout->getSubNode(name);
        kqtest::tap(button->convertToWorldSpace(Vec2(button->getContentSize().width / 2, 20)));
    };
    kqtest::step();
    tapOn("b0");
    tapOn("b2");  // at its real place, outside the window
    // The window ends at x = 400, and the third button lies to the right of that. The tap hits the
    // button's own area, so the missing click is due to the window and not to a tap that went
    // astray.
    EXPECT_EQ(clicks, (std::vector<std::string>{"b0"}));

    // Scrolled to the end: the third stands inside the window, the first outside.
    strip->showLast(false, false);
    kqtest::step();
    // These two make sure that the scroll really took place: b2 now starts to the right of the
    // window's left edge at 100, and b0 has gone past it. Without them, a strip that did not move
    // would show up only as a puzzling click list.
    ASSERT_GT(layout->getSubNode("b2")->convertToWorldSpace(Vec2()).x, 100);
    ASSERT_LT(layout->getSubNode("b0")->convertToWorldSpace(Vec2(80, 0)).x, 100);
    // Forgets the click made before scrolling, so the list shows just the second round. The same
    // two taps now give the opposite result.
    clicks.clear();
    tapOn("b0");
    tapOn("b2");
    EXPECT_EQ(clicks, (std::vector<std::string>{"b2"}));
}

// ---- changing the registry ----

TEST_F(LayoutTest, ReplaceSubNodeTakesPlaceNameAndPickedProperties) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    RefPtr<Node> old = layout->getSubNode("sprite");
    old->setRotation(33);
    old->setScale(2.5f);
    old->setVisible(false);
    old->setSkewX(4);

    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // Each pass loads its own layout, since replacing changes both the registry and the tree.
        RefPtr<KQLayerJson> fresh = KQLayerJson::create("main.json");
        ASSERT_NE(fresh, nullptr);
        Node* before = fresh->getSubNode("sprite");
        // Rotation, scale, visibility and skew are changed after loading. The values found on the
        // replacement therefore have to come from the live node and not from its entry in the
        // file.
        before->setRotation(33);
        before->setScale(2.5f);
        before->setVisible(false);
        before->setSkewX(4);
        // Replacing drops the old node from both the tree and the registry. This reference keeps
        // it alive so that its parent can be checked afterwards.
        RefPtr<Node> oldRef = before;
        Sprite* replacement = Sprite::create();
        fresh->replaceSubNode("sprite", replacement, keep);
        EXPECT_EQ(fresh->getSubNode("sprite"), replacement);
        EXPECT_EQ(replacement->getParent(), fresh.get());
        EXPECT_EQ(oldRef->getParent(), nullptr);
        // Name, z order and tag are taken over in both passes, because they belong to the place in
        // the layout. The flag decides only about position, scale, rotation, opacity and colour.
        EXPECT_EQ(replacement->getName(), "sprite");
        EXPECT_EQ(replacement->getLocalZOrder(), 20);
        EXPECT_EQ(replacement->getTag(), 7);
        if (keep) {
            EXPECT_NEAR(replacement->getPositionX(), 12.34f, kEps);
            EXPECT_FLOAT_EQ(replacement->getScaleX(), 2.5f);
            EXPECT_FLOAT_EQ(replacement->getScaleY(), 2.5f);
            EXPECT_FLOAT_EQ(replacement->getRotation(), 33);
            EXPECT_EQ(replacement->getOpacity(), 128);
            EXPECT_EQ(replacement->getColor(), Color3B(200, 100, 50));
        } else {
            // Without the flag the new sprite keeps the values it was made with, so position and
            // opacity are the engine's defaults.
            EXPECT_EQ(replacement->getPosition(), Vec2(0, 0));
            EXPECT_EQ(replacement->getOpacity(), 255);
        }
        // Never the anchor point, skew or visibility.
        EXPECT_EQ(replacement->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(replacement->getSkewX(), 0);
        EXPECT_TRUE(replacement->isVisible());
    }
}

TEST_F(LayoutTest, ReplaceSubNodeDoesNothingWhenItCannot) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    Node* sprite = layout->getSubNode("sprite");
    const size_t children = layout->getChildrenCount();

    // The calls below refuse this node, so no parent or registry takes hold of it. The reference
    // keeps it valid from one attempt to the next.
    RefPtr<Node> other = Sprite::create();
    layout->replaceSubNode("missing", other, true);  // no such name
    layout->replaceSubNode("sprite", sprite, true);  // the same node
    layout->replaceSubNode("sprite", nullptr, true);
    RefPtr<Node> parented = Node::create();
    layout->getSubNode("panel")->addChild(parented);
    layout->replaceSubNode("sprite", parented, true);  // already in the tree elsewhere
    EXPECT_EQ(layout->getSubNode("sprite"), sprite);
    EXPECT_EQ(sprite->getParent(), layout);
    EXPECT_EQ(layout->getChildrenCount(), children);

    // The old node left the tree by other means: nothing happens.
    sprite->removeFromParent();
    // The new node gets its parent and place from the old one. An old node without a parent has no
    // place to hand on, so the registry is left alone too, and it goes on holding the detached
    // sprite.
    layout->replaceSubNode("sprite", other, true);
    EXPECT_EQ(layout->getSubNode("sprite"), sprite);
    EXPECT_EQ(other->getParent(), nullptr);
}

TEST_F(LayoutTest, RemoveAddAndSetSubNode) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    const int count = layout->getSubNodeCount();
    // Removal drops the references of the tree and the registry, so the test holds the node to
    // look at it afterwards. The second "dup" needs no such reference here, because its own entry
    // stays.
    RefPtr<Node> firstDup = layout->getSubNode("dup");
    Node* secondDup = layout->getSubNodeByIndex(17);

    layout->removeSubNode("dup", true);
    EXPECT_EQ(firstDup->getParent(), nullptr);
    EXPECT_EQ(layout->getSubNodeCount(), count - 1);
    EXPECT_EQ(layout->getSubNode("dup"), secondDup);  // the later entry is now the first
    layout->removeSubNode("missing", true);
    EXPECT_EQ(layout->getSubNodeCount(), count - 1);

    RefPtr<Node> extra = Node::create();
    // A name that exists is not replaced: the node is added at the end. The count is back at its
    // old value, and lookups by name still find the earlier entry.
    layout->addSubNode("dup", extra);
    EXPECT_EQ(layout->getSubNodeCount(), count);
    EXPECT_EQ(layout->getSubNode("dup"), secondDup);
    EXPECT_EQ(extra->getParent(), nullptr);  // the tree is not touched

    layout->setSubNode("dup", extra);  // the first entry of the name
    EXPECT_EQ(layout->getSubNode("dup"), extra);
    // The same node is now listed twice, once where the second "dup" was and once at the end.
    // setSubNode() changed the first match and left the added entry as it was.
    EXPECT_EQ(layout->getSubNodeByIndex(count - 1), extra);
    layout->setSubNode("brandNew", extra);  // a missing name is appended
    EXPECT_EQ(layout->getSubNodeCount(), count + 1);

    // An entry without a node is left in place.
    layout->setSubNode("brandNew", nullptr);
    // Removal does not take out an entry whose node is null. The count stays at count + 1 and the
    // name can still be found at the last index, which is count.
    layout->removeSubNode("brandNew", true);
    EXPECT_EQ(layout->getSubNodeCount(), count + 1);
    EXPECT_EQ(layout->getSubNodeIndexByKey("brandNew"), count);
}

TEST_F(LayoutTest, SetSubNodeOnClick) {
    KQLayerJson* layout = load("main.json");
    ASSERT_NE(layout, nullptr);
    // The placeholder is registered but has no KQBase part to take a click, so the result is null,
    // the same as for an unknown name. Callers have to test the result before using it.
    EXPECT_EQ(layout->setSubNodeOnClick("placeholder", [](Node*, KQTouchEvent*) {}, 1, 0, true), nullptr);
    EXPECT_EQ(layout->setSubNodeOnClick("missing", [](Node*, KQTouchEvent*) {}, 1, 0, true), nullptr);

    // 0 turns the press effect off and leaves the effect opacity at 255. 1 and 2 turn it on and
    // differ in how far the node fades: to 180 or to 200.
    struct Case {
        int effect;
        bool clickEffect;
        uint8_t opacity;
    } cases[] = {{0, false, 255}, {1, true, 180}, {2, true, 200}};
    for (const Case& c : cases) {
        RefPtr<KQLayerJson> fresh = KQLayerJson::create("main.json");
        // The last two arguments differ from the ones used above so that the checks can tell them
        // apart: -5 has to arrive as the touch priority, and false has to switch swallowing off.
        KQBase* base = fresh->setSubNodeOnClick("panelChild", [](Node*, KQTouchEvent*) {}, c.effect, -5, false);
        ASSERT_EQ(base, fresh->getSubBase("panelChild")) << c.effect;
        EXPECT_TRUE(base->isClickAble());
        EXPECT_EQ(base->getClickEffect(), c.clickEffect) << c.effect;
        EXPECT_EQ(base->getEffectOpacity(), c.opacity) << c.effect;
        EXPECT_FALSE(base->isTouchSwallowsTouches());
        EXPECT_EQ(base->getTouchPriority(), -5);
    }
}

TEST_F(LayoutTest, ReadingAgainRebuildsTheLayout) {
    RefPtr<KQLayerJson2x> layout = KQLayerJson2x::create("main.json");
    ASSERT_NE(layout, nullptr);
    const int count = layout->getSubNodeCount();
    const size_t children = layout->getChildrenCount();
    // Leaves an animation running on purpose. Reading the file again replaces the nodes it moves,
    // so the reader has to stop it, which the check for the timeline's action tag below confirms.
    layout->playAnimation("intro", false, true, nullptr, nullptr);
    ASSERT_TRUE(layout->initFromJsonFile("main.json"));
    // Equal counts show that the old entries and children were cleared first. Adding to them would
    // have doubled both numbers.
    EXPECT_EQ(layout->getSubNodeCount(), count);
    EXPECT_EQ(layout->getChildrenCount(), children);
    EXPECT_EQ(layout->getActionByTag(KQLayerJson2x::kTimelineTag), nullptr);

    // A different file in the same object must leave nothing of the first one behind: no names
    // from main.json, and the timeline of nested.json in place of the old one.
    ASSERT_TRUE(layout->initFromJsonFile("nested.json"));
    EXPECT_EQ(registryNames(layout), (std::vector<std::string>{"star", "dup"}));
    EXPECT_EQ(layout->getActionTimeline()->getDuration(), 30);
}

// ---- value parsing ----

TEST(LayoutValues, TwoDecimalCutIsDoneInFloat) {
    // value, result. Float arithmetic decides the cut: in double 0.29 would give 0.28 and
    // 0.53 would stay 0.53.
    struct Case {
        const char* value;
        float expected;
    } cases[] = {
        {"12.349", 12.34f}, {"-12.349", -12.34f}, {"0.29", 0.29f},  {"-0.29", -0.29f}, {"1.13", 1.13f},
        {"19.99", 19.99f},  {"0.53", 0.52f},      {"1.05", 1.04f},  {"2.675", 2.67f},  {"-0.009", 0.0f},
        {"100", 100.0f},    {"7", 7.0f},          {"1e10", 1e10f},  {"\"3.5\"", 9.0f}, {"true", 9.0f},
    };
    for (const Case& c : cases) {
        std::string text = std::string(R"({"v": )") + c.value + "}";
        cJSON* item = parse(text);
        // Compared exactly, without a tolerance, so a change in how the float arithmetic is done
        // shows up here.
        EXPECT_EQ(KQLayerJson2x::Json_getFloatRound2(item, "v", 9.0f), c.expected) << c.value;
        EXPECT_EQ(KQLayerJson2x::Json_getFloatRound2(item, "missing", 9.0f), 9.0f);
        cJSON_Delete(item);
    }
}

TEST(LayoutValues, PointsSizesScalesAnchorsColoursBlendsAndFiles) {
    cJSON* item = parse(R"({
        "position": {"x": 1.239, "Y": 2},  "Half": {"X": 5},
        "scale": {"scalex": 0.5},           "Anchor": {"ScaleY": 0.25},
        "Size": {"X": 10.5, "Y": 20},       "Colour": {"r": 10, "B": 30},
        "Blend": {"Src": 770},              "File": {"Path": "a.png"},  "Empty": {"Path": ""},
        "NoPath": {"Type": "Normal"}})");
    EXPECT_EQ(KQLayerJson2x::parseJsonPosition(item, "Position"), Vec2(1.23f, 2));  // keys ignore case
    // A half-filled object gets the fallback for the missing part alone: 0 for a position or an
    // anchor point, 1 for a scale.
    EXPECT_EQ(KQLayerJson2x::parseJsonPosition(item, "Half"), Vec2(5, 0));
    EXPECT_EQ(KQLayerJson2x::parseJsonPosition(item, "missing"), Vec2(0, 0));
    EXPECT_EQ(KQLayerJson2x::parseJsonScale(item, "Scale"), Vec2(0.5f, 1));
    EXPECT_EQ(KQLayerJson2x::parseJsonScale(item, "missing"), Vec2(1, 1));
    EXPECT_EQ(KQLayerJson2x::parseJsonAnchorPoint(item, "Anchor"), Vec2(0, 0.25f));
    EXPECT_EQ(KQLayerJson2x::parseJsonAnchorPoint(item, "missing"), Vec2(0, 0));
    bool present = false;
    // The flag tells a missing size from one that is really zero, as both read as (0, 0). It is
    // written on every call: here it goes from false to true, and for the missing key back to
    // false.
    EXPECT_EQ(KQLayerJson2x::parseJsonSize(item, "Size", &present), Size(10.5f, 20));
    EXPECT_TRUE(present);
    EXPECT_EQ(KQLayerJson2x::parseJsonSize(item, "missing", &present), Size(0, 0));
    EXPECT_FALSE(present);
    EXPECT_EQ(KQLayerJson2x::parseJsonColor(item, "Colour"), Color3B(10, 255, 30));
    EXPECT_EQ(KQLayerJson2x::parseJsonColor(item, "missing"), Color3B::WHITE);
    EXPECT_EQ(KQLayerJson2x::parseJsonBlendFunc(item, "Blend").src, 770u);
    // The fallback depends on what is missing. An object without "Dst" gets 771 for it, while a
    // missing object gives a source of 1.
    EXPECT_EQ(KQLayerJson2x::parseJsonBlendFunc(item, "Blend").dst, 771u);
    EXPECT_EQ(KQLayerJson2x::parseJsonBlendFunc(item, "missing").src, 1u);
    EXPECT_EQ(KQLayerJson2x::parseJsonFilePath(item, "File"), "a.png");
    // An empty path, an object without "Path" and a missing object all read as the empty string.
    // Code that has to tell them apart must look at the member itself.
    for (const char* none : {"Empty", "NoPath", "missing"}) EXPECT_EQ(KQLayerJson2x::parseJsonFilePath(item, none), "");
    cJSON_Delete(item);
}

TEST(LayoutValues, AlignmentKeys) {
    // A missing key means left or top. A key that is present but is not the centre string means
    // right or bottom, and this includes a number and even null, as the last row shows.
    struct Case {
        const char* json;
        TextHAlignment h;
        TextVAlignment v;
    } cases[] = {
        {"{}", TextHAlignment::LEFT, TextVAlignment::TOP},
        {R"({"HorizontalAlignmentType": "HT_Center", "VerticalAlignmentType": "VT_Center"})", TextHAlignment::CENTER,
         TextVAlignment::CENTER},
        {R"({"HorizontalAlignmentType": "HT_Right", "VerticalAlignmentType": "VT_Bottom"})", TextHAlignment::RIGHT,
         TextVAlignment::BOTTOM},
        {R"({"HorizontalAlignmentType": 1, "VerticalAlignmentType": null})", TextHAlignment::RIGHT,
         TextVAlignment::BOTTOM},
    };
    for (const Case& c : cases) {
        cJSON* item = parse(c.json);
        EXPECT_EQ(KQLayerJson2x::parseJsonTextHAlignment(item), c.h) << c.json;
        EXPECT_EQ(KQLayerJson2x::parseJsonTextVAlignment(item), c.v) << c.json;
        cJSON_Delete(item);
    }
}

TEST(LayoutValues, JsonBoolIsTrueOnlyForTheLiteralTrue) {
    cJSON* item = parse(R"({"t": true, "f": false, "one": 1, "text": "true", "nil": null, "obj": {}, "TRUE": false})");
    // The default is used for a missing key and for nothing else. A key that is present with 1,
    // "true", null or an object gives false even when the default is true.
    struct Case {
        const char* key;
        bool def;
        bool expected;
    } cases[] = {{"t", false, true},    {"f", true, false},    {"one", true, false},  {"text", true, false},
                 {"nil", true, false},  {"obj", true, false},  {"missing", true, true}, {"missing", false, false},
                 {"T", false, true}};  // first match, case ignored
    for (const Case& c : cases) EXPECT_EQ(KQLayerJson::Json_getBool(item, c.key, c.def), c.expected) << c.key;
    cJSON_Delete(item);
}

TEST(LayoutValues, JsonItemAtCountsChildren) {
    cJSON* item = parse(R"({"list": ["a", "b", "c"], "object": {"x": 1, "y": 2}, "number": 5})");
    const cJSON* list = jsonItem(item, "list");
    struct Case {
        int index;
        const char* expected;
    } cases[] = {{0, "a"}, {2, "c"}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        // Children are counted from 0, and an index outside the list gives null. A null item is
        // compared below as an empty string, so a wrong result fails the check instead of crashing
        // the test.
        const cJSON* at = KQLayerJson::Json_getItemAt(list, c.index);
        if (c.expected)
            EXPECT_STREQ(at ? at->valuestring : "", c.expected) << c.index;
        else
            EXPECT_EQ(at, nullptr) << c.index;
    }
    // The members of an object are counted like the elements of an array, in file order, so index
    // 1 is "y". A number has no children and gives null.
    EXPECT_STREQ(KQLayerJson::Json_getItemAt(jsonItem(item, "object"), 1)->string, "y");
    EXPECT_EQ(KQLayerJson::Json_getItemAt(jsonItem(item, "number"), 0), nullptr);
    EXPECT_EQ(KQLayerJson::Json_getItemAt(nullptr, 0), nullptr);
    cJSON_Delete(item);
}

TEST(LayoutValues, NodeTypeFromCtype) {
    // Plain numbers are used here, so a change to the values behind the type names is noticed.
    // Three names share type 1 and two share type 2. The value is matched with its case, unlike
    // the keys. A ctype that is unknown, not a string or missing gives 0, as does an item that is
    // an array.
    struct Case {
        const char* json;
        int type;
    } cases[] = {
        {R"({"ctype": "PanelObjectData"})", 1},      {R"({"ctype": "LayerObjectData"})", 1},
        {R"({"ctype": "SingleNodeObjectData"})", 1}, {R"({"ctype": "SpriteObjectData"})", 2},
        {R"({"ctype": "RHSpriteObjectData"})", 2},   {R"({"ctype": "ButtonObjectData"})", 3},
        {R"({"ctype": "TextObjectData"})", 4},       {R"({"ctype": "RHSpineObjectData"})", 5},
        {R"({"ctype": "TextBMFontObjectData"})", 6}, {R"({"ctype": "ScrollViewObjectData"})", 7},
        {R"({"ctype": "ListViewObjectData"})", 8},   {R"({"ctype": "PageViewObjectData"})", 9},
        {R"({"ctype": "ImageViewObjectData"})", 10}, {R"({"ctype": "ParticleObjectData"})", 11},
        {R"({"ctype": "ProjectNodeObjectData"})", 12}, {R"({"ctype": "GameMapObjectData"})", 13},
        {R"({"ctype": "spriteobjectdata"})", 0},     {R"({"ctype": 2})", 0},
        {R"({"Name": "x"})", 0},                     {R"([])", 0},
    };
    for (const Case& c : cases) {
        cJSON* item = parse(c.json);
        EXPECT_EQ(KQLayerJson2x::getJsonNodeType(item), c.type) << c.json;
        cJSON_Delete(item);
    }
}

// ---- bad files and nesting ----

TEST_F(LayoutTest, FilesThatCannotBeBuiltGiveNullWithALogLine) {
    kqtest::TempDir dir;
    // A null text names a file used as it stands; the others are written to the temporary folder
    // first. "flat.json" has one "Content" level where the reader needs two, and
    // "string_data.json" has the right path but a string where the root object should be.
    struct Case {
        const char* file;
        const char* text;  // null: a fixture
    } cases[] = {
        {"missing.json", nullptr},
        {"malformed.json", nullptr},
        {"no_object_data.json", nullptr},
        {"empty.json", ""},
        {"array.json", "[1, 2, 3]"},
        {"no_content.json", R"({"Name": "x"})"},
        {"flat.json", R"({"Content": {"ObjectData": {"ctype": "LayerObjectData"}}})"},
        {"string_data.json", R"({"Content": {"Content": {"ObjectData": "LayerObjectData"}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = c.file;
        if (c.text) {
            file = dir.file(c.file);
            kqtest::writeFile(file, c.text);
        }
        // A new capture for each case, started after the file is written, so that a line logged
        // for an earlier file cannot satisfy the check for this one.
        kqtest::LogCapture log;
        EXPECT_EQ(KQLayerJson::create(file), nullptr);
        EXPECT_FALSE(log.lines().empty());
        bool tagged = false;
        for (const auto& line : log.lines()) tagged = tagged || line.tag == "KQUtils";
        EXPECT_TRUE(tagged);
    }
    for (const char* text : {R"({"widgetTree": {}})", R"({"WidgetTree": 0})", R"({"Content": {}})"}) {
        cJSON* tree = parse(text);
        // The presence of the key decides, whatever its value and the case of its first letter: 0
        // counts as much as an object. The search text leaves that letter out so that it matches
        // both spellings.
        EXPECT_EQ(KQLayerJson::isJson1x(tree), std::string(text).find("idgetTree") != std::string::npos) << text;
        cJSON_Delete(tree);
    }
}

TEST_F(LayoutTest, ARootOfUnknownTypeReadsItsChildrenIntoTheLayout) {
    kqtest::TempDir dir;
    const std::string file = dir.file("odd_root.json");
    // The root's ctype is one the reader does not know. For a child this would drop the entry with
    // its subtree, but at the root the children are still read and hang directly under the layout.
    kqtest::writeFile(file, R"({"Content": {"Content": {"ObjectData": {"ctype": "NodeObjectData", "Name": "r",
        "Tag": 5, "Children": [{"ctype": "SpriteObjectData", "Name": "child"}]}}}})");
    KQLayerJson* layout = load(file);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(registryNames(layout), (std::vector<std::string>{"child"}));
    EXPECT_EQ(layout->getSubNode("child")->getParent(), layout);
    EXPECT_NE(layout->getTag(), 5);  // nothing of the root entry applied
    EXPECT_EQ(layout->getActionTimeline(), nullptr);
}

TEST_F(LayoutTest, ALayoutThatIncludesItselfStops) {
    for (const char* file : {"self_nest.json", "cycle_a.json"}) {
        SCOPED_TRACE(file);
        kqtest::LogCapture log;
        KQLayerJson* layout = load(file);
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(log.contains("includes itself", "KQUtils"));
        // Counts the layouts along the chain by stepping into the first nested layout found in
        // each registry. The walk ends at one that holds no further layout, so a reader that went
        // on opening files would give a larger number.
        int depth = 0;
        for (KQLayerJson* at = layout; at; ++depth) {
            KQLayerJson* next = nullptr;
            for (int i = 0; i < at->getSubNodeCount() && !next; ++i)
                next = dynamic_cast<KQLayerJson*>(at->getSubNodeByIndex(i));
            at = next;
        }
        // self_nest: the layout and one empty nested layout; cycle_a: a, b and an empty a.
        EXPECT_EQ(depth, std::string(file) == "self_nest.json" ? 2 : 3);
    }
}

TEST_F(LayoutTest, NestingStopsAtTheDepthLimit) {
    kqtest::TempDir dir;
    // A few files more than the limit allows, so the chain is cut by the limit and not by its own
    // end. The last file points to one that is not written, but the reader stops before it gets
    // there. All the file names differ, so the check for a layout that includes itself cannot end
    // the chain either.
    const int files = KQLayerJson::kMaxNestingDepth + 4;
    for (int i = 0; i < files; ++i) {
        std::string text = R"({"Content": {"Content": {"ObjectData": {"ctype": "LayerObjectData", "Children": [)"
                           R"({"ctype": "ProjectNodeObjectData", "Name": "inner", "FileData": {"Path": ")" +
                           dir.file("level" + std::to_string(i + 1) + ".json") + R"("}}]}}}})";
        kqtest::writeFile(dir.file("level" + std::to_string(i) + ".json"), text);
    }
    kqtest::LogCapture log;
    KQLayerJson* layout = load(dir.file("level0.json"));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(log.contains("nested deeper", "KQUtils"));
    // The outer file is not counted, because the walk starts at its "inner" child. A nested layout
    // that was made but not read has no file name and is left out, so the number of files read
    // below the first one has to equal the limit.
    int read = 0;
    for (KQLayerJson* at = layout->getSubLayerJson("inner"); at; at = at->getSubLayerJson("inner"))
        if (!at->getJsonFileName().empty()) ++read;
    EXPECT_EQ(read, KQLayerJson::kMaxNestingDepth);
}
