/*
 * Checks what the JSON reader makes of a skeleton file: the values and links it stores, the effect
 * of its scale, and how it reports input it can't use. The fixture file covers a complete
 * skeleton, while short inline texts each isolate one rule. Regions named by attachments are
 * looked up in the hero atlas, so that atlas has to be loaded before any text is read. A failed
 * read gives null data and leaves its message in the reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/skeleton/animation.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_json.h"
#include "engine/skeleton/skin.h"
#include "support/test_support.h"

using namespace engine::skel;

namespace {

// The atlas is loaded when a Hero is made. It should outlive the data read through it, because
// attachments keep pointers to its regions.
struct Hero {
    std::unique_ptr<Atlas> atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
    // Uses a new reader for each call, so no message carries over from an earlier one. The error
    // is copied out because the reader is gone on return; it is empty after a successful read.
    std::unique_ptr<SkeletonData> read(const std::string& json, std::string* error = nullptr, float scale = 1) {
        SkeletonJson reader(*atlas);
        reader.setScale(scale);
        auto data = reader.readSkeletonData(json);
        if (error) *error = reader.getError();
        return data;
    }
};

// One bone, one slot and a default skin. The marker stands inside the braces of the slot's
// attachments, so the text put there is one or more "name":{...} pairs, and "a" is the one the
// slot shows at setup.
const std::string kMinimal =
    R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"a"}],"skins":{"default":{"s":{%ATT%}}}})";

std::string withAttachment(const std::string& attachment) {
    std::string json = kMinimal;
    json.replace(json.find("%ATT%"), 5, attachment);
    return json;
}

}  // namespace

TEST(SkeletonData, ReadsFixture) {
    Hero hero;
    ASSERT_NE(hero.atlas, nullptr);
    SkeletonJson reader(*hero.atlas);
    auto data = reader.readSkeletonDataFile(kqtest::fixture("skeleton/hero.json"));
    ASSERT_NE(data, nullptr) << reader.getError();
    EXPECT_TRUE(reader.getError().empty());
    EXPECT_EQ(data->hash, "kqhero");
    EXPECT_EQ(data->version, "3.1.08");

    ASSERT_EQ(data->getBones().size(), 5u);
    const BoneData* arm = data->findBone("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parent, data->findBone("body"));
    EXPECT_FLOAT_EQ(arm->scaleX, 2);
    EXPECT_FLOAT_EQ(arm->shearY, 30);
    EXPECT_FLOAT_EQ(data->findBone("root")->x, 100);
    EXPECT_FLOAT_EQ(data->findBone("body")->length, 40);

    ASSERT_EQ(data->getSlots().size(), 5u);
    EXPECT_EQ(data->findSlot("head")->attachmentName, "head");
    EXPECT_EQ(data->findSlotIndex("hitbox"), 4);

    ASSERT_EQ(data->getSkins().size(), 3u);
    const Skin* def = data->getDefaultSkin();
    ASSERT_NE(def, nullptr);
    int handSlot = data->findSlotIndex("hand"), armSlot = data->findSlotIndex("arm"), headSlot = data->findSlotIndex("head");
    EXPECT_EQ(def->getAttachment(data->findSlotIndex("body"), "body")->getType(), AttachmentType::Region);
    EXPECT_EQ(def->getAttachment(data->findSlotIndex("hitbox"), "hitbox")->getType(), AttachmentType::BoundingBox);
    // The cast is unchecked, so the type is asserted before any mesh field is read.
    auto* armMesh = static_cast<MeshAttachment*>(def->getAttachment(armSlot, "arm"));
    ASSERT_EQ(armMesh->getType(), AttachmentType::Mesh);
    EXPECT_FALSE(armMesh->isWeighted());
    EXPECT_EQ(armMesh->triangles.size(), 6u);
    // The hull counts coordinates, not vertices: four corners give 4 * 2 = 8.
    EXPECT_EQ(armMesh->hullLength, 8);
    // The arm region sits at (0, 16)-(16, 24) of a 32x32 page.
    EXPECT_FLOAT_EQ(armMesh->uvs[0], 0);
    // Mesh coordinates are relative to the region and get mapped onto the page. The first vertex
    // is the lower left corner, 24 / 32 = 0.75 down; the third is the opposite one, at 16 / 32
    // both ways.
    EXPECT_FLOAT_EQ(armMesh->uvs[1], 0.75f);
    EXPECT_FLOAT_EQ(armMesh->uvs[4], 0.5f);
    EXPECT_FLOAT_EQ(armMesh->uvs[5], 0.5f);

    const Skin* red = data->findSkin("red");
    const Skin* blue = data->findSkin("blue");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    auto* redHead = static_cast<RegionAttachment*>(red->getAttachment(headSlot, "head"));
    EXPECT_EQ(redHead->getName(), "head-red");
    EXPECT_EQ(redHead->region, hero.atlas->findRegion("head-red"));
    auto* redHand = static_cast<MeshAttachment*>(red->getAttachment(handSlot, "hand"));
    ASSERT_TRUE(redHand->isWeighted());
    EXPECT_EQ(redHand->getWorldVerticesLength(), 6);
    // Each vertex is stored as a bone count followed by that many bone indexes. This reads as one
    // bone (4), then two bones (3 and 4), then one bone (4): three vertices, which matches the 6
    // world coordinates above.
    EXPECT_EQ(redHand->bones, (std::vector<int>{1, 4, 2, 3, 4, 1, 4}));

    auto* blueHand = static_cast<MeshAttachment*>(blue->getAttachment(handSlot, "hand"));
    ASSERT_EQ(blueHand->getType(), AttachmentType::LinkedMesh);
    // A linked mesh takes its geometry from a parent that may belong to another skin: the blue
    // hand uses the red skin's mesh, and the blue arm the default skin's.
    EXPECT_EQ(blueHand->getParentMesh(), redHand);
    EXPECT_EQ(blueHand->triangles, redHand->triangles);
    auto* blueArm = static_cast<MeshAttachment*>(blue->getAttachment(armSlot, "arm"));
    EXPECT_EQ(blueArm->getParentMesh(), armMesh);
    // Same geometry, its own region: the hand picture at (16, 16)-(24, 24).
    EXPECT_EQ(blueArm->region, hero.atlas->findRegion("hand"));
    EXPECT_FLOAT_EQ(blueArm->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(blueArm->uvs[1], 0.75f);
    auto* blueHead = static_cast<RegionAttachment*>(blue->getAttachment(headSlot, "head"));
    EXPECT_NEAR(blueHead->color.r, 128 / 255.0f, 1e-6);

    const EventData* footstep = data->findEvent("footstep");
    ASSERT_NE(footstep, nullptr);
    EXPECT_EQ(footstep->intValue, 1);
    EXPECT_FLOAT_EQ(footstep->floatValue, 0.5f);
    EXPECT_EQ(footstep->stringValue, "left");

    ASSERT_EQ(data->getAnimations().size(), 4u);
    EXPECT_FLOAT_EQ(data->findAnimation("walk")->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(data->findAnimation("jump")->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(data->findAnimation("wave")->getDuration(), 2.0f);
    EXPECT_FLOAT_EQ(data->findAnimation("idle")->getDuration(), 0.0f);
    const EventTimeline* walkEvents = data->findAnimation("walk")->getEventTimeline();
    ASSERT_NE(walkEvents, nullptr);
    ASSERT_EQ(walkEvents->events.size(), 2u);
    // Keys override the event's values; missing ones keep the event's.
    EXPECT_EQ(walkEvents->events[1].intValue, 2);
    EXPECT_FLOAT_EQ(walkEvents->events[1].floatValue, 0.5f);
    EXPECT_EQ(walkEvents->events[1].stringValue, "right");
    // An animation without event keys has null here, not an empty timeline.
    EXPECT_EQ(data->findAnimation("idle")->getEventTimeline(), nullptr);
}

TEST(SkeletonData, ScaleAppliesToLengthsNotToAnglesOrScales) {
    Hero hero;
    std::string error;
    auto data = hero.read(kqtest::readFile(kqtest::fixture("skeleton/hero.json")), &error, 0.5f);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_FLOAT_EQ(data->findBone("root")->x, 50);
    EXPECT_FLOAT_EQ(data->findBone("body")->length, 20);
    EXPECT_FLOAT_EQ(data->findBone("body")->rotation, 90);
    EXPECT_FLOAT_EQ(data->findBone("arm")->scaleX, 2);
    auto* body = static_cast<RegionAttachment*>(data->getDefaultSkin()->getAttachment(0, "body"));
    EXPECT_FLOAT_EQ(body->height, 20);
    auto* redHand = static_cast<MeshAttachment*>(data->findSkin("red")->getAttachment(data->findSlotIndex("hand"), "hand"));
    // Weighted records: (x, y, weight) per bone; positions scale, weights do not.
    EXPECT_FLOAT_EQ(redHand->vertices[3], 5);
    EXPECT_FLOAT_EQ(redHand->vertices[5], 0.5f);
    // The cast gives null for another kind of timeline, so the test relies on the body's
    // translation being the first one stored.
    auto* translate = dynamic_cast<const BoneXYTimeline*>(data->findAnimation("walk")->getTimelines()[0].get());
    ASSERT_NE(translate, nullptr);
    // Keys are stored as time, x, y, so index 4 is the second key's x: 10 * 0.5 = 5.
    EXPECT_FLOAT_EQ(translate->frames[4], 5);
}

// Broken files give null with a readable error; broken parts that can be left out are
// skipped with a log line.
TEST(SkeletonData, BadInputTable) {
    Hero hero;
    const std::string full = kqtest::readFile(kqtest::fixture("skeleton/hero.json"));
    struct Case {
        const char* name;
        std::string json;
        const char* error;  // null: loads
    };
    // Each text breaks one rule. Triangle index 3 is too high for three vertices, numbered 0 to 2.
    // In the record cut short, the first vertex uses five numbers (count, bone, x, y, weight); the
    // second announces two bones, which need eight more, but two are left. The linked meshes fail
    // because their parent or skin can't be found once the skins are read. The cases with nullptr
    // must load: unknown kinds are skipped, and extreme numbers or a bad colour don't stop the
    // reader.
    const Case cases[] = {
        {"truncated", full.substr(0, full.size() / 2), "malformed at line"},
        {"empty", "", "empty"},
        {"not an object", "[1, 2]", "top level"},
        {"bone without name", R"({"bones":[{"x":1}]})", "bone 0 has no name"},
        {"unknown parent", R"({"bones":[{"name":"a","parent":"b"}]})", "parent bone not found: 'b'"},
        {"slot on unknown bone", R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"x"}]})", "bone not found: 'x'"},
        {"skins as an array", R"({"bones":[{"name":"a"}],"skins":[]})", "object keyed by skin name"},
        {"skin names unknown slot", R"({"bones":[{"name":"a"}],"skins":{"default":{"nope":{}}}})", "slot not found: 'nope'"},
        {"region missing from atlas", withAttachment(R"("a":{"path":"ghost"})"), "region not found in atlas: ghost"},
        {"triangle out of range", withAttachment(R"("a":{"type":"mesh","path":"arm","uvs":[0,0,1,0,1,1],"vertices":[0,0,1,0,1,1],"triangles":[0,1,3]})"), "triangle index out of range"},
        {"uvs and vertices differ", withAttachment(R"("a":{"type":"mesh","path":"arm","uvs":[0,0,1,0,1,1],"vertices":[0,0,1,0],"triangles":[0,1,2]})"), "vertex count"},
        {"weighted bone out of range", withAttachment(R"("a":{"type":"weightedmesh","path":"arm","uvs":[0,0],"vertices":[1,7,0,0,1],"triangles":[]})"), "does not exist"},
        {"weighted record cut short", withAttachment(R"("a":{"type":"weightedmesh","path":"arm","uvs":[0,0,1,1],"vertices":[1,0,0,0,1,2,0,0],"triangles":[]})"), "bad weighted vertex"},
        {"linked mesh without parent mesh", withAttachment(R"("a":{"type":"linkedmesh","path":"arm","parent":"zzz"})"), "parent mesh not found: 'zzz'"},
        {"linked mesh in unknown skin", withAttachment(R"("a":{"type":"linkedmesh","path":"arm","parent":"a","skin":"k"})"), "skin not found: 'k'"},
        {"event key names unknown event", R"({"animations":{"x":{"events":[{"time":0,"name":"boom"}]}}})", "event not found: 'boom'"},
        {"timeline on unknown bone", R"({"animations":{"x":{"bones":{"b":{"rotate":[{"time":0}]}}}}})", "bone not found: 'b'"},
        {"keys not an array", R"({"bones":[{"name":"a"}],"animations":{"x":{"bones":{"a":{"rotate":{"time":0}}}}}})", "keys are not an array"},
        {"draw order offset out of range", R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"}],"animations":{"x":{"drawOrder":[{"time":0,"offsets":[{"slot":"s","offset":5}]}]}}})", "bad draw order offset"},
        {"unknown attachment type", withAttachment(R"("a":{"type":"clipping","end":"s"},"b":{"path":"arm"})"), nullptr},
        {"unknown timeline kinds", R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"}],"animations":{"x":{"bones":{"a":{"flipX":[{"time":0}]}},"slots":{"s":{"flash":[]}},"ffd":{}}}})", nullptr},
        {"wild numbers", R"({"bones":[{"name":"a","x":1e300,"rotation":-1e300}],"events":{"e":{"int":1e40}}})", nullptr},
        {"duplicate keys, first wins", withAttachment(R"("m":{"type":"mesh","path":"arm","uvs":[0,0],"vertices":[0,0]},"a":{"type":"linkedmesh","path":"arm","parent":"m"},"a":{"type":"linkedmesh","path":"arm","parent":"m"})"), nullptr},
        {"bad colour", R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a","color":"zz"}]})", nullptr},
    };
    for (const Case& c : cases) {
        kqtest::LogCapture log;
        std::string error;
        auto data = hero.read(c.json, &error);
        if (c.error) {
            EXPECT_EQ(data, nullptr) << c.name;
            // The expected text is only a fragment of the message, so its wording around that part
            // may change without breaking the table.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        } else {
            EXPECT_NE(data, nullptr) << c.name << ": " << error;
        }
    }
}

TEST(SkeletonData, UnknownAttachmentTypeIsSkippedWithLogLine) {
    Hero hero;
    kqtest::LogCapture log;
    auto data = hero.read(withAttachment(R"("a":{"type":"clipping"},"b":{"path":"arm"})"));
    ASSERT_NE(data, nullptr);
    // The slot names "a" as its setup attachment, yet leaving "a" out neither fails the file nor
    // affects "b" beside it.
    EXPECT_EQ(data->getDefaultSkin()->getAttachment(0, "a"), nullptr);
    EXPECT_NE(data->getDefaultSkin()->getAttachment(0, "b"), nullptr);
    EXPECT_TRUE(log.contains("unknown attachment type 'clipping'", "engine"));
}

TEST(SkeletonData, TruncatedJsonNamesTheLine) {
    Hero hero;
    std::string error;
    EXPECT_EQ(hero.read("{\n\"bones\": [\n{\"name\": \"a\"},\n", &error), nullptr);
    // The text breaks off after its third line. The message names that line, not the empty one
    // behind the last newline.
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    // A file that can't be read has its own message, so it can be told apart from one with
    // malformed content.
    SkeletonJson reader(*hero.atlas);
    EXPECT_EQ(reader.readSkeletonDataFile(kqtest::fixture("skeleton/none.json")), nullptr);
    EXPECT_NE(reader.getError().find("cannot read skeleton file"), std::string::npos);
}

TEST(SkeletonData, DrawOrderOffsetsKeepTheOtherSlotsInOrder) {
    Hero hero;
    auto data = hero.read(R"({"bones":[{"name":"r"}],"slots":[
        {"name":"a","bone":"r"},{"name":"b","bone":"r"},{"name":"c","bone":"r"},{"name":"d","bone":"r"},{"name":"e","bone":"r"}],
        "animations":{"x":{"drawOrder":[{"time":0,"offsets":[{"slot":"b","offset":2},{"slot":"e","offset":-4}]},{"time":1}]}}})");
    ASSERT_NE(data, nullptr);
    auto* timeline = dynamic_cast<const DrawOrderTimeline*>(data->findAnimation("x")->getTimelines()[0].get());
    ASSERT_NE(timeline, nullptr);
    // b moves two places down, e to the front; a, c, d fill the rest in their order.
    EXPECT_EQ(timeline->drawOrders[0], (std::vector<int>{4, 0, 2, 1, 3}));
    // A key without offsets stores an empty list, not the indexes 0 to 4, so code that reads
    // drawOrders must expect an empty entry.
    EXPECT_TRUE(timeline->drawOrders[1].empty());
}
