// Pixels on the headless context: sprites and layers placed by their transforms, scissors,
// stencil clipping and render textures.
#include <gtest/gtest.h>

#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/clipping_node.h"
#include "engine/nodes/draw_node.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/label.h"
#include "engine/nodes/render_texture.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;
using kqtest::describe;
using kqtest::near;

#define EXPECT_PIXEL(px, x, y, color) \
    EXPECT_TRUE(near((px).at(x, y), color)) << "at (" << (x) << ", " << (y) << "): " << describe((px).at(x, y))

TEST(RenderNodesGL, SpriteAndColourLayerLandWhereTheirTransformsSay) {
    // Two pixels per design unit.
    ASSERT_NE(kqtest::attachScreen(64, 64, 32, 32), nullptr);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 8, 4);
    layer->setPosition(2, 2);
    scene->addChild(layer);
    Sprite* turned = Sprite::createWithTexture(kqtest::solidTexture("red", 4, 2, Color4B(255, 0, 0, 255)));
    turned->setPosition(20, 20);
    turned->setRotation(90);
    turned->setScale(2);
    scene->addChild(turned);
    Sprite* glass = Sprite::createWithTexture(kqtest::solidTexture("blue", 4, 4, Color4B(0, 0, 255, 255)));
    glass->setAnchorPoint(Vec2(0, 0));
    glass->setPosition(6, 4);
    glass->setOpacity(128);
    scene->addChild(glass, 1);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.0f / 60);

    kqtest::Pixels px = kqtest::readScreen();
    ASSERT_EQ(px.width, 64);
    EXPECT_PIXEL(px, 5, 5, Color4B(0, 255, 0, 255));     // the layer: pixels [4, 20) x [4, 12)
    EXPECT_PIXEL(px, 10, 11, Color4B(0, 255, 0, 255));
    EXPECT_PIXEL(px, 3, 5, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 10, 12, Color4B(0, 0, 0, 255));
    // The 4 x 2 sprite turned a quarter and doubled: 4 wide, 8 tall around (20, 20).
    EXPECT_PIXEL(px, 36, 32, Color4B(255, 0, 0, 255));
    EXPECT_PIXEL(px, 43, 47, Color4B(255, 0, 0, 255));
    EXPECT_PIXEL(px, 35, 40, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 44, 40, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 40, 48, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 40, 31, Color4B(0, 0, 0, 255));
    // Half-opaque blue over the layer and over the black screen.
    EXPECT_PIXEL(px, 14, 10, Color4B(0, 127, 128, 255));
    EXPECT_PIXEL(px, 14, 14, Color4B(0, 0, 128, 255));
    EXPECT_PIXEL(px, 20, 14, Color4B(0, 0, 0, 255));

    Image* shot = Director::getInstance()->newScreenImage();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getWidth(), 64);
    const uint8_t* topLeft = shot->getData() + ((64 - 1 - 40) * 64 + 40) * 4;  // (40, 40) from the bottom
    EXPECT_EQ(Color4B(topLeft[0], topLeft[1], topLeft[2], topLeft[3]), px.at(40, 40));
    shot->release();
    // Three nodes, two materials: the layer and the sprites on different textures.
    EXPECT_EQ(Renderer::getInstance()->getDrawnBatches(), 3u);
    EXPECT_EQ(Renderer::getInstance()->getDrawnVertices(), 12u);
}

TEST(RenderNodesGL, ScissorAndNestedScissorClipInDrawOrder) {
    ASSERT_NE(kqtest::makeGLContext(64, 32), nullptr);
    Renderer* renderer = Renderer::getInstance();
    Node* root = Node::create();
    auto fill = [&](const Color4B& c) {
        LayerColor* l = LayerColor::create(c, 64, 32);
        root->addChild(l);
        return l;
    };
    auto custom = [&](std::function<void()> f) {
        auto* cmd = new CustomCommand();
        cmd->init(0);
        cmd->func = std::move(f);
        return cmd;
    };
    Rect outerBox(8, 4, 32, 24), previous;
    CustomCommand* outerBegin = custom([&] {
        Renderer::enableScissor(true);
        Renderer::setScissorBox(outerBox);
    });
    CustomCommand* innerBegin = custom([&] {
        previous = Renderer::getScissorBox();
        Renderer::setScissorBox(previous.intersection(Rect(32, 0, 32, 16)));
    });
    CustomCommand* innerEnd = custom([&] { Renderer::setScissorBox(previous); });
    CustomCommand* outerEnd = custom([] { Renderer::enableScissor(false); });

    // Queue order: red clipped by outer, then white by both, then blue by outer, then grey unclipped
    // in one corner. Layers between customs batch together, so flushing before each custom is what
    // keeps them in their boxes.
    renderer->addCommand(outerBegin);
    fill(Color4B(255, 0, 0, 255))->visit(renderer, Mat4::IDENTITY, 0);
    renderer->addCommand(innerBegin);
    fill(Color4B(255, 255, 255, 255))->visit(renderer, Mat4::IDENTITY, 0);
    renderer->addCommand(innerEnd);
    LayerColor* blue = fill(Color4B(0, 0, 255, 255));
    blue->setContentSize(Size(16, 32));
    blue->visit(renderer, Mat4::IDENTITY, 0);
    renderer->addCommand(outerEnd);
    LayerColor* grey = fill(Color4B(100, 100, 100, 255));
    grey->setContentSize(Size(4, 4));
    grey->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();

    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 20, 20, Color4B(255, 0, 0, 255));   // outer only
    EXPECT_PIXEL(px, 35, 10, Color4B(255, 255, 255, 255));  // both boxes: [32, 40) x [4, 16)
    EXPECT_PIXEL(px, 35, 18, Color4B(255, 0, 0, 255));   // inner box, above the outer's part of it
    EXPECT_PIXEL(px, 45, 10, Color4B(0, 0, 0, 255));     // inner box outside the outer one
    EXPECT_PIXEL(px, 12, 10, Color4B(0, 0, 255, 255));   // blue after the inner end: outer box again
    EXPECT_PIXEL(px, 4, 10, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 1, 1, Color4B(100, 100, 100, 255));  // after the outer end: no scissor
    EXPECT_FALSE(Renderer::isScissorEnabled());
    for (CustomCommand* c : {outerBegin, innerBegin, innerEnd, outerEnd}) delete c;
}

TEST(RenderNodesGL, StencilClipsInsideOutsideAndByAlphaThreshold) {
    ASSERT_NE(kqtest::attachScreen(96, 32, 96, 32), nullptr);
    Scene* scene = Scene::create();
    auto square = [] {
        DrawNode* stencil = DrawNode::create();
        stencil->drawSolidRect(Vec2(8, 8), Vec2(24, 24), Color4F(1, 1, 1, 1));
        return stencil;
    };
    auto clipped = [&](Node* stencil, float x, const Color4B& color) {
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setPosition(x, 0);
        clip->addChild(LayerColor::create(color, 32, 32));
        scene->addChild(clip);
        return clip;
    };
    clipped(square(), 0, Color4B(255, 0, 0, 255));
    clipped(square(), 32, Color4B(0, 255, 0, 255))->setInverted(true);
    // A 2 x 1 stencil image, left pixel opaque, right one clear, stretched over 16 x 16.
    std::vector<uint8_t> halves = {255, 255, 255, 255, 0, 0, 0, 0};
    auto* image = new Image();
    image->initWithRawData(halves.data(), halves.size(), 2, 1, true);
    Texture2D* texture = TextureCache::getInstance()->addImage(image, "halves");
    image->release();
    texture->setAliasTexParameters();
    Sprite* shape = Sprite::createWithTexture(texture);
    shape->setScale(8, 16);
    shape->setPosition(16, 16);
    clipped(shape, 64, Color4B(0, 0, 255, 255))->setAlphaThreshold(0.5f);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.0f / 60);

    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 16, 16, Color4B(255, 0, 0, 255));
    EXPECT_PIXEL(px, 4, 16, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 16, 26, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 48, 16, Color4B(0, 0, 0, 255));  // inverted: the square stays empty
    EXPECT_PIXEL(px, 36, 16, Color4B(0, 255, 0, 255));
    EXPECT_PIXEL(px, 48, 28, Color4B(0, 255, 0, 255));
    EXPECT_PIXEL(px, 76, 16, Color4B(0, 0, 255, 255));  // opaque half of the stencil image
    EXPECT_PIXEL(px, 84, 16, Color4B(0, 0, 0, 255));    // transparent half: below the threshold
    EXPECT_PIXEL(px, 66, 16, Color4B(0, 0, 0, 255));
    GLint stencilTest = 1;
    glGetIntegerv(GL_STENCIL_TEST, &stencilTest);
    EXPECT_EQ(stencilTest, GL_FALSE);
}

TEST(RenderNodesGL, RenderTextureReadsBackTopFirstPremultipliedAndTakesItsAdditions) {
    ASSERT_NE(kqtest::makeGLContext(16, 16), nullptr);
    Renderer* renderer = Renderer::getInstance();
    RenderTexture* rt = RenderTexture::create(4, 4, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);
    Sprite* top = Sprite::createWithTexture(kqtest::solidTexture("top", 4, 1, Color4B(255, 0, 0, 128)));
    top->setAnchorPoint(Vec2(0, 0));
    top->setPosition(0, 3);
    Sprite* bottom = Sprite::createWithTexture(kqtest::solidTexture("bottom", 4, 1, Color4B(0, 0, 255, 255)));
    bottom->setAnchorPoint(Vec2(0, 0));

    rt->beginWithClear(0, 0, 0, 0);
    top->visit(renderer, Mat4::IDENTITY, 0);
    bottom->visit(renderer, Mat4::IDENTITY, 0);
    rt->end();  // outside a frame: drawn at once

    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    auto pixel = [](const Image* img, int x, int row) {
        const uint8_t* p = img->getData() + (row * img->getWidth() + x) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(near(pixel(image, 1, 0), Color4B(128, 0, 0, 128))) << describe(pixel(image, 1, 0));
    EXPECT_TRUE(near(pixel(image, 2, 3), Color4B(0, 0, 255, 255))) << describe(pixel(image, 2, 3));
    EXPECT_TRUE(near(pixel(image, 2, 1), Color4B(0, 0, 0, 0))) << describe(pixel(image, 2, 1));

    // Reading into an existing image keeps GL's order: the bottom row first.
    Image* existing = new Image();
    std::vector<uint8_t> zeros(4 * 4 * 4, 7);
    existing->initWithRawData(zeros.data(), zeros.size(), 4, 4, true);
    ASSERT_TRUE(rt->readImage(existing));
    EXPECT_TRUE(near(pixel(existing, 0, 0), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(pixel(existing, 0, 3), Color4B(128, 0, 0, 128)));

    // Immediate mode: begin binds at once; the queued drawing is rendered before end.
    rt->setQueueRenderMode(false);
    rt->begin();
    Renderer::getInstance()->clear();
    rt->end();
    Image* cleared = rt->newImage();
    EXPECT_TRUE(near(pixel(cleared, 1, 1), Color4B(0, 0, 0, 255)));  // the renderer's clear colour
    rt->setQueueRenderMode(true);

    // Replacing the texture from an image rebuilds the framebuffer: drawing and reading go on working.
    ASSERT_TRUE(rt->replaceWithImage(image));  // image is top-first, so the texture is now upside down
    Image* replaced = rt->newImage();
    EXPECT_TRUE(near(pixel(replaced, 1, 3), Color4B(128, 0, 0, 128))) << describe(pixel(replaced, 1, 3));
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    Image* green = rt->newImage();
    EXPECT_TRUE(near(pixel(green, 3, 3), Color4B(0, 255, 0, 255)));

    // The display sprite is flipped, so the target shows upright on screen.
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
    for (Image* i : {image, existing, cleared, replaced, green}) i->release();
}

TEST(RenderNodesGL, RenderTextureAndViewportPushesKeepTheRenderersViewportTrue) {
    ASSERT_NE(kqtest::makeGLContext(16, 16), nullptr);
    Renderer* renderer = Renderer::getInstance();
    renderer->setViewport(2, 3, 12, 10);
    auto glViewport = [] {
        GLint v[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, v);
        return Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3]));
    };

    // What a command drawn into the render texture sees, on both sides.
    Rect insideRenderer, insideGL;
    CustomCommand probe;
    probe.init(0);
    probe.func = [&] {
        insideRenderer = renderer->getViewport();
        insideGL = glViewport();
    };
    RenderTexture* rt = RenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    rt->begin();
    renderer->addCommand(&probe);
    rt->end();
    EXPECT_EQ(insideRenderer, Rect(0, 0, 4, 4));
    EXPECT_EQ(insideGL, Rect(0, 0, 4, 4));
    EXPECT_EQ(renderer->getViewport(), Rect(2, 3, 12, 10));
    EXPECT_EQ(glViewport(), Rect(2, 3, 12, 10));

    // A keeping push brings back what was in force, whatever changed it meanwhile.
    renderer->pushViewport();
    renderer->setViewport(0, 0, 1, 1);
    renderer->popViewport();
    EXPECT_EQ(renderer->getViewport(), Rect(2, 3, 12, 10));
    EXPECT_EQ(glViewport(), Rect(2, 3, 12, 10));

    kqtest::LogCapture log;
    renderer->popViewport();
    EXPECT_TRUE(log.contains("popViewport without a pushViewport", "engine"));
    EXPECT_EQ(renderer->getViewport(), Rect(2, 3, 12, 10));
    renderer->setViewport(0, 0, 16, 16);
}

// The default system font draws Chinese (and Korean) through its fallback face: every letter
// of the label has ink where its box stands on the screen, and the gaps between do not.
TEST(RenderNodesGL, SystemFontLabelDrawsChineseLetters) {
    ASSERT_NE(kqtest::attachScreen(128, 64, 128, 64), nullptr);
    Scene* scene = Scene::create();
    Label* label = Label::createWithSystemFont("\xe7\x9c\x9f\xe6\xa3\x92\xef\xbc\x81", "Arial", 32);  // 真棒！
    ASSERT_NE(label->getFont(), nullptr);
    EXPECT_TRUE(label->getFont()->hasGlyph(U'\uD55C'));  // 한
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(8, 8);
    label->setColor(Color3B(255, 255, 255));
    scene->addChild(label);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.0f / 60);

    kqtest::Pixels px = kqtest::readScreen();
    const auto& letters = label->getLayout().letters;
    ASSERT_EQ(letters.size(), 3u);
    for (size_t i = 0; i < letters.size(); ++i) {
        ASSERT_TRUE(letters[i].visible) << i;
        const Rect box = letters[i].rect;
        ASSERT_GT(box.size.width, 2) << i;
        int ink = 0, cells = 0;
        for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y)
            for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x, ++cells)
                if (px.at(8 + x, 8 + y).r > 128) ++ink;
        // Strokes cover a good share of a CJK box; an empty box ("tofu") would be a thin frame.
        EXPECT_GT(ink * 10, cells) << "letter " << i;
    }
    // Left of the first letter and below the line there is no ink.
    EXPECT_PIXEL(px, 2, 32, Color4B(0, 0, 0, 255));
    EXPECT_PIXEL(px, 60, 2, Color4B(0, 0, 0, 255));
}
