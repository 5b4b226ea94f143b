/*
 * Draws the hero skeleton off the real file fixtures and compares single pixels of the screen that
 * was read back. Each test attaches a 200 x 200 screen, builds a hero inside a running scene,
 * steps the director so that a frame is drawn, and then probes points whose colour follows from
 * the pose. The screen has to be attached before the hero is loaded, and a change to the node or a
 * slot shows up in the pixels after a further step.
 */
#include <gtest/gtest.h>

#include "engine/image/texture2d.h"
#include "engine/image/texture_cache.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_animation.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;
using namespace engine::skel;

namespace {

// The toolkit's page loader in small: pages come from the texture cache.
void usePageTexturesFromTheCache() {
    AtlasTextureLoader loader;
    // Returning false reports a page whose image could not be loaded. The page size is taken from
    // the texture, not from the atlas text.
    loader.load = [](AtlasPage& page, const std::string& path) {
        Texture2D* texture = TextureCache::getInstance()->addImage(path);
        if (!texture) return false;
        page.texture = texture;
        page.width = texture->getPixelsWide();
        page.height = texture->getPixelsHigh();
        return true;
    };
    Atlas::setDefaultTextureLoader(loader);
}

// The loader has to be installed before the files are read, because the atlas loads its pages
// through it. Returns null when loading fails, so callers assert on the result before stepping.
SkeletonAnimation* heroInScene() {
    usePageTexturesFromTheCache();
    SkeletonAnimation* hero =
        SkeletonAnimation::createWithFile(kqtest::fixture("skeleton/hero.json"), kqtest::fixture("skeleton/hero.atlas"));
    if (!hero) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(hero);
    Director::getInstance()->runWithScene(scene);
    return hero;
}

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kYellow(255, 255, 0, 255), kMagenta(255, 0, 255, 255),
    kCyan(0, 255, 255, 255), kBlack(0, 0, 0, 255);

}  // namespace

// Setup pose: body (red) 96-104 x 70-110, head (green) above it, the sheared arm mesh
// (magenta) right of the body with the hand (cyan) over its tip.
TEST(SkeletonDraw, PosedSkeletonOnTheScreen) {
    ASSERT_NE(kqtest::attachScreen(200, 200, 200, 200), nullptr);
    SkeletonAnimation* hero = heroInScene();
    ASSERT_NE(hero, nullptr);
    Director::getInstance()->step(0);
    Director::getInstance()->step(0);
    kqtest::Pixels screen = kqtest::readScreen();
    struct Probe {
        int x, y;
        Color4B color;
        const char* what;
    };
    const Probe setup[] = {
        {100, 90, kRed, "body"},   {100, 114, kGreen, "head"}, {110, 95, kMagenta, "arm mesh"},
        {110, 113, kCyan, "hand"}, {50, 50, kBlack, "background"}, {106, 80, kBlack, "between body and arm"},
    };
    for (const Probe& p : setup)
        EXPECT_TRUE(kqtest::near(screen.at(p.x, p.y), p.color)) << p.what << ": " << kqtest::describe(screen.at(p.x, p.y));

    // Posed: a skin, a moved node and half a jump (the root 10 higher, the arm stretched).
    hero->setSkin("red");
    hero->setPosition(20, 0);
    hero->setAnimation(0, "jump", false);
    // A quarter second is half of the jump. With the node moved 20 right and the root raised by
    // 10, the body probe moves from (100, 90) to (120, 100), and the body's left edge at 116
    // leaves the old place black.
    Director::getInstance()->step(0.25f);
    Director::getInstance()->step(0);
    screen = kqtest::readScreen();
    const Probe posed[] = {
        {120, 100, kRed, "body"},
        {120, 126, Color4B(191, 96, 0, 255), "red head, tinted by the jump's colour keys"},
        {100, 90, kBlack, "the old place"},
    };
    for (const Probe& p : posed)
        EXPECT_TRUE(kqtest::near(screen.at(p.x, p.y), p.color, 3)) << p.what << ": " << kqtest::describe(screen.at(p.x, p.y));
    EXPECT_GT(Renderer::getInstance()->getDrawnBatches(), 0u);
}

// Opacity and the node's colour reach the vertices; a fully transparent slot draws nothing.
TEST(SkeletonDraw, NodeOpacityAndSlotAlpha) {
    ASSERT_NE(kqtest::attachScreen(200, 200, 200, 200), nullptr);
    SkeletonAnimation* hero = heroInScene();
    ASSERT_NE(hero, nullptr);
    hero->setOpacity(128);
    // No animation is running here that could key the slot's colour, so the zero alpha set by hand
    // lasts until the frame is drawn.
    hero->findSlot("head")->color.a = 0;
    Director::getInstance()->step(0);
    Director::getInstance()->step(0);
    kqtest::Pixels screen = kqtest::readScreen();
    // Red 255 at opacity 128 over black gives 255 * 128 / 255 = 128; the tolerance of 3 allows for
    // rounding in the blend.
    EXPECT_TRUE(kqtest::near(screen.at(100, 90), Color4B(128, 0, 0, 255), 3)) << kqtest::describe(screen.at(100, 90));
    EXPECT_TRUE(kqtest::near(screen.at(100, 114), kBlack)) << kqtest::describe(screen.at(100, 114));
}
