// The framework layer: content rectangles, scissor clips on the headless context (one
// view pixel is two design units, the viewport starts 8 pixels up), the protected node's
// draw order and life cycle, image forwarding to framework children, clone, and the
// tiled layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/kq_hosts.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layers/kq_layer_tile.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_capture_state.h"

using namespace engine;
using kqtest::describe;
using kqtest::near;

// A macro rather than a function, so a failure is reported at the calling line. The arguments are
// expanded several times, so pass plain values without side effects. The message with the actual
// colour is built when the check fails.
#define EXPECT_PIXEL(px, x, y, color) \
    EXPECT_TRUE(near((px).at(x, y), color)) << "at (" << (x) << ", " << (y) << "): " << describe((px).at(x, y))

namespace {

// Expected wherever nothing was drawn, so a black pixel in the clip tests proves that a fill was
// cut there.
const Color4B kBlack(0, 0, 0, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// A framework sprite of w x h design units with its anchor at the bottom left.
KQSprite* box(float x, float y, float w, float h) {
    // A zero anchor makes the position the bottom left corner, so box(10, 10, 20, 20) covers 10 to
    // 30 on both axes of its parent. The content rectangle tests rely on this, and so does the
    // fact that this is a framework node, which plain sprites are not.
    KQSprite* s = KQSprite::create();
    s->setTextureRect(Rect(0, 0, w, h));
    s->setAnchorPoint(Vec2::ZERO);
    s->setPosition(x, y);
    return s;
}

KQLayer* layer(float x, float y, float w, float h) {
    // The position acts as the bottom left corner: a layer at (4, 4) with a clip starting at (2,
    // 2) in its own space clips from world (6, 6).
    KQLayer* l = KQLayer::create();
    l->setContentSize(Size(w, h));
    l->setPosition(x, y);
    return l;
}

Sprite* named(const std::string& name) {
    // A plain engine sprite, not a framework one, so content rectangles skip it. The name is what
    // recordedOwners() later reports for its draw command.
    Sprite* s = Sprite::create();
    s->setTextureRect(Rect(0, 0, 4, 4));
    s->setName(name);
    return s;
}

std::vector<std::string> recordedOwners() {
    // Lists the owners in the order the renderer recorded their commands, with "?" for a command
    // that has no owner. Recording must be switched on before the frame, and the record cleared
    // between frames that are compared separately.
    std::vector<std::string> names;
    for (const RenderCommand* c : Renderer::getInstance()->recorded())
        names.push_back(c->getOwner() ? c->getOwner()->getName() : std::string("?"));
    return names;
}

// 64 x 80 pixels showing a 32 x 32 design: two pixels a unit, viewport (0, 8, 64, 64).
bool attachShowAllScreen() {
    // SHOW_ALL takes the smaller of 64 / 32 and 80 / 32, so the scale is 2 and the 16 spare rows
    // split into 8 below and 8 above. Design point (x, y) therefore lands on pixel (2x, 8 + 2y),
    // the formula behind the pixel numbers in the clip tests. Without a context it returns false
    // before touching the director, so callers must assert on the result.
    GLContext* context = kqtest::makeGLContext(64, 80);
    if (!context) return false;
    GLView* view = GLView::createWithRect("test", Rect(0, 0, 64, 80));
    view->setDesignResolutionSize(32, 32, ResolutionPolicy::SHOW_ALL);
    Director::getInstance()->setOpenGLView(view);
    Director::getInstance()->setGLContext(context);
    return true;
}

// Makes a plain child, which is drawn and clipped like any other but does not count towards a
// framework layer's content rectangle. z decides whether it is drawn before or after its siblings.
LayerColor* fill(Node* parent, const Color4B& color, float x, float y, float w, float h, int z = 0) {
    LayerColor* l = LayerColor::create(color, w, h);
    l->setPosition(x, y);
    parent->addChild(l, z);
    return l;
}

// Reads the scissor state when the renderer reaches it.
class ScissorProbe : public Node {
public:
    static ScissorProbe* create() { return createWithInit<ScissorProbe>(); }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        // Runs after draw() has returned and uses the node through this, so the probe must outlive
        // the frame's rendering.
        _command.func = [this] {
            box = Renderer::getScissorBox();
            on = Renderer::isScissorEnabled();
        };
        renderer->addCommand(&_command);
    }
    Rect box;
    bool on = false;

private:
    // A member, not a local, because the renderer is handed its address and uses it after draw()
    // returns.
    CustomCommand _command;
};

}  // namespace

// ---- content rectangle ----

TEST(KQLayerRect, ContentRectangleTable) {
    // One case: build returns a layer that has no parent yet, and world is the content rectangle
    // expected once the loop has put it into a scene.
    struct Row {
        const char* name;
        std::function<KQLayer*(Scene*)> build;
        Rect world;
    };
    const std::vector<Row> rows = {
        {"NoChildrenGivesItsOwnRect", [](Scene*) { return layer(100, 100, 50, 40); }, Rect(100, 100, 50, 40)},
        {"OneFrameworkChildWhateverTheLayersSize",
         [](Scene*) {
             KQLayer* l = layer(0, 0, 500, 500);
             l->addChild(box(10, 10, 20, 20));
             return l;
         },
         Rect(10, 10, 20, 20)},
        {"PlainChildrenAreIgnored",
         [](Scene*) {
             KQLayer* l = layer(0, 0, 500, 500);
             l->addChild(named("plain"));
             l->addChild(box(10, 10, 20, 20));
             fill(l, kRed, -50, -50, 300, 300);
             return l;
         },
         Rect(10, 10, 20, 20)},
        {"OnlyPlainChildrenGiveItsOwnRect",
         [](Scene*) {
             KQLayer* l = layer(5, 5, 50, 40);
             fill(l, kRed, -50, -50, 300, 300);
             return l;
         },
         Rect(5, 5, 50, 40)},
        {"InvisibleFrameworkChildStillCounts",
         [](Scene*) {
             // The union of (10, 10, 20, 20) and (40, 0, 5, 5) runs from 10 to 45 across and 0 to
             // 30 up, giving (10, 0, 35, 30). If the hidden sprite were skipped, the result would
             // be (40, 0, 5, 5).
             KQLayer* l = layer(0, 0, 500, 500);
             KQSprite* hidden = box(10, 10, 20, 20);
             hidden->setVisible(false);
             l->addChild(hidden);
             l->addChild(box(40, 0, 5, 5));
             return l;
         },
         Rect(10, 0, 35, 30)},
        {"NestedLayersUniteThroughTheirChildren",
         [](Scene*) {
             // The inner layer's own 500 x 500 size plays no part. Its child lies at world (110,
             // 10, 20, 20), and uniting that with (0, 0, 5, 5) gives 130 x 30 from the origin.
             KQLayer* outer = layer(0, 0, 500, 500);
             KQLayer* inner = layer(100, 0, 500, 500);
             inner->addChild(box(10, 10, 20, 20));
             outer->addChild(inner);
             outer->addChild(box(0, 0, 5, 5));
             return outer;
         },
         Rect(0, 0, 130, 30)},
        {"ScaledLayerCarriesChildrenIntoWorld",
         [](Scene*) {
             KQLayer* l = layer(100, 0, 50, 50);
             // With the anchor moved to the bottom left, scaling pivots on the layer's position: x
             // is 100 + 2 * 10 = 120, y is 2 * 10 = 20, and the 20 unit sides become 40.
             l->setScale(2);
             l->setIgnoreAnchorPointForPosition(false);
             l->setAnchorPoint(Vec2::ZERO);
             l->addChild(box(10, 10, 20, 20));
             return l;
         },
         Rect(120, 20, 40, 40)},
        {"TiledLayerSeedsItsWholeArea",
         [](Scene*) {
             // Three tiles across and two up, each 4 x 4, make 12 x 8, moved right by the
             // position.
             KQLayerTile* tiles = KQLayerTile::create("tile.png", 2, 3, 2);
             tiles->setPosition(10, 0);
             return static_cast<KQLayer*>(tiles);
         },
         Rect(10, 0, 12, 8)},
    };
    // Must come before the loop, because the tiled row loads its image when its builder runs. The
    // table itself only stores the builders.
    kqtest::useToolkitFixtures();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene for each row keeps one case's nodes out of the next one's measurements.
        Scene* scene = Scene::create();
        KQLayer* l = row.build(scene);
        ASSERT_NE(l, nullptr);
        scene->addChild(l);
        EXPECT_EQ(l->getContentRectInWorld(), row.world);
        EXPECT_EQ(l->getContentScaleSize(), row.world.size);
        // The node-space rectangle must be the world one taken back through the layer's transform.
        // For the scaled row (120, 20, 40, 40) returns to (10, 10, 20, 20).
        Rect inNode = RectApplyAffineTransform(row.world, l->getWorldToNodeAffineTransform());
        EXPECT_EQ(l->getContentRectInNode(), inNode);
    }
}

TEST(KQLayerRect, TiledLayerMeasuresItsTiles) {
    kqtest::useToolkitFixtures();
    KQLayerTile* tiles = KQLayerTile::create("tile.png", 2, 3, 2);
    ASSERT_NE(tiles, nullptr);
    EXPECT_FLOAT_EQ(tiles->getOneTileWidth(), 4);
    EXPECT_FLOAT_EQ(tiles->getOneTileHeight(), 4);
    EXPECT_FLOAT_EQ(tiles->getTileWidth(), 12);
    EXPECT_FLOAT_EQ(tiles->getTileHeight(), 8);
    EXPECT_EQ(tiles->getTileSpriteFileName(), "tile.png");
    ASSERT_EQ(tiles->getChildrenCount(), 1u);
    // The tiles are not direct children: they sit in one batch node, which is the layer's single
    // child.
    Node* batch = tiles->getChildren().at(0);
    ASSERT_EQ(batch->getChildrenCount(), 6u);
    // The last of the six is in the third column and second row, so it starts at (2 * 4, 1 * 4).
    EXPECT_EQ(batch->getChildren().at(5)->getPosition(), Vec2(8, 4));
    // A missing image and a zero count both make creation fail with null instead of giving an
    // empty layer, so callers must check the result.
    EXPECT_EQ(KQLayerTile::create("missing.png", 1, 1, 1), nullptr);
    EXPECT_EQ(KQLayerTile::create("tile.png", 1, 0, 1), nullptr);
}

// ---- clips on the screen ----

TEST(KQLayerClip, SingleClipInOwnSpaceAndLaterSiblingsUnclipped) {
    ASSERT_TRUE(attachShowAllScreen());
    Scene* scene = Scene::create();
    KQLayer* clipped = layer(4, 4, 20, 20);
    clipped->setClipArea(Rect(2, 2, 8, 6), false);  // world (6, 6, 8, 6): pixels x [12, 28), y [20, 32)
    // Larger than the clip on every side, covering world (0, 0) to (32, 32), so any black pixel
    // here comes from the clip and not from the edge of the fill.
    fill(clipped, kRed, -4, -4, 32, 32);
    scene->addChild(clipped);
    fill(scene, kBlue, 20, 20, 4, 4, 1);  // pixels x [40, 48), y [48, 56)
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(kqtest::kFrame);

    kqtest::Pixels px = kqtest::readScreen();
    // Samples lie just inside and just outside the edges: 27 is the last column drawn and 28 the
    // first one cut, 31 the last row and 32 the first above it.
    EXPECT_PIXEL(px, 13, 21, kRed);
    EXPECT_PIXEL(px, 27, 31, kRed);
    EXPECT_PIXEL(px, 11, 25, kBlack);
    EXPECT_PIXEL(px, 28, 25, kBlack);
    EXPECT_PIXEL(px, 20, 19, kBlack);
    EXPECT_PIXEL(px, 20, 14, kBlack);  // inside the area only if the viewport origin were ignored
    EXPECT_PIXEL(px, 20, 32, kBlack);
    EXPECT_PIXEL(px, 44, 52, kBlue);   // the later sibling draws outside the clip
    // The stored rectangle is in screen pixels, viewport origin included: x 2 * 6, y 8 + 2 * 6,
    // size 2 * 8 by 2 * 6.
    EXPECT_EQ(clipped->getScissorRect(), Rect(12, 20, 16, 12));

    // Switching the clip off is enough to uncover the whole fill. Pixel (4, 12) is design point
    // (2, 2), which lay outside the clip before.
    clipped->setClipEnabled(false);
    Director::getInstance()->step(kqtest::kFrame);
    px = kqtest::readScreen();
    EXPECT_PIXEL(px, 4, 12, kRed);
}

TEST(KQLayerClip, NestedClipsDrawInTheIntersectionAndRestoreTheOuterBox) {
    ASSERT_TRUE(attachShowAllScreen());
    Scene* scene = Scene::create();
    KQLayer* outer = layer(0, 0, 32, 32);
    outer->setClipArea(Rect(4, 4, 16, 16), false);  // pixels x [8, 40), y [16, 48)
    KQLayer* inner = layer(0, 0, 32, 32);
    inner->setClipArea(Rect(12, 12, 16, 16), true);  // pixels x [24, 56), y [32, 64)
    fill(inner, kRed, 0, 0, 32, 32);
    outer->addChild(inner);
    // Covers pixels x [8, 20), y [16, 76) when uncut, so row 30 shows that the outer box was
    // restored and row 60 that it is still limiting.
    fill(outer, kGreen, 4, 4, 6, 30, 1);  // after the inner clip: cut by the outer box only
    scene->addChild(outer);
    fill(scene, kBlue, 28, 0, 4, 4, 1);  // pixels x [56, 64), y [8, 16): after every clip
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(kqtest::kFrame);

    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 30, 40, kRed);    // both areas
    EXPECT_PIXEL(px, 39, 47, kRed);
    EXPECT_PIXEL(px, 50, 40, kBlack);  // the inner area outside the outer one
    EXPECT_PIXEL(px, 30, 56, kBlack);
    EXPECT_PIXEL(px, 30, 24, kBlack);  // the outer area outside the inner one
    EXPECT_PIXEL(px, 12, 30, kGreen);  // the outer box is back after the inner clip
    EXPECT_PIXEL(px, 12, 60, kBlack);  // and still cuts
    EXPECT_PIXEL(px, 60, 12, kBlue);   // no scissor after the outer clip
    // The inner layer stores the intersection, not its own area: x [24, 40) and y [32, 48), hence
    // 16 x 16.
    EXPECT_EQ(inner->getScissorRect(), Rect(24, 32, 16, 16));
}

TEST(KQLayerClip, DisjointNestedClipsDrawNothingInside) {
    ASSERT_TRUE(attachShowAllScreen());
    Scene* scene = Scene::create();
    KQLayer* outer = layer(0, 0, 32, 32);
    outer->setClipArea(Rect(0, 0, 8, 8), false);  // pixels x [0, 16), y [8, 24)
    // The z of -1 draws this before the inner layer, so it shows that the outer clip works before
    // the empty one begins.
    fill(outer, kBlue, 0, 0, 32, 32, -1);
    KQLayer* inner = layer(0, 0, 32, 32);
    // Alone this would be pixels x [40, 56), y [48, 64), which shares nothing with the outer box.
    // An empty intersection has to cut everything. Treating it as no clip at all would paint pixel
    // (48, 56) red.
    inner->setClipArea(Rect(20, 20, 8, 8), true);
    fill(inner, kRed, 0, 0, 32, 32);
    outer->addChild(inner);
    scene->addChild(outer);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(kqtest::kFrame);

    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 4, 12, kBlue);
    EXPECT_PIXEL(px, 15, 23, kBlue);
    EXPECT_PIXEL(px, 48, 56, kBlack);
    EXPECT_PIXEL(px, 30, 40, kBlack);
    // A disjoint pair is stored as the zero rectangle, not as one with negative sides.
    EXPECT_EQ(inner->getScissorRect(), Rect::ZERO);
}

TEST(KQLayerClip, CaptureReusesTheLastNormalRectangleShiftedByTheOffset) {
    ASSERT_TRUE(attachShowAllScreen());
    Scene* scene = Scene::create();
    KQLayer* clipped = layer(4, 4, 20, 20);
    clipped->setClipArea(Rect(2, 2, 8, 6), false);
    ScissorProbe* probe = ScissorProbe::create();
    clipped->addChild(probe);
    scene->addChild(clipped);
    Director::getInstance()->runWithScene(scene);
    // This normal frame has to come first: it stores the rectangle that the capture frames below
    // reuse.
    Director::getInstance()->step(kqtest::kFrame);
    EXPECT_TRUE(probe->on);
    EXPECT_EQ(probe->box, Rect(12, 20, 16, 12));

    // The layer moves, yet a capture keeps the rectangle of the last normal frame.
    clipped->setPosition(10, 10);
    // These are static and shared by every layer, so the capture flag is cleared again before the
    // last step of this test.
    KQUtils::s_isCaptureScreen = true;
    KQUtils::s_isCaptureScreenOffset = Vec2(3, 5);
    KQUtils::s_isCaptureScreenFrameSize = false;
    Director::getInstance()->step(kqtest::kFrame);
    EXPECT_EQ(probe->box, Rect(9, 11, 8, 6));  // (12 - 0) / 2 + 3, (20 - 8) / 2 + 5, 16 / 2, 12 / 2
    // With the frame size flag the viewport origin is still taken off and the offset added, but
    // the division by the scale is left out: 12 - 0 + 3 = 15, 20 - 8 + 5 = 17, and the size stays
    // 16 x 12.
    KQUtils::s_isCaptureScreenFrameSize = true;
    Director::getInstance()->step(kqtest::kFrame);
    EXPECT_EQ(probe->box, Rect(15, 17, 16, 12));
    // Capture frames must leave the stored rectangle alone. Otherwise the second capture would
    // have shifted an already shifted one.
    EXPECT_EQ(clipped->getScissorRect(), Rect(12, 20, 16, 12));

    KQUtils::s_isCaptureScreen = false;
    Director::getInstance()->step(kqtest::kFrame);
    // Back to normal, the move to (10, 10) finally counts: the area starts at world (12, 12), so x
    // is 2 * 12 = 24 and y is 8 + 2 * 12 = 32.
    EXPECT_EQ(probe->box, Rect(24, 32, 16, 12));
}

// ---- protected node ----

TEST(KQLayerProtected, DrawnAfterTheLayerAndBeforeItsNonNegativeChildren) {
    Renderer* renderer = Renderer::getInstance();
    renderer->setRecording(true);
    Scene* scene = Scene::create();
    KQLayer* l = KQLayer::create();
    l->setName("layer");
    // Added from the highest z to the lowest, so the expected order can only come from sorting by
    // z and not from the order of adding.
    l->addChild(named("top"), 3);
    l->addChild(named("front"), 0);
    l->addChild(named("behind"), -1);
    l->getProtectedNode()->addChild(named("guard"));
    scene->addChild(l);

    KQSprite* s = box(0, 0, 4, 4);
    s->setName("sprite");
    s->addChild(named("sprite-front"), 1);
    s->addChild(named("sprite-behind"), -2);
    s->getProtectedNode()->addChild(named("sprite-guard"));
    // With z 1 the sprite's whole subtree follows the layer's, so the two groups do not mix in the
    // record.
    scene->addChild(s, 1);

    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(kqtest::kFrame);
    // The unclipped layer draws nothing itself and so is absent, while the sprite shows where its
    // own image goes: after negative children and before its protected node.
    EXPECT_EQ(recordedOwners(), (std::vector<std::string>{"behind", "guard", "front", "top", "sprite-behind", "sprite",
                                                          "sprite-guard", "sprite-front"}));

    // A clip wraps all of it, protected node included.
    renderer->clearRecorded();
    l->setClipArea(Rect(0, 0, 10, 10), false);
    s->setVisible(false);
    Director::getInstance()->step(kqtest::kFrame);
    // The two "layer" entries are the layer's own commands that open and close the clip. Anything
    // recorded outside the pair would escape the scissor.
    EXPECT_EQ(recordedOwners(), (std::vector<std::string>{"layer", "behind", "guard", "front", "top", "layer"}));

    // An invisible layer draws nothing, protected node included.
    renderer->clearRecorded();
    l->setVisible(false);
    Director::getInstance()->step(kqtest::kFrame);
    // The sprite is still hidden from the previous step, so nothing in the scene is left to
    // record.
    EXPECT_TRUE(recordedOwners().empty());
}

TEST(KQLayerProtected, FollowsLifeCycleColourOpacityAndCameraMask) {
    Scene* scene = kqtest::runScene();
    KQLayer* l = KQLayer::create();
    // Asking whether there is a protected node does not make one. The first getProtectedNode()
    // call does.
    EXPECT_FALSE(l->hasProtectedNode());
    Node* guard = l->getProtectedNode();
    EXPECT_TRUE(l->hasProtectedNode());
    // It has no parent and is not among the children, so the host has to pass on entering,
    // leaving, colour, opacity and camera mask itself. The checks below go through these one by
    // one, mostly on a grandchild to show that they travel all the way down.
    EXPECT_EQ(guard->getParent(), nullptr);
    EXPECT_TRUE(guard->isCascadeOpacityEnabled());
    Sprite* inside = named("inside");
    guard->addChild(inside);

    scene->addChild(l);
    EXPECT_TRUE(guard->isRunning());
    EXPECT_TRUE(inside->isRunning());

    l->setOpacity(100);
    l->setColor(Color3B(100, 50, 0));
    EXPECT_EQ(guard->getDisplayedOpacity(), 100);
    EXPECT_EQ(inside->getDisplayedOpacity(), 100);
    EXPECT_EQ(inside->getDisplayedColor(), Color3B(100, 50, 0));
    // Turning the cascade off must also undo what was already passed on, so the grandchild returns
    // to full opacity and white although the layer keeps its own values.
    l->setCascadeOpacityEnabled(false);
    l->setCascadeColorEnabled(false);
    EXPECT_EQ(inside->getDisplayedOpacity(), 255);
    EXPECT_EQ(inside->getDisplayedColor(), Color3B::WHITE);
    l->setCameraMask(4);
    EXPECT_EQ(inside->getCameraMask(), 4);

    l->removeFromParent();
    EXPECT_FALSE(guard->isRunning());

    // Made while the host runs, it runs at once.
    KQSprite* s = box(0, 0, 4, 4);
    scene->addChild(s);
    EXPECT_TRUE(s->getProtectedNode()->isRunning());
}

// ---- images of framework children ----

TEST(KQLayerImages, UnloadHidesAndLoadShowsWithTheChildren) {
    kqtest::useToolkitFixtures();
    KQLayer* l = KQLayer::create();
    KQSprite* child = KQSprite::spriteWithFile("a.png");
    l->addChild(child);
    // The call is forwarded to framework children. An unloaded child swaps its texture for the
    // shared placeholder image but remembers its file, which is how the later load can bring back
    // a.png.
    l->unloadSpriteTexture();
    EXPECT_FALSE(l->isVisible());
    EXPECT_FALSE(child->isSpriteLoaded());
    EXPECT_EQ(child->getTexture(), kqtest::cachedTexture("base/none.png"));
    l->loadSpriteTexture(false);
    EXPECT_TRUE(l->isVisible());
    EXPECT_TRUE(child->isSpriteLoaded());
    EXPECT_EQ(child->getTexture(), kqtest::cachedTexture("a.png"));
}

TEST(KQLayerImages, PressingSwapsTheChildrensImagesNotItsOwn) {
    kqtest::useToolkitFixtures();
    Scene* scene = kqtest::runScene();
    KQLayer* l = layer(100, 100, 50, 50);
    KQSprite* button = KQSprite::spriteWithFile("btn.png");
    // Puts the button's corner on the layer's, so the touch at (102, 102) falls inside both the
    // button and the 4 x 4 recorder.
    button->setAnchorPoint(Vec2::ZERO);
    l->addChild(button);
    auto* recorder = kqtest::KQTestNode::create(Size(4, 4));
    l->addChild(recorder);
    // The suffix goes before the extension, turning btn.png into btn_sel.png. The layer has no
    // image of its own, so the swap is visible only in its children.
    l->setSelectedSpriteSuffix("_sel", "", false);
    int clicks = 0;
    l->setOnClick([&](Node*, KQTouchEvent*) { ++clicks; });
    scene->addChild(l);

    Input::touchBegan(0, Vec2(102, 102));
    // The touch takes effect in a stepped frame, so the images are checked after the step.
    kqtest::step();
    EXPECT_EQ(button->getSpriteFileName(), "btn_sel.png");
    EXPECT_EQ(button->getTexture(), kqtest::cachedTexture("btn_sel.png"));
    Input::touchEnded(0, Vec2(102, 102));
    kqtest::step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->getSpriteFileName(), "btn.png");
    EXPECT_EQ(button->getTexture(), kqtest::cachedTexture("btn.png"));
    // One swap on press and one back on release, with no repeats, so each child is told exactly
    // once per change.
    EXPECT_EQ(recorder->swaps, (std::vector<std::string>{"+_sel", "-_sel"}));
}

// ---- clone ----

TEST(KQLayerClone, CopiesSettingsChildrenAndProtectedChildren) {
    kqtest::useToolkitFixtures();
    KQLayer* l = layer(10, 20, 50, 60);
    l->setIgnoreAnchorPointForPosition(false);
    l->setName("source");
    l->setUserTag(7);
    // The tags 11 and 12 let the test find the copies later without relying on child order.
    l->addChild(KQSprite::spriteWithFile("a.png"), 3, 11);
    fill(l, kRed, 0, 0, 5, 5, -1);
    l->getProtectedNode()->addChild(KQSprite::spriteWithFile("b.png"), 2, 12);

    // The second argument asks for plain nodes too, so the colour layer is copied along with the
    // sprite and the count is 2. The cast also checks that the clone has the framework layer type.
    auto* copy = dynamic_cast<KQLayer*>(l->clone(false, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(50, 60));
    EXPECT_FALSE(copy->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(copy->getPosition(), Vec2(10, 20));
    EXPECT_EQ(copy->getName(), "source");
    EXPECT_FLOAT_EQ(copy->getUserTag(), 7);
    ASSERT_EQ(copy->getChildrenCount(), 2u);
    auto* sprite = dynamic_cast<KQSprite*>(copy->getChildByTag(11));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSpriteFileName(), "a.png");
    EXPECT_EQ(sprite->getLocalZOrder(), 3);
    ASSERT_TRUE(copy->hasProtectedNode());
    // Protected children are looked up through the copy's own protected node, as they are not part
    // of its child list or count.
    auto* guarded = dynamic_cast<KQSprite*>(copy->getProtectedNode()->getChildByTag(12));
    ASSERT_NE(guarded, nullptr);
    EXPECT_EQ(guarded->getSpriteFileName(), "b.png");

    // Without plain nodes only the framework child is copied.
    auto* lean = dynamic_cast<KQLayer*>(l->clone(false, false));
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->getChildrenCount(), 1u);
}
