// The game utilities that draw, on the headless GL context: node captures and the pixel
// tests over them, the opaque run of a render texture, the dark sprite program and the
// picture-masked clipping node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/utils/game_utils.h"
#include "play/utils/qd_clipping_node.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Color4B;
using engine::Image;
using engine::Node;
using engine::Vec2;
using kqtest::describe;
using kqtest::near;

#define EXPECT_PIXEL(px, x, y, color) \
    EXPECT_TRUE(near((px).at(x, y), color)) << "at (" << (x) << ", " << (y) << "): " << describe((px).at(x, y))

namespace {

const Color4B kGreen(40, 200, 40, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kBlack(0, 0, 0, 255);

// (x, y) of an image with y counted from the bottom row.
Color4B pixelOf(const Image* image, int x, int y) {
    const uint8_t* p = image->getData() + ((image->getHeight() - 1 - y) * image->getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

class GameUtilsGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kqtest::attachScreen(128, 64, 128, 64), nullptr);
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
    }
};

TEST_F(GameUtilsGLTest, CaptureDrawsTheNodeAloneAndRestoresItsTransform) {
    Node* parent = Node::create();
    parent->setPosition(300, 200);
    parent->setScale(3);
    KQSprite* sprite = KQSprite::create("game/utils/patch.png", true);  // 16 x 16 green
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(1.5f);
    sprite->setPosition(30, 40);
    parent->addChild(sprite);

    // The picture has the bounding-box size (24 x 24) and the node drawn at the given scale
    // from its bottom-left corner, whatever its parent.
    Image* image = GameUtils::createImageFromNode(sprite, Vec2(1, 1));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 24);
    EXPECT_EQ(image->getHeight(), 24);
    EXPECT_TRUE(near(pixelOf(image, 1, 1), kGreen)) << describe(pixelOf(image, 1, 1));
    EXPECT_TRUE(near(pixelOf(image, 14, 14), kGreen));
    EXPECT_EQ(pixelOf(image, 18, 18).a, 0);
    EXPECT_EQ(pixelOf(image, 1, 18).a, 0);  // the first row is the top
    image->release();

    Image* full = GameUtils::createImageFromNode(sprite, Vec2(1.5f, 1.5f));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(near(pixelOf(full, 22, 22), kGreen));
    full->release();

    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.5f);
    EXPECT_EQ(sprite->getPosition(), Vec2(30, 40));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // A node whose size cuts to 0 gives no picture.
    sprite->setScaleX(0.05f);
    EXPECT_EQ(GameUtils::createImageFromNode(sprite, Vec2(1, 1)), nullptr);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0.05f);
}

TEST_F(GameUtilsGLTest, OpacityPointsAndBubbleCellsOfAHalfMask) {
    KQSprite* mask = KQSprite::create("game/utils/half_mask.png", true);  // 20 x 20, left half opaque
    ASSERT_NE(mask, nullptr);
    mask->setVisible(false);
    EXPECT_TRUE(GameUtils::isOpacityPoint(mask, Vec2(4, 10), Vec2(1, 1), false));
    EXPECT_FALSE(mask->isVisible());
    EXPECT_FALSE(GameUtils::isOpacityPoint(mask, Vec2(15, 10), Vec2(1, 1), true));
    EXPECT_TRUE(mask->isVisible());
    EXPECT_FALSE(GameUtils::isOpacityPoint(mask, Vec2(25, 10), Vec2(1, 1), true));  // outside

    mask->setOpacity(0);  // the cells are tested at full opacity
    std::vector<int> cells{7, 7, 7};
    GameUtils::initBubble(mask, 2, 2, cells, false);
    EXPECT_EQ(cells, (std::vector<int>{0, -1, 0, -1}));
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(mask->getOpacity(), 255);
    GameUtils::initBubble(mask, 4, 1, cells, true);
    EXPECT_EQ(cells, (std::vector<int>{0, 0, -1, -1}));
    GameUtils::initBubble(mask, 0, 3, cells, true);
    EXPECT_TRUE(cells.empty());
}

TEST_F(GameUtilsGLTest, CollideWidthOfTheThreeEdgeCases) {
    KQSprite* sprite = KQSprite::create("game/utils/patch.png", true);  // world rect x 0..15
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2::ZERO);
    engine::RenderTexture* render = engine::RenderTexture::create(16, 4);
    ASSERT_NE(render, nullptr);

    // Only the middle row (y 2 from the bottom) carries the pattern; the others are opaque.
    // An uploaded picture's first row lands at the bottom of the texture.
    auto load = [&](const std::string& middle) {
        std::vector<uint8_t> rgba;
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 16; ++x) {
                const bool opaque = row == 2 ? middle[static_cast<size_t>(x)] == '#' : true;
                for (int c = 0; c < 3; ++c) rgba.push_back(opaque ? 255 : 0);
                rgba.push_back(opaque ? 255 : 0);
            }
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), rgba.size(), 16, 4, true));
        ASSERT_TRUE(render->replaceWithImage(image));
        image->release();
    };
    struct Case {
        const char* middle;
        int result;
        float offset;
    };
    const Case cases[] = {
        {"######..........", 6, 0},      // left end opaque: the run from the left
        {"################", 16, 0},
        {"...#######......", 7, 3},      // both ends clear: the run after the clear start
        {"...#######...##.", 7, 3},      // only the first run counts
        {"................", 0, 16},     // all clear: no run after the clear start
        {"..........######", -6, 10},    // right end opaque: minus the run from the right
        {".#.....#########", -9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middle);
        load(c.middle);
        float offset = -1;
        EXPECT_EQ(GameUtils::getCollideWidth(render, sprite, offset), c.result);
        EXPECT_FLOAT_EQ(offset, c.offset);
    }
    float offset = -1;
    EXPECT_EQ(GameUtils::getCollideWidth(nullptr, sprite, offset), 0);
    EXPECT_EQ(GameUtils::getCollideWidth(render, nullptr, offset), 0);
}

TEST_F(GameUtilsGLTest, BlackSpriteProgramFromTheShaderFileOnly) {
    KQSprite* sprite = KQSprite::create("game/utils/patch.png", true);
    ASSERT_NE(sprite, nullptr);
    engine::GLProgram* standard = sprite->getGLProgram();

    // A file that does not compile, then no file at all: the sprite keeps its program and
    // nothing is cached under the name.
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("play/gameutils") + "/"});
    EXPECT_EQ(GameUtils::changeSpriteToBlack(sprite, 120), sprite);
    EXPECT_EQ(sprite->getGLProgram(), standard);
    EXPECT_EQ(sprite->getOpacity(), 120);
    kqtest::TempDir empty;
    engine::FileUtils::getInstance()->setSearchPaths({empty.path() + "/"});
    GameUtils::changeSpriteToBlack(sprite, 255);
    EXPECT_EQ(sprite->getGLProgram(), standard);
    EXPECT_EQ(KQShaderProgramCache::getShader("shader/black.fsh"), nullptr);

    engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
    GameUtils::changeSpriteToBlack(sprite, 255);
    engine::GLProgram* black = KQShaderProgramCache::getShader("shader/black.fsh");
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(sprite->getGLProgram(), black);

    engine::Scene* scene = engine::Scene::create();
    sprite->setPosition(20, 20);
    scene->addChild(engine::LayerColor::create(Color4B(255, 255, 255, 255), 128, 64));
    scene->addChild(sprite);
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->step(1.0f / 60);
    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 20, 20, kBlack);  // the green picture drawn black
    EXPECT_PIXEL(px, 40, 20, Color4B(255, 255, 255, 255));
}

TEST_F(GameUtilsGLTest, ClippingNodeShowsItsContentThroughTheMaskPicture) {
    KQSprite* mask = KQSprite::create("game/utils/half_mask.png", true);  // left half opaque
    ASSERT_NE(mask, nullptr);
    engine::Scene* scene = engine::Scene::create();
    auto clip = [&](float x, bool inverted) {
        QDClippingNode* node = QDClippingNode::create(mask, inverted);
        EXPECT_NE(node, nullptr);
        if (!node) return node;
        node->setPosition(x, 32);
        node->getContentLayer()->addChild(engine::LayerColor::create(kRed, 64, 64));
        node->getContentLayer()->setPosition(-32, -32);
        scene->addChild(node);
        return node;
    };
    QDClippingNode* plain = clip(32, false);
    QDClippingNode* inverted = clip(96, true);
    ASSERT_TRUE(plain && inverted);
    EXPECT_EQ(plain->getStencil()->getAnchorPoint(), mask->getAnchorPoint());
    EXPECT_EQ(plain->getChildrenCount(), 1u);
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->step(1.0f / 60);

    // The mask spans 22..42 around each node; its left half lets the content through.
    kqtest::Pixels px = kqtest::readScreen();
    EXPECT_PIXEL(px, 26, 32, kRed);
    EXPECT_PIXEL(px, 38, 32, kBlack);
    EXPECT_PIXEL(px, 5, 5, kBlack);
    EXPECT_PIXEL(px, 90, 32, kBlack);
    EXPECT_PIXEL(px, 102, 32, kRed);
    EXPECT_PIXEL(px, 70, 5, kRed);

    // A new content layer takes the old one's place.
    KQLayer* other = KQLayer::create();
    plain->setContentLayer(other);
    EXPECT_EQ(plain->getContentLayer(), other);
    EXPECT_EQ(plain->getChildrenCount(), 1u);
    EXPECT_EQ(other->getParent(), plain);
    plain->setContentLayer(inverted->getContentLayer());  // has a parent: refused
    EXPECT_EQ(plain->getContentLayer(), other);

    EXPECT_EQ(QDClippingNode::create(nullptr, false), nullptr);
    KQSprite* lost = KQSprite::create("game/utils/patch.png", true);
    lost->setSpriteFileName("game/utils/no_such_mask.png");
    EXPECT_EQ(QDClippingNode::create(lost, true), nullptr);
}

}  // namespace
