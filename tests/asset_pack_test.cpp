// The sample asset pack: every generated picture, layout, skeleton and particle list loads
// without a log line, and the names each user looks up are answered by the typed getter it
// uses. Rows are added as scenes come.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/attachment.h"
#include "engine/skeleton/skeleton.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "engine/skeleton/skin.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Shared ground for the tests below: gtest builds a new fixture object for each test and calls
// SetUp before its body, so no test sees nodes that another one created. The body of a TEST_F is a
// method of a class derived from this one, which is why the tests can call the protected files()
// and push to held without any qualifier.
class AssetPack : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the resource root and the search path list name the pack folder, so a relative name
        // such as "game/json/common.json" is resolved inside the pack. The tests pass such
        // relative names throughout, and files() returns its results in the same form; if either
        // path moved elsewhere, the lookups would no longer describe the pack.
        FileUtils::getInstance()->setDefaultResourceRootPath(KQ_ASSETS);
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        // The scene is started after the paths are set, so whatever it or the test body loads by
        // relative name already resolves against the pack.
        kqtest::runScene();
    }
    // Pack files under a folder with an ending, relative to the pack.
    static std::vector<std::string> files(const std::string& folder, const std::string& ending) {
        // The walk goes into subfolders too, and its order is unspecified, so callers may not
        // depend on which file comes first. The ending is compared exactly, including letter case:
        // ".json" does not match a file that ends in ".JSON".
        std::vector<std::string> out;
        const fs::path root(KQ_ASSETS);
        // A folder that is absent gives an empty list. Without this check the directory iterator
        // would throw on the missing path and end the test with an exception instead of an
        // expectation.
        if (!fs::exists(root / folder)) return out;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string name = entry.path().string();
            // The length test has to come before compare: name.size() - ending.size() is unsigned
            // and would wrap to a huge offset for a shorter name, and compare throws on an offset
            // past the end. For a name of 20 characters and ".json", the comparison starts at 15
            // and covers the last 5.
            if (entry.is_regular_file() && name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                out.push_back(fs::relative(entry.path(), root).string());
        }
        return out;
    }
    // Keeps the nodes a test creates alive until the fixture is destroyed after the test. The
    // tests go on using raw pointers into these layouts, their children, bones and slots, so a
    // layout goes in here straight after its creation and is not removed again. The elements are
    // RefPtr<Node>, so layouts, skeletons and particle systems can share one vector.
    std::vector<RefPtr<Node>> held;
};

// Turns the captured lines into one "tag: message" row each, for use in failure messages. gtest
// evaluates what is streamed after an expectation only when it fails, so a run that passes never
// builds this text.
std::string describe(const kqtest::LogCapture& log) {
    std::string out;
    for (const auto& line : log.lines()) out += line.tag + ": " + line.message + "\n";
    return out;
}

}  // namespace

// Works from what is on disk instead of a list of names, so a file added to one of these folders
// is covered without an edit here. Most checks are EXPECT, so one bad file does not hide the ones
// after it, and each message carries the file name because the loop gives no other hint of which
// one failed.
TEST_F(AssetPack, EveryFileLoadsWithoutALogLine) {
    // The lambda is called on the spot so that the joined list can be const. It needs no capture,
    // because files() is static. Layouts come from two folders, the game's and the harness's, and
    // both go through the same loop.
    const std::vector<std::string> layouts = [] {
        std::vector<std::string> all = files("game/json", ".json");
        for (const std::string& f : files("harness", ".json")) all.push_back(f);
        return all;
    }();
    // An empty list would let the loop below pass without checking anything, so a wrong asset path
    // or an unbuilt pack stops the test here.
    ASSERT_FALSE(layouts.empty());
    for (const std::string& file : layouts) {
        // The capture is declared inside the loop and before create(), so the lines it holds
        // belong to this one file. Moving it out of the loop would let one file's log line fail
        // all the files after it.
        kqtest::LogCapture log;
        KQLayerJson* layout = KQLayerJson::create(file);
        EXPECT_NE(layout, nullptr) << file;
        // A failed load has already been reported by the expectation above, so the null pointer is
        // just kept out of held and the loop goes on to the log check, whose text often tells why
        // the load failed.
        if (layout) held.emplace_back(layout);
        EXPECT_TRUE(log.lines().empty()) << file << ":\n" << describe(log);
    }
    for (const std::string& json : files("game/skeleton", ".json")) {
        // createWithFile is given the path without its ending, as in the other tests here. Five
        // characters is the length of ".json": "game/skeleton/p004_02/dady.json" becomes
        // "game/skeleton/p004_02/dady". The subtraction cannot wrap, since files() returns only
        // paths with that ending.
        const std::string base = json.substr(0, json.size() - 5);
        kqtest::LogCapture log;
        KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile(base, 1);
        EXPECT_NE(skeleton, nullptr) << base;
        if (skeleton) held.emplace_back(skeleton);
        EXPECT_TRUE(log.lines().empty()) << base << ":\n" << describe(log);
    }
    // The particle lists follow the same pattern as the layouts and skeletons: capture, create,
    // hold, then require silence. Later tests that merely ask whether a plist exists can lean on
    // this pass for its content.
    for (const std::string& plist : files("particles", ".plist")) {
        kqtest::LogCapture log;
        ParticleSystemQuad* system = ParticleSystemQuad::create(plist);
        EXPECT_NE(system, nullptr) << plist;
        if (system) held.emplace_back(system);
        EXPECT_TRUE(log.lines().empty()) << plist << ":\n" << describe(log);
    }
    // The pictures are decoded directly, not through a sprite, so a picture that no layout refers
    // to is covered as well. The search is recursive, so naming the four top folders is enough to
    // reach the pictures in their subfolders.
    for (const char* folder : {"button", "game", "harness", "particles"}) {
        for (const std::string& png : files(folder, ".png")) {
            // A new Image for each picture, freed at the end of the turn, so the decoded pixels of
            // the whole pack are never in memory together and no size is left over from the
            // picture before.
            Image image;
            EXPECT_TRUE(image.initWithImageFile(FileUtils::getInstance()->fullPathForFilename(png), false)) << png;
            EXPECT_GT(image.getWidth(), 0) << png;
        }
    }
}

// The names each user of a layout looks up, with the getter it uses.
TEST_F(AssetPack, LayoutNamesAnswerTheirTypedGetters) {
    // Names the lookup a row is to go through. The kind matters as much as the name: a row passes
    // when that particular getter answers, so a node that exists but is of another kind than its
    // user expects is meant to show up here. The switch further down maps each value to one call.
    enum class Getter { Node, Layer, Sprite, Skeleton, Label, Particle, Button };
    struct Row {
        const char* file;
        const char* name;
        Getter getter;
    };
    // The names are data and have to match the layouts letter for letter, odd spellings included:
    // "stagetoibn", "Toibn", "eeylight_gril" and the space in "common _node" are what the lookups
    // ask for. Correcting one here without changing both the layout and the code that looks it up
    // would break the match.
    const Row rows[] = {
        // The loading screen: the second layout's sub-layer "things" and its skeleton.
        {"game/json/loading2.json", "things", Getter::Layer},
        {"game/json/loading2.json", "ani_loading", Getter::Skeleton},
        // The scene base's praise layout.
        {"game/json/common.json", "Goodjob", Getter::Label},
        {"game/json/common.json", "Prettygood", Getter::Label},
        {"game/json/common.json", "Bravo", Getter::Label},
        {"game/json/common.json", "Welldone", Getter::Label},
        // The colouring layer's wing pictures and the flower it stamps.
        {"game/json/colouring.json", "wings", Getter::Layer},
        {"game/json/colouring.json", "mase_down1_01", Getter::Sprite},
        {"game/json/colouring.json", "mase_down1_02", Getter::Sprite},
        {"game/json/colouring.json", "flower", Getter::Sprite},
        // The tree hole (the animals and places have a test of their own below).
        {"game/json/p006_treehole.json", "nela", Getter::Skeleton},
        {"game/json/p006_treehole.json", "tobin", Getter::Skeleton},
        {"game/json/p006_treehole.json", "girlScoreNode", Getter::Node},
        {"game/json/p006_treehole.json", "boyScoreNode", Getter::Node},
        {"game/json/p006_treehole.json", "layer_shadowpos", Getter::Layer},
        {"game/json/p006_treehole.json", "touchlayer", Getter::Layer},
        {"game/json/p006_treehole.json", "targetlight", Getter::Sprite},
        {"game/json/p006_treehole.json", "eyelight_boy", Getter::Sprite},
        {"game/json/p006_treehole.json", "eeylight_gril", Getter::Sprite},
        {"game/json/p006_treehole.json", "layer_blackbg_mask", Getter::Node},
        {"game/json/p006_treehole.json", "wholelight", Getter::Sprite},
        {"game/json/p006_treehole.json", "pos_clickgood", Getter::Node},
        {"game/json/p006_treehole.json", "ani1W", Getter::Skeleton},
        // The lost gopher's second stage.
        {"game/json/p004_gopherlost_02.json", "layer_soil", Getter::Layer},
        {"game/json/p004_gopherlost_02.json", "layer_hole", Getter::Layer},
        {"game/json/p004_gopherlost_02.json", "layer_key", Getter::Layer},
        {"game/json/p004_gopherlost_02.json", "layer_bg", Getter::Layer},
        {"game/json/p004_gopherlost_02.json", "ani_dady", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "hole01", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "hole02", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "hole03", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "mask01", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "mask02", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "mask03", Getter::Sprite},
        {"game/json/p004_gopherlost_02.json", "ani_key01", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "ani_key02", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "ani_key03", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "touchlayer", Getter::Layer},
        {"game/json/p004_gopherlost_02.json", "ani_door", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "ani_mom", Getter::Skeleton},
        {"game/json/p004_gopherlost_02.json", "ani_baby", Getter::Skeleton},
        // The dressing room: places, plates, buttons, the carousel and an item's children.
        {"game/json/p031_cloth.json", "leftFrontPos", Getter::Node},
        {"game/json/p031_cloth.json", "rightBackPos", Getter::Node},
        {"game/json/p031_cloth.json", "rightFrontPos", Getter::Node},
        {"game/json/p031_cloth.json", "leftBackPos", Getter::Node},
        {"game/json/p031_cloth.json", "stagenela", Getter::Sprite},
        {"game/json/p031_cloth.json", "stagetoibn", Getter::Sprite},
        {"game/json/p031_cloth.json", "levelLb", Getter::Label},
        {"game/json/p031_cloth.json", "expBar", Getter::Sprite},
        {"game/json/p031_cloth.json", "btn", Getter::Layer},
        {"game/json/p031_cloth.json", "leftSp", Getter::Sprite},
        {"game/json/p031_cloth.json", "rightSp", Getter::Sprite},
        {"game/json/p031_cloth.json", "camera_btn", Getter::Sprite},
        {"game/json/p031_cloth.json", "headLayer", Getter::Layer},
        {"game/json/p031_cloth.json", "head_tobin", Getter::Sprite},
        {"game/json/p031_cloth.json", "head_nela", Getter::Sprite},
        {"game/json/p031_cloth.json", "headNew", Getter::Sprite},
        {"game/json/p031_cloth.json", "touchArea", Getter::Layer},
        {"game/json/p031_cloth.json", "clothScroll", Getter::Layer},
        {"game/json/p031_cloth.json", "clothScrollShow", Getter::Layer},
        {"game/json/p031_cloth.json", "clothScrollHide", Getter::Layer},
        {"game/json/p031_cloth.json", "clothScrollgirl", Getter::Layer},
        {"game/json/p031_cloth.json", "clothScrollboy", Getter::Layer},
        {"game/json/p031_cloth.json", "itemThing", Getter::Sprite},
        {"game/json/p031_cloth.json", "hanger", Getter::Skeleton},
        {"game/json/p031_cloth.json", "lock", Getter::Sprite},
        {"game/json/p031_cloth.json", "Textlock", Getter::Label},
        {"game/json/p031_cloth.json", "light", Getter::Sprite},
        // The tea party: its single nodes (the numbered families are checked below).
        {"game/json/p001_teaparty.json", "teapot1", Getter::Skeleton},
        {"game/json/p001_teaparty.json", "teapot2", Getter::Skeleton},
        {"game/json/p001_teaparty.json", "candle", Getter::Skeleton},
        {"game/json/p001_teaparty.json", "bell", Getter::Skeleton},
        {"game/json/p001_teaparty.json", "bubbles", Getter::Skeleton},
        {"game/json/p001_teaparty.json", "raidosLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "tissuebox", Getter::Layer},
        {"game/json/p001_teaparty.json", "npcheadLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "plateLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "teacupLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "common _node", Getter::Node},
        {"game/json/p001_teaparty.json", "cakeLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "cakeplateLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "dishesplateLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "tableclothLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "tableclothBoard", Getter::Sprite},
        {"game/json/p001_teaparty.json", "circle_table", Getter::Sprite},
        {"game/json/p001_teaparty.json", "table", Getter::Layer},
        {"game/json/p001_teaparty.json", "maxclothzorder", Getter::Node},
        {"game/json/p001_teaparty.json", "glow", Getter::Sprite},
        {"game/json/p001_teaparty.json", "glowEndNode", Getter::Node},
        {"game/json/p001_teaparty.json", "chairTouchLayer", Getter::Layer},
        {"game/json/p001_teaparty.json", "bg01", Getter::Layer},
        {"game/json/p001_teaparty.json", "bg02", Getter::Layer},
        {"game/json/p001_teaparty.json", "radioNode", Getter::Node},
        {"game/json/p001_teaparty.json", "tissueboxNode", Getter::Node},
        {"game/json/p001_teaparty.json", "cakeplateNode", Getter::Node},
        {"game/json/p001_teaparty.json", "bellNode", Getter::Node},
        // The home scene: its landscape, start page, entries, paths and interface layer.
        {"game/json/p051_scene.json", "sceneBg", Getter::Layer},
        {"game/json/p051_scene.json", "layer01", Getter::Layer},
        {"game/json/p051_scene.json", "tings", Getter::Layer},
        {"game/json/p051_scene.json", "cloudLayerFar", Getter::Layer},
        {"game/json/p051_scene.json", "chefLayer", Getter::Layer},
        {"game/json/p051_scene.json", "npcFrontNode", Getter::Node},
        {"game/json/p051_scene.json", "npcBackNode", Getter::Node},
        {"game/json/p051_scene.json", "homePageLayer", Getter::Layer},
        {"game/json/p051_scene.json", "hpBg", Getter::Node},
        {"game/json/p051_scene.json", "grandBgUp", Getter::Node},
        {"game/json/p051_scene.json", "grandBg", Getter::Node},
        {"game/json/p051_scene.json", "balloonSke", Getter::Skeleton},
        {"game/json/p051_scene.json", "girlBeginPos", Getter::Node},
        {"game/json/p051_scene.json", "boyBeginPos", Getter::Node},
        {"game/json/p051_scene.json", "girlEndPos", Getter::Node},
        {"game/json/p051_scene.json", "boyEndPos", Getter::Node},
        {"game/json/p051_scene.json", "infoLayer", Getter::Node},
        {"game/json/p051_scene.json", "uiLayer", Getter::Layer},
        {"game/json/p051_scene.json", "headIcon", Getter::Skeleton},
        {"game/json/p051_scene.json", "hParNode", Getter::Node},
        {"game/json/p051_scene.json", "giftBtnLayer", Getter::Layer},
        {"game/json/p051_scene.json", "giftIcon", Getter::Skeleton},
        {"game/json/p051_scene.json", "gParNode", Getter::Node},
        {"game/json/p051_scene.json", "windmillSmall01", Getter::Sprite},
        {"game/json/p051_scene.json", "windmillSmall02", Getter::Sprite},
        {"game/json/p051_scene.json", "windmillSmall03", Getter::Sprite},
        {"game/json/p051_scene.json", "musichouse", Getter::Skeleton},
        {"game/json/p051_scene.json", "gopherGame", Getter::Skeleton},
        {"game/json/p051_scene.json", "monkeyGame", Getter::Skeleton},
        {"game/json/p051_scene.json", "treehole", Getter::Skeleton},
        {"game/json/p051_scene.json", "anoleGame", Getter::Skeleton},
        {"game/json/p051_scene.json", "clothHouse", Getter::Skeleton},
        {"game/json/p051_scene.json", "path01", Getter::Layer},
        {"game/json/p051_scene.json", "path05", Getter::Layer},
        // The home tool bar's information dialog.
        {"game/json/infoDialog.json", "contact_us", Getter::Node},
        {"game/json/infoDialog.json", "like_us", Getter::Node},
        {"game/json/infoDialog.json", "rate_us", Getter::Node},
        {"game/json/infoDialog.json", "close", Getter::Node},
        {"game/json/infoDialog.json", "text_limited", Getter::Layer},
        // The cloud catch.
        {"game/json/p009_cloudcatch.json", "layer_ballon", Getter::Layer},
        {"game/json/p009_cloudcatch.json", "ani_boat", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "ani_want01", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "ani_want02", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "ani_balloon_horn01", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "ani_balloon_horn02", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "Nela", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "Toibn", Getter::Skeleton},
        {"game/json/p009_cloudcatch.json", "player_score_01", Getter::Label},
        {"game/json/p009_cloudcatch.json", "player_score_02", Getter::Label},
        {"game/json/p009_cloudcatch.json", "time_back", Getter::Node},
        {"game/json/p009_cloudcatch.json", "touch_player01", Getter::Node},
        {"game/json/p009_cloudcatch.json", "touch_player02", Getter::Node},
        {"game/json/p009_cloudcatch.json", "layer_select", Getter::Layer},
        {"game/json/p009_cloudcatch.json", "layer_bg", Getter::Node},
        {"game/json/p009_cloudcatch.json", "icon_tip", Getter::Node},
        {"game/json/p009_cloudcatch.json", "layer_winer", Getter::Node},
        {"game/json/p009_cloudcatch.json", "cloud_pos01", Getter::Node},
        {"game/json/p009_cloudcatch.json", "cloud_pos02", Getter::Node},
        {"game/json/p009_cloudcatch.json", "wrong01", Getter::Node},
        {"game/json/p009_cloudcatch.json", "wrong02", Getter::Node},
        // The harness's board.
        {"harness/board.json", "button_a", Getter::Sprite},
        {"harness/board.json", "panel", Getter::Layer},
        {"harness/board.json", "kid", Getter::Skeleton},
        // The lizard hunt.
        {"game/json/p007_anolehunt.json", "layer_burnpos", Getter::Node},
        {"game/json/p007_anolehunt.json", "layer_time", Getter::Node},
        {"game/json/p007_anolehunt.json", "time", Getter::Label},
        {"game/json/p007_anolehunt.json", "player_score_01", Getter::Label},
        {"game/json/p007_anolehunt.json", "player_score_02", Getter::Label},
        {"game/json/p007_anolehunt.json", "player01", Getter::Layer},
        {"game/json/p007_anolehunt.json", "player02", Getter::Layer},
        {"game/json/p007_anolehunt.json", "player03", Getter::Layer},
        {"game/json/p007_anolehunt.json", "layer_anidragon01", Getter::Node},
        {"game/json/p007_anolehunt.json", "layer_anidragon02", Getter::Node},
        {"game/json/p007_anolehunt.json", "anidragon01", Getter::Skeleton},
        {"game/json/p007_anolehunt.json", "anidragon01_back", Getter::Skeleton},
        {"game/json/p007_anolehunt.json", "anidragon02", Getter::Skeleton},
        {"game/json/p007_anolehunt.json", "anidragon02_back", Getter::Skeleton},
        {"game/json/p007_anolehunt.json", "layer_select", Getter::Layer},
        {"game/json/p007_anolehunt.json", "pve", Getter::Button},
        {"game/json/p007_anolehunt.json", "pvp", Getter::Button},
        {"game/json/p007_anolehunt.json", "playcount_01", Getter::Label},
        {"game/json/p007_anolehunt.json", "playcount_02", Getter::Label},
        {"game/json/p007_anolehunt.json", "layer_indicator01", Getter::Layer},
        {"game/json/p007_anolehunt.json", "layer_indicator02", Getter::Layer},
        {"game/json/p007_anolehunt.json", "layer_arrow_rotation", Getter::Node},
        {"game/json/p007_anolehunt.json", "finger_pos", Getter::Node},
        {"game/json/p007_anolehunt.json", "layer_bg", Getter::Node},
        {"game/json/p007_anolehunt.json", "icon_tip", Getter::Node},
        {"game/json/p007_anolehunt.json", "layer_winer", Getter::Node},
        // The sky mirror: the fairy and her markers, the obstacles, the scenery, the figures.
        {"game/json/p008_skymirror.json", "npcAni", Getter::Skeleton},
        {"game/json/p008_skymirror.json", "starArea", Getter::Layer},
        {"game/json/p008_skymirror.json", "beginPos", Getter::Node},
        {"game/json/p008_skymirror.json", "touchNpcLayer", Getter::Layer},
        {"game/json/p008_skymirror.json", "fairy", Getter::Particle},
        {"game/json/p008_skymirror.json", "noviceStar", Getter::Sprite},
        {"game/json/p008_skymirror.json", "warning", Getter::Sprite},
        {"game/json/p008_skymirror.json", "starLayer", Getter::Layer},
        {"game/json/p008_skymirror.json", "obstaclearea1", Getter::Layer},
        {"game/json/p008_skymirror.json", "obstaclearea4", Getter::Layer},
        {"game/json/p008_skymirror.json", "bg01", Getter::Layer},
        {"game/json/p008_skymirror.json", "bg02", Getter::Layer},
        {"game/json/p008_skymirror.json", "bg01_back_1", Getter::Layer},
        {"game/json/p008_skymirror.json", "cloud02N", Getter::Sprite},
        {"game/json/p008_skymirror.json", "cloud02S", Getter::Sprite},
        {"game/json/p008_skymirror.json", "things01", Getter::Skeleton},
        {"game/json/p008_skymirror.json", "things02", Getter::Sprite},
        {"game/json/p008_skymirror.json", "things07", Getter::Sprite},
        {"game/json/p008_skymirror.json", "starLove", Getter::Layer},
        {"game/json/p008_skymirror.json", "starStar", Getter::Layer},
        {"game/json/p008_skymirror.json", "progressBar_pos", Getter::Node},
        // The monkeys' meal: throwers, monkeys, plates, markers, clouds and the guided throw.
        {"game/json/p005_monkeyeat.json", "boy", Getter::Skeleton},
        {"game/json/p005_monkeyeat.json", "girl", Getter::Skeleton},
        {"game/json/p005_monkeyeat.json", "monkey1", Getter::Skeleton},
        {"game/json/p005_monkeyeat.json", "monkey4", Getter::Skeleton},
        {"game/json/p005_monkeyeat.json", "layer_monkeyTouch", Getter::Layer},
        {"game/json/p005_monkeyeat.json", "layer_wood01", Getter::Layer},
        {"game/json/p005_monkeyeat.json", "layer_wood04", Getter::Layer},
        {"game/json/p005_monkeyeat.json", "boyend1", Getter::Node},
        {"game/json/p005_monkeyeat.json", "boyend3", Getter::Node},
        {"game/json/p005_monkeyeat.json", "girlend1", Getter::Node},
        {"game/json/p005_monkeyeat.json", "girlend3", Getter::Node},
        {"game/json/p005_monkeyeat.json", "cloud01", Getter::Sprite},
        {"game/json/p005_monkeyeat.json", "cloud03", Getter::Sprite},
        {"game/json/p005_monkeyeat.json", "text_holdOn", Getter::Label},
        {"game/json/p005_monkeyeat.json", "blackbg_mask", Getter::Layer},
        {"game/json/p005_monkeyeat.json", "fruitMask", Getter::Sprite},
        {"game/json/p005_monkeyeat.json", "monkeyMask", Getter::Sprite},
        {"game/json/p005_monkeyeat.json", "noviceline", Getter::Layer},
        {"game/json/p005_monkeyeat.json", "ani_finger", Getter::Skeleton},
    };
    // Each row creates its own instance of its layout, even when the row before used the same
    // file, so rows do not depend on one another or on their order. A layout that fails to load
    // ends the test, because its name lookups would go through a null pointer; a missing name is
    // only an EXPECT, so one run lists them all.
    for (const Row& row : rows) {
        KQLayerJson* layout = KQLayerJson::create(row.file);
        ASSERT_NE(layout, nullptr) << row.file;
        held.emplace_back(layout);
        // Starts as null so that a Getter value without a case in the switch would fail the
        // expectation below instead of reading an unset pointer. Node is the common type to which
        // the results of all the getters are brought.
        Node* found = nullptr;
        switch (row.getter) {
            case Getter::Node: found = layout->getSubNode(row.name); break;
            case Getter::Layer: found = layout->getSubLayer(row.name); break;
            case Getter::Sprite: found = layout->getSubSprite(row.name); break;
            case Getter::Skeleton: found = layout->getSubSkeleton(row.name); break;
            case Getter::Label: found = layout->getSubLabel(row.name); break;
            case Getter::Particle: found = layout->getSubParticle(row.name); break;
            // The button getter's result is cast to Node at run time, while the other results
            // convert by themselves. A dynamic_cast of a null pointer gives null, so a missing
            // button and a button that is not a Node both end in the same failure.
            case Getter::Button: found = dynamic_cast<Node*>(layout->getSubButton(row.name)); break;
        }
        EXPECT_NE(found, nullptr) << row.file << " " << row.name;
    }
    // The loading skeleton sits in "things", where the loading screen looks for it.
    KQLayerJson* loading = KQLayerJson::create("game/json/loading2.json");
    held.emplace_back(loading);
    // Asked of the layer itself: the row above proves that the layout can find "ani_loading"
    // somewhere, this line proves that it hangs under "things".
    EXPECT_NE(loading->getSubLayer("things")->getChildByName("ani_loading"), nullptr);
    // The dressing room's wardrobes hold all 36 items, each hanger with its bone and swings.
    KQLayerJson* room = KQLayerJson::create("game/json/p031_cloth.json");
    held.emplace_back(room);
    // Both wardrobes use the same item names, and each item has children called "itemThing" and
    // "hanger". A lookup over the whole layout could not tell these apart, so the search goes step
    // by step: wardrobe, then item, then child. For id 7 the path is clothScrollgirl, item07,
    // hanger.
    for (const char* wardrobe : {"clothScrollgirl", "clothScrollboy"}) {
        for (int id = 1; id <= 36; ++id) {
            char name[16];
            // Two digits with a leading zero, from "item01" to "item36". That is six characters
            // and the terminator, well inside the 16 of the buffer.
            std::snprintf(name, sizeof name, "item%02d", id);
            Node* item = room->getSubLayer(wardrobe)->getChildByName(name);
            // An ASSERT, since the next lines call through item; the same holds for hanger below.
            // The cast to KQSprite then checks the child's kind along with its presence, because
            // null comes out in either case.
            ASSERT_NE(item, nullptr) << wardrobe << " " << name;
            EXPECT_NE(dynamic_cast<KQSprite*>(item->getChildByName("itemThing")), nullptr) << wardrobe << " " << name;
            auto* hanger = dynamic_cast<KQSkeletonAnimation*>(item->getChildByName("hanger"));
            ASSERT_NE(hanger, nullptr) << wardrobe << " " << name;
            EXPECT_NE(hanger->findBone("guadian"), nullptr);
            for (const char* swing : {"aniTurn", "aniActionL03", "aniActionR03"})
                EXPECT_NE(hanger->getAnimation(swing), nullptr) << swing;
        }
    }
    // The tea party's families: chooser and large cloths in pairs, stacked plates with their
    // shadows, cups on both skins, cakes, cards, chairs with seat points, radios with notes,
    // tissue boxes with frames and floor shadows, and the places of the three seats.
    KQLayerJson* party = KQLayerJson::create("game/json/p001_teaparty.json");
    ASSERT_NE(party, nullptr);
    held.emplace_back(party);
    // Builds the numbered names used below. A format with a single number simply leaves b unused,
    // which printf allows for surplus arguments: named("cake%02d", 3) gives "cake03", and
    // named("plate%02d_%d", 2, 3) gives "plate02_3". Names longer than 31 characters would be cut
    // off silently, so a longer family needs a larger buffer.
    auto named = [](const char* format, int a, int b = 0) {
        char name[32];
        std::snprintf(name, sizeof name, format, a, b);
        return std::string(name);
    };
    // Each tablecloth name exists twice, once under the chooser board and once under the table, so
    // both are asked of their parent. Padding differs between the families and has to be kept: for
    // n = 4 the names are "tablecloth04" and "cake04", but "readyPlate4".
    for (int n = 1; n <= 8; ++n) {
        EXPECT_NE(party->getSubSprite("tableclothBoard")->getChildByName(named("tablecloth%02d", n)), nullptr) << n;
        EXPECT_NE(party->getSubLayer("table")->getChildByName(named("tablecloth%02d", n)), nullptr) << n;
        EXPECT_NE(party->getSubSprite(named("cake%02d", n)), nullptr) << n;
        EXPECT_NE(party->getSubSprite(named("readyPlate%d", n)), nullptr) << n;
    }
    // Gathers the skin names of all the cups while the loops run and is compared once after them.
    // No single cup is tied to a skin; what counts is which names occur over the whole family.
    std::set<std::string> skins;
    // Five kinds with three pieces each, so 15 plates and 15 cups. For kind 2 and p 3 the names
    // are "plate02_3", "teacup02_3" and "cupshadow02_3". The plate carries its own child "shadow",
    // the cup's shadow lies in "teacupLayer" beside the cups, and "plateLayer" holds one more
    // shadow per kind.
    for (int kind = 1; kind <= 5; ++kind) {
        EXPECT_NE(party->getSubLayer("plateLayer")->getChildByName(named("shadow0%d", kind)), nullptr) << kind;
        for (int p = 1; p <= 3; ++p) {
            KQSprite* plate = party->getSubSprite(named("plate%02d_%d", kind, p));
            ASSERT_NE(plate, nullptr) << kind << " " << p;
            EXPECT_NE(plate->getChildByName("shadow"), nullptr);
            KQSkeletonAnimation* cup = party->getSubSkeleton(named("teacup%02d_%d", kind, p));
            ASSERT_NE(cup, nullptr) << kind << " " << p;
            // getSkin() may return null when no skin has been set on the skeleton, so it is tested
            // before getName() is called through it.
            skins.insert(cup->getSkeleton()->getSkin() ? cup->getSkeleton()->getSkin()->getName() : "");
            EXPECT_NE(party->getSubLayer("teacupLayer")->getChildByName(named("cupshadow0%d_%d", kind, p)), nullptr);
        }
        EXPECT_NE(party->getSubSkeleton(named("raido%d", kind))->getChildByName("music"), nullptr) << kind;
        EXPECT_NE(party->getSubNode(named("raidoK%d", kind)), nullptr) << kind;
        // A chair's seat point is a child of the chair, but its shadow is a sibling in the same
        // chair layer: for c = 2 these are "chair2" with the child "pos", and "chair2shadow" next
        // to it. The chair names repeat in all five layers, which is why they are looked up
        // through chairs.
        KQLayer* chairs = party->getSubLayer(named("chairLayer%d", kind));
        ASSERT_NE(chairs, nullptr) << kind;
        for (int c = 1; c <= 3; ++c) {
            Node* chair = chairs->getChildByName(named("chair%d", c));
            ASSERT_NE(chair, nullptr) << kind << " " << c;
            EXPECT_NE(chair->getChildByName("pos"), nullptr);
            EXPECT_NE(chairs->getChildByName(named("chair%dshadow", c)), nullptr);
        }
    }
    // Equality of sets asks for two things together: both skins are in use among the cups, and no
    // cup uses another one. A family drawn wholly in "A" would fail.
    EXPECT_EQ(skins, (std::set<std::string>{"A", "B"}));
    // A box has two shadows in different places. For n = 3, the box "tissuebox03" has the child
    // "tissue", its parent also holds "shadow3", and "tissuebox03shadow" is found by name over the
    // whole layout.
    for (int n = 1; n <= 6; ++n) {
        KQSprite* box = party->getSubSprite(named("tissuebox0%d", n));
        ASSERT_NE(box, nullptr) << n;
        EXPECT_NE(box->getChildByName("tissue"), nullptr);
        EXPECT_NE(box->getParent()->getChildByName(named("shadow%d", n)), nullptr);
        EXPECT_NE(party->getSubSprite(named("tissuebox0%dshadow", n)), nullptr);
    }
    for (int n = 1; n <= 4; ++n) EXPECT_NE(party->getSubSprite(named("npcHead%d", n)), nullptr) << n;
    // The layers of one seat share its number but not their spelling: seat 2 has "plateLayer2",
    // "teacuplayer2", "npc_headlayer2" and "npcMouseArea2". The small l in two of them is part of
    // the name. The plate layer of a seat has a shadow for each of the five kinds, since a plate
    // of any kind may be wanted there.
    for (int s = 1; s <= 3; ++s) {
        KQLayer* plates = party->getSubLayer(named("plateLayer%d", s));
        ASSERT_NE(plates, nullptr) << s;
        EXPECT_NE(plates->getChildByName("plateShadows"), nullptr);
        for (int kind = 1; kind <= 5; ++kind) EXPECT_NE(plates->getChildByName(named("shadow%02d", kind)), nullptr);
        EXPECT_NE(party->getSubLayer(named("teacuplayer%d", s))->getChildByName("shadow"), nullptr) << s;
        EXPECT_NE(party->getSubLayer(named("npc_headlayer%d", s))->getChildByName("shadow"), nullptr) << s;
        EXPECT_NE(party->getSubLayer(named("npcMouseArea%d", s)), nullptr) << s;
    }
    for (const char* anim : {"aniAction", "aniOpen", "aniClose"})
        EXPECT_NE(party->getSubSkeleton("candle")->getAnimation(anim), nullptr) << anim;
    // These two guests are loaded from their skeleton files and not looked up in the layout, so
    // the name table above cannot cover them.
    for (const char* base : {"game/skeleton/p001_teaparty/monkey", "game/skeleton/p001_teaparty/hamster"}) {
        KQSkeletonAnimation* guest = KQSkeletonAnimation::createWithFile(base, 1);
        ASSERT_NE(guest, nullptr) << base;
        held.emplace_back(guest);
    }
    for (const char* file : {"game/json/loading1.json", "game/json/loading2.json", "game/json/loading3.json"}) {
        KQLayerJson* layout = KQLayerJson::create(file);
        held.emplace_back(layout);
        // A layout that has an animation called "loop" but with next to no length would fail here,
        // so the bound checks for real movement and not just for the name. The value 0.5 itself
        // does not pass, since the comparison is strict.
        EXPECT_GT(layout->getAnimationDuration("loop"), 0.5f) << file;
    }
}

// Every dressed slot of the two characters shows "SEX/BASE/BASE_NN" for each wardrobe page
// NN and "SEX/BASE/clothes00"; the animations the characters play exist with lengths of
// their own; the figure has its bounding box.
TEST_F(AssetPack, TheMainCharactersCarryEveryOutfitAndAnimation) {
    // Counts the wardrobe pages from the configuration, so that new pages are tested without an
    // edit here. It asks for item 01 of page 1, 2, 3 and so on and stops at the first key without
    // a record: with "cloth01:01" to "cloth03:01" present and "cloth04:01" absent, pages is 3.
    // Pages therefore have to be numbered without a gap and each needs an item 01.
    int pages = 0;
    while (true) {
        char key[32];
        std::snprintf(key, sizeof key, "cloth%02d:01", pages + 1);
        if (!ConfigDataTemplate<ClothTemplate>::Tem(key)) break;
        ++pages;
    }
    // With a count of zero the loop over the pages would still run for number 00 and could pass,
    // although not one outfit of the configuration had been looked at.
    ASSERT_GT(pages, 0);
    // One character: its skeleton file, the word that serves both as skin name and as the start of
    // its attachment names, and the slots that change with the clothes. A slot and its attachments
    // need not share a name, so each entry has both.
    struct Figure {
        const char* file;
        const char* sex;
        std::vector<std::pair<const char*, const char*>> slots;  // slot, attachment base
    };
    // The left and right words in a pair may cross and are not to be tidied up: Nela's slot
    // "arml2" takes the pictures of "armr1", and her "armr2" those of "arml1". Tobin's arms do not
    // cross. The two characters also dress different slots, so neither list can stand in for the
    // other.
    const Figure figures[] = {
        {"game/skeleton/MC/Nela", "girl",
         {{"hand", "hand"}, {"toul", "toul"}, {"shoel2", "shoel2"}, {"bodyx", "bodyx"}, {"arml2", "armr1"},
          {"armr2", "arml1"}, {"legr", "legr"}, {"chibang", "chibang"}, {"arml32", "arml3"}, {"tour2", "tour"}}},
        {"game/skeleton/MC/Tobin", "boy",
         {{"hand", "hand"}, {"shoer", "shoer"}, {"arml2", "arml2"}, {"armr2", "armr2"}, {"legl2", "legl2"},
          {"face", "face"}, {"arml32", "arml3"}}},
    };
    for (const Figure& f : figures) {
        KQSkeletonAnimation* node = KQSkeletonAnimation::createWithFile(f.file, 1);
        ASSERT_NE(node, nullptr) << f.file;
        held.emplace_back(node);
        // The skin is chosen before any attachment is set by name, so the names below are tried on
        // the figure as it is dressed in play. If the skin is missing, the test ends here instead
        // of reporting every attachment after it.
        ASSERT_TRUE(node->setSkin(f.sex)) << f.file;
        skel::Skeleton* skeleton = node->getSkeleton();
        for (const auto& [slot, base] : f.slots) {
            // Runs from 0 up to and including pages, so one name more than there are pages. With 3
            // pages, Nela's slot "arml2" is asked for "girl/armr1/armr1_00" to
            // "girl/armr1/armr1_03", and after the loop for "girl/armr1/clothes00". A false result
            // from setAttachment names both the slot and the attachment in the message.
            for (int k = 0; k <= pages; ++k) {
                char name[64];
                std::snprintf(name, sizeof name, "%s/%s/%s_%02d", f.sex, base, base, k);
                EXPECT_TRUE(skeleton->setAttachment(slot, name)) << f.file << " " << slot << " " << name;
            }
            EXPECT_TRUE(skeleton->setAttachment(slot, std::string(f.sex) + "/" + base + "/clothes00")) << slot;
        }
        EXPECT_NE(skeleton->findSlot("box"), nullptr) << f.file;
        // Declared inside the figure loop, so lengths are compared within one character; the two
        // characters may well share a length.
        std::vector<float> durations;
        for (const char* name : {"aniIdle", "aniWalk", "aniRan", "aniSpecial", "aniSpecial01", "aniSpecial02",
                                 "aniAngry", "aniHappy01", "aniHappy02", "aniTeaidle", "aniTeaopenidle", "aniTeaeat",
                                 "aniTeahappy", "aniTeasinging", "aniTeaangry", "aniTeaproud"}) {
            const skel::Animation* animation = node->getAnimation(name);
            ASSERT_NE(animation, nullptr) << f.file << " " << name;
            // Each new length is compared with those already gathered and then added, so in the
            // end all 16 are known to differ in pairs. The comparison of floats is exact on
            // purpose of the check: any difference at all is enough, and two animations of the
            // same length would fail.
            for (float d : durations) EXPECT_NE(d, animation->getDuration()) << f.file << " " << name;
            durations.push_back(animation->getDuration());
        }
    }
}

// The lizard hunt: the children its set-up finds by name, in the kinds it casts them to,
// and the animations and bones its skeletons are asked for.
TEST_F(AssetPack, TheLizardHuntCarriesWhatTheSceneLooksUp) {
    KQLayerJson* layout = KQLayerJson::create("game/json/p007_anolehunt.json");
    ASSERT_NE(layout, nullptr);
    held.emplace_back(layout);
    // A parent and a child to be found under it. The parent is fetched as a plain Node, so the
    // table can mix layers, skeletons and buttons without stating their kinds.
    struct Child {
        const char* parent;
        const char* name;
    };
    for (const Child& c : {Child{"layer_burnpos", "01"}, Child{"layer_burnpos", "02"}, Child{"layer_burnpos", "03"},
                           Child{"layer_burnpos", "04"}, Child{"anidragon01_back", "shetou_pos"},
                           Child{"anidragon02_back", "shetou_pos"}, Child{"layer_indicator01", "indicator_arrow"},
                           Child{"layer_indicator02", "indicator_arrow"}, Child{"layer_select", "frame_back"},
                           Child{"pve", "Text"}, Child{"pvp", "Text"}, Child{"layer_bg", "cloud"},
                           Child{"layer_winer", "winer01"}, Child{"layer_winer", "winer02"}}) {
        Node* child = layout->getSubNode(c.parent)->getChildByName(c.name);
        EXPECT_NE(child, nullptr) << c.parent << "/" << c.name;
    }
    // The table above proves that these children exist; the casts here and in the next two loops
    // prove their kind. A null from dynamic_cast covers both a missing child and one of another
    // type, so if both checks fail the child is missing, and if only this one fails its type is
    // wrong.
    for (const char* edge : {"01", "02", "03", "04"})
        EXPECT_NE(dynamic_cast<KQLayer*>(layout->getSubNode("layer_burnpos")->getChildByName(edge)), nullptr) << edge;
    for (const char* text : {"pve", "pvp"})
        EXPECT_NE(dynamic_cast<Label*>(layout->getSubNode(text)->getChildByName("Text")), nullptr) << text;
    for (const char* mark : {"winer01", "winer02"})
        EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(
                      layout->getSubNode("layer_winer")->getChildByName(mark)->getChildByName("Particle")),
                  nullptr)
            << mark;

    // The six animations with fixed names. The loops below add one change of colour for each
    // ordered pair of different colours, so this list has to stay modifiable until they are done.
    std::vector<std::string> lizard = {"aniColor01", "aniHappy", "aniUnhappy", "aniIdle", "aniOpen", "aniClose"};
    // Four colours give 4 x 3 = 12 changes, as a colour does not change to itself. From 1 to 3
    // gives "aniColor01-03", and the way back is an animation of its own, "aniColor03-01". With
    // the six above, each lizard is asked for 18 animations.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
            if (from != to) {
                char name[32];
                std::snprintf(name, sizeof name, "aniColor%02d-%02d", from, to);
                lizard.push_back(name);
            }
    // The front and the back figure of both lizards are asked for the full list, so an animation
    // added to one of the four but not to the others is reported with the skeleton's name.
    for (const char* name : {"anidragon01", "anidragon01_back", "anidragon02", "anidragon02_back"}) {
        KQSkeletonAnimation* skeleton = layout->getSubSkeleton(name);
        for (const std::string& animation : lizard)
            EXPECT_NE(skeleton->getAnimation(animation), nullptr) << name << " " << animation;
        EXPECT_NE(skeleton->findBone("bone2"), nullptr) << name;
    }
    // The bugs are loaded by a numbered file name, "bug01" to "bug04", and are not children of the
    // layout. Raising the number of kinds means adding both the file and a turn here.
    for (int kind = 1; kind <= 4; ++kind) {
        char base[64];
        std::snprintf(base, sizeof base, "game/skeleton/p007_anolehunt/bug/bug%02d", kind);
        KQSkeletonAnimation* bug = KQSkeletonAnimation::createWithFile(base, 1);
        ASSERT_NE(bug, nullptr) << base;
        held.emplace_back(bug);
        for (const char* animation : {"aniFly", "aniDown"}) EXPECT_NE(bug->getAnimation(animation), nullptr) << base;
    }
    // Pictures fetched by path rather than through a layout. The check goes through the search
    // path set in SetUp, so the names are written just as a caller would pass them.
    for (const char* file : {"game/p007_anolehunt/shetou.png", "pen/solid_8.png", "base/none.png"})
        EXPECT_TRUE(FileUtils::getInstance()->isFileExist(file)) << file;
    // A label that can be created shows that the font file is found and can be opened at this
    // size, which a check for the file's existence would not.
    EXPECT_NE(Label::createWithTTF("+2", "fonts/praise.ttf", 36), nullptr);
}

// The lost gopher's father carries, for each key, its two picture slots, its box and its
// two bones, and one skin per hat.
TEST_F(AssetPack, TheGopherSkeletonsCarryWhatStageTwoReads) {
    // One skeleton carries the parts for all three keys, told apart by number. For n = 2 they are
    // the slots "ys2", "ys2_1" and "ys2_2" and the bones "ys2" and "guadian2". A slot and a bone
    // may have the same name, as they are looked up separately.
    KQSkeletonAnimation* dady = KQSkeletonAnimation::createWithFile("game/skeleton/p004_02/dady", 1);
    ASSERT_NE(dady, nullptr);
    held.emplace_back(dady);
    for (int n = 1; n <= 3; ++n) {
        const std::string ys = "ys" + std::to_string(n);
        EXPECT_NE(dady->findSlot(ys), nullptr) << ys;
        EXPECT_NE(dady->findSlot(ys + "_1"), nullptr) << ys;
        // The box is asserted in two steps, first the slot and then its attachment, because
        // getType() is called through both. This reads the attachment the slot has right after
        // loading, before any skin below is set, and it has to be a bounding box, since a picture
        // in that slot would give no outline to test a touch against.
        skel::Slot* box = dady->findSlot(ys + "_2");
        ASSERT_NE(box, nullptr) << ys;
        ASSERT_NE(box->getAttachment(), nullptr) << ys;
        EXPECT_EQ(box->getAttachment()->getType(), skel::AttachmentType::BoundingBox) << ys;
        EXPECT_NE(dady->findBone(ys), nullptr) << ys;
        EXPECT_NE(dady->findBone("guadian" + std::to_string(n)), nullptr) << n;
    }
    // Last in the test, because setting a skin changes the skeleton that the checks above have
    // read. Four skins are tried, numbered from 0, against three keys numbered from 1.
    for (const char* skin : {"mz0", "mz1", "mz2", "mz3"}) EXPECT_TRUE(dady->setSkin(skin)) << skin;
}

// The home layout: a landscape wider and higher than the screen at the scene's scale by
// more than the full bands, the animations, slots and bones its scene plays, and walk paths
// of two or more points, each with a change and a rest point.
TEST_F(AssetPack, TheHomeLayoutHoldsWhatItsSceneLooksUp) {
    KQLayerJson* layout = KQLayerJson::create("game/json/p051_scene.json");
    ASSERT_NE(layout, nullptr);
    held.emplace_back(layout);
    const Size bg = layout->getSubLayer("sceneBg")->getContentSize();
    // Solved for the layout's own size, the width has to be above (512 + 1363) / 0.4 = 4687.5 and
    // the height in the next line above (100 + 768) / 0.4 = 2170. A width of 5000 gives 2000 -
    // 1363 = 637 and passes, while 4600 gives 477 and fails.
    EXPECT_GT(bg.width * 0.4f - 1363, 512);
    EXPECT_GT(bg.height * 0.4f - 768, 100);
    // Each entry pairs a laid-out node with the animations asked of it. The lists differ even
    // between similar entries: some have a single "aniIdle", others "aniIdle01" and "aniIdle02",
    // so a new entry has to be written from what its user plays and not copied from its neighbour.
    const struct {
        const char* node;
        std::vector<const char*> animations;
    } skeletons[] = {
        {"balloonSke", {"aniIn", "aniIdle", "aniTouch"}},
        {"headIcon", {"aniIdle"}},
        {"giftIcon", {"aniIdle"}},
        {"musichouse", {"aniClick"}},
        {"treehole", {"aniClick"}},
        {"clothHouse", {"aniClick"}},
        {"gopherGame", {"aniIdle01", "aniIdle02", "aniClick"}},
        {"monkeyGame", {"aniIdle", "aniEat", "aniClick"}},
        {"anoleGame", {"aniIdle01", "aniIdle02", "aniEat", "aniClick"}},
    };
    for (const auto& s : skeletons) {
        KQSkeletonAnimation* skeleton = layout->getSubSkeleton(s.node);
        ASSERT_NE(skeleton, nullptr) << s.node;
        for (const char* name : s.animations) EXPECT_NE(skeleton->getAnimation(name), nullptr) << s.node << " " << name;
    }
    // These go one step further than the animations, down to the skeleton object itself, for the
    // slot and the bones. The three nodes were asserted to be present in the loop above, so the
    // chained calls have something to work on.
    EXPECT_NE(layout->getSubSkeleton("balloonSke")->getSkeleton()->findSlot("box"), nullptr);
    EXPECT_NE(layout->getSubSkeleton("headIcon")->getSkeleton()->findBone("tb1"), nullptr);
    EXPECT_NE(layout->getSubSkeleton("giftIcon")->getSkeleton()->findBone("tb1"), nullptr);
    // The names run from "path01" to "path05". The two markers are told apart by spelling that
    // differs in letter case, "nP_sp" and "np_rest", and both have to be kept as they are in the
    // layout.
    for (int p = 1; p <= 5; ++p) {
        const std::string name = "path0" + std::to_string(p);
        Node* path = layout->getSubNode(name);
        ASSERT_NE(path, nullptr) << name;
        EXPECT_GE(path->getChildrenCount(), 2u) << name;
        EXPECT_NE(path->getChildByName("nP_sp"), nullptr) << name;
        EXPECT_NE(path->getChildByName("np_rest"), nullptr) << name;
    }
    // The pair layer shares its parent with both z markers.
    Node* pair = layout->getSubNode("chefLayer");
    // A z order ranks the children of one parent among themselves. Were a marker moved to another
    // branch, taking over its z would no longer put the pair layer in front of or behind the same
    // things, though every lookup by name would still succeed.
    EXPECT_EQ(layout->getSubNode("npcFrontNode")->getParent(), pair->getParent());
    EXPECT_EQ(layout->getSubNode("npcBackNode")->getParent(), pair->getParent());
}

// The animations each scene plays on the skeletons of its pack, and the children it looks
// up under a laid-out parent rather than by name.
TEST_F(AssetPack, SceneSkeletonsAndNestedNamesAreThere) {
    // A skeleton file and one animation wanted from it, one pair per line. The lists follow use
    // and not symmetry: the boy has "aniAction", for which the girl is not asked.
    const std::pair<const char*, const char*> animations[] = {
        {"game/skeleton/p008_skymirror/fairy", "aniIdle"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy1"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy2"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy3"},
        {"game/skeleton/p008_skymirror/things01", "aniIdle"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniIn"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniIdle"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniMouseopen"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniMouseidle"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniMouseclose"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniEat"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniHappy"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniSpit"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniSleep01"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniSleep02"},
        {"game/skeleton/p005_monkeyeat/monkey", "aniSleep03"},
        {"game/skeleton/p005_monkeyeat/boy", "aniAction"},
        {"game/skeleton/p005_monkeyeat/boy", "aniIdle"},
        {"game/skeleton/p005_monkeyeat/boy", "aniThrow"},
        {"game/skeleton/p005_monkeyeat/boy", "aniHappy"},
        {"game/skeleton/p005_monkeyeat/girl", "aniIdle"},
        {"game/skeleton/p005_monkeyeat/girl", "aniThrow"},
        {"game/skeleton/p005_monkeyeat/girl", "aniHappy"},
        {"game/skeleton/p005_monkeyeat/finger", "aniAction"},
        {"game/skeleton/p005_monkeyeat/finger", "aniActionidle"},
        {"game/skeleton/p004_02/dady", "aniIdle"},
        {"game/skeleton/p004_02/dady", "aniHappy"},
        {"game/skeleton/p004_02/dady", "aniGood"},
        {"game/skeleton/p004_02/dady", "aniBad"},
        {"game/skeleton/p004_02/key", "aniRotation"},
        {"game/skeleton/p004_02/door", "aniOpen"},
        {"game/skeleton/p004_02/mom", "aniAction"},
        {"game/skeleton/p004_02/mom", "aniIdle"},
        {"game/skeleton/p004_02/baby", "aniAction"},
        {"game/skeleton/p004_02/baby", "aniIdle"},
    };
    // The skeleton is created anew for each pair, also when the file repeats, so the lines can be
    // sorted or extended freely. A file that cannot be loaded ends the test, a missing animation
    // does not.
    for (const auto& [file, name] : animations) {
        KQSkeletonAnimation* node = KQSkeletonAnimation::createWithFile(file, 1);
        ASSERT_NE(node, nullptr) << file;
        held.emplace_back(node);
        EXPECT_NE(node->getAnimation(name), nullptr) << file << " " << name;
    }
    // Parent and child in the sky layout. "bg_mid1" and "bg_mid4" appear under both backgrounds,
    // so a search by name alone could not tell which background holds them. The back pieces are
    // not numbered alike: "bg01_back_1" but "bg02_back_0".
    const std::pair<const char*, const char*> children[] = {
        {"bg01", "bg01_back"}, {"bg01", "bg01_back_1"}, {"bg02", "bg02_back"}, {"bg02", "bg02_back_0"},
        {"bg01", "bg_mid1"},   {"bg01", "bg_mid4"},     {"bg02", "bg_mid1"},   {"bg02", "bg_mid4"},
    };
    KQLayerJson* sky = KQLayerJson::create("game/json/p008_skymirror.json");
    ASSERT_NE(sky, nullptr);
    held.emplace_back(sky);
    for (const auto& [parent, child] : children)
        EXPECT_NE(sky->getSubLayer(parent)->getChildByName(child), nullptr) << parent << "/" << child;
    // The progress bar's star carries the node where caught stars land.
    KQLayerJson* bar = KQLayerJson::create("game/json/ProgressDefault.json");
    ASSERT_NE(bar, nullptr);
    held.emplace_back(bar);
    // The name "pos" is too general to be looked up over a layout, so it is asked of "starNode"
    // directly.
    EXPECT_NE(bar->getSubLayer("starNode")->getChildByName("pos"), nullptr);

    // The monkeys' meal: each monkey's mouth area and plate stars, the touch areas, the
    // mouth and hand bones, and the throwers' one event, where the fruit leaves the hand.
    KQLayerJson* meal = KQLayerJson::create("game/json/p005_monkeyeat.json");
    ASSERT_NE(meal, nullptr);
    held.emplace_back(meal);
    // The number is joined to its prefix in three ways. For m = 2 the skeleton is "monkey2", its
    // touch area is the child "02" of "layer_monkeyTouch", and its plate is "layer_wood02", which
    // holds "star01_front" to "star03_front". The added "0" is fixed text, so the pattern would
    // need real padding from ten monkeys on.
    for (int m = 1; m <= 4; ++m) {
        const std::string n = std::to_string(m);
        KQSkeletonAnimation* monkey = meal->getSubSkeleton("monkey" + n);
        // The mouth area hangs on the monkey's own skeleton node and has the same name for all
        // four, hence the lookup through monkey. It has to be a layer, not just any node.
        EXPECT_NE(dynamic_cast<KQLayer*>(monkey->getChildByName("mouseArea")), nullptr) << m;
        EXPECT_NE(monkey->findBone("zui1"), nullptr) << m;
        EXPECT_NE(dynamic_cast<KQLayer*>(meal->getSubLayer("layer_monkeyTouch")->getChildByName("0" + n)), nullptr);
        for (int s = 1; s <= 3; ++s)
            EXPECT_NE(meal->getSubLayer("layer_wood0" + n)->getChildByName("star0" + std::to_string(s) + "_front"),
                      nullptr);
    }
    for (const char* who : {"boy", "girl"}) {
        KQSkeletonAnimation* thrower = meal->getSubSkeleton(who);
        EXPECT_NE(thrower->findBone("fruit2"), nullptr) << who;
        for (const char* name : {"aniIdle", "aniThrow", "aniHappy"}) {
            // The timeline pointer may be null for an animation without events, so it is tested
            // before its size is read, and null counts as zero events.
            const engine::skel::EventTimeline* events = thrower->getAnimation(name)->getEventTimeline();
            // Expects exactly one event in "aniThrow" and none in "aniIdle" and "aniHappy". A
            // second event in the throw, or a stray one in another animation, would fail just like
            // a missing one, so code that reacts to the thrower's event need not ask which
            // animation sent it.
            EXPECT_EQ(events ? events->events.size() : 0u, std::string(name) == "aniThrow" ? 1u : 0u)
                << who << " " << name;
        }
    }
}

// The tree hole: five places, sixteen animals with their touch area, their bone, their
// animations and their two pictures; the characters' eyes; the radii the scene measures.
TEST_F(AssetPack, TheTreeHoleHoldsEveryAnimalPlaceAndEye) {
    KQLayerJson* layout = KQLayerJson::create("game/json/p006_treehole.json");
    ASSERT_NE(layout, nullptr);
    held.emplace_back(layout);
    // Together with the line after it this fixes the number of places at five: "goods1" to
    // "goods5" must be there and "goods6" must not. Adding a place to the layout will fail the
    // test until both lines are raised.
    for (int g = 1; g <= 5; ++g) EXPECT_NE(layout->getSubSprite("goods" + std::to_string(g)), nullptr) << g;
    EXPECT_EQ(layout->getSubSprite("goods6"), nullptr);
    // The number is written in two ways. For n = 7 the skeleton is "ani7", without padding, while
    // its pictures are "game/p006_treehole/shadow/shadow07.png" and
    // "game/p006_treehole/light/light07.png", where the kind names both the folder and the file.
    for (int n = 1; n <= 16; ++n) {
        const std::string name = "ani" + std::to_string(n);
        KQSkeletonAnimation* animal = layout->getSubSkeleton(name);
        ASSERT_NE(animal, nullptr) << name;
        EXPECT_NE(dynamic_cast<KQLayer*>(animal->getChildByName("area")), nullptr) << name;
        EXPECT_NE(animal->findBone("guadian"), nullptr) << name;
        for (const char* a : {"aniIdle", "aniIn", "aniOut", "aniLook", "aniClick", "aniClick2", "aniClick3"})
            EXPECT_NE(animal->getAnimation(a), nullptr) << name << " " << a;
        char file[96];
        for (const char* kind : {"shadow", "light"}) {
            std::snprintf(file, sizeof file, "game/p006_treehole/%s/%s%02d.png", kind, kind, n);
            EXPECT_TRUE(FileUtils::getInstance()->isFileExist(file)) << file;
        }
    }
    // The upper limit of the animals, pinned in the same way as that of the places: a seventeenth
    // in the layout would lie outside the loop above and go unchecked.
    EXPECT_EQ(layout->getSubSkeleton("ani17"), nullptr);
    // The partner of the first animal has a name outside the numbered row, so the loop does not
    // reach it. Its two background pieces are looked up beside it, through its parent, which
    // proves that all three belong to the same group.
    Node* partner = layout->getSubSkeleton("ani1W");
    ASSERT_NE(partner, nullptr);
    EXPECT_NE(partner->getParent()->getChildByName("bg23"), nullptr);
    EXPECT_NE(partner->getParent()->getChildByName("bg23_back"), nullptr);
    // Both eye bones and the four animations are asked of both characters under the same names, so
    // code that handles one can handle the other by changing nothing but the figure's name.
    for (const char* name : {"nela", "tobin"}) {
        KQSkeletonAnimation* figure = layout->getSubSkeleton(name);
        EXPECT_NE(figure->findBone("eyel"), nullptr) << name;
        EXPECT_NE(figure->findBone("eyer"), nullptr) << name;
        for (const char* a : {"aniIn", "aniSmile01", "aniSmile02", "aniIdle"})
            EXPECT_NE(figure->getAnimation(a), nullptr) << name << " " << a;
    }
    for (const char* name : {"targetlight", "eyelight_boy", "eeylight_gril"}) {
        Node* sprite = layout->getSubSprite(name);
        Node* pos = sprite->getChildByName("pos");
        ASSERT_NE(pos, nullptr) << name;
        // The two positions are given in different spaces: the sprite's own in that of its parent,
        // and the child's in that of the sprite. Each is converted to world space by the node
        // whose space it is in, and only then can they be compared. Subtracting the raw values
        // would give a number without meaning.
        const Vec2 centre = sprite->getParent()->convertToWorldSpace(sprite->getPosition());
        // The distance from the sprite's position to its "pos" child is the radius in world units.
        // The bound rules out a marker left on or close to the centre, for which a name lookup
        // alone would still pass: a distance of 10 or less fails.
        EXPECT_GT(sprite->convertToWorldSpace(pos->getPosition()).distance(centre), 10) << name;
    }
}

// The cloud catch: the children its set-up finds, the animations and bones it asks for, and
// the clouds, wish pictures, finger and bursts it builds by file name.
TEST_F(AssetPack, TheCloudCatchCarriesWhatTheSceneLooksUp) {
    KQLayerJson* layout = KQLayerJson::create("game/json/p009_cloudcatch.json");
    ASSERT_NE(layout, nullptr);
    held.emplace_back(layout);
    // The label called "time" is asked of "time_back" and cast, because its user needs to set its
    // text and a plain node would not do.
    EXPECT_NE(dynamic_cast<Label*>(layout->getSubNode("time_back")->getChildByName("time")), nullptr);
    EXPECT_NE(layout->getSubNode("layer_select")->getChildByName("frame_back"), nullptr);
    for (const char* button : {"pve", "pvp"}) {
        // The button getter's result is turned into a Node first, since the child lookup is a
        // method of Node. The assertion after it covers a missing button as well as one that is
        // not a Node.
        Node* node = dynamic_cast<Node*>(layout->getSubButton(button));
        ASSERT_NE(node, nullptr) << button;
        EXPECT_NE(dynamic_cast<Label*>(node->getChildByName("Text")), nullptr) << button;
    }
    for (const char* sign : {"winer01", "winer02"}) {
        // Each sign is asserted before its particle child is looked up, so a missing sign is
        // reported by name instead of ending in a call through a null pointer.
        Node* node = layout->getSubNode("layer_winer")->getChildByName(sign);
        ASSERT_NE(node, nullptr) << sign;
        EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(node->getChildByName("Particle")), nullptr) << sign;
    }
    // A laid-out skeleton with the animations and bones asked of it. Either list may be empty, and
    // its loop then has no turns: "ani_boat" is checked for bones alone, the two horns and both
    // players for animations alone.
    struct Skeleton {
        const char* name;
        std::vector<std::string> animations;
        std::vector<std::string> bones;
    };
    const std::vector<Skeleton> skeletons = {
        {"ani_boat", {}, {"time01", "time02", "time03", "qiqiu"}},
        {"ani_want01", {"aniOpen", "aniIdle", "aniClose"}, {"guadian"}},
        {"ani_want02", {"aniOpen", "aniIdle", "aniClose"}, {"guadian"}},
        {"ani_balloon_horn01", {"aniAction", "aniWork", "aniSuction"}, {}},
        {"ani_balloon_horn02", {"aniAction", "aniWork", "aniSuction"}, {}},
        {"Nela", {"aniHappy", "aniUnhappy", "aniIdle", "aniWin", "aniFail"}, {}},
        {"Toibn", {"aniHappy", "aniUnhappy", "aniIdle", "aniWin", "aniFail"}, {}},
    };
    for (const Skeleton& s : skeletons) {
        KQSkeletonAnimation* skeleton = layout->getSubSkeleton(s.name);
        ASSERT_NE(skeleton, nullptr) << s.name;
        for (const std::string& a : s.animations) EXPECT_NE(skeleton->getAnimation(a), nullptr) << s.name << " " << a;
        for (const std::string& b : s.bones) EXPECT_NE(skeleton->findBone(b), nullptr) << s.name << " " << b;
    }
    // Ten kinds, each with a skeleton and a picture of the same number: kind 3 is "cloud03" and
    // "03.png", kind 10 is "cloud10" and "10.png". The two-digit padding is what lets one format
    // serve both 9 and 10.
    for (int kind = 1; kind <= 10; ++kind) {
        char base[64], picture[64];
        std::snprintf(base, sizeof base, "game/skeleton/p009_cloudcatch/cloud%02d", kind);
        std::snprintf(picture, sizeof picture, "game/p009_cloudcatch/cloud/%02d.png", kind);
        KQSkeletonAnimation* cloud = KQSkeletonAnimation::createWithFile(base, 1);
        ASSERT_NE(cloud, nullptr) << base;
        held.emplace_back(cloud);
        for (const char* a : {"aniIdle", "aniClick", "aniSuction"}) EXPECT_NE(cloud->getAnimation(a), nullptr) << base;
        EXPECT_TRUE(FileUtils::getInstance()->isFileExist(picture)) << picture;
    }
    // The finger comes from the common skeleton folder and not from this scene's own, so a change
    // to it reaches beyond the cloud catch.
    KQSkeletonAnimation* finger = KQSkeletonAnimation::createWithFile("game/skeleton/common/finger/finger", 1);
    ASSERT_NE(finger, nullptr);
    held.emplace_back(finger);
    for (const char* a : {"aniIdle", "aniClick"}) EXPECT_NE(finger->getAnimation(a), nullptr) << a;
    // Existence is enough here, because the first test in this file loads each plist under
    // "particles" and requires it to do so without a log line.
    for (const char* file : {"particles/smoke01.plist", "particles/star02.plist"})
        EXPECT_TRUE(FileUtils::getInstance()->isFileExist(file)) << file;
    EXPECT_NE(Label::createWithTTF("+1", "fonts/praise.ttf", 36), nullptr);
}
