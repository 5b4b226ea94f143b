// The drawing canvas on the headless GL context (strokes from injected touches and from
// code, erasing, keep-apart, smoothing, resize, undo, copies, read-back, both render modes)
// and the pixel tools (pixels, blending, colour comparison, flood fill).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/canvas/kq_graphics.h"
#include "toolkit/canvas/kq_pen.h"
#include "toolkit/canvas/kq_pen_double.h"

using engine::Color3B;
using engine::Color4B;
using engine::Image;
using engine::Vec2;
using kqtest::describe;
using kqtest::near;

namespace {

// Transparent black is what a canvas pixel reads back as when nothing was painted there or when
// the eraser took the paint away. Opaque black has alpha 255 and does not match it.
const Color4B kClear(0, 0, 0, 0);
const Color4B kWhite(255, 255, 255, 255);

// A pen image of w x h opaque white pixels.
std::string penImage(int w = 4, int h = 4) {
    // One folder serves every call in the process, so a pen's file stays on disk while later tests
    // run. The name carries the size: the default writes pen4x4.png and a 2 x 2 pen writes
    // pen2x2.png, so pens of different sizes don't overwrite each other. Asking for the same size
    // again writes the same pixels again.
    static kqtest::TempDir dir;
    std::string path = dir.file("pen" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 255);
    Image image;
    image.initWithRawData(rgba.data(), rgba.size(), w, h, false);
    image.saveToFile(path, true);
    return path;
}

// A pixel of a top-first image, y counted from the bottom as the canvas counts it.
Color4B px(const Image* image, int x, int y) {
    // Memory starts with the top row, so y is mirrored: in a picture 100 pixels high, y 10 is row
    // 100 - 1 - 10 = 89. Neither x nor y is checked, so callers must stay inside the picture.
    const int row = image->getHeight() - 1 - y;
    // Four bytes per pixel in the order red, green, blue, alpha. The cast stands before the
    // multiplication so that the offset is worked out in size_t.
    const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// A macro, so that a failure is reported at the line of the test that used it. The arguments are
// evaluated again for the message, so they should have no side effects.
#define EXPECT_PX(image, x, y, color) \
    EXPECT_TRUE(near(px(image, x, y), color)) << "at (" << (x) << ", " << (y) << "): " << describe(px(image, x, y))

// The picture read back; released when the holder goes.
struct Picture {
    // The reference handed out by getCanvasImageNew belongs to this holder, which gives it back
    // exactly once. Build a Picture in place and don't copy it.
    Image* image;
    // The pixels are taken at this moment and later strokes don't reach them, so the tests make a
    // new Picture after each change they want to look at.
    explicit Picture(KQCanvas* canvas) : image(canvas->getCanvasImageNew()) {}
    ~Picture() {
        if (image) image->release();
    }
    Color4B at(int x, int y) const { return px(image, x, y); }
};

// Sets up a canvas in a running scene for each test and takes the scene down afterwards. The
// director and the render mode are shared by the whole process, so a test that left either one
// changed would alter the tests after it.
class CanvasTest : public ::testing::Test {
protected:
    // The mode is a static switch for all canvases. It is set here as well as in TearDown, so a
    // test starts in queue mode whatever ran before it.
    void SetUp() override { KQCanvas::s_useRenderQueueMode = true; }
    void TearDown() override {
        KQCanvas::s_useRenderQueueMode = true;
        // The director lets go of the running scene first and the pool is emptied after that.
        // Canvas pointers obtained from stage() must not be used beyond this point.
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // A running scene on a 640 x 400 screen (one pixel per design unit) with a canvas at pos.
    KQCanvas* stage(int w, int h, const Vec2& pos = Vec2::ZERO) {
        // The screen is attached only when there is no GL context yet. A test that calls stage()
        // twice therefore draws both canvases in the same context.
        if (!engine::GLContext::current()) {
            EXPECT_NE(kqtest::attachScreen(640, 400, 640, 400), nullptr);
        }
        engine::Scene* scene = engine::Scene::create();
        KQCanvas* canvas = KQCanvas::create(static_cast<float>(w), static_cast<float>(h));
        EXPECT_NE(canvas, nullptr);
        // With the canvas at (100, 50), a touch at screen point (120, 60) lands on canvas point
        // (20, 10). At the default position, screen and canvas coordinates are the same.
        canvas->setPosition(pos);
        scene->addChild(canvas);
        engine::Director::getInstance()->runWithScene(scene);
        // One frame has to run before the test injects touches, so that the scene is the running
        // one by then.
        kqtest::step();
        // The scene holds the canvas, so the caller gets a plain pointer and has nothing to
        // release.
        return canvas;
    }
    static KQPen* pen(int step = 1) {
        KQPen* p = KQPen::create(penImage());
        // The step is the distance between two prints of the pen along a line. All steps used here
        // are smaller than the 4 pixel pen, so the prints overlap and a stroke has no gaps.
        p->setDrawStep(step);
        return p;
    }
    // The canvas keeps a stroke that is still apart from the picture in a child render texture,
    // which is recognised here by its local z-order of 10. If that number changes in the canvas,
    // this lookup has to change with it. The result is null when no such child exists.
    static engine::RenderTexture* strokeTarget(KQCanvas* canvas) {
        for (engine::Node* child : canvas->getChildren())
            if (child->getLocalZOrder() == 10) return dynamic_cast<engine::RenderTexture*>(child);
        return nullptr;
    }
};

}  // namespace

// ---- strokes ----

TEST_F(CanvasTest, FingerStrokeLandsInThePicture) {
    KQCanvas* canvas = stage(200, 100, Vec2(100, 50));
    canvas->setPen(pen(2));
    // The first flag turns touch drawing on. Further down, the second one keeps strokes apart from
    // the picture and the third one smooths them.
    canvas->setTouchDrawEnabled(true, false, false, false);
    std::vector<std::string> seen;
    // The drawing state must already be set when the began callback runs. If it were not, "?"
    // would be recorded and the comparison of the sequence below would fail.
    canvas->setOnTouchDrawBegan([&](KQCanvas* c, engine::Touch*) { seen.push_back(c->isTouchDrawing() ? "began" : "?"); });
    canvas->setOnTouchDrawBeganAfter([&](KQCanvas*, engine::Touch*) { seen.push_back("after"); });
    canvas->setOnTouchDrawing([&](KQCanvas*, engine::Touch*) { seen.push_back("drawing"); });
    canvas->setOnTouchDrawEnd([&](KQCanvas*, engine::Touch*) { seen.push_back("end"); });

    kqtest::drag(Vec2(120, 60), Vec2(200, 60), 4);  // canvas (20, 10) to (100, 10)

    EXPECT_EQ(seen, (std::vector<std::string>{"began", "after", "drawing", "drawing", "drawing", "drawing", "end"}));
    EXPECT_FALSE(canvas->isTouchDrawing());
    Picture picture(canvas);
    // The pen is 4 pixels wide and centred on the line, so the print at x 100 covers 98 to 101 and
    // x 99 is still painted.
    for (int x : {20, 45, 70, 99}) EXPECT_TRUE(near(picture.at(x, 10), kWhite)) << x << ": " << describe(picture.at(x, 10));
    // Just outside on three sides: the first print covers x 18 to 21, the line covers y 8 to 11,
    // and the last print ends at x 101.
    EXPECT_TRUE(near(picture.at(17, 10), kClear));
    EXPECT_TRUE(near(picture.at(60, 14), kClear));
    EXPECT_TRUE(near(picture.at(104, 10), kClear));
    // The canvas shows its picture on the screen where it stands.
    kqtest::step();
    kqtest::Pixels screen = kqtest::readScreen();
    // Screen point (160, 60) is canvas point (60, 10), in the middle of the stroke.
    EXPECT_TRUE(near(screen.at(160, 60), kWhite)) << describe(screen.at(160, 60));
    // Ten pixels higher the picture is transparent, so the opaque black background of the screen
    // shows through.
    EXPECT_TRUE(near(screen.at(160, 70), Color4B(0, 0, 0, 255)));
}

// The canvas must leave its drawing state by every route a touch can take. A stroke that stayed
// open would keep the next one from starting.
TEST_F(CanvasTest, CancelledOrDisabledTouchesStillEndTheStroke) {
    KQCanvas* canvas = stage(100, 100);
    canvas->setPen(pen());
    canvas->setTouchDrawEnabled(true, false, false, false);
    int ended = 0;
    canvas->setOnTouchDrawEnd([&](KQCanvas*, engine::Touch*) { ++ended; });
    engine::Input::touchBegan(0, Vec2(10, 10));
    // Each injected event is followed by a frame before the canvas is asked for its state.
    kqtest::step();
    EXPECT_TRUE(canvas->isTouchDrawing());
    engine::Input::touchCancelled(0, Vec2(20, 10));
    kqtest::step();
    EXPECT_FALSE(canvas->isTouchDrawing());
    // A cancelled touch is reported through the same end callback as a lifted finger.
    EXPECT_EQ(ended, 1);

    // Touch drawing turned off in the middle of a stroke: the stroke ends all the same, so
    // the canvas takes the next one.
    engine::Input::touchBegan(0, Vec2(10, 30));
    kqtest::step();
    canvas->setTouchDrawEnabled(false, false, false, false);
    // The end event still has to be handled although drawing is switched off by now. It is what
    // closes the stroke and raises the count to 2.
    engine::Input::touchEnded(0, Vec2(10, 30));
    kqtest::step();
    EXPECT_FALSE(canvas->isTouchDrawing());
    EXPECT_EQ(ended, 2);
    canvas->setTouchDrawEnabled(true, false, false, false);
    // A tap is a whole stroke of its own, so the count goes up by one, which proves that the
    // canvas accepted a new touch.
    kqtest::tap(Vec2(50, 50));
    EXPECT_EQ(ended, 3);
}

TEST_F(CanvasTest, StrokesStartOnlyInsideTheTouchRectangle) {
    // The canvas is smaller than the 640 x 400 screen, so a tap at x 600 is a real touch on the
    // screen that misses the canvas.
    KQCanvas* canvas = stage(512, 384);
    EXPECT_EQ(canvas->getTouchRect(), engine::Rect(0, 0, 512, 384));
    EXPECT_EQ(canvas->getContentSize(), engine::Size(512, 384));
    canvas->setPen(pen());
    int began = 0;
    canvas->setOnTouchDrawBegan([&](KQCanvas*, engine::Touch*) { ++began; });
    kqtest::tap(Vec2(600, 10));  // touch drawing is off
    canvas->setTouchDrawEnabled(true, false, false, false);
    kqtest::tap(Vec2(600, 10));
    // Neither tap counted: the first came with drawing switched off, the second lies outside the
    // rectangle 0 to 512.
    EXPECT_EQ(began, 0);
    // With this flag the rectangle no longer decides, and the same tap at x 600 now starts a
    // stroke.
    canvas->setTouchDrawOutside(true);
    kqtest::tap(Vec2(600, 10));
    EXPECT_EQ(began, 1);
    canvas->setTouchDrawOutside(false);
    // A custom rectangle replaces the canvas area in the check. Point (60, 10) is on the canvas
    // but right of x 50 and is refused, while (40, 10) is accepted.
    canvas->setCustomizeTouchRect(engine::Rect(0, 0, 50, 50));
    kqtest::tap(Vec2(60, 10));
    EXPECT_EQ(began, 1);
    kqtest::tap(Vec2(40, 10));
    EXPECT_EQ(began, 2);
}

TEST_F(CanvasTest, FlipAndOffsetMoveTheTouchPoint) {
    KQCanvas* canvas = stage(300, 300);
    canvas->setPen(pen());
    canvas->setTouchDrawEnabled(true, false, false, false);
    // Flipping mirrors y within the canvas height: 300 - 100 = 200. The second check makes sure
    // that nothing was painted at the unflipped place as well.
    canvas->setTouchDrawFlipY(true);
    kqtest::tap(Vec2(50, 100));
    {
        Picture picture(canvas);
        EXPECT_TRUE(near(picture.at(50, 200), kWhite)) << describe(picture.at(50, 200));
        EXPECT_TRUE(near(picture.at(50, 100), kClear));
    }
    // The flip is switched off first, so the next tap shows the offset alone: (100, 100) plus (30,
    // -20) gives (130, 80).
    canvas->setTouchDrawFlipY(false);
    canvas->setTouchDrawOffset(Vec2(30, -20), true);
    kqtest::tap(Vec2(100, 100));
    Picture picture(canvas);
    EXPECT_TRUE(near(picture.at(130, 80), kWhite)) << describe(picture.at(130, 80));
    EXPECT_TRUE(near(picture.at(100, 100), kClear));
}

TEST_F(CanvasTest, EraserRemovesPaint) {
    KQCanvas* canvas = stage(64, 32);
    // The eraser needs paint to remove, so the whole canvas starts as opaque red. The channels run
    // from 0 to 1 here, not from 0 to 255.
    canvas->clear(1, 0, 0, 1);
    KQPen* eraser = pen(1);
    eraser->setPenEraserMode(true);
    canvas->setPen(eraser);
    // Drawing from code has to stand between beginDraw and endDraw. The picture is read back after
    // the pair is closed.
    canvas->beginDraw();
    canvas->drawLine(Vec2(10, 16), Vec2(50, 16));
    canvas->endDraw();
    Picture picture(canvas);
    // Erasing takes away colour and alpha together, so the pixel ends up transparent and not
    // black.
    EXPECT_TRUE(near(picture.at(30, 16), kClear)) << describe(picture.at(30, 16));
    // The eraser print at x 10 covers 8 to 11, so x 8 is cleared and x 5 keeps its red. Across the
    // line it covers y 14 to 17, so y 20 is untouched.
    EXPECT_TRUE(near(picture.at(8, 16), kClear));
    EXPECT_TRUE(near(picture.at(30, 20), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(picture.at(5, 16), Color4B(255, 0, 0, 255)));
}

TEST_F(CanvasTest, KeptApartStrokesStayOutOfThePicture) {
    KQCanvas* canvas = stage(100, 50);
    canvas->setPen(pen(2));
    // The second flag is on: the finished stroke stays in its own target and is not merged into
    // the picture.
    canvas->setTouchDrawEnabled(true, true, false, false);
    kqtest::drag(Vec2(10, 20), Vec2(60, 20), 3);
    {
        Picture picture(canvas);
        EXPECT_TRUE(near(picture.at(30, 20), kClear)) << describe(picture.at(30, 20));
    }
    engine::RenderTexture* stroke = strokeTarget(canvas);
    ASSERT_NE(stroke, nullptr);
    // The target is hidden once the stroke is over, but its pixels are still there and can be
    // read.
    EXPECT_FALSE(stroke->isVisible());
    // The rows must come out top first, because px counts that way. In the opposite order y 20
    // would read the canvas row 50 - 1 - 20 = 29, which is above the stroke at y 18 to 21.
    Image* kept = stroke->newImage(true);
    EXPECT_PX(kept, 30, 20, kWhite);
    kept->release();

    // Without keep-apart the stroke target is merged into the picture.
    canvas->setTouchDrawEnabled(true, false, true, false);
    kqtest::drag(Vec2(10, 40), Vec2(60, 40), 3);
    Picture picture(canvas);
    EXPECT_TRUE(near(picture.at(30, 40), kWhite)) << describe(picture.at(30, 40));
    // The merge goes through the same target found above, and it is hidden again afterwards.
    EXPECT_FALSE(stroke->isVisible());
}

TEST_F(CanvasTest, SmoothStrokesIgnoreShortMovesAndAreRedrawnThroughKeyPoints) {
    KQCanvas* canvas = stage(200, 200);
    canvas->setPen(pen(2));
    canvas->setTouchDrawEnabled(true, false, true, false);
    int drawing = 0;
    canvas->setOnTouchDrawing([&](KQCanvas*, engine::Touch*) { ++drawing; });
    // Not even the 3 units of the whole drag are enough for a second point. The start point is the
    // one that is kept, and the drawing callback stays silent.
    kqtest::drag(Vec2(20, 20), Vec2(23, 20), 3);  // moves of 1 unit
    ASSERT_NE(canvas->getTouchDrawPoints(), nullptr);
    EXPECT_EQ(canvas->getTouchDrawPoints()->size(), 1u);
    EXPECT_EQ(drawing, 0);

    // An L: right 100 units, then up 100 units, in steps of 10.
    engine::Input::touchBegan(0, Vec2(50, 50));
    kqtest::step();
    for (int i = 1; i <= 10; ++i) {
        engine::Input::touchMoved(0, Vec2(50.0f + 10 * i, 50));
        kqtest::step();
    }
    for (int i = 1; i <= 10; ++i) {
        engine::Input::touchMoved(0, Vec2(150, 50.0f + 10 * i));
        kqtest::step();
    }
    // The finger lifts where the last move already was, so the end adds no further point: 1 start
    // + 10 to the right + 10 upwards = 21.
    engine::Input::touchEnded(0, Vec2(150, 150));
    kqtest::step();
    EXPECT_EQ(canvas->getTouchDrawPoints()->size(), 21u);
    KQUtils::CcpArray* keys = canvas->getTouchDrawSmoothPoints();
    ASSERT_NE(keys, nullptr);
    // Points on a straight run are dropped, so 21 recorded points shrink to the two ends and the
    // corner. The array holds pointers, hence the double dereference below.
    ASSERT_EQ(keys->size(), 3u);
    EXPECT_EQ(*(*keys)[0], Vec2(50, 50));
    EXPECT_EQ(*(*keys)[1], Vec2(150, 50));  // the corner
    EXPECT_EQ(*(*keys)[2], Vec2(150, 150));
    Picture picture(canvas);
    EXPECT_TRUE(near(picture.at(50, 50), kWhite)) << describe(picture.at(50, 50));
    // The pen print at y 150 covers 148 to 151, so y 148 is the lowest row that the end of the
    // line paints.
    EXPECT_TRUE(near(picture.at(150, 148), kWhite)) << describe(picture.at(150, 148));
    // This point lies on the straight line from the first to the last key point. It would be
    // painted if the redrawn stroke had lost its corner.
    EXPECT_TRUE(near(picture.at(120, 120), kClear));
}

TEST_F(CanvasTest, DoublePenStrokeLandsWithBothPens) {
    KQCanvas* canvas = stage(100, 60);
    // The outer pen is 8 x 8 and the inner one 2 x 2, so the outer one leaves a visible border on
    // both sides of the inner one.
    KQPenDouble* both = KQPenDouble::create(penImage(8, 8), 255, penImage(2, 2));
    ASSERT_NE(both, nullptr);
    both->setDrawStep(2);
    // The inner pen gets its own colour so that the two prints can be told apart in the picture.
    both->getInnerPen()->setPenColor(Color3B(255, 0, 0));
    canvas->setPen(both);
    canvas->setTouchDrawEnabled(true, false, false, false);
    kqtest::drag(Vec2(20, 30), Vec2(80, 30), 3);
    Picture picture(canvas);
    EXPECT_TRUE(near(picture.at(50, 30), Color4B(255, 0, 0, 255))) << describe(picture.at(50, 30));  // inner on top
    // On a line at y 30 the inner pen covers rows 29 and 30 and the outer one rows 26 to 33, so
    // row 33 belongs to the outer pen alone and row 40 to neither.
    EXPECT_TRUE(near(picture.at(50, 33), kWhite)) << describe(picture.at(50, 33));               // outer around it
    EXPECT_TRUE(near(picture.at(50, 40), kClear));
    // Once the stroke has ended, no render for a continuous line may be left behind on the pen.
    EXPECT_EQ(both->getDrawContinuousLineRender(), nullptr);
}

// ---- size, undo, images and copies ----

TEST_F(CanvasTest, ResizeKeepsThePictureCentredAndUpright) {
    KQCanvas* canvas = stage(100, 100);
    engine::Sprite* mark = engine::Sprite::createWithTexture(kqtest::solidTexture("mark", 4, 4, Color4B(255, 0, 0, 255)));
    canvas->drawSprite(mark, Vec2(12, 82));  // pixels 10..13 x 80..83, near the top left
    // The old picture goes into the middle of the new one: 100 more pixels in width move it by 50,
    // so the mark's columns 10..13 become 60..63. The height is unchanged and so are the rows.
    canvas->setCanvasSize(200, 100);
    EXPECT_EQ(canvas->getCanvasSize(), engine::Size(200, 100));
    // No custom rectangle was set, so the touch area follows the new size.
    EXPECT_EQ(canvas->getTouchRect(), engine::Rect(0, 0, 200, 100));
    EXPECT_EQ(canvas->getRender()->getPosition(), Vec2(100, 50));
    Picture picture(canvas);
    EXPECT_EQ(picture.image->getWidth(), 200);
    EXPECT_TRUE(near(picture.at(61, 81), Color4B(255, 0, 0, 255))) << describe(picture.at(61, 81));
    EXPECT_TRUE(near(picture.at(11, 81), kClear));
    // Row 18 is the mirror image of row 81, since 100 - 1 - 81 = 18. Paint here would mean that
    // the copy had been turned upside down.
    EXPECT_TRUE(near(picture.at(61, 18), kClear));  // not flipped
}

TEST_F(CanvasTest, UndoRestoresThePictureBeforeTheLastStroke) {
    KQCanvas* canvas = stage(100, 100);
    canvas->setPen(pen(2));
    canvas->setTouchDrawEnabled(true, false, false, false);
    std::vector<int> reports;
    // The type is stored as a plain number, so the lists below depend on the numeric values of the
    // enum.
    canvas->setOnUndoChanged([&](KQCanvas*, CanvasUndoType type) { reports.push_back(type); });
    EXPECT_FALSE(canvas->undo());
    canvas->setEnableUndo(true, 3);
    EXPECT_TRUE(canvas->isEnableUndo());
    // Switching undo on takes no snapshot. The first one comes with the first stroke.
    EXPECT_FALSE(canvas->isUndoAble());
    for (int i = 0; i < 4; ++i) kqtest::drag(Vec2(10, 10.0f + 20 * i), Vec2(90, 10.0f + 20 * i), 2);
    // Each stroke stores the picture as it was before it. The first three fit within the limit and
    // report 1. The fourth pushes out the oldest snapshot and reports 3, so the size stays at 3.
    EXPECT_EQ(reports, (std::vector<int>{1, 1, 1, 3}));
    EXPECT_EQ(canvas->getUndoSize(), 3);

    ASSERT_TRUE(canvas->undo());
    {
        Picture picture(canvas);
        EXPECT_TRUE(near(picture.at(50, 50), kWhite)) << describe(picture.at(50, 50));  // third stroke
        EXPECT_TRUE(near(picture.at(50, 70), kClear)) << describe(picture.at(50, 70));  // fourth undone
    }
    // The second step goes back to the picture before the third stroke, so the line at y 30 stays
    // and the one at y 50 is gone.
    ASSERT_TRUE(canvas->undo());
    {
        Picture picture(canvas);
        EXPECT_TRUE(near(picture.at(50, 30), kWhite));
        EXPECT_TRUE(near(picture.at(50, 50), kClear));
    }
    // Taking a step back is reported as 2.
    EXPECT_EQ(reports.back(), 2);
    // Drawing goes on working into the replaced texture.
    kqtest::drag(Vec2(10, 90), Vec2(90, 90), 2);
    Picture picture(canvas);
    EXPECT_TRUE(near(picture.at(50, 90), kWhite));
    EXPECT_TRUE(near(picture.at(50, 30), kWhite));

    canvas->clearUndo(true);
    // Dropping the snapshots is reported as 0, and after that there is nothing to go back to.
    EXPECT_EQ(reports.back(), 0);
    EXPECT_FALSE(canvas->undo());
    canvas->setEnableUndo(false, 3);
    EXPECT_FALSE(canvas->isEnableUndo());
}

TEST_F(CanvasTest, UndoIsSafeAfterAResizeWithLimitZeroAndWithForeignSnapshots) {
    KQCanvas* canvas = stage(100, 100);
    canvas->setPen(pen(2));
    canvas->setTouchDrawEnabled(true, false, false, false);
    std::vector<int> reports;
    canvas->setOnUndoChanged([&](KQCanvas*, CanvasUndoType type) { reports.push_back(type); });
    canvas->setEnableUndo(true, 0);
    kqtest::drag(Vec2(10, 10), Vec2(90, 10), 2);
    kqtest::drag(Vec2(10, 30), Vec2(90, 30), 2);
    EXPECT_EQ(canvas->getUndoSize(), 1);  // a limit of 0 keeps the latest snapshot
    // The second stroke already replaces the single snapshot, which is why it reports 3 and not 1.
    EXPECT_EQ(reports, (std::vector<int>{1, 3}));

    canvas->setCanvasSize(120, 100);
    EXPECT_EQ(reports.back(), 0);  // old snapshots no longer fit
    EXPECT_FALSE(canvas->undo());

    engine::Vector<Image> foreign;
    Image* small = new Image();
    std::vector<uint8_t> rgba(10 * 10 * 4, 255);
    small->initWithRawData(rgba.data(), rgba.size(), 10, 10, true);
    foreign.pushBack(small);
    // The vector holds its own reference by now, so the one from new is given back here.
    small->release();
    canvas->setEnableUndo(true, 2, &foreign);
    EXPECT_EQ(canvas->getUndoSize(), 1);
    // The 10 x 10 snapshot was accepted without a look at its size. The mismatch with the 120 x
    // 100 canvas is noticed on undo, which fails, drops the snapshot and leaves the picture as it
    // was.
    EXPECT_FALSE(canvas->undo());
    EXPECT_EQ(canvas->getUndoSize(), 0);
    Picture picture(canvas);
    EXPECT_EQ(picture.image->getWidth(), 120);
}

TEST_F(CanvasTest, ReadBackChecksTheImage) {
    KQCanvas* canvas = stage(8, 4);
    engine::Sprite* mark = engine::Sprite::createWithTexture(kqtest::solidTexture("dot", 1, 1, Color4B(0, 255, 0, 255)));
    // A sprite is placed by its centre, so the half units put this single texel exactly on one
    // pixel instead of between several.
    canvas->drawSprite(mark, Vec2(1.5f, 3.5f));  // pixel (1, 3): the top row
    Picture top(canvas);
    EXPECT_TRUE(near(px(top.image, 1, 3), Color4B(0, 255, 0, 255)));
    // Four bytes further on is pixel 1 of the first row, and index 1 within it is the green
    // channel.
    const uint8_t* first = top.image->getData() + 4;  // the first row in memory is the top one
    EXPECT_EQ(first[1], 255);

    Image bottomFirst;
    std::vector<uint8_t> zeros(8 * 4 * 4, 0);
    bottomFirst.initWithRawData(zeros.data(), zeros.size(), 8, 4, true);
    // The caller provides the image, and it must have the canvas's size. The 4 x 4 image below is
    // refused, and so is a null pointer.
    ASSERT_TRUE(canvas->readCanvasImage(&bottomFirst));
    EXPECT_EQ(bottomFirst.getData()[(3 * 8 + 1) * 4 + 1], 255);  // GL order: the top row last
    Image wrong;
    wrong.initWithRawData(zeros.data(), 4 * 4 * 4, 4, 4, true);
    EXPECT_FALSE(canvas->readCanvasImage(&wrong));
    EXPECT_FALSE(canvas->readCanvasImage(nullptr));
}

TEST_F(CanvasTest, ClearsCopiesAndClones) {
    KQCanvas* canvas = stage(40, 20);
    // With a single colour to choose from, the random choice always gives blue.
    canvas->setRandomCanvasColorArray({Color3B(0, 0, 255)});
    canvas->clearWithRandomColor();
    engine::Sprite* mark = engine::Sprite::createWithTexture(kqtest::solidTexture("red", 4, 4, Color4B(255, 0, 0, 255)));
    // The mark covers x 4 to 7 and y 14 to 17. The check at (5, 15) in the copy therefore also
    // shows that the picture was not mirrored on the way.
    canvas->drawSprite(mark, Vec2(6, 16));  // top left
    KQPen* own = pen(3);
    own->setPenColor(Color3B(1, 2, 3));
    canvas->setPen(own);
    canvas->setTouchDrawEnabled(true, true, false, true);
    canvas->setTouchDrawFlipY(true);
    canvas->setTouchDrawOffset(Vec2(4, 5), false);
    canvas->setCustomizeTouchRect(engine::Rect(1, 2, 3, 4));
    canvas->setEnableUndo(true, 7);
    int undoReports = 0;
    // The callback is set after undo was switched on, so the counter starts at 0 for the clone.
    canvas->setOnUndoChanged([&](KQCanvas*, CanvasUndoType) { ++undoReports; });

    auto* copy = dynamic_cast<KQCanvas*>(canvas->clone(true, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getCanvasSize(), engine::Size(40, 20));
    Picture picture(copy);
    EXPECT_TRUE(near(picture.at(5, 15), Color4B(255, 0, 0, 255))) << describe(picture.at(5, 15));
    EXPECT_TRUE(near(picture.at(30, 5), Color4B(0, 0, 255, 255))) << describe(picture.at(30, 5));
    ASSERT_NE(copy->getPen(), nullptr);
    // The clone has a pen of its own with the same settings, so changing one pen afterwards does
    // not change the other.
    EXPECT_NE(copy->getPen(), own);
    EXPECT_EQ(copy->getPen()->getPenColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getPen()->getDrawStep(), 3);
    EXPECT_TRUE(copy->isTouchDrawEnabled());
    EXPECT_TRUE(copy->isTouchDrawFlipY());
    EXPECT_EQ(copy->getTouchDrawOffset(), Vec2(4, 5));
    EXPECT_EQ(copy->getTouchRect(), engine::Rect(1, 2, 3, 4));
    EXPECT_TRUE(copy->isEnableUndo());
    EXPECT_EQ(copy->getUndoLimit(), 7);
    EXPECT_FALSE(copy->isUndoAble());
    copy->clearUndo(true);
    EXPECT_EQ(undoReports, 1);  // the callbacks came along

    KQCanvas* bare = KQCanvas::create(40, 20);
    canvas->setPen(nullptr);
    canvas->cloneTo(bare);
    // With no pen to copy, the target ends up without one too, while the picture is copied all the
    // same.
    EXPECT_EQ(bare->getPen(), nullptr);
    Picture copied(bare);
    EXPECT_TRUE(near(copied.at(5, 15), Color4B(255, 0, 0, 255)));
    EXPECT_EQ(KQCanvas::create(0, 10), nullptr);
}

TEST_F(CanvasTest, ImmediateAndQueuedDrawingGiveTheSamePicture) {
    // Paints one fixed scene in the given mode, mixing touch strokes, a curve, the eraser and a
    // half-transparent sprite. The caller owns the returned image, which outlives the canvas it
    // came from.
    auto paint = [this](bool queued) {
        KQCanvas::s_useRenderQueueMode = queued;
        KQCanvas* canvas = stage(96, 64);
        canvas->clear(0, 0, 0.5f, 0.5f);
        KQPen* brush = pen(2);
        brush->setPenColor(Color3B(250, 200, 0));
        brush->setPenOpacity(200);
        brush->setPenAutoRotate(true);
        canvas->setPen(brush);
        canvas->setTouchDrawEnabled(true, false, false, false);
        kqtest::drag(Vec2(10, 10), Vec2(80, 50), 5);
        // The continuous line encloses the drawing pair, so the two are closed in the reverse
        // order.
        canvas->beginContinuousLine(false);
        canvas->beginDraw();
        canvas->drawBezier(Vec2(5, 60), Vec2(30, 0), Vec2(60, 64), Vec2(90, 5));
        canvas->endDraw();
        canvas->endContinuousLine(false);
        KQPen* eraser = pen(1);
        eraser->setPenEraserMode(true);
        canvas->setPen(eraser);
        canvas->beginDraw();
        canvas->drawLine(Vec2(0, 32), Vec2(96, 32));
        canvas->endDraw();
        canvas->drawSprite(engine::Sprite::createWithTexture(kqtest::solidTexture("g", 6, 6, Color4B(0, 255, 0, 128))),
                           Vec2(48, 20));
        return canvas->getCanvasImageNew();
    };
    Image* queued = paint(true);
    Image* immediate = paint(false);
    ASSERT_NE(queued, nullptr);
    ASSERT_NE(immediate, nullptr);
    int differing = 0, painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            // A difference of 1 per channel is allowed for rounding between the two ways of
            // blending.
            if (!near(px(queued, x, y), px(immediate, x, y), 1)) ++differing;
            // Only the brush brings in red: the background is blue and the sprite green. The count
            // guards against two empty pictures that would match without proving anything.
            if (px(queued, x, y).r > 100) ++painted;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 200);
    // The eraser line runs along y 32. The sprite drawn after it covers y 17 to 22 and doesn't
    // reach this pixel.
    EXPECT_PX(queued, 48, 32, kClear);  // erased
    queued->release();
    immediate->release();
}

// ---- pixel tools ----

TEST(KQGraphicsPixels, GetSetAndBlendCheckTheirInput) {
    Image image;
    // Four pixels in memory order: (0, 0), (1, 0), (0, 1), (1, 1). These functions count y from
    // the first row in memory, unlike px above.
    std::vector<uint8_t> rgba = {64, 32, 0, 128, 255, 255, 255, 0, 10, 20, 30, 255, 200, 100, 50, 100};
    image.initWithRawData(rgba.data(), rgba.size(), 2, 2, true);
    kqtest::LogCapture log;
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 0, 1), Color4B(10, 20, 30, 255));
    Color4B out;
    // Index 2 is the first one beyond a width of 2. The call fails and the output colour reads as
    // transparent black.
    EXPECT_FALSE(KQGraphics::getPointColor(&image, 2, 0, out));
    EXPECT_EQ(out, kClear);
    EXPECT_FALSE(KQGraphics::getImagePointColor(&image, 0, -1, out));
    EXPECT_FALSE(KQGraphics::setPointColor(&image, -1, 0, kWhite));
    EXPECT_FALSE(KQGraphics::setImagePointColor(nullptr, 0, 0, kWhite));
    EXPECT_TRUE(log.contains("pixel outside the image", "KQUtils"));
    ASSERT_TRUE(KQGraphics::setImagePointColor(&image, 1, 1, Color4B(1, 2, 3, 4)));
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 1, 1), Color4B(1, 2, 3, 4));

    KQGraphics::setPointColor(&image, 1, 1, Color4B(200, 100, 50, 100));
    KQGraphics::unblendAlpha(&image);
    // Dividing by alpha truncates: 64 * 255 / 128 = 127.5 becomes 127, and 32 * 255 / 128 = 63.75
    // becomes 63.
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 0, 0), Color4B(127, 63, 0, 128));
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 1, 0), Color4B(255, 255, 255, 0));  // nothing to divide by
    // 200 * 255 / 100 = 510 is cut to 255, 100 gives exactly 255, and 50 gives 127.5, which
    // becomes 127.
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 1, 1), Color4B(255, 255, 127, 100));  // capped at 255
    KQGraphics::blendAlpha(&image);
    // The way back truncates again: 127 * 128 / 255 = 63.7 becomes 63. A round trip can therefore
    // lose a step, here from 64 to 63.
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 0, 0), Color4B(63, 31, 0, 128));
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 1, 0), Color4B(0, 0, 0, 0));
    EXPECT_EQ(KQGraphics::getImagePointColor(&image, 0, 1), Color4B(10, 20, 30, 255));
    KQGraphics::blendAlpha(nullptr);
    KQGraphics::unblendAlpha(nullptr);

    struct Case {
        Color4B color;
        int tolerance;
        bool equal;
    };
    const std::vector<Color4B> borders = {Color4B(0, 0, 0, 255), Color4B(100, 100, 100, 255)};
    // The differences of all four channels are added up, and a sum equal to the tolerance still
    // matches: (10, 10, 10) is 30 away from black, (10, 10, 11) is 31. The fifth colour matches
    // the second border with 5 + 5 + 0 + 5 = 15. The last one differs from black by its alpha
    // alone, 255 against a tolerance of 254.
    const Case cases[] = {
        {Color4B(0, 0, 0, 255), 0, true},     {Color4B(1, 0, 0, 255), 0, false},
        {Color4B(10, 10, 10, 255), 30, true}, {Color4B(10, 10, 11, 255), 30, false},
        {Color4B(95, 105, 100, 250), 20, true}, {Color4B(0, 0, 0, 0), 254, false},
    };
    for (const Case& c : cases) EXPECT_EQ(KQGraphics::ccc4BEqual(c.color, borders, c.tolerance), c.equal) << describe(c.color);
    // Without any border colour nothing can match, however large the tolerance is.
    EXPECT_FALSE(KQGraphics::ccc4BEqual(kWhite, {}, 1000));
}

namespace {

// Pictures as rows of letters, the first row first in memory: '.' white, '#' black,
// 'g' near black (summed difference 15), 'd' dark grey (difference 60), 'F' the fill.
Color4B letter(char c) {
    switch (c) {
        case '#': return Color4B(0, 0, 0, 255);
        case 'g': return Color4B(5, 5, 5, 255);
        case 'd': return Color4B(20, 20, 20, 255);
        case 'F': return Color4B(255, 0, 0, 255);
        default: return kWhite;
    }
}

// Builds the image for a fill case; the caller releases it. The width comes from the first row, so
// all rows must have the same length.
Image* picture(const std::vector<std::string>& rows) {
    std::vector<uint8_t> rgba;
    for (const std::string& row : rows)
        for (char c : row) {
            Color4B k = letter(c);
            rgba.insert(rgba.end(), {k.r, k.g, k.b, k.a});
        }
    auto* image = new Image();
    image->initWithRawData(rgba.data(), rgba.size(), rows.empty() ? 0 : static_cast<int>(rows[0].size()),
                           static_cast<int>(rows.size()), false);
    return image;
}

std::vector<std::string> letters(Image* image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image->getHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image->getWidth(); ++x) {
            Color4B c = KQGraphics::getImagePointColor(image, x, y);
            // A colour that is none of the five stays '?', so a wrongly mixed pixel shows up in
            // the comparison instead of passing for a neighbour.
            char best = '?';
            for (char l : std::string(".#gdF"))
                if (letter(l) == c) best = l;
            row += best;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Every case must finish: a fill that could loop for ever would hit the test's time-out.
TEST(KQGraphicsFill, FillsTheRegionUpToItsBordersAndAlwaysEnds) {
    // The outermost ring of pixels is never filled, which is why the expected pictures keep their
    // first and last rows and columns. Seeds count y from the first row: (3, 2) is the middle of
    // the third string.
    const std::vector<std::string> box = {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."};
    const std::vector<std::string> open = {".......", ".......", "...##..", "...#...", "......."};
    const std::vector<std::string> wall = {".......", ".g.....", ".g.....", ".g.....", "......."};
    const std::vector<std::string> dark = {".......", ".d.....", ".d.....", ".d.....", "......."};
    struct Case {
        const char* name;
        std::vector<std::string> before;
        Vec2 seed;
        Color4B fill;
        std::vector<Color4B> borders;
        int tolerance;
        std::vector<std::string> after;
    };
    const Color4B black(0, 0, 0, 255), red(255, 0, 0, 255);
    // A seed outside is moved to the nearest pixel within the ring: (-3, 2) becomes (1, 2) and
    // (40.7, 2.2) becomes (5, 2). 'g' is 15 away from black and stops a fill with tolerance 30,
    // while 'd' at 60 does not. A seed on a border, a picture without an inside and a seed that is
    // not a number all leave the pixels unchanged.
    const std::vector<Case> cases = {
        {"inside a box", box, Vec2(3, 2), red, {black}, 0,
         {".......", ".#####.", ".#FFF#.", ".#FFF#.", ".#####.", "......."}},
        {"seed outside: nearest inner pixel", open, Vec2(-3, 2), red, {black}, 0,
         {".......", ".FFFFF.", ".FF##F.", ".FF#FF.", "......."}},
        {"seed beyond the right edge", open, Vec2(40.7f, 2.2f), red, {black}, 0,
         {".......", ".FFFFF.", ".FF##F.", ".FF#FF.", "......."}},
        {"tolerance 30 stops at near black", wall, Vec2(4, 2), red, {black}, 30,
         {".......", ".gFFFF.", ".gFFFF.", ".gFFFF.", "......."}},
        {"tolerance 0 passes near black", wall, Vec2(4, 2), red, {black}, 0,
         {".......", ".FFFFF.", ".FFFFF.", ".FFFFF.", "......."}},
        {"tolerance 30 passes dark grey", dark, Vec2(4, 2), red, {black}, 30,
         {".......", ".FFFFF.", ".FFFFF.", ".FFFFF.", "......."}},
        {"several border colours", dark, Vec2(4, 2), red, {black, letter('d')}, 0,
         {".......", ".dFFFF.", ".dFFFF.", ".dFFFF.", "......."}},
        {"fill in the border colour", box, Vec2(2, 3), black, {black}, 0,
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"seed on a border", box, Vec2(1, 1), red, {black}, 0, box},
        {"too small for an inside", {"..", ".."}, Vec2(0, 0), red, {black}, 0, {"..", ".."}},
        {"not a number", box, Vec2(NAN, NAN), red, {black}, 0, box},
    };
    for (const Case& c : cases) {
        Image* image = picture(c.before);
        KQGraphics::fillColor(image, c.seed, c.fill, c.borders, c.tolerance);
        // The whole picture is compared, so paint that leaks beyond the border is caught as well
        // as paint that is missing.
        EXPECT_EQ(letters(image), c.after) << c.name;
        image->release();
    }
    // The single-border form, and a large open picture seeded at its corner.
    Image* image = picture(box);
    KQGraphics::fillColor(image, Vec2(3, 3), letter('F'), black, 0);
    EXPECT_EQ(letters(image)[2], ".#FFF#.");
    image->release();
    // The seed in the corner moves to (298, 298) and the fill has to cover 298 * 298 = 88804
    // pixels in one go. Column 299 and row 0 belong to the ring and stay white.
    std::vector<std::string> large(300, std::string(300, '.'));
    Image* big = picture(large);
    KQGraphics::fillColor(big, Vec2(299, 299), red, {black}, 0);
    EXPECT_EQ(KQGraphics::getImagePointColor(big, 150, 150), red);
    EXPECT_EQ(KQGraphics::getImagePointColor(big, 298, 298), red);
    EXPECT_EQ(KQGraphics::getImagePointColor(big, 299, 150), kWhite);
    EXPECT_EQ(KQGraphics::getImagePointColor(big, 150, 0), kWhite);
    big->release();
}
