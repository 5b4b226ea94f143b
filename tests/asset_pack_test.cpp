// The sample asset pack: every generated picture, layout, skeleton and particle list loads
// without a log line, and the names each user looks up are answered by the typed getter it
// uses. Rows are added as scenes come.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class AssetPack : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setDefaultResourceRootPath(KQ_ASSETS);
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        kqtest::runScene();
    }
    // Pack files under a folder with an ending, relative to the pack.
    static std::vector<std::string> files(const std::string& folder, const std::string& ending) {
        std::vector<std::string> out;
        const fs::path root(KQ_ASSETS);
        if (!fs::exists(root / folder)) return out;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string name = entry.path().string();
            if (entry.is_regular_file() && name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                out.push_back(fs::relative(entry.path(), root).string());
        }
        return out;
    }
    std::vector<RefPtr<Node>> held;
};

std::string describe(const kqtest::LogCapture& log) {
    std::string out;
    for (const auto& line : log.lines()) out += line.tag + ": " + line.message + "\n";
    return out;
}

}  // namespace

TEST_F(AssetPack, EveryFileLoadsWithoutALogLine) {
    const std::vector<std::string> layouts = [] {
        std::vector<std::string> all = files("game/json", ".json");
        for (const std::string& f : files("harness", ".json")) all.push_back(f);
        return all;
    }();
    ASSERT_FALSE(layouts.empty());
    for (const std::string& file : layouts) {
        kqtest::LogCapture log;
        KQLayerJson* layout = KQLayerJson::create(file);
        EXPECT_NE(layout, nullptr) << file;
        if (layout) held.emplace_back(layout);
        EXPECT_TRUE(log.lines().empty()) << file << ":\n" << describe(log);
    }
    for (const std::string& json : files("game/skeleton", ".json")) {
        const std::string base = json.substr(0, json.size() - 5);
        kqtest::LogCapture log;
        KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithFile(base, 1);
        EXPECT_NE(skeleton, nullptr) << base;
        if (skeleton) held.emplace_back(skeleton);
        EXPECT_TRUE(log.lines().empty()) << base << ":\n" << describe(log);
    }
    for (const std::string& plist : files("particles", ".plist")) {
        kqtest::LogCapture log;
        ParticleSystemQuad* system = ParticleSystemQuad::create(plist);
        EXPECT_NE(system, nullptr) << plist;
        if (system) held.emplace_back(system);
        EXPECT_TRUE(log.lines().empty()) << plist << ":\n" << describe(log);
    }
    for (const char* folder : {"button", "game", "harness", "particles"}) {
        for (const std::string& png : files(folder, ".png")) {
            Image image;
            EXPECT_TRUE(image.initWithImageFile(FileUtils::getInstance()->fullPathForFilename(png), false)) << png;
            EXPECT_GT(image.getWidth(), 0) << png;
        }
    }
}

// The names each user of a layout looks up, with the getter it uses.
TEST_F(AssetPack, LayoutNamesAnswerTheirTypedGetters) {
    enum class Getter { Node, Layer, Sprite, Skeleton, Label, Particle };
    struct Row {
        const char* file;
        const char* name;
        Getter getter;
    };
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
        // The harness's board.
        {"harness/board.json", "button_a", Getter::Sprite},
        {"harness/board.json", "panel", Getter::Layer},
        {"harness/board.json", "kid", Getter::Skeleton},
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
        // The music house: the wheel, the animals, the key lines, the keys, the finish, the chooser.
        {"game/json/p002_musichouse.json", "animalSelectedLayer", Getter::Layer},
        {"game/json/p002_musichouse.json", "animalBg01", Getter::Layer},
        {"game/json/p002_musichouse.json", "animalBg06", Getter::Layer},
        {"game/json/p002_musichouse.json", "gamutLayer", Getter::Layer},
        {"game/json/p002_musichouse.json", "startPos01", Getter::Node},
        {"game/json/p002_musichouse.json", "endPos08", Getter::Node},
        {"game/json/p002_musichouse.json", "candy01", Getter::Sprite},
        {"game/json/p002_musichouse.json", "candy10", Getter::Sprite},
        {"game/json/p002_musichouse.json", "fireworks", Getter::Sprite},
        {"game/json/p002_musichouse.json", "keyLayerTouch", Getter::Layer},
        {"game/json/p002_musichouse.json", "grayline01_show", Getter::Sprite},
        {"game/json/p002_musichouse.json", "grayline08", Getter::Sprite},
        {"game/json/p002_musichouse.json", "clickeffect08", Getter::Sprite},
        {"game/json/p002_musichouse.json", "musicBtnLayer", Getter::Layer},
        {"game/json/p002_musichouse.json", "music_btn", Getter::Sprite},
        {"game/json/p002_musichouse.json", "shadowBg", Getter::Layer},
        {"game/json/p002_musichouse.json", "musicfire", Getter::Particle},
        {"game/json/p002_musichouse.json", "restartBtn", Getter::Sprite},
        {"game/json/p002_musichouse.json", "okBtn", Getter::Sprite},
        {"game/json/p002_musichouse.json", "finishParticlesPos", Getter::Node},
        {"game/json/p002_musichouse01.json", "singItem01", Getter::Skeleton},
        {"game/json/p002_musichouse01.json", "singItem06", Getter::Skeleton},
        {"game/json/p002_musichouse01.json", "selectedIcon", Getter::Sprite},
    };
    for (const Row& row : rows) {
        KQLayerJson* layout = KQLayerJson::create(row.file);
        ASSERT_NE(layout, nullptr) << row.file;
        held.emplace_back(layout);
        Node* found = nullptr;
        switch (row.getter) {
            case Getter::Node: found = layout->getSubNode(row.name); break;
            case Getter::Layer: found = layout->getSubLayer(row.name); break;
            case Getter::Sprite: found = layout->getSubSprite(row.name); break;
            case Getter::Skeleton: found = layout->getSubSkeleton(row.name); break;
            case Getter::Label: found = layout->getSubLabel(row.name); break;
            case Getter::Particle: found = layout->getSubParticle(row.name); break;
        }
        EXPECT_NE(found, nullptr) << row.file << " " << row.name;
    }
    // The loading skeleton sits in "things", where the loading screen looks for it.
    KQLayerJson* loading = KQLayerJson::create("game/json/loading2.json");
    held.emplace_back(loading);
    EXPECT_NE(loading->getSubLayer("things")->getChildByName("ani_loading"), nullptr);
    for (const char* file : {"game/json/loading1.json", "game/json/loading2.json", "game/json/loading3.json"}) {
        KQLayerJson* layout = KQLayerJson::create(file);
        held.emplace_back(layout);
        EXPECT_GT(layout->getAnimationDuration("loop"), 0.5f) << file;
    }
}

// Every dressed slot of the two characters shows "SEX/BASE/BASE_NN" for each wardrobe page
// NN and "SEX/BASE/clothes00"; the animations the characters play exist with lengths of
// their own; the figure has its bounding box.
TEST_F(AssetPack, TheMainCharactersCarryEveryOutfitAndAnimation) {
    int pages = 0;
    while (true) {
        char key[32];
        std::snprintf(key, sizeof key, "cloth%02d:01", pages + 1);
        if (!ConfigDataTemplate<ClothTemplate>::Tem(key)) break;
        ++pages;
    }
    ASSERT_GT(pages, 0);
    struct Figure {
        const char* file;
        const char* sex;
        std::vector<std::pair<const char*, const char*>> slots;  // slot, attachment base
    };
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
        ASSERT_TRUE(node->setSkin(f.sex)) << f.file;
        skel::Skeleton* skeleton = node->getSkeleton();
        for (const auto& [slot, base] : f.slots) {
            for (int k = 0; k <= pages; ++k) {
                char name[64];
                std::snprintf(name, sizeof name, "%s/%s/%s_%02d", f.sex, base, base, k);
                EXPECT_TRUE(skeleton->setAttachment(slot, name)) << f.file << " " << slot << " " << name;
            }
            EXPECT_TRUE(skeleton->setAttachment(slot, std::string(f.sex) + "/" + base + "/clothes00")) << slot;
        }
        EXPECT_NE(skeleton->findSlot("box"), nullptr) << f.file;
        std::vector<float> durations;
        for (const char* name : {"aniIdle", "aniWalk", "aniRan", "aniSpecial", "aniSpecial01", "aniSpecial02",
                                 "aniAngry", "aniHappy01", "aniHappy02", "aniTeaidle", "aniTeaopenidle", "aniTeaeat",
                                 "aniTeahappy", "aniTeasinging", "aniTeaangry", "aniTeaproud"}) {
            const skel::Animation* animation = node->getAnimation(name);
            ASSERT_NE(animation, nullptr) << f.file << " " << name;
            for (float d : durations) EXPECT_NE(d, animation->getDuration()) << f.file << " " << name;
            durations.push_back(animation->getDuration());
        }
    }
}

// The animations each scene plays on the skeletons of its pack, and the children it looks
// up under a laid-out parent rather than by name.
TEST_F(AssetPack, SceneSkeletonsAndNestedNamesAreThere) {
    const std::pair<const char*, const char*> animations[] = {
        {"game/skeleton/p008_skymirror/fairy", "aniIdle"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy1"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy2"},
        {"game/skeleton/p008_skymirror/fairy", "aniActiondizzy3"},
        {"game/skeleton/p008_skymirror/things01", "aniIdle"},
        {"game/skeleton/p002_musichouse/animal01", "aniActionidleeye"},
        {"game/skeleton/p002_musichouse/animal01", "aniActioneye"},
        {"game/skeleton/p002_musichouse/animal01", "aniCryeye"},
        {"game/skeleton/p002_musichouse/animal06", "aniActionnose"},
        {"game/skeleton/p002_musichouse/animal06", "aniIdlenose"},
        {"game/skeleton/p002_musichouse/singItem01", "aniIdle"},
        {"game/skeleton/p002_musichouse/singItem06", "aniIdle"},
    };
    for (const auto& [file, name] : animations) {
        KQSkeletonAnimation* node = KQSkeletonAnimation::createWithFile(file, 1);
        ASSERT_NE(node, nullptr) << file;
        held.emplace_back(node);
        EXPECT_NE(node->getAnimation(name), nullptr) << file << " " << name;
    }
    const std::pair<const char*, const char*> children[] = {
        {"bg01", "bg01_back"}, {"bg01", "bg01_back_1"}, {"bg02", "bg02_back"}, {"bg02", "bg02_back_0"},
        {"bg01", "bg_mid1"},   {"bg01", "bg_mid4"},     {"bg02", "bg_mid1"},   {"bg02", "bg_mid4"},
    };
    KQLayerJson* sky = KQLayerJson::create("game/json/p008_skymirror.json");
    ASSERT_NE(sky, nullptr);
    held.emplace_back(sky);
    for (const auto& [parent, child] : children)
        EXPECT_NE(sky->getSubLayer(parent)->getChildByName(child), nullptr) << parent << "/" << child;
    // Each music house animal carries its skeleton, whose key area and face are slots.
    KQLayerJson* music = KQLayerJson::create("game/json/p002_musichouse.json");
    ASSERT_NE(music, nullptr);
    held.emplace_back(music);
    for (int n = 1; n <= 6; ++n) {
        auto* ske = dynamic_cast<KQSkeletonAnimation*>(
            music->getSubLayer("animalBg0" + std::to_string(n))->getChildByName("ske"));
        ASSERT_NE(ske, nullptr) << n;
        for (const char* slot : {"box", "boxeye1", "boxeye2", "boxnose"}) EXPECT_NE(ske->findSlot(slot), nullptr) << n << slot;
    }
    for (const char* name : {"aniIn", "aniOut"}) EXPECT_GT(music->getAnimationDuration(name), 0.2f) << name;
    // The progress bar's star carries the node where caught stars land.
    KQLayerJson* bar = KQLayerJson::create("game/json/ProgressDefault.json");
    ASSERT_NE(bar, nullptr);
    held.emplace_back(bar);
    EXPECT_NE(bar->getSubLayer("starNode")->getChildByName("pos"), nullptr);
}
