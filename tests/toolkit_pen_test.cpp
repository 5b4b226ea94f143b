// Stamp pens on the command-recording renderer: every stamp of a pass is one queued sprite,
// so the recorded commands tell where each stamp landed, how it was turned and coloured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/random.h"
#include "engine/image/image.h"
#include "engine/render/renderer.h"
#include "support/test_support.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/canvas/kq_pen.h"
#include "toolkit/canvas/kq_pen_double.h"
#include "toolkit/canvas/kq_pen_sprite.h"

using engine::Color3B;
using engine::Vec2;

namespace {

// The tests draw with a pen, then read the result back as plain values instead of looking at
// pixels. The fixture switches the pens to queued drawing and turns command recording on before
// each test; stamps() then renders the queue, turns the recorded commands into Stamp values,
// empties the record and rewinds the pen's sprite pool. Each read therefore returns just what was
// drawn since the last one, which lets a test check a stroke segment by segment. Expected
// positions, colours and control points are worked out by hand or by a second, equivalent drawing.
struct Stamp {
    Vec2 position;
    float rotation;
    Color3B color;
    float scale;
    // Kept for comparing identity between passes. The other fields are copies, because a pooled
    // sprite takes new values when a later pass reuses it.
    const KQPenSprite* sprite;
};

// A pen image of w x h opaque white pixels, written once per test process.
std::string penImage(int w = 4, int h = 4) {
    // Static, so the directory outlives the call and the returned path stays usable by later
    // tests. The size is part of the file name, which keeps a 4x4 and an 8x4 pen from overwriting
    // each other.
    static kqtest::TempDir dir;
    std::string path = dir.file("pen" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 255);
    engine::Image image;
    image.initWithRawData(rgba.data(), rgba.size(), w, h, false);
    image.saveToFile(path, true);
    return path;
}

class PenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // stamps() reads recorded commands, so the pens have to draw through the render queue for
        // it to find anything.
        KQCanvas::s_useRenderQueueMode = true;
        renderer()->setRecording(true);
        renderer()->clearRecorded();
    }
    void TearDown() override {
        // The order matters: rendering first drains commands a test left queued, and the record is
        // emptied before the autorelease pool is cleared, since recorded commands point to sprites
        // that the pens' release may destroy.
        renderer()->render();
        renderer()->setRecording(false);
        renderer()->clearRecorded();
        engine::AutoreleasePool::getInstance()->clear();
    }
    static engine::Renderer* renderer() { return engine::Renderer::getInstance(); }

    // Runs the queued stamps and reads them back in drawing order; the pen's pool starts again.
    std::vector<Stamp> stamps(KQPen* pen) {
        // Drawing only queues commands; the record is filled when the renderer runs them, so this
        // has to come before the loop.
        renderer()->render();
        std::vector<Stamp> out;
        for (const engine::RenderCommand* c : renderer()->recorded()) {
            auto* sprite = dynamic_cast<const KQPenSprite*>(c->getOwner());
            // Commands owned by something other than a pen sprite give null from the cast and are
            // left out of the result.
            if (!sprite) continue;
            out.push_back({sprite->getPosition(), sprite->getRotation(), sprite->getColor(), sprite->getScaleX(), sprite});
        }
        // Without this the next call would return these stamps again. Rewinding the pool
        // afterwards lets the next pass reuse the same sprites, so the sprite pointers in an
        // earlier result may by then show newer stamps.
        renderer()->clearRecorded();
        pen->resetBatchIndex();
        return out;
    }
    static std::vector<float> xs(const std::vector<Stamp>& s) {
        std::vector<float> out;
        for (const Stamp& st : s) out.push_back(st.position.x);
        return out;
    }
};

}  // namespace

// With a step of 4, a line from 0 to 10 stamps at 0, 4 and 8 and leaves 2 units over. Inside a
// continuous line that remainder counts: going on to 13 stamps at 12, going on to 14 stamps
// nothing, and reaching 17 stamps at 16. Outside one, the line from 20 to 22 is shorter than a
// step and gets a single stamp at its end.
TEST_F(PenTest, SegmentsStepFromTheLastStampInsideAContinuousLine) {
    struct Case {
        const char* name;
        bool continuous;
        bool autoRotate;
        std::vector<std::pair<Vec2, Vec2>> segments;  // each drawn and read back in turn
        // One row per segment, by the same index; an empty row means that the segment must stamp
        // nothing.
        std::vector<std::vector<float>> expectedX;
    };
    const Case cases[] = {
        {"line then continuation", true, false,
         {{{0, 0}, {10, 0}}, {{10, 0}, {13, 0}}, {{13, 0}, {14, 0}}, {{14, 0}, {17, 0}}},
         {{0, 4, 8}, {12}, {}, {16}}},  // the short move adds up until it reaches a step
        {"separate lines start afresh", false, false, {{{0, 0}, {10, 0}}, {{20, 0}, {22, 0}}}, {{0, 4, 8}, {22}}},
        {"auto-rotate: first stamp at the start", true, true, {{{0, 0}, {10, 0}}, {{10, 0}, {12, 0}}}, {{0, 4, 8}, {12}}},
        {"auto-rotate: a first short segment stamps nothing", true, true, {{{0, 0}, {2, 0}}, {{2, 0}, {9, 0}}},
         {{}, {2, 6}}},  // the first stamp waits for a full step, then lands at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQPen* pen = KQPen::create(penImage());
        ASSERT_NE(pen, nullptr);
        pen->setDrawStep(4);
        pen->setDrawStep(0);  // ignored
        pen->setDrawStep(-3);
        EXPECT_EQ(pen->getDrawStep(), 4);
        pen->setPenAutoRotate(c.autoRotate);
        if (c.continuous) pen->beginDrawContinuousLine();
        for (size_t i = 0; i < c.segments.size(); ++i) {
            pen->drawLine(c.segments[i].first, c.segments[i].second);
            // Reading back between segments rewinds the sprite pool but must not disturb the
            // distance carried along the stroke, or the 12 and 16 of the first case would shift.
            EXPECT_EQ(xs(stamps(pen)), c.expectedX[i]) << "segment " << i;
        }
        if (c.continuous) pen->endDrawContinuousLine();
        EXPECT_TRUE(stamps(pen).empty());  // something was stamped, so the end adds nothing
    }
}

// Rotation counts clockwise as positive, so an upward stroke reads -90 and a leftward one -180. A
// tap has no direction and no length: drawLine stamps nothing, and endDrawContinuousLine then
// places the one stamp, so a caller who leaves out the end call loses the dot.
TEST_F(PenTest, AutoRotateTurnsWithTheStrokeAndATapLeavesOneStamp) {
    KQPen* pen = KQPen::create(penImage());
    pen->setDrawStep(5);
    pen->setPenAutoRotate(true);
    pen->beginDrawContinuousLine();
    pen->drawLine(Vec2(0, 0), Vec2(0, 10));  // upwards: 90 degrees anticlockwise
    std::vector<Stamp> up = stamps(pen);
    ASSERT_EQ(up.size(), 3u);
    for (const Stamp& s : up) EXPECT_NEAR(s.rotation, -90, 1e-3);
    pen->drawLine(Vec2(0, 10), Vec2(-10, 10));  // to the left
    for (const Stamp& s : stamps(pen)) EXPECT_NEAR(s.rotation, -180, 1e-3);
    pen->endDrawContinuousLine();

    pen->beginDrawContinuousLine();
    pen->drawLine(Vec2(30, 40), Vec2(30, 40));  // a tap
    EXPECT_TRUE(stamps(pen).empty());
    pen->endDrawContinuousLine();
    std::vector<Stamp> tap = stamps(pen);
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_EQ(tap[0].position, Vec2(30, 40));
}

// Four steps lead from one palette entry to the next, and the colour moves on before each stamp,
// so the first stamp is already a quarter of the way: 255 * 3/4 = 191.25 gives red 191 and 255 / 4
// = 63.75 gives blue 63, both cut down. Blue appears twice because the end of one blend and the
// start of the next are the same colour.
TEST_F(PenTest, SmoothGradientWalksThroughThePalette) {
    KQPen* pen = KQPen::create(penImage());
    pen->setDrawStep(4);
    pen->setPenColorArray({Color3B(255, 0, 0), Color3B(0, 0, 255)});
    pen->setSmoothPenColorEveryPoint(true, 4);
    pen->setSmoothPenColor(0, 0);
    EXPECT_EQ(pen->getPenColor(), Color3B(255, 0, 0));
    pen->drawLine(Vec2(0, 0), Vec2(20, 0));
    std::vector<Stamp> s = stamps(pen);
    const Color3B expected[] = {Color3B(191, 0, 63), Color3B(127, 0, 127), Color3B(63, 0, 191),
                                Color3B(0, 0, 255),  Color3B(0, 0, 255),   Color3B(63, 0, 191)};
    // Has to stop the test on a mismatch, since the loop below indexes the six expected colours by
    // stamp number.
    ASSERT_EQ(s.size(), 6u);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].color, expected[i]) << "stamp " << i;
}

// Places outside the palette are brought back into it. With 4 steps per entry, step 9 is two
// entries and one step, giving (2, 1); index 5 of three entries becomes 2, and index -1 becomes
// the last entry. A non-zero multiple of 4 comes out as step 4, not 0.
TEST_F(PenTest, SmoothPlacesWrapIntoThePalette) {
    KQPen* pen = KQPen::create(penImage());
    const std::vector<Color3B> palette = {Color3B(0, 0, 0), Color3B(100, 100, 100), Color3B(200, 0, 40)};
    pen->setPenColorArray(palette);
    pen->setSmoothPenColorEveryPoint(false, 4);
    struct Case {
        // 64 bits wide because one case passes 4000000000, more than a signed 32-bit int holds. It
        // makes 1000000000 whole entries, which leaves index 1 in a palette of three.
        int64_t index, step;
        int wantIndex, wantStep;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  {0, 3, 0, 3},     {0, 9, 2, 1},   {1, -6, 0, 2},
        {0, 8, 2, 4},  {5, 2, 2, 2},     {-1, 0, 2, 0},  {0, 4000000000LL, 1, 4},
    };
    for (const Case& c : cases) {
        pen->setSmoothPenColor(c.index, c.step);
        EXPECT_EQ(pen->getSmoothPenColorIndex(), c.wantIndex) << c.index << ", " << c.step;
        EXPECT_EQ(pen->getSmoothPenColorStep(), c.wantStep) << c.index << ", " << c.step;
    }
    // The last entry blends back towards the first: 200 - 200/4 = 150 and 40 - 40/4 = 30.
    pen->setSmoothPenColor(2, 1);  // a quarter of the way from entry 2 back to entry 0
    EXPECT_EQ(pen->getPenColor(), Color3B(150, 0, 30));

    // Without a palette: white, random colours, and no division by zero steps.
    KQPen* bare = KQPen::create(penImage());
    bare->setSmoothPenColorEveryPoint(true, 0);
    EXPECT_EQ(bare->getNextSmoothPenColor(), Color3B::WHITE);
    bare->setSmoothPenColor(3, 7);
    // With no palette there is nothing to index, so the requested place 3 falls back to 0.
    EXPECT_EQ(bare->getSmoothPenColorIndex(), 0);
    bare->setPenColorArray({Color3B(10, 20, 30), Color3B(40, 50, 60)});
    // A single step covers the whole way between two entries, so the first call already returns
    // the second one.
    EXPECT_EQ(bare->getNextSmoothPenColor(), Color3B(40, 50, 60));  // steps 0 counts as 1
}

// A long line with a step of 1 gives 2001 samples, enough to check the limits of each random
// setting as well as membership. The fixed seed makes the run repeatable, which the exact checks
// on the lowest and highest angle rely on.
TEST_F(PenTest, RandomColoursRotationsAndSizesStayInTheirRanges) {
    engine::seedRandom(11);
    KQPen* pen = KQPen::create(penImage());
    pen->setDrawStep(1);
    const std::vector<Color3B> palette = {Color3B(1, 2, 3), Color3B(4, 5, 6), Color3B(7, 8, 9)};
    pen->setPenColorArray(palette);
    pen->setRandomPenColorEveryPoint(true);
    pen->setRandomPenRotate(true, 30);
    pen->setRandomPenSize(0.5f, 1.5f);
    pen->drawLine(Vec2(0, 0), Vec2(2000, 0));
    std::vector<Stamp> s = stamps(pen);
    ASSERT_EQ(s.size(), 2001u);
    float lo = 1e9f, hi = -1e9f;
    for (const Stamp& st : s) {
        EXPECT_NE(std::find(palette.begin(), palette.end(), st.color), palette.end());
        EXPECT_EQ(st.rotation, std::round(st.rotation));
        lo = std::min(lo, st.rotation);
        hi = std::max(hi, st.rotation);
        EXPECT_GE(st.scale, 0.5f);
        // The size range is half open: the minimum may occur, the maximum may not.
        EXPECT_LT(st.scale, 1.5f);
    }
    // A range of 30 gives whole degrees from -29 to 30, so the lower end is one short of -30.
    EXPECT_EQ(lo, -29);
    EXPECT_EQ(hi, 30);

    pen->setRandomPenRotate(true, 0);  // no range: no turn, and no division by zero
    pen->drawLine(Vec2(0, 0), Vec2(3, 0));
    for (const Stamp& st : stamps(pen)) EXPECT_EQ(st.rotation, 0);

    // Equal bounds leave nothing to choose, so the size is applied at once to the sprites already
    // in the pool and is also reported as the pen size.
    pen->setRandomPenSize(0.5f, 0.5f);
    for (KQPenSprite* sprite : pen->getStampSprites()) EXPECT_EQ(sprite->getScaleX(), 0.5f);
    EXPECT_EQ(pen->getPenSize(), 0.5f);
}

// Ten units at a step of 2 need six sprites. The second line needs four, so it must take the first
// four of the same pool, in the same order, without growing it. This depends on stamps() rewinding
// the pool between passes.
TEST_F(PenTest, QueuedStampsReuseOnePoolAcrossPasses) {
    KQPen* pen = KQPen::create(penImage());
    pen->setDrawStep(2);
    pen->drawLine(Vec2(0, 0), Vec2(10, 0));
    std::vector<Stamp> first = stamps(pen);
    ASSERT_EQ(first.size(), 6u);
    const size_t pool = pen->getStampSprites().size();
    EXPECT_EQ(pool, 6u);
    pen->drawLine(Vec2(0, 0), Vec2(6, 0));
    std::vector<Stamp> second = stamps(pen);
    EXPECT_EQ(pen->getStampSprites().size(), pool);
    for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(second[i].sprite, first[i].sprite);
    // Settings reach every pooled sprite.
    pen->setPenColor(Color3B(9, 8, 7));
    pen->setPenOpacity(99);
    pen->setPenEraserMode(true);
    for (KQPenSprite* sprite : pen->getStampSprites()) {
        EXPECT_EQ(sprite->getColor(), Color3B(9, 8, 7));
        EXPECT_EQ(sprite->getOpacity(), 99);
        // This blend adds no source colour and scales what is on the target by one minus the
        // stamp's alpha, so opaque parts of the pen erase and transparent parts leave the target
        // as it was.
        EXPECT_EQ(sprite->getBlendFunc(), (engine::BlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}));
    }
    pen->setPenEraserMode(false);
    EXPECT_EQ(pen->getPenBlendMode(), (engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
}

// Any quadratic curve can be written as a cubic whose inner controls lie two thirds of the way
// from each end to the quadratic control. Here (50, 100) becomes (33.3, 66.7) and (66.7, 66.7), so
// both pens must leave the same stamps.
TEST_F(PenTest, CurvesAreStampedAlongTheirPoints) {
    const Vec2 p0(0, 0), c(50, 100), p2(100, 0);
    const Vec2 c1(static_cast<float>(100.0 / 3), static_cast<float>(200.0 / 3));
    const Vec2 c2(static_cast<float>(100.0 / 3 + 100.0 / 3), static_cast<float>(200.0 / 3));
    KQPen* quadratic = KQPen::create(penImage());
    quadratic->setDrawStep(3);
    quadratic->drawQuadraticBezier(p0, c, p2);
    std::vector<Stamp> q = stamps(quadratic);
    KQPen* cubic = KQPen::create(penImage());
    cubic->setDrawStep(3);
    cubic->drawBezier(p0, c1, c2, p2);
    std::vector<Stamp> k = stamps(cubic);
    ASSERT_EQ(q.size(), k.size());
    ASSERT_GT(q.size(), 30u);
    for (size_t i = 0; i < q.size(); ++i) {
        EXPECT_NEAR(q[i].position.x, k[i].position.x, 1e-3);
        EXPECT_NEAR(q[i].position.y, k[i].position.y, 1e-3);
    }
    EXPECT_EQ(q.front().position, p0);
    // Stamps follow the curve: the peak of this quadratic is at y 50.
    float top = 0;
    for (const Stamp& s : q) top = std::max(top, s.position.y);
    // Halfway along, the height is half the control's 100, that is 50. The tolerance is there
    // because a stamp need not fall exactly on the peak.
    EXPECT_NEAR(top, 50, 1.5);
    // Steps are about the draw step apart, never further.
    for (size_t i = 1; i < q.size(); ++i) EXPECT_LE(q[i].position.distance(q[i - 1].position), 3.01f);

    // A degenerate curve (all points equal) stamps once and does not divide by zero.
    KQPen* dot = KQPen::create(penImage());
    dot->drawBezier(Vec2(5, 5), Vec2(5, 5), Vec2(5, 5), Vec2(5, 5));
    EXPECT_EQ(stamps(dot).size(), 1u);
}

// The controls lie on a line through the middle point, parallel to the line joining its
// neighbours, so the curves meet there without a corner. A tension of 0 means that the strength
// comes from the angle. For the right angle, t is about 0.278 and is split evenly, as both sides
// are 100 long, which puts the controls near (86.1, -13.9) and (113.9, 13.9).
TEST_F(PenTest, SmoothLineControlPointsComeFromTheAngle) {
    Vec2 before, after;
    KQPen::computeControlPoint(Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), 0, before, after);
    const double t = 1.0 / 3.0 * 75.0 / 90.0;  // a right angle
    const double o = t / 2;                     // both neighbours 100 away
    EXPECT_NEAR(before.x, 100 - 100 * o, 1e-3);
    EXPECT_NEAR(before.y, -100 * o, 1e-3);
    EXPECT_NEAR(after.x, 100 + 100 * o, 1e-3);
    EXPECT_NEAR(after.y, 100 * o, 1e-3);
    struct Case {
        Vec2 next;
        float tension;
        double t;
    };
    const Case cases[] = {
        {Vec2(200, 0), 0, 1.0 / 3},      // straight on: 180 degrees
        {Vec2(0, 10), 0, 0},             // folded back: under 15 degrees
        {Vec2(100, 100), 0.5f, 0.5},     // a given tension wins
    };
    for (const Case& c : cases) {
        KQPen::computeControlPoint(Vec2(0, 0), Vec2(100, 0), c.next, c.tension, before, after);
        const double a = 100, b = c.next.distance(Vec2(100, 0));
        // The tension is shared in proportion to the two side lengths, the longer side getting the
        // longer handle. For the given tension of 0.5 with equal sides, each share is 0.25, so the
        // controls' x values are 75 and 125.
        const double oo = c.t * a / (a + b);
        EXPECT_NEAR(before.x, 100 + oo * (0 - c.next.x), 1e-3);
        EXPECT_NEAR(after.x, 100 - (c.t - oo) * (0 - c.next.x), 1e-3);
    }
    // Coinciding points make both side lengths zero, so there is no ratio to split by; both
    // controls must fall on the point itself.
    KQPen::computeControlPoint(Vec2(7, 7), Vec2(7, 7), Vec2(7, 7), 0, before, after);
    EXPECT_EQ(before, Vec2(7, 7));
    EXPECT_EQ(after, Vec2(7, 7));

    // Three points: two quadratic curves through the middle point's controls.
    KQUtils::CcpArray points = {new Vec2(0, 0), new Vec2(100, 0), new Vec2(100, 100)};
    KQPen* smooth = KQPen::create(penImage());
    smooth->drawSmoothLine(&points, 0);
    std::vector<Stamp> s = stamps(smooth);
    KQPen* manual = KQPen::create(penImage());
    KQPen::computeControlPoint(*points[0], *points[1], *points[2], 0, before, after);
    // The begin and end pair joins the two curves into one stroke, which is what drawSmoothLine
    // has to match stamp for stamp, including across the joint.
    manual->beginDraw();
    manual->drawQuadraticBezier(*points[0], before, *points[1]);
    manual->drawQuadraticBezier(*points[1], after, *points[2]);
    manual->endDraw();
    std::vector<Stamp> m = stamps(manual);
    ASSERT_EQ(s.size(), m.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].position, m[i].position);
    // The array holds pointers to points allocated in this test, and drawSmoothLine leaves them
    // with the caller, so they are freed here after their last use.
    KQUtils::clearCcpArray(&points);
}

// Equal first and last coordinates mark the line as closed, although they are two separate Vec2
// objects. The list must come back with the same five entries and unchanged ends, because the
// caller still owns it and frees it afterwards.
TEST_F(PenTest, ClosedSmoothLineWrapsAndLeavesTheListAlone) {
    KQUtils::CcpArray square = {new Vec2(0, 0), new Vec2(100, 0), new Vec2(100, 100), new Vec2(0, 100), new Vec2(0, 0)};
    KQPen* pen = KQPen::create(penImage());
    pen->setDrawStep(2);
    pen->drawSmoothLine(&square, 0.3f);
    std::vector<Stamp> s = stamps(pen);
    ASSERT_GT(s.size(), 150u);
    EXPECT_EQ(s.front().position, Vec2(0, 0));
    EXPECT_LT(s.back().position.distance(Vec2(0, 0)), 2.01f);  // back where it started
    ASSERT_EQ(square.size(), 5u);
    EXPECT_EQ(*square[0], Vec2(0, 0));
    EXPECT_EQ(*square[4], Vec2(0, 0));
    // Covers the corners too: the gap between stamps may not exceed the step where one curve
    // passes into the next. The extra 0.01 allows for float rounding.
    for (size_t i = 1; i < s.size(); ++i) EXPECT_LE(s[i].position.distance(s[i - 1].position), 2.01f);

    KQUtils::CcpArray one = {new Vec2(3, 4)};
    pen->drawSmoothLine(&one, 0);
    std::vector<Stamp> dot = stamps(pen);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot[0].position, Vec2(3, 4));
    KQUtils::CcpArray none;
    // An empty list and a null pointer are both accepted and draw nothing, unlike a single point,
    // which leaves one dot.
    pen->drawSmoothLine(&none, 0);
    pen->drawSmoothLine(nullptr, 0);
    EXPECT_TRUE(stamps(pen).empty());
    KQUtils::clearCcpArray(&square);
    KQUtils::clearCcpArray(&one);
}

TEST_F(PenTest, CreationCloneAndDoublePen) {
    // Has to exist before the failing create calls, so that their message is caught.
    kqtest::LogCapture log;
    EXPECT_EQ(KQPen::create("no/such/pen.png"), nullptr);
    // The outer image is valid here; a missing inner image alone is enough to make the whole
    // creation fail.
    EXPECT_EQ(KQPenDouble::create(penImage(), 100, "no/such/inner.png"), nullptr);
    EXPECT_TRUE(log.contains("no pen image", "KQUtils"));

    KQPen* pen = KQPen::create(penImage(8, 4));
    ASSERT_NE(pen, nullptr);
    EXPECT_FALSE(pen->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(pen->getAnchorPoint(), Vec2(0.5f, 0.5f));
    pen->setPenSize(1.5f);
    // The texture size follows the image's width of 8, times the pen size of 1.5; the height would
    // give 6.
    EXPECT_FLOAT_EQ(pen->getPenTextureSize(), 12);
    pen->setRandomPenSize(1, 2);
    pen->setPenColor(Color3B(1, 2, 3));
    pen->setPenOpacity(77);
    pen->setPenEraserMode(true);
    pen->setDrawStep(6);
    pen->setPenRotate(33);
    pen->setPenColorArray({Color3B(5, 5, 5)});
    pen->setPenAutoRotate(true);
    KQPen* copy = pen->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPenImageFileName(), pen->getPenImageFileName());
    EXPECT_EQ(copy->getPenSize(), 1.5f);
    EXPECT_EQ(copy->getMinPenSize(), 1);
    EXPECT_EQ(copy->getMaxPenSize(), 2);
    EXPECT_EQ(copy->getPenColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getPenOpacity(), 77);
    EXPECT_EQ(copy->getPenBlendMode(), pen->getPenBlendMode());
    EXPECT_EQ(copy->getDrawStep(), 6);
    EXPECT_EQ(copy->getRotation(), 33);  // the pen node itself is turned
    // The copy takes over image, sizes, colour, opacity, blend mode, step and rotation, but not
    // the palette or the auto-rotate setting. Code that clones a pen has to set those two again.
    EXPECT_TRUE(copy->getPenColorArray().empty());
    EXPECT_FALSE(copy->isPenAutoRotate());

    KQPenDouble* both = KQPenDouble::create(penImage(), 100, penImage(2, 2));
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->isDoublePen());
    EXPECT_FALSE(pen->isDoublePen());
    ASSERT_NE(both->getInnerPen(), nullptr);
    EXPECT_EQ(both->getInnerPen()->getParent(), both);
    EXPECT_EQ(both->getInnerPen()->getLocalZOrder(), 1);
    EXPECT_EQ(both->getPenOpacity(), 100);
    both->setDrawStep(5);
    both->setPenSize(2);
    // Step and size set on the outer pen are passed on to the inner one, which keeps the two stamp
    // rows in line.
    EXPECT_EQ(both->getInnerPen()->getDrawStep(), 5);
    EXPECT_EQ(both->getInnerPen()->getPenSize(), 2);
    both->drawLine(Vec2(0, 0), Vec2(10, 0));
    renderer()->render();
    int outer = 0, inner = 0;
    for (const engine::RenderCommand* c : renderer()->recorded()) {
        auto* sprite = dynamic_cast<const KQPenSprite*>(c->getOwner());
        if (!sprite) continue;
        // The two pens were made from images of different sizes and so have different textures,
        // which tells their stamps apart. Taking the front sprite needs a filled pool, so this
        // works only after drawing. Ten units at a step of 5 give three stamps for each pen.
        if (sprite->getTexture() == both->getStampSprites().front()->getTexture()) ++outer;
        if (sprite->getTexture() == both->getInnerPen()->getStampSprites().front()->getTexture()) ++inner;
    }
    EXPECT_EQ(outer, 3);
    EXPECT_EQ(inner, 3);
}
