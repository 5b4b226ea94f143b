/*
 * Checks how atlas text turns into pages and regions and how page images are requested. Most tests
 * parse a short text held in memory; the others read the shared hero fixture. The texture loaders
 * used here decode no image: they count calls, look for the file or hand over a bare
 * reference-counted object. Pages are loaded while the atlas is created and unloaded when it is
 * destroyed, so tests that check unloads or released references end the atlas's scope first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/skeleton/atlas.h"
#include "support/test_support.h"

using namespace engine::skel;

namespace {

// Stands in for the toolkit's page loader: a page loads when its image file exists.
AtlasTextureLoader existingFileLoader(int* loads = nullptr, int* unloads = nullptr) {
    // Both counters are optional and captured as raw pointers. They must outlive the atlas,
    // because unload runs from its destruction.
    AtlasTextureLoader loader;
    loader.load = [loads](AtlasPage&, const std::string& path) {
        if (loads) ++*loads;
        return static_cast<bool>(std::ifstream(path));
    };
    loader.unload = [unloads](AtlasPage&) {
        if (unloads) ++*unloads;
    };
    return loader;
}

std::unique_ptr<Atlas> fromText(const std::string& text, const AtlasTextureLoader& loader = {}, std::string* error = nullptr) {
    return Atlas::createFromText(text.data(), text.size(), "", loader, error);
}

}  // namespace

TEST(SkeletonAtlas, ReadsFixturePagesAndRegions) {
    // Declared outside the block so that the unload count can be read after the atlas is gone.
    int loads = 0, unloads = 0;
    {
        std::string error;
        auto atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"), existingFileLoader(&loads, &unloads), &error);
        ASSERT_NE(atlas, nullptr) << error;
        ASSERT_EQ(atlas->getPages().size(), 1u);
        const AtlasPage& page = *atlas->getPages()[0];
        EXPECT_EQ(page.name, "hero.png");
        EXPECT_EQ(page.path, kqtest::fixture("skeleton/hero.png"));
        EXPECT_EQ(page.width, 32);
        EXPECT_EQ(page.height, 32);
        EXPECT_EQ(page.format, AtlasFormat::RGBA8888);
        EXPECT_EQ(page.minFilter, AtlasFilter::Linear);
        EXPECT_EQ(page.magFilter, AtlasFilter::Linear);
        EXPECT_EQ(page.uWrap, AtlasWrap::ClampToEdge);
        EXPECT_EQ(atlas->getRegions().size(), 6u);

        const AtlasRegion* head = atlas->findRegion("head");
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->page, &page);
        EXPECT_EQ(head->x, 8);
        EXPECT_EQ(head->y, 0);
        // Pixel positions are divided by the 32-pixel page: 8 / 32 on the left and (8 + 8) / 32 on
        // the right.
        EXPECT_FLOAT_EQ(head->u, 0.25f);
        EXPECT_FLOAT_EQ(head->v, 0.0f);
        EXPECT_FLOAT_EQ(head->u2, 0.5f);
        EXPECT_FLOAT_EQ(head->v2, 0.25f);
        EXPECT_FALSE(head->rotate);
        EXPECT_EQ(head->index, -1);

        // A turned region spans its height across the page and its width down it.
        const AtlasRegion* blue = atlas->findRegion("head-blue");
        ASSERT_NE(blue, nullptr);
        EXPECT_TRUE(blue->rotate);
        EXPECT_EQ(blue->width, 8);
        EXPECT_EQ(blue->height, 4);
        EXPECT_FLOAT_EQ(blue->u2, (24 + 4) / 32.0f);
        EXPECT_FLOAT_EQ(blue->v2, 8 / 32.0f);

        const AtlasRegion* red = atlas->findRegion("head-red");
        EXPECT_FLOAT_EQ(red->originalWidth, 10);
        EXPECT_FLOAT_EQ(red->offsetX, 1);
        EXPECT_EQ(atlas->findRegion("hand")->index, 2);
        EXPECT_EQ(atlas->findRegion("missing"), nullptr);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(unloads, 0);
    }
    EXPECT_EQ(unloads, 1);
}

TEST(SkeletonAtlas, LoaderSetsPageSizeAndTextureReference) {
    struct Texture : engine::Ref {};
    // The new object holds one reference for the test itself; storing it in page.texture adds the
    // second.
    auto* texture = new Texture();
    AtlasTextureLoader loader;
    loader.load = [texture](AtlasPage& page, const std::string& path) {
        EXPECT_EQ(path, "pages/a.png");
        page.texture = texture;
        // This replaces the 32, 32 read from the text, so u becomes 16 / 64 = 0.25 where the
        // text's width would give 0.5.
        page.width = 64;
        page.height = 128;
        return true;
    };
    std::string text = "\na.png\nsize: 32, 32\nr\n  xy: 16, 32\n  size: 16, 32\n";
    {
        auto atlas = Atlas::createFromText(text.data(), text.size(), "pages", loader);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(texture->getReferenceCount(), 2u);
        // Texture coordinates follow the loaded texture's size, not the "size" line.
        const AtlasRegion* r = atlas->findRegion("r");
        EXPECT_FLOAT_EQ(r->u, 0.25f);
        EXPECT_FLOAT_EQ(r->v, 0.25f);
        EXPECT_FLOAT_EQ(r->u2, 0.5f);
        EXPECT_FLOAT_EQ(r->v2, 0.5f);
    }
    // Destroying the atlas gives back the page's reference. The last one is the test's own, and
    // release() frees the object.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

TEST(SkeletonAtlas, DefaultLoaderIsUsedWhenNoneIsGiven) {
    int loads = 0;
    Atlas::setDefaultTextureLoader(existingFileLoader(&loads));
    auto atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
    // The default loader is shared by the whole process and holds a pointer to the local counter.
    // It is reset before the first ASSERT, since a failure there would leave the test with that
    // pointer still installed.
    Atlas::setDefaultTextureLoader({});
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(loads, 1);
}

// Line-format variations that real atlases show, and broken ones.
TEST(SkeletonAtlas, TextVariantsTable) {
    struct Case {
        const char* name;
        std::string text;
        size_t pages;
        size_t regions;
    };
    // Starts and ends with a newline; cases below cut off one or the other with substr, so both
    // must stay.
    const std::string plain = "\np.png\nsize: 8,8\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\nr\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n";
    std::string crlf;
    for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // None of these variants is an error. Values that aren't numbers or a missing size line still
    // give a page and a region, and a text of just a page name gives a page with no regions.
    const Case cases[] = {
        {"plain", plain, 1, 1},
        {"crlf", crlf, 1, 1},
        {"no final newline", plain.substr(0, plain.size() - 1), 1, 1},
        {"page name on the first line", plain.substr(1), 1, 1},
        {"two pages", plain + "\nq.png\nsize: 8,8\ns\n  xy: 4, 4\n  size: 4, 4\n", 2, 2},
        {"leading blank lines", "\n\n\n" + plain.substr(1), 1, 1},
        {"older atlas without size line", "\np.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nr\n  rotate: false\n  xy: 1, 2\n  size: 3, 4\n", 1, 1},
        {"bad numbers", "\np.png\nsize: 8,8\nr\n  xy: a, b\n  size: 4\n  index: x\n", 1, 1},
        {"only a page line", "p.png", 1, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto atlas = fromText(c.text, {}, &error);
        ASSERT_NE(atlas, nullptr) << c.name << ": " << error;
        EXPECT_EQ(atlas->getPages().size(), c.pages) << c.name;
        EXPECT_EQ(atlas->getRegions().size(), c.regions) << c.name;
        // For the crlf case this also proves that the carriage return is stripped from the name.
        EXPECT_EQ(atlas->getPages()[0]->name, "p.png") << c.name;
    }
    auto crlfAtlas = fromText(crlf);
    const AtlasRegion* r = crlfAtlas->findRegion("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 4);
    EXPECT_FLOAT_EQ(r->u2, 0.5f);
}

TEST(SkeletonAtlas, DecimalsAndNegativeValues) {
    auto atlas = fromText("\np.png\nsize: 100, 50\nr\n  rotate: true\n  xy: 10.4, 20.6\n  size: 30, 10\n  orig: 30, -10\n  offset: 0, -10.5\n  index: 3\n");
    ASSERT_NE(atlas, nullptr);
    const AtlasRegion* r = atlas->findRegion("r");
    // Positions are rounded to the nearest pixel, 10.4 to 10 and 20.6 to 21, while the original
    // size and the offset keep fractions and sign.
    EXPECT_EQ(r->x, 10);
    EXPECT_EQ(r->y, 21);
    EXPECT_FLOAT_EQ(r->originalHeight, -10);
    EXPECT_FLOAT_EQ(r->offsetY, -10.5f);
    EXPECT_EQ(r->index, 3);
    EXPECT_TRUE(r->rotate);
}

TEST(SkeletonAtlas, GeneratedOneRegionAtlasText) {
    // The shape the toolkit writes for slot texture replacement (flipped: orig and offset negative).
    std::string text = "\nimage.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nkqattachment\n  rotate: false\n"
                       "  xy: 0, 0\n  size: 100.000000, 50.000000\n  orig: 100.000000, -50.000000\n  offset: 0, -50.000000\n  index: -1\n";
    auto atlas = fromText(text);
    ASSERT_NE(atlas, nullptr);
    const AtlasRegion* r = atlas->findRegion("kqattachment");
    ASSERT_NE(r, nullptr);
    // The size is written with decimals but stored as whole pixels. A negative original height is
    // kept as it stands and doesn't affect the packed height.
    EXPECT_EQ(r->width, 100);
    EXPECT_EQ(r->height, 50);
    EXPECT_FLOAT_EQ(r->originalHeight, -50);
    EXPECT_FLOAT_EQ(r->offsetY, -50);
}

TEST(SkeletonAtlas, MissingPageImageKeepsThePageWithoutTexture) {
    kqtest::LogCapture log;
    std::string text = "\nmissing.png\nsize: 8,8\nr\n  xy: 0, 0\n  size: 4, 4\n";
    // The folder is the fixture's, but the image isn't in it, so the loader returns false. That is
    // logged and doesn't fail the atlas, whose regions can still be looked up.
    auto atlas = Atlas::createFromText(text.data(), text.size(), kqtest::fixture("skeleton"), existingFileLoader());
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(atlas->getPages()[0]->texture);
    EXPECT_NE(atlas->findRegion("r"), nullptr);
    EXPECT_TRUE(log.contains("atlas page image could not be loaded", "engine"));
}

TEST(SkeletonAtlas, UnreadableOrEmptyAtlasIsNullWithError) {
    std::string error;
    EXPECT_EQ(Atlas::createFromFile(kqtest::fixture("skeleton/none.atlas"), {}, &error), nullptr);
    EXPECT_NE(error.find("cannot read atlas file"), std::string::npos);
    for (const char* text : {"", "\n\n\n", "\r\n  \r\n"}) {
        // Cleared so that a message from the previous text can't satisfy the check.
        error.clear();
        EXPECT_EQ(fromText(text, {}, &error), nullptr) << text;
        EXPECT_NE(error.find("no pages"), std::string::npos);
    }
    EXPECT_EQ(Atlas::createFromText(nullptr, 10, "", {}, &error), nullptr);
}

TEST(SkeletonAtlas, RelativeNamesGoThroughTheSearchPaths) {
    // The path is added to the process-wide file utilities, which lets the relative name below be
    // found from another working directory.
    engine::FileUtils::getInstance()->addSearchPath(kqtest::fixture(""), true);
    std::string error;
    auto atlas = Atlas::createFromFile("skeleton/hero.atlas", {}, &error);
    ASSERT_NE(atlas, nullptr) << error;
    // The page keeps the atlas's relative folder; the page loader resolves it the same way.
    EXPECT_EQ(atlas->getPages()[0]->path, "skeleton/hero.png");
}
