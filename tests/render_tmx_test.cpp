// TMX tile maps: reading layers, tilesets and objects; broken files.
#include <gtest/gtest.h>

#include "engine/nodes/tmx_map_info.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

// Parses a small fixture map and compares each kind of content with known values, then damages
// that map and checks the failures. The second test edits a good copy of the text in memory or
// points at a damaged fixture. Either way the parser has to return null and log the expected
// reason.
TEST(RenderTmx, ReadsZlibGzipAndCsvLayersTilesetsAndObjects) {
    TMXMapInfo* info = TMXMapInfo::create(kqtest::fixture("render/tmx/map.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationOrtho);
    EXPECT_EQ(info->getMapSize(), Size(4, 3));
    EXPECT_EQ(info->getTileSize(), Size(8, 8));
    EXPECT_EQ(info->getProperties().at("level").asInt(), 7);
    ASSERT_EQ(info->getLayers().size(), 3u);
    // Twelve entries for a 4 x 3 map, with 0 for an empty cell. The first two layers are compared
    // with this same list, so both must decode to identical tiles.
    const std::vector<uint32_t> ground = {1, 2, 3, 4, 0, 1, 2, 0, 4, 3, 2, 1};
    EXPECT_EQ(info->getLayers().at(0)->_tiles, ground);
    EXPECT_EQ(info->getLayers().at(1)->_tiles, ground);
    EXPECT_FALSE(info->getLayers().at(1)->_visible);
    EXPECT_EQ(info->getLayers().at(1)->_opacity, 128);
    const auto& top = info->getLayers().at(2)->_tiles;
    EXPECT_EQ(top[0], 2u);
    // The last of the 12 cells keeps its flip flag in the stored value: the parser must not strip
    // it.
    EXPECT_EQ(top[11], 3u | kTMXTileHorizontalFlag);

    ASSERT_EQ(info->getTilesets().size(), 1u);
    TMXTilesetInfo* tiles = info->getTilesets().at(0);
    EXPECT_NE(tiles->_sourceImage.find("render/tmx/tiles.png"), std::string::npos);
    // Gid 4 is the fourth tile of a two-column sheet: index 3, so column 1 and row 1, at (8, 8).
    EXPECT_EQ(tiles->getRectForGID(4), Rect(8, 8, 8, 8));
    // The flag has to be masked off before the lookup, or the gid would lie far outside the sheet.
    EXPECT_EQ(tiles->getRectForGID(2 | kTMXTileVerticalFlag), Rect(8, 0, 8, 8));
    EXPECT_EQ(info->getTileProperties().at(3).at("solid").asString(), "true");

    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    ValueMap start = info->getObjectGroups().at(0)->getObject("start");
    EXPECT_EQ(start.at("type").asString(), "spawn");
    EXPECT_FLOAT_EQ(start.at("x").asFloat(), 8);
    EXPECT_FLOAT_EQ(start.at("y").asFloat(), 24 - 4 - 4);  // counted from the bottom
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObject("nobody").empty());
}

TEST(RenderTmx, BrokenFilesGiveNullWithALogLine) {
    const std::string good = kqtest::readFile(kqtest::fixture("render/tmx/map.tmx"));
    struct Case {
        const char* name;
        std::string file;  // a fixture, or "" to use xml
        std::string xml;
        const char* logged;
    };
    std::string badCsv = good;
    // Each replace relies on its search text being in the fixture: a miss gives npos, and replace
    // then throws.
    badCsv.replace(badCsv.find("2,0,0,0"), 7, "2,x,0,0");
    std::string noData = good;
    noData.replace(noData.find("<data encoding=\"csv\">"), 21, "<nodata>");
    // Both tags are renamed so that the XML stays well formed. The longer search text picks the
    // closing tag just before the object group, and 7 characters of it are replaced.
    noData.replace(noData.find("</data>\n </layer>\n <objectgroup"), 7, "</nodata>");
    std::string hugeLayer = good;
    hugeLayer.replace(hugeLayer.find("name=\"top\" width=\"4\""), 20, "name=\"top\" width=\"99999\"");
    const Case cases[] = {
        {"broken zlib layer", "render/tmx/broken_layer.tmx", "", "broken zlib stream"},
        {"short csv layer", "render/tmx/short_layer.tmx", "", "holds 5 tiles, expected 12"},
        {"csv with a letter", "", badCsv, "broken CSV data"},
        {"layer without data", "", noData, "has no data"},
        {"huge layer", "", hugeLayer, "bad size"},
        {"not xml", "", "this is not a map", "bad XML"},
        {"no map element", "", "<?xml version=\"1.0\"?><plist/>", "no <map>"},
        {"missing file", "render/tmx/none.tmx", "", "cannot read"},
    };
    for (const Case& c : cases) {
        kqtest::LogCapture logs;
        TMXMapInfo* info = c.file.empty() ? TMXMapInfo::createWithXML(c.xml, kqtest::fixture("render/tmx/"))
                                          : TMXMapInfo::create(kqtest::fixture(c.file));
        EXPECT_EQ(info, nullptr) << c.name;
        EXPECT_TRUE(logs.contains(c.logged, "engine")) << c.name;
    }
}
