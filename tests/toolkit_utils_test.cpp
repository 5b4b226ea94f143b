/*
 * Checks the KQUtils helpers for time, random numbers, strings, parsing, geometry, files and scene
 * nodes against fixed expectations. Many tests keep a local table of rows and loop over it, so a
 * new case is usually one more row. The engine clock, the calendar date and the random seed are
 * shared static state, so a test that depends on one sets it before calling the helper. The tests
 * at the end use a fixture that starts a fresh scene first, and they step the engine wherever a
 * scene change has to take effect.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/kq_hosts.h"
#include "support/test_support.h"
#include "toolkit/touch/kq_utils_particle.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

// A failed stat ends the test at the &&, so st is not read before it has been filled. A missing
// path and a plain file both give false.
bool isDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The steps form one sequence, because an answer depends on the last accepted click under the same
// key. With an interval of 500 the click at 0 is accepted, 500 - 0 is not more than 500, and 501
// is accepted. That moves the reference to 501, so 1001 (difference 500) is refused and 1002
// passes.
TEST(KQUtilsTime, CanClickMeasuresFromTheLastAcceptedClick) {
    engine::Clock::reset(0);
    struct Step {
        int64_t at;
        const char* key;
        bool expected;
    };
    const Step steps[] = {
        {0, "k", true},      // first call under a key
        {300, "k", false},   // refused: does not move the reference time
        {500, "k", false},   // exactly the interval is not more than it
        {500, "other", true},
        {501, "k", true},
        {1001, "k", false},
        {1002, "k", true},
    };
    for (const Step& s : steps) {
        // Sets an absolute time rather than advancing, so two steps can share the moment 500 and
        // show that "other" is timed apart from "k".
        engine::Clock::reset(s.at);
        EXPECT_EQ(KQUtils::canClick(s.key, 500), s.expected) << s.key << " at " << s.at;
    }
}

TEST(KQUtilsTime, MillisecondFollowsTheEngineClock) {
    engine::Clock::reset(1234);
    EXPECT_EQ(KQUtils::millisecond(), 1234);
    // The clock advances in seconds but reads in milliseconds: 1234 + 0.25 * 1000 = 1484.
    engine::Clock::advance(0.25);
    EXPECT_EQ(KQUtils::millisecond(), 1484);
}

// For a bound n the result lies from 0 up to but not including the absolute value of n, so -5 and
// 5 share one range. A bound of 0 gives 0.
TEST(KQUtilsRandom, RangesAndZero) {
    // A fixed seed makes the draws below repeat, so a failure in the loop can be reproduced.
    engine::seedRandom(7);
    EXPECT_EQ(KQUtils::randomInt(0), 0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(KQUtils::randomInt(1), 0);
        int v = KQUtils::randomInt(5);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 5);
        int n = KQUtils::randomInt(-5);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 5);
    }
    // randomize seeds from the calendar source, so a fixed date repeats the sequence.
    engine::DateSource::setEpoch(1500000000);
    KQUtils::randomize();
    // The large bound makes a chance match between two unrelated draws very unlikely, so equality
    // points to a repeated sequence.
    int a = KQUtils::randomInt(1000000);
    KQUtils::randomize();
    EXPECT_EQ(KQUtils::randomInt(1000000), a);
    // Gives up the fixed date, which would otherwise still be set for tests that run later in the
    // process.
    engine::DateSource::clear();
}

// The width is a minimum length for the number, filled with zeros after the sign. The sign counts
// towards it, so -5 at width 3 becomes "-05", while 1234 at width 2 keeps its four digits.
TEST(KQUtilsStrings, StringAddInt) {
    struct Row {
        const char* text;
        int value, width;
        const char* expected;
    };
    const Row rows[] = {
        {"EndTouchId", 7, 1, "EndTouchId7"},
        {"a", 7, 3, "a007"},
        {"a", 1234, 2, "a1234"},
        {"", -5, 3, "-05"},
        {"x", 3, 0, "x3"},
        {"x", 3, -4, "x3"},  // a negative width must not pad with spaces
    };
    for (const Row& r : rows) {
        std::string s = r.text;
        // This form changes the string in place; the one checked two lines below takes the text
        // and returns the result. Both have to agree on every row.
        KQUtils::stringAddInt(s, r.value, r.width);
        EXPECT_EQ(s, r.expected);
        EXPECT_EQ(KQUtils::stringAddInt(r.text, r.value, r.width), r.expected);
    }
    // A null text counts as empty, so just the number remains.
    EXPECT_EQ(KQUtils::stringAddInt(nullptr, 1, 1), "1");
}

// The delimiters are a set of single characters, so ":;" splits at either one. Empty pieces are
// dropped except at the very start: "a,,b," gives two pieces, but ",a" starts with an empty one
// and ",,," leaves just that one. With no delimiters the whole text is one piece.
TEST(KQUtilsStrings, Split) {
    struct Row {
        const char* text;
        const char* delimiters;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"a,,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"", ",", {""}},
        {"a:b;c", ":;", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
        {",,,", ",", {""}},
    };
    for (const Row& r : rows) {
        // The vector starts non-empty to show that split appends and leaves earlier elements
        // alone.
        std::vector<std::string> out{"kept"};
        KQUtils::split(r.text, r.delimiters, out);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), r.expected.begin(), r.expected.end());
        EXPECT_EQ(out, expected) << '"' << r.text << '"';
    }
}

TEST(KQUtilsStrings, StartEndEquals) {
    EXPECT_TRUE(KQUtils::startWith("abc", ""));
    EXPECT_TRUE(KQUtils::startWith("abc", "ab"));
    EXPECT_FALSE(KQUtils::startWith("abc", "bc"));
    EXPECT_FALSE(KQUtils::startWith("ab", "abc"));
    EXPECT_TRUE(KQUtils::endWith("a.png", ".png"));
    // The suffix occurs at 1 and at 5 here. A check that looked at the first occurrence alone
    // would wrongly answer false.
    EXPECT_TRUE(KQUtils::endWith("a.png.png", ".png"));
    EXPECT_FALSE(KQUtils::endWith("a.pngx", ".png"));
    // The text is shorter than the suffix. Lengths have to be compared first, because 2 - 4 in an
    // unsigned size wraps to a huge offset.
    EXPECT_FALSE(KQUtils::endWith("ng", ".png"));
    EXPECT_TRUE(KQUtils::equals(std::string("a"), std::string("a")));
    EXPECT_TRUE(KQUtils::equals("a", "a"));
    EXPECT_FALSE(KQUtils::equals("a", "b"));
    // Null equals null but no real text, so pointers must be tested before any characters are
    // compared.
    EXPECT_FALSE(KQUtils::equals("a", nullptr));
    EXPECT_TRUE(KQUtils::equals(static_cast<const char*>(nullptr), nullptr));
}

TEST(KQUtilsStrings, ReplaceAndReplaceAllTerminate) {
    struct Row {
        const char* text;
        const char* from;
        const char* to;
        const char* first;  // after replace
        const char* all;    // after replaceAll
    };
    // The first result replaces one occurrence, the second goes on. "aab" shows rescanning: it
    // becomes "ab", whose new "ab" is replaced again, giving "b". Rescanning would never end when
    // the new text contains the old one, so "aaa" with "a" to "ba" passes over what was inserted
    // and stops at "bababa".
    const Row rows[] = {
        {"a/b/c", "/", "", "ab/c", "abc"},
        {"aab", "ab", "b", "ab", "b"},  // repeats until no occurrence is left
        {"xyz", "q", "r", "xyz", "xyz"},
        {"abc", "", "x", "abc", "abc"},    // an empty from replaces nothing
        {"a-a", "a", "aa", "aa-a", "aa-aa"},  // to contains from: one pass, it ends
        {"aaa", "a", "ba", "baaa", "bababa"},
    };
    for (const Row& r : rows) {
        std::string one = r.text;
        KQUtils::replace(one, r.from, r.to);
        EXPECT_EQ(one, r.first) << r.text << " " << r.from;
        // The form that takes a text returns the changed copy, whereas the in-place form above
        // reports by its bool whether anything was replaced.
        EXPECT_EQ(KQUtils::replace(r.text, r.from, r.to), r.first);
        std::string all = r.text;
        KQUtils::replaceAll(all, r.from, r.to);
        EXPECT_EQ(all, r.all) << r.text << " " << r.from;
        EXPECT_EQ(KQUtils::replaceAll(r.text, r.from, r.to), r.all);
    }
    std::string s = "q";
    EXPECT_FALSE(KQUtils::replace(s, "x", "y"));
    EXPECT_TRUE(KQUtils::replace(s, "q", "y"));
}

TEST(KQUtilsParse, Position) {
    struct Row {
        const char* text;
        float x, y;  // outputs start at (-7, -7)
    };
    // The comma decides whether anything is written. Without it both outputs keep their values, as
    // for "{12.5}"; with it a missing number reads as 0, so "{1," gives (1, 0). Spaces around the
    // numbers are accepted.
    const Row rows[] = {
        {"{12.5,-3}", 12.5f, -3},
        {"{12.5}", -7, -7},
        {"", -7, -7},
        {"{,}", 0, 0},
        {",", 0, 0},  // short texts never read outside the text
        {"{1,", 1, 0},
        {"{ 4 , 5 }", 4, 5},
    };
    for (const Row& r : rows) {
        // No row parses to -7, so an output still holding it was left untouched and not set to
        // zero.
        float x = -7, y = -7;
        KQUtils::parsePositionString(r.text, x, y);
        EXPECT_FLOAT_EQ(x, r.x) << r.text;
        EXPECT_FLOAT_EQ(y, r.y) << r.text;
        float cx = -7, cy = -7;
        KQUtils::parsePositionCString(r.text, cx, cy);
        EXPECT_FLOAT_EQ(cx, r.x);
        EXPECT_FLOAT_EQ(cy, r.y);
    }
    float x = 1, y = 2;
    // A null text behaves like one without a comma: both outputs keep what the caller put there.
    KQUtils::parsePositionCString(nullptr, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST(KQUtilsParse, Color) {
    struct Row {
        const char* text;
        engine::Color3B expected;
    };
    // Fewer than three pieces give black, and pieces after the third are ignored. Numbers are cut
    // to their low byte, not clamped: 256 becomes 0, 257 becomes 1 and -1 becomes 255. The
    // saturated number also ends in a byte of 255, and "x" reads as 0.
    const Row rows[] = {
        {"255|128|0", {255, 128, 0}},
        {"255|128", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"256|257|-1", {0, 1, 255}},
        {"1|2|3|4", {1, 2, 3}},
        {"99999999999|x|7", {255, 0, 7}},  // an overflowing number saturates instead of misbehaving
    };
    for (const Row& r : rows) {
        engine::Color3B c = KQUtils::parseColorString(r.text);
        // The channels are widened to int so that they print as numbers and not as characters.
        EXPECT_EQ(c, r.expected) << r.text << " gave " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(KQUtilsParse, IntList) {
    struct Row {
        const char* text;
        std::vector<int> expected;
    };
    // In "1,,2" the second piece starts at the second comma and is taken as ",2", which reads as 0
    // and swallows the 2. For the same reason "," gives one 0, while the comma ending "1," adds
    // nothing.
    const Row rows[] = {
        {"1,2,30", {1, 2, 30}},
        {"7", {7}},
        {"", {}},
        {"1,", {1}},
        {",", {0}},
        {"-4,12", {-4, 12}},
        {"1,,2", {1, 0}},  // pieces are assumed one character long at least
    };
    for (const Row& r : rows) {
        std::vector<int> out;
        KQUtils::parseIntString(r.text, out);
        EXPECT_EQ(out, r.expected) << '"' << r.text << '"';
    }
}

TEST(KQUtilsGeometry, Angles) {
    struct Row {
        Vec2 a, b;
        float degrees;
    };
    // The angle is that of a as seen from b, from 0 up to but not including 360. It equals the
    // direction from a to b plus 180: for (0,-1) and (0,0) that is 90 + 180 = 270, and for (1,0)
    // and (0,0) it is 180 + 180 = 360, reported as 0. Equal points count as direction 0 and so
    // give 180.
    const Row rows[] = {
        {{0, 0}, {1, 0}, 180},  {{0, -1}, {0, 0}, 270}, {{1, -1}, {0, 0}, 315}, {{1, 1}, {0, 0}, 45},
        {{-1, 1}, {0, 0}, 135}, {{-1, -1}, {0, 0}, 225}, {{0, 1}, {0, 0}, 90},   {{1, 0}, {0, 0}, 0},
        {{3, 3}, {3, 3}, 180},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(KQUtils::twoPointDegreeNormal(r.a, r.b), r.degrees, 1e-3) << r.a.x << "," << r.a.y;
    // Here the direction runs from the first point to the second, opposite to the degrees above,
    // so (0,2) lies at a quarter turn.
    EXPECT_NEAR(KQUtils::twoPointRadian({0, 0}, {0, 2}), 1.5707963f, 1e-6);
    EXPECT_EQ(KQUtils::twoPointRadian({0, 0}, {2, 0}), 0);
    EXPECT_FLOAT_EQ(KQUtils::radianToDegree(1), 57.29578f);
    EXPECT_FLOAT_EQ(KQUtils::degreeToRadian(180), 180 * 0.017453292f);
}

// The result is the shorter way round between two headings, from 0 to 180 and the same in either
// order. For 10 and 350 the plain difference is 340, so the answer is 360 - 340 = 20.
TEST(KQUtilsGeometry, SubDegree) {
    struct Row {
        float a, b, expected;
    };
    const Row rows[] = {
        {10, 350, 20}, {350, 10, 20}, {90, 90, 0}, {0, 180, 180}, {180, 0, 180}, {30, 60, 30}, {60, 30, 30},
    };
    for (const Row& r : rows) EXPECT_FLOAT_EQ(KQUtils::subDegree(r.a, r.b), r.expected) << r.a << " " << r.b;
}

TEST(KQUtilsGeometry, ZoomRectAboutItsCentre) {
    engine::Rect r(10, 20, 100, 50);
    // The centre (60, 45) stays fixed. The width grows by 100 and the height by 50, so the origin
    // moves back by half of each: 10 - 50 = -40 and 20 - 25 = -5.
    KQUtils::zoomRect(r, 2);
    EXPECT_EQ(r, engine::Rect(-40, -5, 200, 100));
}

TEST(KQUtilsGeometry, BezierPointsAreEvenlySpacedAlongALine) {
    std::vector<Vec2> out;
    // A straight curve of length 100 measured in 10 steps: the estimate covers 9 of them.
    KQUtils::getPointVector(out, {0, 0}, {100.0f / 3, 0}, {200.0f / 3, 0}, {100, 0}, 10, 10);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_NEAR(out[0].x, 0, 1e-4);
    EXPECT_NEAR(out[1].x, 100.0f / 9, 1e-3);
    out.clear();
    // With no length, spacing or steps there is nothing to divide by, and the result must be no
    // points.
    KQUtils::getPointVector(out, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0);
    EXPECT_TRUE(out.empty());
    // A NaN coordinate makes the length NaN too, which cannot be turned into a point count, so
    // nothing may be added.
    KQUtils::getPointVector(out, {0, 0}, {NAN, 0}, {0, 0}, {1, 0}, 1, 4);
    EXPECT_TRUE(out.empty());
}

// The list holds raw pointers, so a clone needs points of its own; shared ones would be freed
// twice by the two releases. Clearing empties the list but keeps the list object, which still has
// to be released. Releasing null is allowed.
TEST(KQUtilsGeometry, PointListsOwnTheirPoints) {
    auto* list = new KQUtils::CcpArray{new Vec2(1, 2), new Vec2(3, 4)};
    KQUtils::CcpArray* copy = KQUtils::cloneCcpArray(list);
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_NE((*copy)[0], (*list)[0]);
    EXPECT_EQ(*(*copy)[1], Vec2(3, 4));
    KQUtils::clearCcpArray(list);
    EXPECT_TRUE(list->empty());
    KQUtils::releaseCcpArray(list);
    KQUtils::releaseCcpArray(copy);
    KQUtils::releaseCcpArray(nullptr);
}

TEST(KQUtilsFiles, Suffixes) {
    struct Row {
        const char* path;
        const char* suffix;
        const char* removed;
    };
    // The cut runs from the suffix up to the last ".", not just over the suffix itself, which is
    // why "a_sel_x.png" loses "_x" as well. The suffix must stand in the file name, after the last
    // "/".
    const Row removeRows[] = {
        {"img/a_sel.png", "_sel", "img/a.png"},
        {"a_sel/b.png", "_sel", "a_sel/b.png"},  // the occurrence lies before the last "/"
        {"img/a.png", "_sel", "img/a.png"},
        {"img/a_sel", "_sel", "img/a_sel"},        // no "."
        {"img/a.png_sel", "_sel", "img/a.png"},    // the "." comes before: cut to the end
        {"a_sel_x.png", "_sel", "a.png"},
    };
    for (const Row& r : removeRows) EXPECT_EQ(KQUtils::removeFileSuffix(r.path, r.suffix), r.removed) << r.path;

    // An existing suffix is removed before the new one goes in front of the ".", so adding twice
    // does not double it. With "_" and 2, "a_1" first loses "_1" and then gains "_2". A path
    // without "." comes back unchanged.
    EXPECT_EQ(KQUtils::addFileSuffix("img/a.png", "_sel", ""), "img/a_sel.png");
    EXPECT_EQ(KQUtils::addFileSuffix("img/a_sel.png", "_sel", ""), "img/a_sel.png");
    EXPECT_EQ(KQUtils::addFileSuffix("img/a.png", "_", 2), "img/a_2.png");
    EXPECT_EQ(KQUtils::addFileSuffix("img/a_1.png", "_", 2), "img/a_2.png");
    EXPECT_EQ(KQUtils::addFileSuffix("img/a", "_sel", "x"), "img/a");
}

TEST(KQUtilsFiles, NamesAndPaths) {
    // The folder part keeps its final "/", so folder and name joined give the path again.
    EXPECT_EQ(KQUtils::getFilePath("a/b/c.png"), "a/b/");
    EXPECT_EQ(KQUtils::getFilePath("c.png"), "");
    EXPECT_EQ(KQUtils::getFileName("a/b/c.png"), "c.png");
    EXPECT_EQ(KQUtils::getFileName("c.png"), "c.png");
    struct Row {
        const char* path;
        int number;
    };
    // The number is read from the digits that open the file name. A missing "/" or "." gives -1,
    // while a name that starts with another character gives 0, the same as a file numbered 0.
    const Row rows[] = {{"pics/12.png", 12}, {"pics/x12.png", 0}, {"12.png", -1}, {"pics/12", -1},
                        {"a/7b.c.png", 7}};
    for (const Row& r : rows) EXPECT_EQ(KQUtils::getFileNameNo(r.path), r.number) << r.path;

    EXPECT_EQ(KQUtils::createFileName("f", 7, 3), "f007.png");
    EXPECT_EQ(KQUtils::createFileName("f", 7, 2, ".jpg"), "f07.jpg");
    EXPECT_EQ(KQUtils::createFileNameSuffix("f", 1, 22, 2), "f01-22.png");

    // Three names are numbered upwards from 9 with at least two digits: 09, 10 and 11. The caller
    // hands the array back with the same count, since the array does not carry its length.
    char** list = KQUtils::createFileList("anim/run_", 3, 9, 2);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0], "anim/run_09.png");
    EXPECT_STREQ(list[2], "anim/run_11.png");
    KQUtils::deleteFileList(list, 3);
    // Names longer than a buffer are cut to it.
    std::string longPrefix(150, 'p');
    list = KQUtils::createFileList(longPrefix, 1, 0, 1);
    // One byte of the buffer is kept for the terminator. The prefix alone fills the rest, so the
    // number and the extension are lost.
    EXPECT_EQ(std::string(list[0]), std::string(KQUtils::kFileListNameSize - 1, 'p'));
    KQUtils::deleteFileList(list, 1);
    // A count of 0 gives null, so there is no list to delete.
    EXPECT_EQ(KQUtils::createFileList("x", 0, 0, 1), nullptr);
}

TEST(KQUtilsFiles, DateStamps) {
    // The stamps are in local time, so the zone is fixed to UTC and tzset makes the C library take
    // it up before any date is formatted.
    setenv("TZ", "UTC", 1);
    tzset();
    engine::DateSource::setEpoch(1500000000);  // 2017-07-14 02:40:00 UTC
    EXPECT_EQ(KQUtils::getSystemYMDHMS(), "20170714024000");
    EXPECT_EQ(KQUtils::getSystemYMD(), "20170714");
    engine::DateSource::clear();
}

TEST(KQUtilsFiles, WritableFolderCreatesEveryLevel) {
    std::string root = engine::FileUtils::getInstance()->getWritablePath();
    EXPECT_EQ(KQUtils::getWritableFolderPath(), root);
    // Both levels are created in one call, and the returned path ends in "/" even though the
    // argument does not.
    EXPECT_EQ(KQUtils::getWritableFolderPath("pics/2017"), root + "pics/2017/");
    EXPECT_TRUE(isDir(root + "pics"));
    EXPECT_TRUE(isDir(root + "pics/2017"));
    // The folders exist by now, which must not count as a failure, and a "/" already at the end is
    // not doubled.
    EXPECT_EQ(KQUtils::getCachesFolderPath("pics/2017/"), root + "pics/2017/");
}

TEST(KQUtilsFiles, CopyAndDelete) {
    kqtest::TempDir dir;
    std::string src = dir.file("src.bin"), dst = dir.file("dst.bin");
    // The explicit length is needed because the text holds a zero byte. That byte and 0xff show
    // that the copy is binary and does not stop at a terminator.
    std::string bytes("a\0b\xff", 4);
    kqtest::writeFile(src, bytes);
    EXPECT_TRUE(KQUtils::copyFile(src, dst));
    EXPECT_EQ(kqtest::readFile(dst), bytes);

    // An empty source gives an empty target.
    kqtest::writeFile(src, "");
    // The target still holds four bytes from the first copy, so an empty result proves that old
    // content is cut off.
    EXPECT_TRUE(KQUtils::copyFile(src, dst));
    EXPECT_EQ(kqtest::readFile(dst), "");

    // An unreadable source leaves the target as it was and reports failure.
    kqtest::writeFile(dst, "keep");
    kqtest::LogCapture log;
    EXPECT_FALSE(KQUtils::copyFile(dir.file("missing.bin"), dst));
    EXPECT_EQ(kqtest::readFile(dst), "keep");
    EXPECT_TRUE(log.contains("cannot read", "KQUtils"));
    EXPECT_FALSE(KQUtils::copyFile(dir.path(), dst));  // a folder is not a readable file
    EXPECT_EQ(kqtest::readFile(dst), "keep");

    EXPECT_TRUE(KQUtils::fileExists(dst));
    // Zero means success here, so the result must not be read as a bool. Deleting the same file
    // again gives a non-zero value.
    EXPECT_EQ(KQUtils::deleteFile(dst), 0);
    EXPECT_FALSE(KQUtils::fileExists(dst));
    EXPECT_NE(KQUtils::deleteFile(dst), 0);
}

// ---- nodes ----

namespace {

// Gives the node tests a running scene to attach to. The step in SetUp lets the director take up
// the new scene before the test body runs, and the one in TearDown runs a frame after it.
class KQUtilsNodes : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        kqtest::step();
    }
    void TearDown() override { kqtest::step(); }
    engine::Scene* scene = nullptr;
};

// Adds a new node under parent and returns it, so that deeper levels can be built from the result.
// The default tag of -1 matches none of the tags searched for below.
engine::Node* named(engine::Node* parent, const std::string& name, int tag = -1) {
    engine::Node* n = engine::Node::create();
    n->setName(name);
    n->setTag(tag);
    parent->addChild(n);
    return n;
}

}  // namespace

// The two searches differ in order. By tag, the first branch is followed to its end, so the deep 7
// wins over the one under "second". By name prefix, direct children are tried first, so
// "item_direct" wins although "item_deep" sits in an earlier branch.
TEST_F(KQUtilsNodes, LookUps) {
    engine::Node* root = named(scene, "root");
    engine::Node* first = named(root, "first", 1);
    engine::Node* deep = named(first, "item_deep", 7);
    engine::Node* second = named(root, "second", 2);
    engine::Node* direct = named(second, "other", 7);
    named(root, "item_direct", 3);

    EXPECT_EQ(KQUtils::findChildByTag(root, 2), second);
    EXPECT_EQ(KQUtils::findChildByTag(root, 7), deep) << "depth first, in child order";
    EXPECT_EQ(KQUtils::findChildByTag(second, 7), direct);
    EXPECT_EQ(KQUtils::findChildByTag(root, 99), nullptr);
    EXPECT_EQ(KQUtils::findChildByTag(nullptr, 1), nullptr);
    EXPECT_EQ(KQUtils::findChildByNameStartWith(root, "item_")->getName(), "item_direct")
        << "the direct children come first";
    EXPECT_EQ(KQUtils::findChildByNameStartWith(first, "item_"), deep);
    EXPECT_EQ(KQUtils::findChildByNameStartWith(root, "none"), nullptr);

    EXPECT_TRUE(KQUtils::isVisibleInParent(deep));
    root->setVisible(false);
    // The node's own flag is still true; hiding an ancestor is enough.
    EXPECT_FALSE(KQUtils::isVisibleInParent(deep));
    EXPECT_TRUE(KQUtils::isVisibleInParent(nullptr));
}

TEST_F(KQUtilsNodes, WorldScaleRotationAndBoxes) {
    engine::Node* parent = named(scene, "p");
    parent->setPosition(100, 100);
    parent->setScale(2, 3);
    parent->setRotationSkewX(10);
    parent->setRotationSkewY(20);
    engine::Node* child = named(parent, "c");
    child->setScale(0.5f, 2);
    child->setRotation(5);
    child->setContentSize(engine::Size(10, 10));
    child->setPosition(5, 0);
    // Scales multiply along each axis: 2 * 0.5 = 1 and 3 * 2 = 6. Rotations add up, 10 + 5 and 20
    // + 5, and the single-value form returns the X part.
    EXPECT_EQ(KQUtils::getNodeToWorldScale(child), Vec2(1, 6));
    EXPECT_FLOAT_EQ(KQUtils::getNodeToWorldRotation(child), 15);
    EXPECT_EQ(KQUtils::getNodeToWorldRotationXY(child), Vec2(15, 25));

    parent->setRotation(0);
    child->setRotation(0);
    // The child's box (5, 0, 5, 20) in the parent, carried into the world.
    EXPECT_EQ(KQUtils::calculateAABBInWorld(child), engine::Rect(110, 100, 10, 60));
    engine::Node* loose = engine::Node::create();
    loose->setContentSize(engine::Size(4, 4));
    loose->setPosition(-10, -10);
    EXPECT_EQ(KQUtils::calculateAABBInWorld(loose), engine::Rect(-10, -10, 4, 4));
    EXPECT_EQ(KQUtils::combineAABBInWorld(engine::Rect(0, 0, 1, 1), loose), engine::Rect(-10, -10, 11, 11));
    // The union runs from (-10, -10) to the child's far corner (120, 160), hence 130 by 170. The
    // null node adds nothing, and null alone gives the zero rectangle.
    EXPECT_EQ(KQUtils::combineAABBInWorld(child, loose, static_cast<engine::Node*>(nullptr)),
              engine::Rect(-10, -10, 130, 170));
    EXPECT_EQ(KQUtils::combineAABBInWorld(static_cast<engine::Node*>(nullptr)), engine::Rect::ZERO);
}

TEST_F(KQUtilsNodes, AnchorChangesKeepTheNodeInPlace) {
    engine::Node* n = named(scene, "n");
    n->setContentSize(engine::Size(100, 50));
    n->setScale(2);
    n->setPosition(300, 300);
    // The position has to make up for the new anchor: half the size times the scale is (100, 50),
    // so 300, 300 becomes 400, 350 and the corner stays put.
    KQUtils::setNodeAnchorPoint(n, Vec2(0.5f, 0.5f));
    EXPECT_EQ(n->getPosition(), Vec2(400, 350));
    EXPECT_TRUE(n->convertToWorldSpace(Vec2::ZERO).fuzzyEquals(Vec2(300, 300), 1e-3));

    n->setRotation(90);
    // Taken before the anchor changes, as the reference for the check. With the node turned by 90
    // degrees the shift has to be turned as well.
    Vec2 corner = n->convertToWorldSpace(Vec2::ZERO);
    KQUtils::setNodeAnchorPoint2(n, Vec2(0, 0));
    EXPECT_TRUE(n->convertToWorldSpace(Vec2::ZERO).fuzzyEquals(corner, 1e-3));
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(KQUtilsNodes, ShowSceneReplacesTheRunningScene) {
    engine::Scene* next = engine::Scene::create();
    KQUtils::showScene(next, 0);
    kqtest::step();
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), next);
    engine::Scene* faded = engine::Scene::create();
    KQUtils::showScene(faded, 0.4f);
    // Enough steps must pass for the fade to end, because the target itself is expected as the
    // running scene.
    kqtest::step(40);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), faded);
}

TEST_F(KQUtilsNodes, PlayParticleCentresInItsParent) {
    const std::string file = kqtest::fixture("plist/particle.plist");
    engine::Node* plain = named(scene, "plain");
    plain->setContentSize(engine::Size(200, 100));
    // Centring is on, so the given (1, 1) is ignored and half the parent's size, (100, 50), is
    // used.
    engine::ParticleSystemQuad* p = KQUtils::playParticle(file, plain, 5, true, true, Vec2(1, 1), 2, 30);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParent(), plain);
    EXPECT_EQ(p->getPosition(), Vec2(100, 50));
    EXPECT_EQ(p->getLocalZOrder(), 5);
    EXPECT_EQ(p->getName(), file);
    EXPECT_EQ(p->getScale(), 2);
    EXPECT_EQ(p->getRotation(), 30);
    EXPECT_TRUE(p->isAutoRemoveOnFinish());

    auto* framed = kqtest::KQTestNode::create(engine::Size(40, 60));
    framed->setCustomizeTouchRect(engine::Rect(0, 0, 1, 1), true);  // not the content rectangle
    scene->addChild(framed);
    p = KQUtils::playParticle(file, framed, 0, false, true, Vec2::ZERO, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getPosition(), Vec2(20, 30)) << "the framework node's content rectangle";
    // With centring off the given position is taken as it is.
    p = KQUtils::playParticle(file, framed, 0, false, false, Vec2(7, 8), 1, 0);
    EXPECT_EQ(p->getPosition(), Vec2(7, 8));

    // A missing file and a null parent both give null, so callers have to test the result before
    // using it.
    EXPECT_EQ(KQUtils::playParticle(kqtest::fixture("plist/missing.plist"), plain, 0, true, true, Vec2::ZERO, 1, 0),
              nullptr);
    EXPECT_EQ(KQUtils::playParticle(file, nullptr, 0, true, true, Vec2::ZERO, 1, 0), nullptr);
}
