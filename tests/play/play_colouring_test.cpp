// The colouring layer and its hue pen: the hue matrix, the pen's hue, drift and drawing
// callback on the recording renderer, then on the headless GL context the layer over the
// pack's 64 x 64 disc picture (counts, masked strokes, flower stamps), hue stamps read back
// as colours, the shared hue program, and the star and decoration modes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/event/input.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/colouring/draw_layer.h"
#include "play/colouring/kq_pen_hue.h"
#include "play/colouring/sprite_with_hue.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Color4B;
using engine::Vec2;
using kqtest::describe;
using kqtest::near;

namespace {

// Angles handed to the hue matrix are in radians, so 2 * kPi / 3 means a turn of 120 degrees; the
// pen's own setters take degrees.
constexpr float kPi = 3.14159265f;
constexpr const char* kPicture = "mase_down1_01";
// The side of the disc picture in pixels. Its middle is (32, 32), which is where the layer's
// canvas is expected to stand.
constexpr int kSide = 64;

// Sets the search paths to the asset folder alone. The test with the broken shader puts a folder
// of its own in front, so calling this in every GL SetUp keeps that folder from leaking into a
// later test.
void useAssets() {
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(KQ_ASSETS);
    engine::FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
}

// A pen image of one straight colour, written once per test process.
std::string penImage(const Color4B& colour, int side = 8) {
    // Static, so the folder lives until the process ends. Pens hold the returned path as their
    // file name and may load it long after this call has returned.
    static kqtest::TempDir dir;
    const std::string path = dir.file("pen_" + std::to_string(colour.r) + "_" + std::to_string(colour.g) + "_" +
                                      std::to_string(colour.b) + "_" + std::to_string(side) + ".png");
    // Four bytes per pixel, rows without padding: the usual side of 8 gives 8 * 8 * 4 = 256 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(side * side * 4));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = colour.r;
        rgba[i + 1] = colour.g;
        rgba[i + 2] = colour.b;
        rgba[i + 3] = colour.a;
    }
    engine::Image image;
    image.initWithRawData(rgba.data(), rgba.size(), side, side, false);
    image.saveToFile(path, true);
    return path;
}

// Takes the turn h in radians and returns the nine entries of the 3 x 3 matrix, read below as
// m[row * 3 + column].
std::vector<float> hueMatrix(float h) {
    std::vector<float> m(9);
    SpriteWithHue::hueMatrix(h, m.data());
    return m;
}

// The hue every stamp sprite of the pen holds, in radians.
std::vector<float> stampHues(KQPenHue* pen) {
    // The cast is unchecked: it relies on a hue pen filling its pool with SpriteWithHue stamps and
    // nothing else.
    std::vector<float> out;
    for (KQPenSprite* s : pen->getStampSprites()) out.push_back(static_cast<SpriteWithHue*>(s)->getHue());
    return out;
}

// A pixel of a top-first image, y counted from the bottom.
Color4B px(const engine::Image* image, int x, int y) {
    // Image rows run from the top while the tests count y upwards as the scene does. In a picture
    // 64 high, y = 0 is row 63 and y = 63 is row 0.
    const int row = image->getHeight() - 1 - y;
    const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// A snapshot of a render texture. The image is taken once in the constructor, so anything drawn
// later needs a new Picture. It owns that image and releases it at the end of its scope; a copy
// would release the same image twice, so keep it a local or a temporary.
struct Picture {
    engine::Image* image;
    explicit Picture(engine::RenderTexture* target) : image(target->newImage()) {}
    ~Picture() {
        if (image) image->release();
    }
    Color4B at(int x, int y) const { return px(image, x, y); }
    // Blank means that all four bytes are zero; opaque black, as the empty screen shows it, is not
    // blank.
    bool blank(int x, int y) const { return at(x, y) == Color4B(0, 0, 0, 0); }
};

// ---- without GL: the pen's hue and drift ----

class PenHueTest : public ::testing::Test {
protected:
    // Stamps go through the render queue and the renderer records them, so these tests need no GL
    // context.
    void SetUp() override {
        KQCanvas::s_useRenderQueueMode = true;
        renderer()->setRecording(true);
    }
    // The order matters. Rendering first uses up the stamps still queued while their pen is alive;
    // only then may the pool be cleared, which lets the autoreleased pens go. The other way round
    // the queue would still refer to freed sprites.
    void TearDown() override {
        renderer()->render();
        renderer()->setRecording(false);
        renderer()->clearRecorded();
        engine::AutoreleasePool::getInstance()->clear();
    }
    static engine::Renderer* renderer() { return engine::Renderer::getInstance(); }
    // Uses EXPECT_NE because the ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer. The pen belongs to the autorelease pool, so a test that
    // steps frames must give it a parent that is held.
    static KQPenHue* pen() {
        KQPenHue* p = KQPenHue::create(penImage(Color4B(255, 255, 255, 255)));
        EXPECT_NE(p, nullptr);
        return p;
    }
};

}  // namespace

// Checks the matrix as a rotation about the line r = g = b. A third of a turn has an exact answer,
// the channels changing places in a ring; for other angles the test checks the properties that any
// such rotation has.
TEST(HueMatrix, TurnsAboutTheGreyAxis) {
    const std::vector<float> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<float> cyclic = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    struct Case {
        float h;
        const std::vector<float>* exact;  // null: only the rotation checks
    };
    // The angles without an exact matrix include a half turn, one beyond it (4.0) and a negative
    // one, so the formula is not tested only between 0 and kPi.
    const Case cases[] = {{0, &identity}, {2 * kPi / 3, &cyclic}, {0.5f, nullptr}, {kPi, nullptr},
                          {4.0f, nullptr},  {-1.2f, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        const std::vector<float> m = hueMatrix(c.h);
        if (c.exact) {
            for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], (*c.exact)[k], 2e-5f) << k;
        }
        // A row that sums to 1 maps equal channels onto the same value: (g, g, g) gives g * (a + b
        // + c) = g.
        for (int i = 0; i < 3; ++i) {
            // Grey stays grey, and the turn keeps lengths and angles.
            EXPECT_NEAR(m[i * 3] + m[i * 3 + 1] + m[i * 3 + 2], 1.0f, 2e-5f);
            // The dot product of rows i and j must be 1 for a row with itself and 0 for two
            // different rows, which makes the matrix orthogonal.
            for (int j = 0; j < 3; ++j) {
                const float dot = m[i * 3] * m[j * 3] + m[i * 3 + 1] * m[j * 3 + 1] + m[i * 3 + 2] * m[j * 3 + 2];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 2e-5f) << i << "," << j;
            }
        }
    }
}

TEST_F(PenHueTest, SetPenHueKeepsOnlyAnglesInsideTheCircle) {
    // Valid angles run from 0 up to but not including 360. Anything else becomes 0 and is not
    // wrapped: -5 gives 0, not 355. NaN is treated the same way.
    const struct {
        float in;
        float out;
    } cases[] = {{360, 0}, {-5, 0}, {0, 0}, {359.5f, 359.5f}, {180, 180}, {720, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    KQPenHue* p = pen();
    p->setPenColor(engine::Color3B(10, 20, 30));
    p->drawLine(Vec2(0, 0), Vec2(3, 0));  // the pool grows beyond the first stamp
    ASSERT_GT(p->getStampSprites().size(), 1u);
    // One pen serves all the cases, so each starts from the hue before it. 720 comes after 180 and
    // must give 0, which shows that a refused angle resets the hue and does not just leave the old
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        p->setPenHue(c.in);
        EXPECT_EQ(p->getPenHue(), c.out);
        // The new hue must reach every stamp already in the pool, in radians: 180 degrees is
        // stored as 3.1415927.
        for (float h : stampHues(p)) EXPECT_FLOAT_EQ(h, c.out / 180.0f * 3.1415927f);
    }
}

// The drift adds the step again and again, wrapping at 360, until start angle plus hue falls in
// the pen's band. Warm takes angles below 70 or above 275, cool those strictly between. If no hue
// on the way fits, the old one stays and a line is logged.
TEST_F(PenHueTest, AddPenHueDriftsIntoTheBandOrLeavesTheHue) {
    struct Case {
        const char* name;
        int type;
        float start;  // start hue angle, set without changing the type
        int able;
        bool eraser;
        float hue;
        float step;
        float expected;
        bool logged;  // no hue of the band was reached
    };
    // Worked examples: warm from 60 by 10 tries 70, 80 and so on to 270, all refused, and stops at
    // 280. Cool with start 100 from 170 tries 180 (280 with the start, refused) and goes on to 330
    // (430, wrapped to 70, still refused); 340 wraps to 80 and is taken.
    const Case cases[] = {
        {"warm from 60 skips 70 to 270", PenColorHueTypeWarm, 0, 1, false, 60, 10, 280, false},
        {"cool from 60 skips 70", PenColorHueTypeCool, 0, 1, false, 60, 10, 80, false},
        {"any takes the next", PenColorHueTypeAny, 0, 1, false, 60, 10, 70, false},
        {"hue change off", PenColorHueTypeAny, 0, 0, false, 60, 10, 60, false},
        {"eraser", PenColorHueTypeAny, 0, 1, true, 60, 10, 60, false},
        {"step 0", PenColorHueTypeWarm, 0, 1, false, 80, 0, 80, true},
        {"step 360", PenColorHueTypeWarm, 0, 1, false, 80, 360, 80, true},
        {"180 from 80 on a warm pen: 260 and 80 both outside", PenColorHueTypeWarm, 0, 1, false, 80, 180, 80, true},
        {"negative step wraps", PenColorHueTypeWarm, 0, 1, false, 280, -10, 60, false},
        {"the start angle counts, wrapped", PenColorHueTypeCool, 100, 1, false, 170, 10, 340, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQPenHue* p = pen();
        // Must come before setPenHueType, because setting the start angle also chooses a band. In
        // the other order a start of 0 would turn the cool and any cases into warm ones.
        p->setStartHueAngle(c.start);
        p->setPenHueType(c.type);
        p->setHueChangeAble(c.able);
        p->setPenEraserMode(c.eraser);
        p->setPenHue(c.hue);
        // Capture begins after the setup, so only lines logged by addPenHue itself can satisfy the
        // check below.
        kqtest::LogCapture log;
        p->addPenHue(c.step);
        // An exact comparison is fine here: the hues and steps are whole numbers, which float
        // holds without rounding.
        EXPECT_EQ(p->getPenHue(), c.expected);
        // The start angle only chooses the band; the stamps turn by the hue alone.
        EXPECT_FLOAT_EQ(stampHues(p).front(), c.expected / 180.0f * 3.1415927f);
        EXPECT_EQ(log.contains("addPenHue", "KQUtils"), c.logged);
    }
}

// A start angle from 70 to 275, both ends included, makes the pen cool, and the other angles tried
// make it warm. The second half gives a pen settings that differ from the defaults and checks
// which of them its clone takes over.
TEST_F(PenHueTest, StartAngleChoosesTheBandAndCloneCopiesNoHueSettings) {
    const struct {
        float angle;
        int type;
    } cases[] = {{70, PenColorHueTypeCool}, {69.9f, PenColorHueTypeWarm}, {275, PenColorHueTypeCool},
                 {275.1f, PenColorHueTypeWarm}, {0, PenColorHueTypeWarm}};
    for (const auto& c : cases) {
        KQPenHue* p = pen();
        p->setStartHueAngle(c.angle);
        EXPECT_EQ(p->getPenHueType(), c.type) << c.angle;
        EXPECT_EQ(p->getPenHue(), 0);  // not added to the hue
    }
    // In the drift neither band takes exactly 70 or 275, although a start of 70 is cool.
    EXPECT_FALSE(KQPenHue::acceptsHue(PenColorHueTypeWarm, 70));
    // With strict comparisons on both sides the two limits belong to no band, so a drift that
    // lands exactly on 70 or 275 goes on by another step.
    EXPECT_FALSE(KQPenHue::acceptsHue(PenColorHueTypeCool, 70));
    EXPECT_FALSE(KQPenHue::acceptsHue(PenColorHueTypeWarm, 275));
    EXPECT_FALSE(KQPenHue::acceptsHue(PenColorHueTypeCool, 275));

    // Each value differs from what a new pen would hold, so a setting that clone() forgot, or one
    // it copied against the rule, shows up in the checks below.
    KQPenHue* p = pen();
    p->setPenSize(1.5f);
    p->setRandomPenSize(1, 2);
    p->setPenIndex(7);
    p->setPenColor(engine::Color3B(1, 2, 3));
    p->setPenOpacity(99);
    p->setPenRotate(30);
    p->setDrawStep(6);
    p->setPenBlendMode({GL_SRC_ALPHA, GL_ONE});
    p->setPenHue(120);
    p->setStartHueAngle(100);
    p->setHueChangeAble(1);
    p->setAutoAddHueEachDraw(true);
    p->setPlaySoundWhenMoving(true);
    // The cast also checks that the clone is a hue pen and not a plain one.
    auto* copy = dynamic_cast<KQPenHue*>(p->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPenImageFileName(), p->getPenImageFileName());
    EXPECT_EQ(copy->getMinPenSize(), 1);
    EXPECT_EQ(copy->getMaxPenSize(), 2);
    EXPECT_EQ(copy->getPenIndex(), 7);
    EXPECT_EQ(copy->getPenColor(), engine::Color3B(1, 2, 3));
    EXPECT_EQ(copy->getPenOpacity(), 99);
    EXPECT_EQ(copy->getPenRotation(), 30);
    EXPECT_EQ(copy->getDrawStep(), 6);
    EXPECT_EQ(copy->getPenBlendMode().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(copy->getPenHue(), 0);
    EXPECT_EQ(copy->getStartHueAngle(), 0);
    // The source pen became cool through its start angle of 100; the copy is back at the type of a
    // new pen.
    EXPECT_EQ(copy->getPenHueType(), PenColorHueTypeAny);
    EXPECT_EQ(copy->getHueChangeAble(), 0);
    EXPECT_FALSE(copy->getAutoAddHueEachDraw());
    EXPECT_FALSE(copy->getPlaySoundWhenMoving());
}

// The hue moves when a line has put more than four stamps inside the canvas rectangle and at least
// 500 ms have gone by since the last drift. The callback runs for each line, whether or not the
// hue moves.
TEST_F(PenHueTest, DrawingCallbackDriftsAfterMoreThanFourStampsOnTheCanvasOncePer500Ms) {
    KQLayer* canvas = KQLayer::create();  // the pen counts stamps inside its parent's rectangle
    engine::RefPtr<KQLayer> held(canvas);  // through the frames stepped below
    canvas->setContentSize(engine::Size(100, 100));
    KQPenHue* p = pen();
    canvas->addChild(p);
    p->setHueChangeAble(1);
    p->setAutoAddHueEachDraw(true);
    int calls = 0;
    p->setOnDrawingCallBack([&](KQPenHue* who) {
        EXPECT_EQ(who, p);
        ++calls;
    });
    struct Line {
        Vec2 from, to;
        int stampsOnCanvas;
        float hueAfter;
    };
    // Step 1: a line from x to x + n - 1 puts n stamps.
    const Line lines[] = {
        {{10, 10}, {13, 10}, 4, 0},     // four: no drift
        {{10, 10}, {14, 10}, 5, 10},    // five: drift
        {{10, 20}, {14, 20}, 5, 10},    // inside 500 ms of the last drift
        {{200, 10}, {220, 10}, 0, 10},  // outside the canvas: none counted
    };
    // No frame is stepped inside this loop, so all four lines fall in the same 500 ms and only the
    // first line with five stamps can move the hue.
    for (const Line& line : lines) {
        p->beginDrawContinuousLine();
        p->drawLine(line.from, line.to);
        p->endDrawContinuousLine();
        renderer()->render();
        p->resetBatchIndex();
        // The count starts afresh with each line: 4, 5, 5, 0 and not a running total.
        EXPECT_EQ(p->getStampsOnCanvas(), line.stampsOnCanvas);
        EXPECT_EQ(p->getPenHue(), line.hueAfter);
    }
    // One call for each of the four lines, including the one that lies wholly outside the canvas.
    EXPECT_EQ(calls, 4);
    // 31 frames of 1/60 s make about 517 ms; 30 would land right on the limit and leave the result
    // to rounding.
    kqtest::step(31, 1.0f / 60);  // just past 500 ms
    p->drawLine(Vec2(10, 30), Vec2(14, 30));
    renderer()->render();  // the queued stamps, while the pen still lives
    EXPECT_EQ(p->getPenHue(), 20);
}

// A first segment of no length still leaves a stamp and logs the near-point line. The log is
// cleared in between, so the second check sees only the line of length 6.
TEST_F(PenHueTest, AShortFirstSegmentStampsOnceWithItsDebugLine) {
    KQPenHue* p = pen();
    kqtest::LogCapture log;
    p->drawLine(Vec2(5, 5), Vec2(5, 5));
    EXPECT_TRUE(log.contains("_drawHueLine: --------draw point near-----------", "KQUtils"));
    log.clear();
    p->drawLine(Vec2(0, 0), Vec2(6, 0));
    EXPECT_FALSE(log.contains("draw point near"));
}

// ---- on the headless GL context ----

namespace {

class ColouringGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set again for each test, because the render mode test switches this static flag to false
        // for one of its cases.
        KQCanvas::s_useRenderQueueMode = true;
        useAssets();
        // The context outlives a single test, so it is attached only when none is current. Both
        // sizes are 400 x 300, which lets a world point be read back at the same screen pixel.
        if (!engine::GLContext::current()) {
            ASSERT_NE(kqtest::attachScreen(400, 300, 400, 300), nullptr);
        }
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        kqtest::step();
        layout = KQLayerJson::create("game/json/colouring.json");
        ASSERT_NE(layout, nullptr);
        scene->addChild(layout);
        wings = layout->getSubLayer("wings");
        ASSERT_NE(wings, nullptr);
    }
    void TearDown() override {
        // Restored here and not in the test that changes it, so that a failed ASSERT halfway
        // through cannot leave direct mode on for the next test.
        KQCanvas::s_useRenderQueueMode = true;
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // A colouring layer over the disc, at pos in the scene, composed once.
    DrawLayer* colouring(const Vec2& pos = Vec2(20, 20), float rotation = 0) {
        // With the default position, the picture's point (x, y) stands at world (20 + x, 20 + y),
        // so its middle is at (52, 52). The step at the end draws a frame, and with it the
        // composite that the counts and screen reads depend on.
        DrawLayer* layer = DrawLayer::create(wings, kPicture);
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        layer->setPosition(pos);
        layer->setRotation(rotation);
        scene->addChild(layer);
        kqtest::step();
        return layer;
    }
    // A finger follower in the scene at a world point.
    engine::Node* follower(const Vec2& world) {
        // The layer takes the drawing position from this node and not from the touch, so moving
        // the node is how a test moves the finger.
        engine::Node* node = engine::Node::create();
        node->setPosition(world);
        scene->addChild(node);
        return node;
    }
    // A stroke of the follower through the world points, forwarded to the layer.
    void stroke(DrawLayer* layer, const std::vector<Vec2>& points) {
        // Runs a whole gesture: able on the first point, moved for each further one, then ended.
        // The points must not be empty. The final step composes the stroke, so the counts are up
        // to date on return.
        engine::Node* finger = follower(points.front());
        engine::RefPtr<engine::Touch> touch(new engine::Touch());
        // The RefPtr has taken a reference of its own by now, so this gives back the one from new
        // and leaves the RefPtr as sole owner. The event holds only a plain pointer, so the touch
        // must live through all the calls below.
        touch->release();
        KQTouchEvent event;
        event.touch = touch.get();
        EXPECT_TRUE(layer->doDrawTouchAble(finger, &event, Vec2(-1, -1), false));
        // Nothing in this helper gives the touch a location; the layer must have written the
        // finger's place into it.
        EXPECT_EQ(touch->getStartLocation(), points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            finger->setPosition(points[i]);
            layer->doDrawTouchMoved(finger, &event, false);
        }
        layer->doDrawTouchEnded(finger, &event, false);
        kqtest::step();
    }
    // The pack picture's pixels with any non-zero byte.
    static int pictureCount() {
        engine::Image image;
        EXPECT_TRUE(image.initWithImageFile(std::string(KQ_ASSETS) + "/game/colouring/mase_down1_01.png"));
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (px(&image, x, y) != Color4B(0, 0, 0, 0)) ++count;
        return count;
    }

    // Plain pointers without a hold: the director keeps the scene, the scene the layout and the
    // layout its sub-layer. They are good only until the scene is replaced or the director is
    // reset.
    engine::Scene* scene = nullptr;
    KQLayerJson* layout = nullptr;
    KQLayer* wings = nullptr;
};

}  // namespace

TEST_F(ColouringGLTest, SetUpHidesThePictureAndCountsItsPixels) {
    DrawLayer* layer = colouring();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layout->getSubSprite(kPicture)->isVisible());
    EXPECT_EQ(layer->getContentSize(), engine::Size(kSide, kSide));
    EXPECT_EQ(layer->getPictureRect(), engine::Rect(0, 0, kSide, kSide));
    const int total = pictureCount();
    // Of 64 * 64 = 4096 pixels a disc covers about 3217, which lies between the limits 3072 and
    // 3276. A wrong picture, or a count of the full square, falls outside.
    EXPECT_GT(total, kSide * kSide * 3 / 4);  // a disc covers pi/4 of its square
    EXPECT_LT(total, kSide * kSide * 4 / 5);
    EXPECT_EQ(layer->getPicSumAlphaCount(), total);
    EXPECT_EQ(layer->getHasDonePicAlphaCount(), 0);
    EXPECT_NE(dynamic_cast<KQPenHue*>(layer->getCanvas()->getPen()), nullptr);
    EXPECT_EQ(layer->getCanvas()->getPen()->getPenImageFileName(), "pen/001.png");
    // The copy and the canvas are drawn only into the composite.
    EXPECT_FALSE(layer->getPictureCopy()->isVisible());
    EXPECT_FALSE(layer->getCanvas()->isVisible());
    EXPECT_EQ(layer->getCanvas()->getPosition(), Vec2(32, 32));
}

TEST_F(ColouringGLTest, CreateRefusesMissingEmptyOrUnloadablePictures) {
    KQSprite* empty = KQSprite::create();
    empty->setName("empty");
    wings->addChild(empty);
    // This sprite has a working texture but a file name that leads nowhere, so the refusal must
    // come from loading the picture by its name.
    KQSprite* lost = KQSprite::create(penImage(Color4B(255, 0, 0, 255)), true);
    lost->setSpriteFileName("game/colouring/none_such.png");
    lost->setName("lost");
    wings->addChild(lost);
    engine::Node* plain = engine::Node::create();
    plain->setName("plain");
    wings->addChild(plain);
    for (const char* name : {"no_such_picture", "empty", "lost", "plain"}) {
        kqtest::LogCapture log;
        EXPECT_EQ(DrawLayer::create(wings, name), nullptr) << name;
        EXPECT_TRUE(log.contains("init", "KQUtils")) << name;
    }
    EXPECT_EQ(DrawLayer::create(nullptr, kPicture), nullptr);
}

// The layer holds the layout it was made from and is here also its child, so each keeps the other
// alive. Unless the layer lets go when the scene leaves, neither would ever be freed.
TEST_F(ColouringGLTest, ALayerInsideItsLayoutLetsTheLayoutGoWithTheScene) {
    DrawLayer* layer = DrawLayer::create(wings, kPicture);
    ASSERT_NE(layer, nullptr);
    wings->addChild(layer);
    kqtest::step();
    engine::RefPtr<engine::Node> watch(wings);
    // From here on scene and layout must not be used: they go with the replaced scene, and only
    // wings is kept, by the watch.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    kqtest::step();
    kqtest::step();
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(watch->getReferenceCount(), 1u);  // only the watch: the layer's hold did not outlive the scene
}

TEST_F(ColouringGLTest, StrokesPaintOnlyInsideThePictureShape) {
    DrawLayer* layer = colouring(Vec2(20, 20));
    ASSERT_NE(layer, nullptr);
    // Outside the disc, in a corner of its square: the canvas holds paint, the child sees none.
    stroke(layer, {Vec2(20, 20), Vec2(21, 21)});
    // The strokes are given in world points but the pixels in picture points: world (20, 20) is
    // the corner (0, 0), and the pen is wide enough to reach (3, 3).
    EXPECT_FALSE(Picture(layer->getCanvas()->getRender()).blank(3, 3));
    EXPECT_EQ(layer->getHasDonePicAlphaCount(), 0);

    // Along y = 4 of the picture, from edge to edge: the disc there spans about x 16 to 47.
    stroke(layer, {Vec2(20, 24), Vec2(52, 24), Vec2(84, 24)});
    Picture paint(layer->getCanvas()->getRender());
    Picture shown(layer->getComposite());
    // Pixel (8, 4) is on the stroke but left of the disc's edge at about x = 16: the canvas keeps
    // the paint and the composite masks it out.
    EXPECT_FALSE(paint.blank(8, 4));
    EXPECT_TRUE(shown.blank(8, 4)) << describe(shown.at(8, 4));
    EXPECT_TRUE(near(shown.at(32, 4), Color4B(255, 255, 255, 255))) << describe(shown.at(32, 4));
    EXPECT_TRUE(shown.blank(32, 30));  // unpainted inside the disc stays clear
    const int done = layer->getHasDonePicAlphaCount();
    EXPECT_GT(done, 200);
    EXPECT_LT(done, layer->getPicSumAlphaCount() / 2);
    // The child sees the composite on the screen where the layer stands.
    kqtest::Pixels screen = kqtest::readScreen();
    // Screen (52, 24) is the picture's (32, 4), on the stroke. Screen (52, 60) is its (32, 40),
    // inside the disc but unpainted, so the black background shows through.
    EXPECT_TRUE(near(screen.at(52, 24), Color4B(255, 255, 255, 255))) << describe(screen.at(52, 24));
    EXPECT_TRUE(near(screen.at(52, 60), Color4B(0, 0, 0, 255))) << describe(screen.at(52, 60));
}

// A missing finger, event or touch makes the able call return false, and the moved, ended and
// flower calls do nothing. Loading a cover that cannot be read ends with no cover at all.
TEST_F(ColouringGLTest, ForwardersAndTheFlowerIgnoreNullArguments) {
    DrawLayer* layer = colouring();
    ASSERT_NE(layer, nullptr);
    KQTouchEvent noTouch;
    engine::Node* finger = follower(Vec2(50, 50));
    EXPECT_FALSE(layer->doDrawTouchAble(nullptr, &noTouch, Vec2::ZERO, false));
    EXPECT_FALSE(layer->doDrawTouchAble(finger, nullptr, Vec2::ZERO, false));
    EXPECT_FALSE(layer->doDrawTouchAble(finger, &noTouch, Vec2::ZERO, false));
    layer->doDrawTouchMoved(finger, &noTouch, false);
    layer->doDrawTouchEnded(nullptr, nullptr, true);
    layer->doDrawFlowerToDrawLayer(nullptr);
    layer->initCoverLayer("game/colouring/none_such.png");
    EXPECT_EQ(layer->getCover(), nullptr);
    layer->initCoverLayer("pen/001.png");
    ASSERT_NE(layer->getCover(), nullptr);
    EXPECT_FALSE(layer->getCover()->isVisible());
    // With GL_DST_ALPHA as source factor the cover is weighted by the alpha already in the target,
    // so it shows only where something has been painted.
    EXPECT_EQ(layer->getCover()->getBlendFunc().src, static_cast<GLenum>(GL_DST_ALPHA));
    layer->initCoverLayer("game/colouring/none_such.png");  // the old cover goes too
    EXPECT_EQ(layer->getCover(), nullptr);
    kqtest::step();
    EXPECT_EQ(layer->getHasDonePicAlphaCount(), 0);
}

TEST_F(ColouringGLTest, FlowerLandsWhereItStandsUnderARotatedLayer) {
    // Turned a quarter clockwise about its lower left corner at (200, 200): the layer's
    // point (x, y) is the world's (200 + y, 200 - x).
    DrawLayer* layer = colouring(Vec2(200, 200), 90);
    ASSERT_NE(layer, nullptr);
    KQLayer* tray = KQLayer::create();
    tray->setPosition(Vec2(100, 100));
    scene->addChild(tray);
    KQSprite* flower = layout->getSubSprite("flower");
    ASSERT_NE(flower, nullptr);
    // Leaving its parent drops the reference that kept the flower alive, so this one carries it
    // over until the tray holds it.
    flower->retain();
    flower->removeFromParent();
    tray->addChild(flower);
    flower->release();
    flower->setPosition(Vec2(132, 84));  // world (232, 184): the layer's (16, 32)
    flower->setRotation(0);
    layer->doDrawFlowerToDrawLayer(flower);
    // Stamping may move the flower only for the time of the drawing: afterwards position and
    // rotation are as before, and it is just hidden. The canvas must likewise be back in its place
    // and invisible.
    EXPECT_EQ(flower->getPosition(), Vec2(132, 84));
    EXPECT_FALSE(flower->isVisible());
    EXPECT_EQ(flower->getRotation(), 0);
    EXPECT_EQ(layer->getCanvas()->getPosition(), Vec2(32, 32));
    EXPECT_FALSE(layer->getCanvas()->isVisible());
    Picture paint(layer->getCanvas()->getRender());
    EXPECT_TRUE(near(paint.at(16, 32), Color4B(240, 80, 140, 255), 3)) << describe(paint.at(16, 32));
    // (48, 32) mirrors the landing point about the picture's middle and (16, 50) lies 18 above it.
    // Paint at either would mean a wrong turn or a stamp that is too large.
    EXPECT_TRUE(paint.blank(48, 32));
    EXPECT_TRUE(paint.blank(16, 50));
    // The canvas had the flower at once, but the composite is only redrawn with a frame.
    kqtest::step();
    Picture shown(layer->getComposite());
    EXPECT_FALSE(shown.blank(16, 32));
}

TEST_F(ColouringGLTest, HueStampsTurnRedIntoAnotherPrimaryInBothRenderModes) {
    const struct {
        bool queued;
        float degrees;
        Color4B expected;
    } cases[] = {{true, 0, Color4B(255, 0, 0, 255)},
                 {true, 120, Color4B(0, 255, 0, 255)},
                 {false, 120, Color4B(0, 255, 0, 255)},
                 {true, 240, Color4B(0, 0, 255, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.queued ? "queued " : "direct ") + std::to_string(c.degrees));
        // Set before the canvas and pen are made, so that the whole case runs in one mode.
        KQCanvas::s_useRenderQueueMode = c.queued;
        KQCanvas* canvas = KQCanvas::create(32, 32);
        ASSERT_NE(canvas, nullptr);
        scene->addChild(canvas);
        KQPenHue* pen = KQPenHue::create(penImage(Color4B(255, 0, 0, 255)));
        ASSERT_NE(pen, nullptr);
        canvas->setPen(pen);
        pen->setPenHue(c.degrees);
        // The same line is drawn twice so that the pool check below can tell reuse from growth.
        for (int i = 0; i < 2; ++i) {
            canvas->beginDraw();
            canvas->drawLine(Vec2(8, 16), Vec2(24, 16));
            canvas->endDraw();
        }
        Picture paint(canvas->getRender());
        for (int x : {8, 16, 24}) EXPECT_TRUE(near(paint.at(x, 16), c.expected)) << x << ": " << describe(paint.at(x, 16));
        // Ten pixels above the line, well beyond the reach of a pen image 8 pixels high.
        EXPECT_TRUE(paint.blank(16, 26));
        // The pool holds one line's stamps: it does not grow line by line in either mode.
        EXPECT_LE(pen->getStampSprites().size(), 18u);
        canvas->removeFromParent();
    }
}

// Sharing the program saves a build per stamp, but each stamp needs a program state of its own;
// with a common state, setting the hue on one would change it for all.
TEST_F(ColouringGLTest, EveryStampSharesOneHueProgramWithUniformsOfItsOwn) {
    KQCanvas* canvas = KQCanvas::create(32, 32);
    scene->addChild(canvas);
    KQPenHue* pen = KQPenHue::create(penImage(Color4B(255, 0, 0, 255)));
    canvas->setPen(pen);
    canvas->beginDraw();
    // From x = 2 to 30 this puts 29 stamps, enough to pass the check for more than 20 below.
    canvas->drawLine(Vec2(2, 2), Vec2(30, 2));
    canvas->endDraw();
    KQPenHue* other = KQPenHue::create("pen/001.png");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(SpriteWithHue::s_glProgramHueCache, nullptr);
    ASSERT_EQ(SpriteWithHue::s_glProgramHueCache->size(), 1u);
    engine::GLProgram* program = SpriteWithHue::s_glProgramHueCache->at("hue");
    ASSERT_NE(program, nullptr);
    std::vector<KQPenSprite*> stamps(pen->getStampSprites().begin(), pen->getStampSprites().end());
    stamps.push_back(other->getStampSprites().front());
    ASSERT_GT(stamps.size(), 20u);
    // A set drops duplicates, so it ends up as large as the list of stamps only if no two of them
    // share a state.
    std::set<engine::GLProgramState*> states;
    for (KQPenSprite* s : stamps) {
        auto* hue = static_cast<SpriteWithHue*>(s);
        EXPECT_EQ(hue->getGLProgram(), program);
        // GL gives -1 for a uniform that the linked program does not have.
        EXPECT_NE(hue->getHueLocation(), -1);
        EXPECT_NE(hue->getAlphaLocation(), -1);
        states.insert(hue->getGLProgramState());
    }
    EXPECT_EQ(states.size(), stamps.size());
    // A sprite of its own program builds a second one and leaves the cache alone.
    auto* alone = SpriteWithHue::create("pen/001.png");
    // Builds a program for this one sprite without going through the cache, so the stamps of the
    // pens are not affected.
    engine::GLProgram* own = alone->initShader();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, program);
    EXPECT_EQ(alone->getGLProgram(), own);
    EXPECT_EQ(SpriteWithHue::s_glProgramHueCache->size(), 1u);
}

TEST_F(ColouringGLTest, AHueProgramThatDoesNotBuildIsNotCachedAndStampsDrawPlain) {
    kqtest::TempDir dir;
    std::filesystem::create_directories(dir.file("shader"));
    kqtest::writeFile(dir.file("shader/hueChange.vsh"), "void main() { gl_Position = vec4(0.0); }\n");
    kqtest::writeFile(dir.file("shader/hueChange.fsh"), "this is not a shader\n");
    // The temporary folder comes first, so the broken shader pair is found before the real one;
    // the asset folder stays in the list for everything else.
    engine::FileUtils::getInstance()->setSearchPaths({dir.path(), KQ_ASSETS});
    // Each test runs in a process of its own; run together, an earlier test built "hue".
    const bool fresh = !SpriteWithHue::s_glProgramHueCache || !SpriteWithHue::s_glProgramHueCache->count("hue");
    kqtest::LogCapture log;
    // The hue passed here is in radians, a third of a turn, unlike the degrees given to the pen
    // further down.
    SpriteWithHue* sprite = SpriteWithHue::createWithTexture(
        kqtest::solidTexture("red", 4, 4, Color4B(255, 0, 0, 255)), 2 * kPi / 3);
    ASSERT_NE(sprite, nullptr);
    if (fresh) {
        EXPECT_TRUE(log.contains("hue program", "KQUtils"));
        EXPECT_TRUE(SpriteWithHue::s_glProgramHueCache->empty());
        EXPECT_EQ(sprite->getHueLocation(), -1);
        ASSERT_NE(sprite->getGLProgram(), nullptr);
        EXPECT_EQ(sprite->getGLProgramState()->getUniformCount(), 0u);
        sprite->setHue(1);  // nothing to set
        EXPECT_EQ(sprite->getGLProgramState()->getUniformCount(), 0u);
    }
    // Another key that fails to build leaves the sprite's program and the cache as they were.
    engine::GLProgram* before = sprite->getGLProgram();
    const size_t cached = SpriteWithHue::s_glProgramHueCache->size();
    log.clear();
    EXPECT_EQ(sprite->addShader("broken"), nullptr);
    EXPECT_TRUE(log.contains("hue program", "KQUtils"));
    EXPECT_EQ(sprite->getGLProgram(), before);
    EXPECT_EQ(SpriteWithHue::s_glProgramHueCache->size(), cached);
    EXPECT_EQ(SpriteWithHue::s_glProgramHueCache->count("broken"), 0u);
    // If an earlier test has already cached a working program, the stamps really do turn their
    // hue, and the check for plain red below would not apply.
    if (!fresh) return;

    // The pen still paints, in the image's own colour.
    KQCanvas* canvas = KQCanvas::create(16, 16);
    scene->addChild(canvas);
    KQPenHue* pen = KQPenHue::create(penImage(Color4B(255, 0, 0, 255)));
    ASSERT_NE(pen, nullptr);
    canvas->setPen(pen);
    // With a working program 120 degrees would make the red image green; red at the end shows that
    // the stamp was drawn without the hue program.
    pen->setPenHue(120);
    canvas->beginDraw();
    canvas->drawPoint(Vec2(8, 8));
    canvas->endDraw();
    EXPECT_TRUE(near(Picture(canvas->getRender()).at(8, 8), Color4B(255, 0, 0, 255)));
}

// In star mode a stroke shows in a scratch texture while the finger is down and is moved to the
// star texture when it ends. The picture's composite and its count of done pixels do not change.
TEST_F(ColouringGLTest, StarModeKeepsItsStrokesInTheStarTexture) {
    DrawLayer* layer = colouring();
    ASSERT_NE(layer, nullptr);
    layer->doToolTouchAbleEarseStar();  // star mode off: nothing
    EXPECT_EQ(layer->getStarTexture(), nullptr);
    layer->intoPaintState();
    EXPECT_EQ(layer->getStarMode(), 2);
    ASSERT_NE(layer->getStarTexture(), nullptr);
    ASSERT_NE(layer->getStarScratchTexture(), nullptr);
    ASSERT_NE(layer->getCover(), nullptr);
    EXPECT_FALSE(layer->getStarScratchTexture()->isVisible());

    // World (30, 52) is the picture's (10, 32) and the end point (70, 52) its (50, 32), so the
    // stroke passes through the middle at (32, 32).
    engine::Node* finger = follower(Vec2(30, 52));
    engine::RefPtr<engine::Touch> touch(new engine::Touch());
    touch->release();
    KQTouchEvent event;
    event.touch = touch.get();
    // The last argument is true here to draw stars; the plain strokes of the other tests pass
    // false.
    layer->doDrawTouchAble(finger, &event, Vec2::ZERO, true);
    EXPECT_TRUE(layer->getStarScratchTexture()->isVisible());
    finger->setPosition(Vec2(70, 52));
    layer->doDrawTouchMoved(finger, &event, true);
    layer->doDrawTouchEnded(finger, &event, true);
    kqtest::step();  // the frame's composite stays as it was in star mode
    EXPECT_EQ(layer->getHasDonePicAlphaCount(), 0);
    EXPECT_FALSE(layer->getStarScratchTexture()->isVisible());
    EXPECT_TRUE(layer->getStarTexture()->isVisible());
    Picture stars(layer->getStarTexture());
    EXPECT_FALSE(stars.blank(32, 32));
    EXPECT_TRUE(stars.blank(2, 2));

    // The flower does nothing in star mode; the eraser steps run.
    KQSprite* flower = layout->getSubSprite("flower");
    const Vec2 at = flower->getPosition();
    layer->doDrawFlowerToDrawLayer(flower);
    EXPECT_EQ(flower->getPosition(), at);
    layer->doToolTouchAbleEarseStar();
    // A source factor of GL_ZERO adds no colour of the pen itself, so its stamps can only take
    // away from what is there. Ending the gesture must bring back GL_ONE, or the next stroke would
    // go on erasing.
    EXPECT_EQ(layer->getCanvas()->getPen()->getPenBlendMode().src, static_cast<GLenum>(GL_ZERO));
    layer->doToolMovingEarseStar();
    layer->doToolMoveEndEarseStar();
    EXPECT_EQ(layer->getCanvas()->getPen()->getPenBlendMode().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(layer->getCanvas()->getCanvasSprite()->getBlendFunc().src, static_cast<GLenum>(GL_DST_ALPHA));
    EXPECT_TRUE(layer->getStarTexture()->isVisible());
}

// Entering decoration mode lifts the layer by 87, from y = 100 to 187, and shrinks it to 0.78.
// After that a tap inside its world box makes it swell and come back to the same scale.
TEST_F(ColouringGLTest, DecorationModeMovesUpShrinksAndPulsesOnATap) {
    DrawLayer* layer = colouring(Vec2(100, 100));
    ASSERT_NE(layer, nullptr);
    layer->turnToDeco();
    kqtest::step(40);
    EXPECT_NEAR(layer->getPositionY(), 187, 0.01f);
    EXPECT_NEAR(layer->getScale(), 0.78f, 1e-4f);
    EXPECT_TRUE(layer->isEnabled());
    // The layer's world box is now (100, 187) to about (150, 237).
    kqtest::tap(Vec2(120, 200));
    kqtest::step(10);  // 0.15 s up
    EXPECT_GT(layer->getScale(), 0.80f);
    // This tap arrives while the scale is above its resting value. A second pulse started from
    // there could settle at the wrong size, so the final scale must still be 0.78.
    kqtest::tap(Vec2(120, 200));  // no second pulse while the first runs
    kqtest::step(60);
    EXPECT_NEAR(layer->getScale(), 0.78f, 1e-4f);
    // Ten frames after the tap inside, the scale was above 0.80; the same wait after a tap outside
    // the box must find it unchanged.
    kqtest::tap(Vec2(300, 60));  // outside: nothing
    kqtest::step(10);
    EXPECT_NEAR(layer->getScale(), 0.78f, 1e-4f);
}
