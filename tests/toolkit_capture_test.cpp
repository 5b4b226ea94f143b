// Screen capture, the last-screenshot store, saving (to a path, the temporary folder and the
// album), folder listings and the Bezier path readers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/clock.h"
#include "engine/host/desktop_host.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/parallax_node.h"
#include "engine/nodes/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "app/host/kq_utils_host.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/utils/kq_capture_state.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/utils/kq_utils_bezier.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Color4B;
using engine::Image;
using engine::Node;
using engine::Rect;
using engine::Vec2;
using kqtest::describe;
using kqtest::near;

namespace {

// The capture's host hooks routed through the app's host channel to a desktop host, as the
// app installs them.
struct RecordingHost {
    engine::DesktopHost* host;

    // Installs the desktop host and points the three static hooks at functions that pass each call
    // on to it. A test makes one of these before it saves anything or lists a folder through the
    // host.
    RecordingHost() : host(engine::DesktopHost::install()) {
        KQUtils::s_getTemporaryFolderPath = [] { return KQUtils::getTemporaryFolderPath(); };
        KQUtils::s_callactionRetstr = [](int action, const char* text) { return KQUtils::callaction_retstr(action, text); };
        KQUtils::s_callactionVoid = [](int action, const char* text) { KQUtils::callaction_void(action, text); };
    }
    // The hooks are cleared before the host goes, so no hook is left that would lead to a host
    // that is no longer installed.
    ~RecordingHost() {
        KQUtils::s_getTemporaryFolderPath = nullptr;
        KQUtils::s_callactionRetstr = nullptr;
        KQUtils::s_callactionVoid = nullptr;
        engine::Host::uninstall();
    }
    // An answer stays set until it is replaced. clear() forgets the recorded calls but not the
    // answers.
    void answer(int action, const std::string& text) { host->setAnswer(action, text); }
    // (action, text) of every call so far, in order.
    std::vector<std::pair<int, std::string>> calls() const {
        // The result is a copy, so a list taken earlier doesn't grow when more calls come in.
        std::vector<std::pair<int, std::string>> out;
        for (const engine::HostCall& c : host->calls()) out.emplace_back(c.action, c.text);
        return out;
    }
    void clear() { host->clearCalls(); }
};

// Row counted from the top, as captured images hold them.
Color4B pixel(const Image* image, int x, int row) {
    // There is no mirroring here, unlike in the canvas tests. A test that thinks in y from the
    // bottom has to convert it itself, as in height - 1 - y.
    const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

// Adds a plain coloured rectangle whose lower left corner is at (x, y). The parent holds the
// layer, and the returned pointer is there for further settings such as the opacity.
engine::LayerColor* colorLayer(Node* parent, const Color4B& color, float x, float y, float w, float h) {
    engine::LayerColor* layer = engine::LayerColor::create(color, w, h);
    layer->setPosition(x, y);
    parent->addChild(layer);
    return layer;
}

bool exists(const std::string& path) {
    struct stat st;
    // This is true for folders as well as for files.
    return stat(path.c_str(), &st) == 0;
}

// A 16 x 16 picture: the top half opaque red, the bottom half half-transparent blue (straight).
std::string writePicture(const std::string& path) {
    std::vector<uint8_t> rgba;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x) {
            // The blue stays at 255 although alpha is 128, which is what makes it straight.
            // Premultiplied, the same pixel would hold 128.
            const uint8_t px[4] = {uint8_t(row < 8 ? 255 : 0), 0, uint8_t(row < 8 ? 0 : 255), uint8_t(row < 8 ? 255 : 128)};
            rgba.insert(rgba.end(), px, px + 4);
        }
    Image image;
    image.initWithRawData(rgba.data(), rgba.size(), 16, 16, false);
    EXPECT_TRUE(image.saveToFile(path, true));
    return path;
}

// A 16 x 8 scene captured at one pixel per design unit: the top half blue at half opacity,
// the bottom half red.
void captureHalves() {
    // An ASSERT in this helper leaves the helper and not the test, so the callers go on and notice
    // a failed capture when they look at the store.
    ASSERT_NE(kqtest::attachScreen(16, 8, 16, 8), nullptr);
    Node* root = Node::create();
    colorLayer(root, Color4B(255, 0, 0, 255), 0, 0, 16, 4);
    // Half opacity makes the top rows read (0, 0, 128, 128) in the capture, which tells
    // premultiplied pixels from straight ones in the tests below.
    colorLayer(root, Color4B(0, 0, 255, 255), 0, 4, 16, 4)->setOpacity(128);
    ASSERT_NE(KQUtils::captureScreen(root, false), nullptr);
}

}  // namespace

// ---- capture ----

TEST(KQCapture, GeometryFollowsTheRectTheViewScaleAndTheFrameFlag) {
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    struct Case {
        float frameW, frameH, designW, designH;
        Rect rect;
        bool frameSize;
        int expectW, expectH;  // 0: no capture
    };
    // With frameSize the result has the frame's pixels, otherwise one pixel per design unit. A
    // width or height of 0 stands for the whole visible area, so the height of 7 in the third row
    // has no effect. 101 * 1.5 = 151.5 is cut to 151, and a side that comes out below one pixel
    // means no capture at all.
    const Case cases[] = {
        {300, 150, 200, 100, Rect(0, 0, 101, 50), true, 151, 75},  // scale 1.5, truncated
        {300, 150, 200, 100, Rect(0, 0, 101, 50), false, 101, 50},
        {300, 150, 200, 100, Rect(0, 0, 0, 7), false, 200, 100},   // width 0: the visible area
        {300, 150, 200, 100, Rect(5, 5, 0, 0), true, 300, 150},    // the whole frame in pixels
        {100, 100, 200, 100, Rect(0, 0, 40, 40), true, 20, 40},    // scales 0.5 and 1
        {300, 150, 200, 100, Rect(0, 0, 0.5f, 10), false, 0, 0},   // under one pixel
        {100, 100, 200, 100, Rect(0, 0, 1, 10), true, 0, 0},       // 0.5 pixels wide
    };
    Node* node = Node::create();
    // The extra reference keeps the node alive through all cases, and it is given back after the
    // loop.
    node->retain();
    for (const Case& c : cases) {
        engine::GLView* view = engine::GLView::createWithRect("capture", Rect(0, 0, c.frameW, c.frameH));
        // EXACT_FIT scales each axis on its own. The case with scales 0.5 and 1 depends on that: a
        // 40 x 40 rectangle becomes 20 x 40 pixels.
        view->setDesignResolutionSize(c.designW, c.designH, engine::ResolutionPolicy::EXACT_FIT);
        engine::Director::getInstance()->setOpenGLView(view);
        // The capture changes the node's transform while it draws. These uneven values make sure
        // that a transform reset to its defaults would not pass for a restored one.
        node->setScale(0.7f, 0.6f);
        node->setPosition(3.25f, -4.5f);
        node->setAnchorPoint(Vec2(0.2f, 0.3f));
        // In the failing cases the store must still hold the image of the case before, so its
        // pointer is kept for comparison.
        Image* before = KQUtils::getLastScreenShotImage();

        engine::Texture2D* texture = KQUtils::captureScreen(node, c.rect, c.frameSize);

        SCOPED_TRACE(testing::Message() << "rect " << c.rect.size.width << " x " << c.rect.size.height);
        if (c.expectW == 0) {
            EXPECT_EQ(texture, nullptr);
            EXPECT_EQ(KQUtils::getLastScreenShotImage(), before);  // a failed capture keeps the store
        } else {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getPixelsWide(), c.expectW);
            EXPECT_EQ(texture->getPixelsHigh(), c.expectH);
            ASSERT_NE(KQUtils::getLastScreenShotImage(), nullptr);
            EXPECT_EQ(KQUtils::getLastScreenShotImage()->getWidth(), c.expectW);
            // A successful capture also enters the texture into the cache under this fixed key,
            // where other code can find it by name.
            EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey("_K_KQ_SC"), texture);
        }
        EXPECT_EQ(node->getScaleX(), 0.7f);
        EXPECT_EQ(node->getScaleY(), 0.6f);
        EXPECT_EQ(node->getPosition(), Vec2(3.25f, -4.5f));
        EXPECT_EQ(node->getAnchorPoint(), Vec2(0.2f, 0.3f));
        // The flag and the parallax offset are global. They must be back at rest after a refused
        // capture too, as they would affect the next normal frame.
        EXPECT_FALSE(KQUtils::s_isCaptureScreen);
        EXPECT_EQ(engine::ParallaxNode::getVisitPositionOffset(), Vec2::ZERO);
    }
    node->release();
    KQUtils::releaseLastScreenShot();
}

TEST(KQCapture, ImageIsTopRowFirstAndPremultiplied) {
    captureHalves();
    Image* image = KQUtils::getLastScreenShotImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // Row 0 is the top. The target starts out transparent, so the blue is mixed with nothing: 255
    // * 128 / 255 = 128 with alpha 128.
    EXPECT_TRUE(near(pixel(image, 3, 0), Color4B(0, 0, 128, 128))) << describe(pixel(image, 3, 0));
    EXPECT_TRUE(near(pixel(image, 3, 7), Color4B(255, 0, 0, 255))) << describe(pixel(image, 3, 7));
    KQUtils::releaseLastScreenShot();
    EXPECT_EQ(KQUtils::getLastScreenShotImage(), nullptr);
    // Releasing has to remove the cache entry as well, or the key would still lead to the old
    // texture.
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey("_K_KQ_SC"), nullptr);
}

TEST(KQCapture, FrameSizeCaptureHasTheFramesPixels) {
    // A frame of 32 x 16 pixels for a design of 16 x 8 makes two pixels per unit on both axes.
    ASSERT_NE(kqtest::attachScreen(32, 16, 16, 8), nullptr);
    Node* root = Node::create();
    colorLayer(root, Color4B(0, 255, 0, 255), 4, 2, 4, 2);  // design (4..8, 2..4): pixels (8..16, 4..8)
    ASSERT_NE(KQUtils::captureScreen(root, true), nullptr);
    Image* image = KQUtils::getLastScreenShotImage();
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 16);
    // These two checks hit opposite corners of the rectangle, (8, 4) and (15, 7) counted from the
    // bottom. The next two lie one pixel to its right and to its left, so a shift or a wrong scale
    // by a single pixel is noticed.
    EXPECT_TRUE(near(pixel(image, 8, 16 - 1 - 4), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(pixel(image, 15, 16 - 1 - 7), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(pixel(image, 16, 16 - 1 - 7), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(near(pixel(image, 7, 16 - 1 - 4), Color4B(0, 0, 0, 0)));
    KQUtils::releaseLastScreenShot();
}

TEST(KQCapture, ParallaxChildrenSitWhereTheScreenShowsThem) {
    ASSERT_NE(kqtest::attachScreen(64, 32, 64, 32), nullptr);
    Node* root = Node::create();
    engine::ParallaxNode* parallax = engine::ParallaxNode::create();
    root->addChild(parallax);
    engine::LayerColor* child = engine::LayerColor::create(Color4B(0, 255, 0, 255), 4, 4);
    // With a ratio of 0.5 the child follows its parent's moves only halfway, so moving the root
    // for the capture would not simply shift it along.
    parallax->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(30, 10));  // on screen: x 30..34, y 10..14

    // The capture moves the root to (-20, 0); the visit offset keeps the child's ratio
    // placement as it is on screen, so it lands at x 10..14 of the picture.
    ASSERT_NE(KQUtils::captureScreen(root, Rect(20, 0, 40, 32), false), nullptr);
    Image* image = KQUtils::getLastScreenShotImage();
    ASSERT_EQ(image->getWidth(), 40);
    // Counting from the bottom, y 12 is the middle of the child's rows 10 to 13.
    const int row = 32 - 1 - 12;
    EXPECT_TRUE(near(pixel(image, 10, row), Color4B(0, 255, 0, 255))) << describe(pixel(image, 10, row));
    EXPECT_TRUE(near(pixel(image, 13, row), Color4B(0, 255, 0, 255))) << describe(pixel(image, 13, row));
    EXPECT_TRUE(near(pixel(image, 9, row), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(near(pixel(image, 14, row), Color4B(0, 0, 0, 0)));
    EXPECT_EQ(engine::ParallaxNode::getVisitPositionOffset(), Vec2::ZERO);
    KQUtils::releaseLastScreenShot();
}

TEST(KQCapture, ClippedLayerKeepsTheClipOfTheLastNormalFrame) {
    ASSERT_NE(kqtest::attachScreen(128, 64, 64, 32), nullptr);  // two pixels per design unit
    engine::Scene* scene = engine::Scene::create();
    KQLayer* clipped = KQLayer::create();
    clipped->setPosition(20, 10);
    clipped->setClipArea(Rect(0, 0, 10, 10), false);  // design 20..30 x 10..20
    // The child is larger than the clip area, reaching from x 20 to 60 and y 10 to 30. What lies
    // beyond the clip is missing because it was cut off and not because there was nothing to draw.
    clipped->addChild(engine::LayerColor::create(Color4B(0, 255, 0, 255), 40, 20));
    scene->addChild(clipped);
    engine::Director::getInstance()->runWithScene(scene);
    kqtest::step();  // one normal frame keeps the clip in screen pixels
    kqtest::Pixels screen = kqtest::readScreen();
    // Pixel (50, 30) is design point (25, 15), inside the clip. Pixel (70, 30) is design point
    // (35, 15), which the child covers but the clip removes.
    ASSERT_TRUE(near(screen.at(50, 30), Color4B(0, 255, 0, 255))) << describe(screen.at(50, 30));
    ASSERT_TRUE(near(screen.at(70, 30), Color4B(0, 0, 0, 255)));

    ASSERT_NE(KQUtils::captureScreen(scene, false), nullptr);
    Image* design = KQUtils::getLastScreenShotImage();
    ASSERT_EQ(design->getWidth(), 64);
    // One pixel per unit here, while the clip was kept in screen pixels at two per unit. The clip
    // has to be converted, or the picture would be cut in the wrong place.
    EXPECT_TRUE(near(pixel(design, 25, 32 - 1 - 15), Color4B(0, 255, 0, 255))) << describe(pixel(design, 25, 16));
    EXPECT_TRUE(near(pixel(design, 35, 32 - 1 - 15), Color4B(0, 0, 0, 0))) << describe(pixel(design, 35, 16));
    EXPECT_TRUE(near(pixel(design, 25, 32 - 1 - 25), Color4B(0, 0, 0, 0)));

    ASSERT_NE(KQUtils::captureScreen(scene, true), nullptr);
    Image* frame = KQUtils::getLastScreenShotImage();
    ASSERT_EQ(frame->getWidth(), 128);
    // At frame size the same spot is at (50, 30) again, as on the screen.
    EXPECT_TRUE(near(pixel(frame, 50, 64 - 1 - 30), Color4B(0, 255, 0, 255))) << describe(pixel(frame, 50, 33));
    EXPECT_TRUE(near(pixel(frame, 70, 64 - 1 - 30), Color4B(0, 0, 0, 0))) << describe(pixel(frame, 70, 33));
    EXPECT_TRUE(near(pixel(frame, 50, 64 - 1 - 50), Color4B(0, 0, 0, 0)));
    KQUtils::releaseLastScreenShot();
    // There is no fixture here to do it, so the test itself drops the running scene.
    engine::Director::getInstance()->reset();
}

TEST(KQCapture, SecondCaptureReplacesTheFirstAndItsCacheEntry) {
    ASSERT_NE(kqtest::attachScreen(8, 8, 8, 8), nullptr);
    Node* red = Node::create();
    colorLayer(red, Color4B(255, 0, 0, 255), 0, 0, 8, 8);
    Node* blue = Node::create();
    colorLayer(blue, Color4B(0, 0, 255, 255), 0, 0, 8, 8);
    engine::Texture2D* first = KQUtils::captureScreen(red, false);
    // The first texture is checked for null and then left alone, because the next capture replaces
    // it.
    ASSERT_NE(first, nullptr);
    engine::Texture2D* second = KQUtils::captureScreen(blue, false);
    ASSERT_NE(second, nullptr);
    // The key moves over to the new texture, so a lookup by name can't return the red picture any
    // more.
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey("_K_KQ_SC"), second);
    EXPECT_EQ(KQUtils::getLastScreenShotTexture(), second);
    EXPECT_TRUE(near(pixel(KQUtils::getLastScreenShotImage(), 4, 4), Color4B(0, 0, 255, 255)));
    KQUtils::releaseLastScreenShot();
}

TEST(KQCapture, FromRenderAndFromFileFillTheStore) {
    kqtest::TempDir dir;
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    engine::RenderTexture* render = engine::RenderTexture::create(4, 2);
    render->clear(0, 1, 0, 1);  // fills the whole target
    ASSERT_NE(KQUtils::captureScreenFromRender(render), nullptr);
    ASSERT_NE(KQUtils::getLastScreenShotImage(), nullptr);
    // The far corner is read, which shows that the whole 4 x 2 target was taken over.
    EXPECT_TRUE(near(pixel(KQUtils::getLastScreenShotImage(), 3, 1), Color4B(0, 255, 0, 255)));

    std::string file = writePicture(dir.file("stored.png"));
    engine::Texture2D* texture = KQUtils::captureScreenFromFile(file);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(KQUtils::getLastScreenShotImage(), nullptr);  // the image was dropped for the file
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey("_K_KQ_SC"), nullptr);
    // The texture now stands for the file alone. It is cached under the file's path, and releasing
    // the store removes that entry too.
    EXPECT_EQ(KQUtils::getLastScreenShotTexture(), texture);
    KQUtils::releaseLastScreenShot();
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(file), nullptr);
    EXPECT_EQ(KQUtils::getLastScreenShotTexture(), nullptr);

    // A file that can't be loaded gives null and leaves the store empty.
    EXPECT_EQ(KQUtils::captureScreenFromFile(dir.file("missing.png")), nullptr);
    EXPECT_EQ(KQUtils::getLastScreenShotTexture(), nullptr);
}

// ---- saving ----

TEST(KQCaptureSave, WritesTheStoredImageAsAskedAndUnblendsACopy) {
    kqtest::TempDir dir;
    captureHalves();
    struct Case {
        const char* name;
        bool jpg;
        bool unblend;
        Color4B top;  // pixel (3, 0) as read back
        bool alpha;
    };
    // The jpg flag asks for a picture without alpha and the file name decides the format, so
    // rgb.png is a PNG whose pixels are opaque. Unblending gives 128 * 255 / 128 = 255 for the
    // blue. It works on a copy, because dividing the stored image itself would spoil each later
    // save.
    const Case cases[] = {
        {"premultiplied.png", false, false, Color4B(0, 0, 128, 128), true},
        {"straight.png", false, true, Color4B(0, 0, 255, 128), true},
        {"straight_again.png", false, true, Color4B(0, 0, 255, 128), true},  // not divided twice
        {"rgb.png", true, false, Color4B(0, 0, 128, 255), false},
        {"photo.jpg", true, false, Color4B(0, 0, 128, 255), false},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.name);
        ASSERT_TRUE(KQUtils::saveLastScreenShot(path, c.jpg, c.unblend)) << c.name;
        Image read;
        // The pixels must be read as they stand in the file. Premultiplying on loading would turn
        // the straight blue of 255 into 128, and the two kinds of file would look alike.
        ASSERT_TRUE(read.initWithImageFile(path, false)) << c.name;
        EXPECT_EQ(read.getFileType(), KQUtils::endWith(c.name, ".jpg") ? Image::Format::JPG : Image::Format::PNG);
        EXPECT_EQ(read.hasAlpha(), c.alpha) << c.name;
        // The tolerance of 6 leaves room for the losses of the JPEG case.
        EXPECT_TRUE(near(pixel(&read, 3, 0), c.top, 6)) << c.name << ": " << describe(pixel(&read, 3, 0));
    }
    // The stored image itself is still the premultiplied capture.
    EXPECT_TRUE(near(pixel(KQUtils::getLastScreenShotImage(), 3, 0), Color4B(0, 0, 128, 128)));
    KQUtils::releaseLastScreenShot();
}

TEST(KQCaptureSave, StoredFilesAreReencodedOrCopied) {
    kqtest::TempDir dir;
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    std::string png = writePicture(dir.file("source.png"));
    Image jpegSource;
    ASSERT_TRUE(jpegSource.initWithImageFile(png));
    ASSERT_TRUE(jpegSource.saveToFile(dir.file("source.jpg"), false));
    const std::string jpg = dir.file("source.jpg");

    struct Case {
        std::string stored;
        std::string target;
        bool jpg;
        bool copied;  // byte for byte
    };
    // A stored file is copied byte for byte unless it is a PNG and a JPEG is wanted. A JPEG is not
    // compressed a second time, and a target name with the other extension doesn't cause a
    // conversion.
    const Case cases[] = {
        {png, "png_as_jpg.jpg", true, false},   // decoded and written without alpha
        {png, "png_kept.png", false, true},
        {png, "png_kept_named.jpg", false, true},  // copied whatever the target says
        {jpg, "jpg_as_jpg.jpg", true, true},
        {jpg, "jpg_named.png", true, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(KQUtils::captureScreenFromFile(c.stored), nullptr);
        std::string path = dir.file(c.target);
        ASSERT_TRUE(KQUtils::saveLastScreenShot(path, c.jpg, false)) << c.target;
        // Equality itself is compared with the flag, so a file that was copied when it should have
        // been written anew fails as well.
        EXPECT_EQ(kqtest::readFile(path) == kqtest::readFile(c.stored), c.copied) << c.target;
        if (!c.copied) {
            Image read;
            ASSERT_TRUE(read.initWithImageFile(path, false));
            EXPECT_EQ(read.getFileType(), Image::Format::JPG);
            EXPECT_TRUE(near(pixel(&read, 1, 0), Color4B(255, 0, 0, 255), 8)) << describe(pixel(&read, 1, 0));
        }
    }
    KQUtils::releaseLastScreenShot();
}

TEST(KQCaptureSave, NothingStoredOrUnreadableWritesNothing) {
    kqtest::TempDir dir;
    RecordingHost host;
    // Action 40 asks the host for the temporary folder and action 5 for the album folder. Both get
    // usable answers here, so the empty store must be the reason that nothing is written.
    host.answer(40, dir.path() + "/");
    host.answer(5, dir.path() + "/album");
    EXPECT_FALSE(KQUtils::saveLastScreenShot(dir.file("none.png"), false, false));
    EXPECT_EQ(KQUtils::saveLastScreenShot(true, false), "");
    KQUtils::saveLastScreenShotToSystemAlbum("kids", true, false);
    EXPECT_FALSE(exists(dir.file("none.png")));
    EXPECT_FALSE(exists(dir.file("screenshot.jpg")));
    // 17 and 34 are the calls that follow a file saved to the album. Sending them without a file
    // would announce a picture that doesn't exist.
    for (const auto& call : host.calls()) EXPECT_TRUE(call.first != 17 && call.first != 34) << call.first;

    // A stored file that has gone away since.
    ASSERT_NE(kqtest::makeGLContext(8, 8), nullptr);
    std::string file = writePicture(dir.file("gone.png"));
    ASSERT_NE(KQUtils::captureScreenFromFile(file), nullptr);
    ASSERT_EQ(std::remove(file.c_str()), 0);
    // The file lookup may remember paths it has found. Without the purge it could still answer for
    // the deleted file.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    // The first call would copy the file and the second would decode it, so both ways are tried.
    // Neither may leave a target file behind.
    EXPECT_FALSE(KQUtils::saveLastScreenShot(dir.file("copy.png"), false, false));
    EXPECT_FALSE(KQUtils::saveLastScreenShot(dir.file("copy.jpg"), true, false));
    EXPECT_FALSE(exists(dir.file("copy.png")));
    EXPECT_FALSE(exists(dir.file("copy.jpg")));
    KQUtils::releaseLastScreenShot();
}

TEST(KQCaptureSave, TemporaryFolderGetsTheScreenshotDirectlyBehindItsPath) {
    kqtest::TempDir dir;
    RecordingHost host;
    captureHalves();
    host.answer(40, dir.path() + "/tmp-");  // no separator is added
    EXPECT_EQ(KQUtils::saveLastScreenShot(true, false), dir.path() + "/tmp-screenshot.jpg");
    EXPECT_TRUE(exists(dir.path() + "/tmp-screenshot.jpg"));
    EXPECT_EQ(KQUtils::saveLastScreenShot(false, true), dir.path() + "/tmp-screenshot.png");

    // An unknown temporary folder is a failure, not a file in the working directory.
    host.answer(40, "");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A file left over from an earlier run would make the check below fail, so it is removed
    // first.
    std::remove((std::string(cwd) + "/screenshot.jpg").c_str());
    EXPECT_EQ(KQUtils::saveLastScreenShot(true, false), "");
    EXPECT_FALSE(exists(std::string(cwd) + "/screenshot.jpg"));
    KQUtils::releaseLastScreenShot();
}

TEST(KQCaptureSave, AlbumFileIsNamedByTheAlbumAndTheDateSource) {
    kqtest::TempDir dir;
    RecordingHost host;
    // The date in the file name is local time. Fixing the zone to UTC makes the expected digits
    // the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    engine::DateSource::setEpoch(1478686830);  // 2016-11-09 10:20:30
    captureHalves();
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("album")));
    host.answer(5, dir.file("album"));  // without its "/"

    KQUtils::saveLastScreenShotToSystemAlbum("a/b", true, false);
    // The slash is taken out of the album's name for the file, so "a/b" gives "ab" followed by
    // year, month, day, hour, minute and second. The separator missing from the host's answer is
    // added, unlike for the temporary folder.
    const std::string expected = dir.file("album") + "/ab20161109102030.jpg";
    EXPECT_TRUE(exists(expected));
    ASSERT_EQ(host.calls().size(), 3u);
    // The host gets the album's name unchanged, with its slash. The order counts: first the folder
    // is asked for, then the path of the written file is reported, and last comes 34 with an empty
    // text.
    EXPECT_EQ(host.calls()[0], std::make_pair(5, std::string("a/b")));
    EXPECT_EQ(host.calls()[1], std::make_pair(17, expected));
    EXPECT_EQ(host.calls()[2], std::make_pair(34, std::string()));

    host.clear();
    KQUtils::saveLastScreenShotToSystemAlbum(nullptr, false, true);
    // A null album counts as an empty name, so the file name consists of the date alone.
    EXPECT_TRUE(exists(dir.file("album") + "/20161109102030.png"));
    EXPECT_EQ(host.calls()[0], std::make_pair(5, std::string()));

    // No album folder: nothing written at the file system's root, nothing sent.
    host.clear();
    host.answer(5, "");
    KQUtils::saveLastScreenShotToSystemAlbum("zz", true, false);
    EXPECT_FALSE(exists("/zz20161109102030.jpg"));
    // The question for the folder is the one call made. With an empty answer the path would begin
    // at "/", so saving stops there.
    EXPECT_EQ(host.calls().size(), 1u);
    engine::DateSource::clear();
    KQUtils::releaseLastScreenShot();
}

// ---- folder listings ----

TEST(KQCaptureFolders, HostListingIsSplitAtEveryBarAndOrdered) {
    RecordingHost host;
    // The host returns bare names in one string. The entry "c" doesn't end in .png and has to be
    // filtered out on this side, while the folder is put in front of the other two.
    host.answer(28, "b.png|a.png|c");
    struct Case {
        std::vector<std::string> before;
        int order;
        std::vector<std::string> expected;
    };
    // Order 0 keeps the host's sequence. Order 1 sorts the new entries together with those already
    // in the list, so "0" ends up first and "z" last. What the list held before is kept in all
    // cases.
    const Case cases[] = {
        {{}, 0, {"pics/b.png", "pics/a.png"}},
        {{}, 2, {"pics/a.png", "pics/b.png"}},
        {{"z", "0"}, 1, {"0", "pics/a.png", "pics/b.png", "z"}},
        {{"z"}, 2, {"pics/a.png", "pics/b.png", "z"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = c.before;
        host.clear();
        KQUtils::getFolderFiles("pics", list, ".png", c.order);
        EXPECT_EQ(list, c.expected) << "order " << c.order;
        ASSERT_EQ(host.calls().size(), 1u);
        // Folder and ending travel in one text, joined by a bar.
        EXPECT_EQ(host.calls()[0], std::make_pair(28, std::string("pics|.png")));
    }
}

TEST(KQCaptureFolders, PrivateStorageIsReadDirectly) {
    std::error_code ec;
    // The error code keeps a refusal from throwing. Whether the machine allows the folder is
    // decided by mkdtemp, and the test is skipped if it doesn't.
    std::filesystem::create_directories("/data/data", ec);
    // mkdtemp writes the chosen name over the six X characters, so this must be an array that can
    // be changed.
    char pattern[] = "/data/data/kqtestXXXXXX";
    if (!mkdtemp(pattern)) GTEST_SKIP() << "no /data/data on this machine";
    const std::string folder = pattern;
    for (const char* name : {"b.png", "a.png", ".hidden.png", "note.txt", "png"}) kqtest::writeFile(folder + "/" + name, "x");
    // A folder whose name fits the ending must still be left out, as listings contain files only.
    std::filesystem::create_directory(folder + "/sub.png");

    std::vector<std::string> list;
    KQUtils::getFolderFiles(folder, list, ".png", 1);
    EXPECT_EQ(list, (std::vector<std::string>{folder + "/a.png", folder + "/b.png"}));
    std::vector<std::string> all;
    KQUtils::getFolderFiles(folder, all, "", 1);
    // a.png, b.png, note.txt and png: the hidden file and the subfolder don't count even when no
    // ending is asked for.
    EXPECT_EQ(all.size(), 4u);  // every plain, visible file
    std::vector<std::string> untouched{"keep"};
    KQUtils::getFolderFiles(folder + "/missing", untouched, "", 2);
    // A folder that can't be opened leaves the caller's list as it was.
    EXPECT_EQ(untouched, std::vector<std::string>{"keep"});
    std::filesystem::remove_all(folder);
}

// ---- Bezier path files ----

namespace {

Vec2 cubic(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, float t) {
    float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

// The records of path.plist: anchor, in, out.
const Vec2 kAnchor[] = {Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), Vec2(0, 100)};
// The three arrays belong together by index: entry 1 of each gives anchor (100, 0), in (90, 10)
// and out (110, 10).
const Vec2 kIn[] = {Vec2(-10, 0), Vec2(90, 10), Vec2(110, 90), Vec2(10, 110)};
const Vec2 kOut[] = {Vec2(10, 0), Vec2(110, 10), Vec2(90, 110), Vec2(-10, 90)};

// Runs a Bezier move from start and checks it follows the cubic through c1 and c2 to end.
void expectMove(engine::FiniteTimeAction* action, const Vec2& start, const Vec2& c1, const Vec2& c2, const Vec2& end) {
    auto* move = dynamic_cast<engine::BezierTo*>(action);
    ASSERT_NE(move, nullptr);
    Node* node = Node::create();
    // The position must be set before startWithTarget, because the move takes its starting point
    // from the node at that moment.
    node->setPosition(start);
    move->startWithTarget(node);
    for (float t : {0.25f, 0.5f, 1.0f}) {
        move->update(t);
        Vec2 want = cubic(start, c1, c2, end, t);
        EXPECT_NEAR(node->getPosition().x, want.x, 1e-3) << "t " << t;
        EXPECT_NEAR(node->getPosition().y, want.y, 1e-3) << "t " << t;
    }
}

}  // namespace

TEST(KQBezierPaths, PreReadGivesTheRecordsOfEachCurve) {
    auto curves = KQUtils::preReadBezierPlist(kqtest::fixture("toolkit/paths/path.plist"));
    ASSERT_EQ(curves.size(), 4u);
    // The curves as lists of record numbers. The last one jumps from record 0 to record 2, which
    // is where the readers below differ in the choice of the control point.
    const std::vector<std::vector<int>> indices = {{0, 1, 2}, {3, 1}, {2}, {0, 2}};
    for (size_t c = 0; c < curves.size(); ++c) {
        ASSERT_EQ(curves[c].size(), indices[c].size());
        for (size_t k = 0; k < indices[c].size(); ++k) {
            int i = indices[c][k];
            EXPECT_EQ(curves[c][k].endPosition, kAnchor[i]);
            EXPECT_EQ(curves[c][k].controlPoint_1, kIn[i]);
            EXPECT_EQ(curves[c][k].controlPoint_2, kOut[i]);
        }
    }
}

TEST(KQBezierPaths, PointsFollowTheCurvesPreviousEntry) {
    auto lists = KQUtils::readBezierPonitsFromPlist(kqtest::fixture("toolkit/paths/path.plist"), 10, 50);
    ASSERT_EQ(lists.size(), 4u);
    // Builds the expected points by hand: each segment leaves through the out point of one entry
    // and arrives through the in point of the next. The last anchor is added once, after all
    // segments.
    auto expected = [](const std::vector<int>& idx) {
        std::vector<Vec2> out;
        for (size_t k = 1; k < idx.size(); ++k)
            KQUtils::getPointVector(out, kAnchor[idx[k - 1]], kOut[idx[k - 1]], kIn[idx[k]], kAnchor[idx[k]], 10, 50);
        out.push_back(kAnchor[idx.back()]);
        return out;
    };
    EXPECT_EQ(lists[0], expected({0, 1, 2}));
    EXPECT_GT(lists[0].size(), 20u);
    EXPECT_EQ(lists[1], expected({3, 1}));
    // The helper above would return the single anchor for such a curve, so this case is checked
    // without it.
    EXPECT_TRUE(lists[2].empty());  // one record: no segment
    // Records 0 and 2 are joined through out(0) and in(2): the curve's own previous entry.
    EXPECT_EQ(lists[3], expected({0, 2}));
}

TEST(KQBezierPaths, ActionsTakeTheRecordBeforeInTheFileAndCloseOnTheFirst) {
    const std::string file = kqtest::fixture("toolkit/paths/path.plist");
    auto open = KQUtils::readBezierActionPlist(file, 0.5f, false);
    ASSERT_EQ(open.size(), 4u);
    // The first entry puts the node on the curve's first anchor, and one move for each further
    // record follows it.
    ASSERT_EQ(open[0].size(), 3u);
    auto* place = dynamic_cast<engine::Place*>(open[0].at(0));
    ASSERT_NE(place, nullptr);
    EXPECT_FLOAT_EQ(open[0].at(1)->getDuration(), 0.5f);
    expectMove(open[0].at(1), kAnchor[0], kOut[0], kIn[1], kAnchor[1]);
    expectMove(open[0].at(2), kAnchor[1], kOut[1], kIn[2], kAnchor[2]);
    // Curve 0, 2: the move to record 2 leaves through out(1), the record before it in the
    // file, not out(0) of the curve's previous entry.
    ASSERT_EQ(open[3].size(), 2u);
    expectMove(open[3].at(1), kAnchor[0], kOut[1], kIn[2], kAnchor[2]);
    ASSERT_EQ(open[2].size(), 1u);

    auto closed = KQUtils::readBezierActionPlist(file, 1, true);
    ASSERT_EQ(closed.size(), 4u);
    // Closing adds no entry. The last record of the curve is replaced by the way back to record 0,
    // so curve 0, 1, 2 becomes a place, a move to record 1 and the closing move.
    ASSERT_EQ(closed[0].size(), 3u);
    expectMove(closed[0].at(1), kAnchor[0], kOut[0], kIn[1], kAnchor[1]);
    // The closing entry returns to anchor(0) through out(last record) and in(0).
    expectMove(closed[0].at(2), kAnchor[1], kOut[3], kIn[0], kAnchor[0]);
    // Record 0 has nothing before it in the file, so the closing move takes its out point from the
    // last record, 3. In this curve that is also the record it starts from.
    expectMove(closed[1].at(1), kAnchor[3], kOut[3], kIn[0], kAnchor[0]);
    ASSERT_EQ(closed[2].size(), 1u);  // a single entry is only a place
}

TEST(KQBezierPaths, MalformedFilesAreRefusedWithALogLine) {
    struct Case {
        const char* file;
        // True when the fault lies in the file itself. It is false when the records can be read
        // but no move can be built from them, because record 0 has no predecessor to leave from.
        bool preRead;  // preRead and the points reader refuse it too
    };
    const Case cases[] = {
        {"toolkit/paths/missing_curves.plist", true},
        {"toolkit/paths/bad_point.plist", true},
        {"toolkit/paths/bad_index.plist", true},
        {"toolkit/paths/zero_after_first.plist", false},  // only a move needs a record before it
        {"toolkit/paths/none.plist", true},
    };
    for (const Case& c : cases) {
        const std::string file = kqtest::fixture(c.file);
        // A new capture for each file, so the line found at the end was written for this file and
        // not for an earlier one.
        kqtest::LogCapture log;
        EXPECT_TRUE(KQUtils::readBezierActionPlist(file, 1, false).empty()) << c.file;
        EXPECT_TRUE(KQUtils::readBezierActionPlist(file, 1, true).empty()) << c.file;
        EXPECT_EQ(KQUtils::preReadBezierPlist(file).empty(), c.preRead) << c.file;
        EXPECT_EQ(KQUtils::readBezierPonitsFromPlist(file, 5, 10).empty(), c.preRead) << c.file;
        EXPECT_FALSE(log.lines().empty()) << c.file;
    }
}
