// Image decode and save, textures and the texture cache's synchronous side.
#include <gtest/gtest.h>

#include "engine/image/image.h"
#include "engine/image/texture2d.h"
#include "engine/image/texture_cache.h"
#include "engine/math/color.h"
#include "engine/io/file_utils.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Decodes small fixture images, saves them again and loads them through the texture cache,
// comparing exact pixels where the format is lossless and near values for JPEG. The pixel helper
// reads four bytes per pixel from tightly packed rows, so (x, y) starts at byte (y * width + x) *
// 4, and the caller must keep x and y inside a decoded image. Failing inputs are checked by their
// false or null result together with the line they log. The cache is one shared instance, so its
// tests depend on what it already holds.
Color4B pixel(const Image& image, int x, int y) {
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

}  // namespace

TEST(RenderImage, PngDecodesTopRowFirstPremultipliedOnlyWhenAsked) {
    Image straight, premultiplied;
    ASSERT_TRUE(straight.initWithImageFile(kqtest::fixture("render/pixels.png"), false));
    // Without the second argument the colours are multiplied by alpha; the straight copy above
    // shows the stored values.
    ASSERT_TRUE(premultiplied.initWithImageFile(kqtest::fixture("render/pixels.png")));
    EXPECT_EQ(straight.getWidth(), 4);
    EXPECT_EQ(straight.getHeight(), 2);
    // 4 * 2 pixels at 4 bytes each.
    EXPECT_EQ(straight.getDataLen(), 32u);
    EXPECT_EQ(straight.getFileType(), Image::Format::PNG);
    EXPECT_TRUE(straight.hasAlpha());
    EXPECT_FALSE(straight.hasPremultipliedAlpha());
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());
    EXPECT_EQ(pixel(straight, 0, 0), Color4B(255, 0, 0, 255));
    EXPECT_EQ(pixel(straight, 1, 0), Color4B(0, 255, 0, 128));
    EXPECT_EQ(pixel(straight, 3, 0), Color4B(255, 255, 255, 64));
    EXPECT_EQ(pixel(straight, 1, 1), Color4B(200, 100, 50, 255));
    EXPECT_EQ(pixel(premultiplied, 1, 0), Color4B(0, 128, 0, 128));
    // Alpha 0 wipes the colour out. The straight pixel here is still blue, which shows up again
    // once a save drops the alpha.
    EXPECT_EQ(pixel(premultiplied, 2, 0), Color4B(0, 0, 0, 0));
    // White at alpha 64: 255 * 64 / 255 = 64 in each channel.
    EXPECT_EQ(pixel(premultiplied, 3, 0), Color4B(64, 64, 64, 64));
    EXPECT_EQ(pixel(premultiplied, 2, 1), Color4B(75, 151, 0, 192));
}

TEST(RenderImage, SavesPngWithOrWithoutAlphaAndJpegByExtension) {
    kqtest::TempDir dir;
    Image source;
    ASSERT_TRUE(source.initWithImageFile(kqtest::fixture("render/pixels.png"), false));
    ASSERT_TRUE(source.saveToFile(dir.file("rgba.png")));
    // The upper-case extension must select PNG as well, and false leaves the alpha channel out.
    ASSERT_TRUE(source.saveToFile(dir.file("rgb.PNG"), false));
    ASSERT_TRUE(source.saveToFile(dir.file("photo.jpg")));

    Image rgba, rgb, jpg;
    ASSERT_TRUE(rgba.initWithImageFile(dir.file("rgba.png"), false));
    ASSERT_TRUE(rgb.initWithImageFile(dir.file("rgb.PNG"), false));
    ASSERT_TRUE(jpg.initWithImageFile(dir.file("photo.jpg"), false));
    // PNG is lossless, so the whole buffer must survive the round trip; the JPEG is checked only
    // for format, width and opaque alpha.
    EXPECT_EQ(std::vector<uint8_t>(rgba.getData(), rgba.getData() + rgba.getDataLen()),
              std::vector<uint8_t>(source.getData(), source.getData() + source.getDataLen()));
    EXPECT_TRUE(rgba.hasAlpha());
    EXPECT_FALSE(rgb.hasAlpha());
    EXPECT_EQ(pixel(rgb, 2, 0), Color4B(0, 0, 255, 255));  // alpha dropped, colour kept
    EXPECT_EQ(jpg.getFileType(), Image::Format::JPG);
    EXPECT_EQ(jpg.getWidth(), 4);
    EXPECT_EQ(pixel(jpg, 0, 0).a, 255);

    Image solid;
    ASSERT_TRUE(solid.initWithImageFile(kqtest::fixture("render/solid.jpg")));
    Color4B c = pixel(solid, 8, 4);
    // JPEG compression shifts colours slightly, hence the tolerance of 3.
    EXPECT_NEAR(c.r, 200, 3);
    EXPECT_NEAR(c.g, 120, 3);
    EXPECT_NEAR(c.b, 40, 3);

    kqtest::LogCapture logs;
    EXPECT_FALSE(source.saveToFile(dir.file("picture.bmp")));
    EXPECT_TRUE(logs.contains("neither .png nor .jpg"));
    EXPECT_FALSE(source.saveToFile(dir.file("missing-folder/x.png")));
}

TEST(RenderImage, BadImageInputGivesFalseAndALogLine) {
    // One undecodable input with the log text it must cause; name only labels a failed check.
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    const std::string truncated = kqtest::readFile(kqtest::fixture("render/truncated.png"));
    const std::string garbage = kqtest::readFile(kqtest::fixture("render/garbage.jpg"));
    const std::string png = kqtest::readFile(kqtest::fixture("render/pixels.png"));
    std::string hugePng = png;
    // Byte 16 is the high byte of the big-endian width: 8 signature bytes, 4 of chunk length and 4
    // of chunk type come before it. The width of 4 becomes 0x7f000004.
    hugePng[16] = 0x7f;  // width of 2^31 in the header
    // The first eight bytes of a PNG are its signature, so the header-only row is taken for a PNG
    // and fails in decoding, while "hello" and the empty input match neither format.
    const Case cases[] = {
        {"truncated png", truncated, "PNG decode failed"},
        {"jpeg with garbage", garbage, "JPEG decode failed"},
        {"png header only", png.substr(0, 8), "PNG decode failed"},
        {"huge png", hugePng, "PNG decode failed"},
        {"not an image", "hello", "neither PNG nor JPEG"},
        {"empty", "", "neither PNG nor JPEG"},
    };
    for (const Case& c : cases) {
        // A fresh capture and image per row, so that an earlier row's log line or pixels cannot
        // satisfy this one.
        kqtest::LogCapture logs;
        Image image;
        EXPECT_FALSE(image.initWithImageData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()))
            << c.name;
        EXPECT_TRUE(logs.contains(c.logged, "engine")) << c.name;
        EXPECT_EQ(image.getData(), nullptr) << c.name;
        EXPECT_EQ(image.getWidth(), 0) << c.name;
    }
    kqtest::LogCapture logs;
    EXPECT_EQ(TextureCache::getInstance()->addImage(kqtest::fixture("render/truncated.png")), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage(kqtest::fixture("render/garbage.jpg")), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage("no/such/file.png"), nullptr);
    EXPECT_TRUE(logs.contains("not found", "engine"));
    // Failed loads leave no entry behind. The count covers the whole cache, so a texture left by
    // anything earlier would fail here too.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);
    Image raw;
    const uint8_t four[4] = {1, 2, 3, 4};
    EXPECT_FALSE(raw.initWithRawData(four, 4, 2, 2, false));  // needs 16 bytes
}

TEST(RenderImage, TextureCacheKeysByFullPathAndDropsUnusedTextures) {
    TextureCache* cache = TextureCache::getInstance();
    // Lets the bare name resolve to the fixture, so that name and full path below lead to the same
    // entry.
    FileUtils::getInstance()->addSearchPath(kqtest::fixture("render"), true);
    Texture2D* byName = cache->addImage("pixels.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache->addImage(kqtest::fixture("render/pixels.png")), byName);
    EXPECT_EQ(cache->getTextureForKey("pixels.png"), byName);
    EXPECT_EQ(cache->getTextureFilePath(byName), FileUtils::getInstance()->fullPathForFilename("pixels.png"));
    EXPECT_EQ(byName->getPixelsWide(), 4);
    EXPECT_EQ(byName->getContentSize(), Size(4, 2));
    EXPECT_STREQ(byName->getStringForFormat(), "RGBA8888");
    EXPECT_TRUE(byName->hasPremultipliedAlpha());

    Image image;
    ASSERT_TRUE(image.initWithImageFile("solid.jpg"));
    Texture2D* keyed = cache->addImage(&image, "my-key");
    ASSERT_NE(keyed, nullptr);
    // A key already present returns its texture instead of making a second one.
    EXPECT_EQ(cache->addImage(&image, "my-key"), keyed);
    EXPECT_EQ(cache->getTextureForKey("my-key"), keyed);

    keyed->retain();  // someone else holds it
    // Drops textures that only the cache still holds: pixels.png goes, my-key stays because of the
    // retain above. byName must not be used after this.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("pixels.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("my-key"), keyed);
    cache->removeTextureForKey("my-key");
    EXPECT_EQ(cache->getTextureForKey("my-key"), nullptr);
    // Removing the key gave up the cache's reference, so the test's own retain is the last and the
    // release below ends it.
    EXPECT_EQ(keyed->getReferenceCount(), 1u);
    keyed->release();
}

