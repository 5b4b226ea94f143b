// Drawing nodes without GL: sprite frames, labels, progress timers, particles, tile maps and
// parallax, checked through their geometry and the commands they record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/base/random.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/draw_node.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/label.h"
#include "engine/nodes/parallax_node.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/progress_timer.h"
#include "engine/nodes/scale9_sprite.h"
#include "engine/nodes/sprite.h"
#include "engine/nodes/tmx_tiled_map.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Builds drawing nodes and checks them without reading a screen: through quads, vertices, letter
// layouts and child positions, or through the commands the renderer records during a visit or a
// Director step. The font, frame and texture caches, the Director and the renderer are shared, so
// tests that switch recording on or set a static offset put it back before they end. Failure cases
// capture the log and expect a null or unchanged result beside the message. The label tests need a
// real TTF at this path, because their widths and pictures come from its glyphs.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Advances the Director by fixed sixtieths of a second, so that time-dependent nodes see the same
// time on each run.
void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->step(1.0f / 60);
}

}  // namespace

TEST(RenderNodes, SpriteFramesFromASheetSetRectsOffsetsAndTurnedCoordinates) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile(kqtest::fixture("render/sheet/sheet.plist"));
    ASSERT_EQ(frames->getSpriteFrameCount(), 3u);
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(kqtest::fixture("render/sheet/sheet.plist")));

    Sprite* plain = Sprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getContentSize(), Size(8, 8));
    // The sheet is 16 pixels wide, so an 8-pixel frame at its left edge ends at u = 8 / 16.
    EXPECT_FLOAT_EQ(plain->getQuad().tr.texCoords.u, 0.5f);

    // Trimmed: the untrimmed size is the content size, the offset moves the quad.
    Sprite* trimmed = Sprite::createWithSpriteFrameName("blue-trimmed.png");
    EXPECT_EQ(trimmed->getContentSize(), Size(12, 12));
    // The left margin is 3 and the visible part 8 wide, which leaves 12 - 3 - 8 = 1 on the right.
    // Flipping mirrors the margins too, so the quad then starts at 1.
    EXPECT_EQ(trimmed->getQuad().bl.vertices, Vec3(3, 1, 0));
    trimmed->setFlippedX(true);
    EXPECT_EQ(trimmed->getQuad().bl.vertices, Vec3(1, 1, 0));

    // Turned a quarter in the sheet: 8 x 4 shown, 4 x 8 in the texture, read sideways.
    Sprite* turned = Sprite::createWithSpriteFrameName("green-turned.png");
    EXPECT_EQ(turned->getContentSize(), Size(8, 4));
    EXPECT_FLOAT_EQ(turned->getQuad().bl.texCoords.u, 0.5f);   // left of the region
    EXPECT_FLOAT_EQ(turned->getQuad().bl.texCoords.v, 0.0f);   // its top
    EXPECT_FLOAT_EQ(turned->getQuad().tr.texCoords.u, 0.75f);  // right: 4 pixels on
    EXPECT_FLOAT_EQ(turned->getQuad().tr.texCoords.v, 0.5f);   // bottom: 8 pixels down

    // Nine-slice on a frame: corners keep their size.
    Scale9Sprite* nine = Scale9Sprite::createWithSpriteFrameName("red.png", Rect(2, 2, 4, 4));
    nine->setContentSize(Size(40, 20));
    // The inner rect leaves 2 pixels on each side of the 8 x 8 frame. Quad 0 is the bottom-left
    // corner and ends at (2, 2); quad 8 is the top-right one and starts at (40 - 2, 20 - 2).
    ASSERT_EQ(nine->getQuads().size(), 9u);
    EXPECT_EQ(nine->getQuads()[0].tr.vertices, Vec3(2, 2, 0));
    EXPECT_EQ(nine->getQuads()[8].bl.vertices, Vec3(38, 18, 0));
    nine->setScale9Enabled(false);
    // With slicing off, one stretched quad replaces the nine.
    EXPECT_EQ(nine->getQuads().size(), 1u);

    kqtest::LogCapture logs;
    frames->addSpriteFramesWithFile(kqtest::fixture("render/particles/not_a_plist.plist"), kqtest::fixture("render/pixels.png"));
    // A plist without frames must neither add to the cache nor drop the three frames loaded
    // before.
    EXPECT_EQ(frames->getSpriteFrameCount(), 3u);
    EXPECT_TRUE(logs.contains("holds no frames", "engine"));
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing.png"), nullptr);
}

TEST(RenderNodes, TtfLabelWrapsAlignsAndGivesLettersByCodePoint) {
    Label* label = Label::createWithTTF("ab cd", kFont, 20);
    ASSERT_NE(label->getFont(), nullptr);
    const float oneLine = label->getContentSize().height;
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_GT(label->getContentSize().width, 30);

    // A width that holds one word per line.
    const float wordWidth = label->getLayout().letters[1].pen.x + 15;
    // Height 0 leaves the height open, so it grows with the lines.
    label->setDimensions(wordWidth, 0);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * oneLine);
    EXPECT_FLOAT_EQ(label->getLayout().letters[3].pen.x, 0);  // "c" starts line two
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::BOTTOM);
    label->setDimensions(200, 100);
    // The space counts as a letter, so "d" has index 4. The tolerances allow for the gap beside
    // the glyph and for the room below the baseline.
    const LetterPlace& d = label->getLayout().letters[4];
    EXPECT_NEAR(d.rect.getMaxX(), 200, 3);
    EXPECT_NEAR(d.rect.getMinY(), 0, 6);

    // Letters count code points: "é" is two bytes, one letter.
    label->setString("h\xc3\xa9llo\nw");
    // h, é, l, l, o, the line break and w: seven code points in eight bytes. The break keeps index
    // 5 although it has no sprite.
    EXPECT_EQ(label->getStringLength(), 7);
    Sprite* e = label->getLetter(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getParent(), label);
    EXPECT_EQ(label->getLetter(5), nullptr);  // the line break has no ink
    EXPECT_EQ(label->getLetter(99), nullptr);
    EXPECT_EQ(label->getStringNumLines(), 2);
    label->enableOutline(Color4B::BLACK, 2);
    label->enableShadow();
    // Outline and shadow change the picture, and letters must still be available by index
    // afterwards.
    EXPECT_EQ(label->getOutlineSize(), 2);
    EXPECT_TRUE(label->getLetter(1)->isVisible());
    // Letter sprites taken out of the label are forgotten: new ones are made and drawn.
    label->removeAllChildren();
    Sprite* again = label->getLetter(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getParent(), label);
    label->removeChild(again);
    EXPECT_EQ(again->getParent(), nullptr);
    EXPECT_EQ(label->getLetter(1)->getParent(), label);

    // A family name falls back to the default TTF; no font at all keeps text and estimated metrics.
    Label* system = Label::createWithSystemFont("Hi", "Arial", 16);
    EXPECT_NE(system->getFont(), nullptr);
    kqtest::LogCapture logs;
    Label* missing = Label::createWithTTF("abc", "fonts/none.ttf", 16);
    EXPECT_TRUE(logs.contains("not readable"));
    EXPECT_EQ(missing->getString(), "abc");
    // The width is an estimate, yet it must not be zero, so that a layout around the label still
    // has a size to work with.
    EXPECT_GT(missing->getContentSize().width, 0);
}

TEST(RenderNodes, TtfLabelTooLargeToDrawKeepsItsLayoutWithoutAPicture) {
    Label* label = Label::createWithTTF("ab", kFont, 20);
    // An ordinary label does get its picture here, so the null texture below comes from the size
    // alone.
    ASSERT_NE(label->getTexture(), nullptr);
    // A box of a layout file's choosing would make a canvas of gigabytes.
    kqtest::LogCapture logs;
    Label* huge = Label::createWithTTF("ab", kFont, 20, Size(8000, 8000));
    EXPECT_EQ(huge->getTexture(), nullptr);
    EXPECT_TRUE(logs.contains("too large a text picture", "engine"));
    // Only the picture is given up; size and text stay as asked.
    EXPECT_EQ(huge->getContentSize(), Size(8000, 8000));
    EXPECT_EQ(huge->getString(), "ab");
}

// A font file found by its absolute name is kept for the labels after it (each label asks
// for its font) until the font cache is purged; a missing one is asked for again.
TEST(RenderNodes, FontFileFoundOnceIsKeptUntilThePurge) {
    kqtest::TempDir dir;
    const std::string copy = dir.file("copy.ttf");
    // This miss must not be remembered, or the lookup after the file is written would still come
    // back empty.
    EXPECT_EQ(FontFreeType::findFontFile(copy), "");
    kqtest::writeFile(copy, FileUtils::getInstance()->getStringFromFile(kFont));
    EXPECT_EQ(FontFreeType::findFontFile(copy), copy);
    // With the file gone from disk, only the cache can still answer for it.
    ASSERT_EQ(std::remove(copy.c_str()), 0);
    EXPECT_EQ(FontFreeType::findFontFile(copy), copy);
    FontFreeType::purgeCache();
    EXPECT_EQ(FontFreeType::findFontFile(copy), "");
    // The purge must not stop later labels from opening their font again.
    EXPECT_NE(Label::createWithTTF("ab", kFont, 20)->getTexture(), nullptr);
}

TEST(RenderNodes, BitmapFontLabelPlacesLettersWithKerningAndRejectsBrokenFonts) {
    Label* label = Label::createWithBMFont(kqtest::fixture("render/fnt/simple.fnt"), "AB A\xe4\xb8\xad");
    ASSERT_NE(label, nullptr);
    const auto& letters = label->getLayout().letters;
    // A, B, space, A and one Chinese letter, whose three UTF-8 bytes count once.
    ASSERT_EQ(letters.size(), 5u);
    EXPECT_FLOAT_EQ(letters[0].pen.x, 0);
    EXPECT_FLOAT_EQ(letters[1].pen.x, 8);   // advance 9, kerning -1
    // The second B-to-A stretch adds up as 8 + 9 + 5 = 22.
    EXPECT_FLOAT_EQ(letters[3].pen.x, 22);  // B 9, space 5
    EXPECT_FLOAT_EQ(label->getContentSize().height, 14);
    // Ink of "A": 10 high, 2 below the line's top (base 11 above the baseline).
    EXPECT_FLOAT_EQ(letters[0].rect.getMaxY(), 12);
    EXPECT_FLOAT_EQ(letters[0].rect.getMinY(), 2);
    Sprite* cjk = label->getLetter(4);
    ASSERT_NE(cjk, nullptr);
    EXPECT_EQ(cjk->getTextureRect(), Rect(16, 0, 12, 12));

    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("broken.fnt"), "info face=\"x\" size=4\nchars count=0\n");
    kqtest::LogCapture logs;
    // A file that starts like a font but defines no characters gives no label at all, unlike a
    // missing TTF, which still gives one.
    EXPECT_EQ(Label::createWithBMFont(dir.file("broken.fnt"), "A"), nullptr);
    EXPECT_TRUE(logs.contains("not a bitmap font"));
}

TEST(RenderNodes, DrawNodeShapesStayInsideTheirOutlines) {
    DrawNode* node = DrawNode::create();
    // Draws the node alone and returns the box around its first recorded command. Recording is
    // cleared before the visit so that index 0 is this drawing, and the identity transform keeps
    // the vertices in the node's own coordinates. The node must hold a shape, since the first
    // command is read without a check.
    auto bounds = [&] {
        Rect r(1e9f, 1e9f, 0, 0);
        float maxX = -1e9f, maxY = -1e9f;
        Renderer* renderer = Renderer::getInstance();
        renderer->setRecording(true);
        renderer->clearRecorded();
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        renderer->setRecording(false);
        auto* cmd = static_cast<const TrianglesCommand*>(renderer->recorded().at(0));
        for (int i = 0; i < cmd->getVertexCount(); ++i) {
            const Vec3& v = cmd->getTriangles().verts[i].vertices;
            r.origin.x = std::min(r.origin.x, v.x);
            r.origin.y = std::min(r.origin.y, v.y);
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
        r.size = Size(maxX - r.origin.x, maxY - r.origin.y);
        return r;
    };
    node->drawDot(Vec2(10, 10), 5, Color4F(1, 0, 0, 0.5f));
    Rect dot = bounds();
    EXPECT_NEAR(dot.getMinX(), 5, 0.01f);
    // The round outline is made of straight pieces, so its topmost vertex may lie a little below
    // 15.
    EXPECT_NEAR(dot.getMaxY(), 15, 0.2f);
    node->clear();
    node->drawSegment(Vec2(0, 0), Vec2(20, 0), 2, Color4F(1, 1, 1, 1));
    Rect segment = bounds();
    EXPECT_NEAR(segment.getMinX(), -2, 0.01f);  // round ends
    // The radius of 2 reaches past both ends, from -2 to 20 + 2, and makes the height 2 * 2.
    EXPECT_NEAR(segment.getMaxX(), 22, 0.01f);
    EXPECT_NEAR(segment.size.height, 4, 0.01f);
    node->clear();
    const Vec2 square[4] = {Vec2(0, 0), Vec2(8, 0), Vec2(8, 8), Vec2(0, 8)};
    // Border width 0 leaves only the fill: a polygon of 4 corners gives 4 - 2 triangles, 6
    // vertices.
    node->drawPolygon(square, 4, Color4F(0, 1, 0, 1), 0, Color4F());
    EXPECT_EQ(node->getVertexCount(), 6u);  // two triangles
    EXPECT_EQ(bounds(), Rect(0, 0, 8, 8));
    // The square is not cleared, but it reaches only to x = 8, so the largest x belongs to the
    // circle: 50 + 10 + 0.5.
    node->drawCircle(Vec2(50, 50), 10, 0, 12, false, Color4F(1, 1, 1, 1));
    EXPECT_NEAR(bounds().getMaxX(), 60.5f, 0.05f);  // radius plus half the line width
}

TEST(RenderNodes, ProgressTimerCoversTheSwept) {
    Sprite* sprite = Sprite::create();
    sprite->setTextureRect(Rect(0, 0, 100, 50));
    ProgressTimer* timer = ProgressTimer::create(sprite);
    EXPECT_EQ(timer->getContentSize(), Size(100, 50));
    // At zero percent there is nothing to draw, not a triangle of no area.
    EXPECT_TRUE(timer->getVertices().empty());
    // Sums the triangles, three vertices each, as half the cross product of two sides. The
    // absolute value makes the winding irrelevant, while overlapping triangles would count twice
    // and show up as too large an area.
    auto area = [&] {
        float a = 0;
        const auto& v = timer->getVertices();
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            Vec2 p(v[i].vertices.x, v[i].vertices.y), q(v[i + 1].vertices.x, v[i + 1].vertices.y),
                r(v[i + 2].vertices.x, v[i + 2].vertices.y);
            a += std::fabs((q - p).cross(r - p)) / 2;
        }
        return a;
    };
    timer->setPercentage(25);  // radial from twelve o'clock: the top-right quarter of the square
    // A quarter of 100 * 50 is 1250.
    EXPECT_NEAR(area(), 1250, 1);
    bool rightOfCentre = true;
    for (const auto& v : timer->getVertices()) rightOfCentre = rightOfCentre && v.vertices.x >= 50 - 1e-3f;
    EXPECT_TRUE(rightOfCentre);
    // The percentage stays at 25, so the same share must now lie left of the centre.
    timer->setReverseDirection(true);
    for (const auto& v : timer->getVertices()) EXPECT_LE(v.vertices.x, 50 + 1e-3f);
    timer->setPercentage(100);
    EXPECT_NEAR(area(), 5000, 1);

    timer->setType(ProgressTimer::Type::BAR);
    timer->setReverseDirection(false);
    timer->setMidpoint(Vec2(0, 0));
    // The rate (1, 0) lets only the width follow the percentage, and the midpoint at x = 0 pins
    // the left edge: 30 * 50 = 1500.
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(30);  // grows from the left edge, full height
    EXPECT_NEAR(area(), 1500, 1);
    float maxX = 0;
    for (const auto& v : timer->getVertices()) maxX = std::max(maxX, v.vertices.x);
    EXPECT_FLOAT_EQ(maxX, 30);
    // Values above 100 are clamped.
    timer->setPercentage(150);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
}

TEST(RenderNodes, ParticlesEmitMoveFadeAndRemoveThemselves) {
    // Particles draw on random numbers; a fixed seed makes the run repeatable.
    seedRandom(3);
    Scene* scene = Scene::create();
    ParticleSystemQuad* burst = ParticleSystemQuad::create(kqtest::fixture("render/particles/burst.plist"));
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getPosition(), Vec2(10, 20));
    EXPECT_NE(burst->getTexture(), Sprite::getWhiteTexture());
    EXPECT_EQ(burst->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);  // premultiplied texture
    burst->setAutoRemoveOnFinish(true);
    scene->addChild(burst);
    Director::getInstance()->runWithScene(scene);
    step(7);
    EXPECT_GT(burst->getParticleCount(), 0);
    // No more than 40 * 0.25 = 10 particles can be alive at once. After 7 frames, about 0.12 s,
    // none has reached its full life.
    EXPECT_LE(burst->getParticleCount(), 10);  // 40 a second, a quarter-second life
    // Automatic removal takes the node from its parent, which could free it; this reference keeps
    // it readable for the checks below.
    burst->retain();
    // 67 frames in all are about 1.1 s, well past 0.5 s of emission plus 0.25 s of life.
    step(60);  // half a second of emission, then the last particles die
    EXPECT_FALSE(burst->isActive());
    EXPECT_EQ(burst->getParticleCount(), 0);
    EXPECT_EQ(burst->getParent(), nullptr);
    burst->release();

    kqtest::LogCapture logs;
    EXPECT_EQ(ParticleSystemQuad::create(kqtest::fixture("render/particles/not_a_plist.plist")), nullptr);
    EXPECT_TRUE(logs.contains("not a particle list", "engine"));
}

TEST(RenderNodes, TileMapLayersDrawTheirTilesAndABrokenLayerGivesNull) {
    TMXTiledMap* map = TMXTiledMap::create(kqtest::fixture("render/tmx/map.tmx"));
    ASSERT_NE(map, nullptr);
    // Four columns and three rows of 8-pixel tiles.
    EXPECT_EQ(map->getContentSize(), Size(32, 24));
    TMXLayer* ground = map->getLayer("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getTileGIDAt(Vec2(3, 0)), 4u);
    // Tile rows count from the top and positions from the bottom: x = 3 * 8 and y = (3 - 1 - 0) *
    // 8.
    EXPECT_EQ(ground->getPositionAt(Vec2(3, 0)), Vec2(24, 16));  // the top row is the highest
    uint32_t flags = 0;
    // The flip bit comes back through flags, so the tile number itself is the plain 3.
    EXPECT_EQ(map->getLayer("top")->getTileGIDAt(Vec2(3, 2), &flags), 3u);
    EXPECT_EQ(flags, kTMXTileHorizontalFlag);
    EXPECT_FALSE(map->getLayer("gz")->isVisible());
    EXPECT_EQ(map->getPropertiesForGID(3).at("solid").asString(), "true");
    EXPECT_EQ(map->getObjectGroup("spawns")->getObject("start").at("name").asString(), "start");

    Renderer* renderer = Renderer::getInstance();
    renderer->setRecording(true);
    Scene* scene = Scene::create();
    scene->addChild(map);
    Director::getInstance()->runWithScene(scene);
    step();
    size_t groundQuads = 0;
    // The other layers of the map record commands too, so only those owned by ground are counted.
    for (const RenderCommand* c : renderer->recorded())
        if (c->getOwner() == ground) groundQuads += static_cast<const QuadCommand*>(c)->getQuadCount();
    EXPECT_EQ(groundQuads, 10u);  // twelve cells, two empty
    // Asking for a tile turns its cell into a sprite of its own, which takes it out of the layer's
    // quads: 10 - 1 = 9, and the removal below makes 8.
    Sprite* tile = ground->getTileAt(Vec2(0, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getTextureRect(), Rect(0, 0, 8, 8));
    ground->removeTileAt(Vec2(1, 0));
    EXPECT_EQ(ground->getTileGIDAt(Vec2(1, 0)), 0u);
    // Without this the first frame's quads could be counted again.
    renderer->clearRecorded();
    step();
    groundQuads = 0;
    for (const RenderCommand* c : renderer->recorded())
        if (c->getOwner() == ground) groundQuads += static_cast<const QuadCommand*>(c)->getQuadCount();
    EXPECT_EQ(groundQuads, 8u);  // one now a sprite, one removed
    renderer->setRecording(false);

    kqtest::LogCapture logs;
    // One unreadable layer fails the whole map rather than giving a map with a gap.
    EXPECT_EQ(TMXTiledMap::create(kqtest::fixture("render/tmx/broken_layer.tmx")), nullptr);
    EXPECT_TRUE(logs.contains("broken zlib stream", "engine"));
}

TEST(RenderNodes, ParallaxMovesChildrenByRatioAndHonoursTheVisitOffset) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    holder->setPosition(100, 0);
    scene->addChild(holder);
    ParallaxNode* parallax = ParallaxNode::create();
    holder->addChild(parallax);
    Node* far = Node::create();
    Node* near = Node::create();
    // The arguments after the child are its order, its ratio and its offset.
    parallax->addChild(far, 0, Vec2(0.5f, 0), Vec2(10, 20));
    parallax->addChild(near, 1, Vec2(1, 1), Vec2::ZERO);
    Director::getInstance()->runWithScene(scene);
    Renderer::getInstance()->setRecording(true);
    step();
    // Absolute position 100: a child at ratio 0.5 keeps half of the movement.
    EXPECT_EQ(far->getPosition(), Vec2(-50 + 10, 20));
    EXPECT_EQ(near->getPosition(), Vec2(0, 0));
    // The offset counts as part of the position: 100 - 40 = 60, so far moves to -60 + 60 * 0.5 =
    // -30, plus 10.
    ParallaxNode::setVisitPositionOffset(Vec2(-40, 0));
    parallax->visit(Renderer::getInstance(), Mat4::IDENTITY, 0);
    EXPECT_EQ(far->getPosition(), Vec2(-30 + 10, 20));
    // The offset is static and would shift every parallax node after this test.
    ParallaxNode::setVisitPositionOffset(Vec2::ZERO);
    // The direct visit above ran outside a frame; this clears whatever it queued before the next
    // test uses the shared renderer.
    Renderer::getInstance()->clean();
    Renderer::getInstance()->setRecording(false);
}
