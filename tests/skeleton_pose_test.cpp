/*
 * Checks the skeleton runtime without a scene or a screen: bone transforms, attachment vertices,
 * skins, hit-box bounds and an attachment generated at run time. The fixture reads the hero's
 * atlas and data and poses a skeleton from them, and the tests compare the results with values
 * worked out by hand. Local bone values do not reach the world until updateWorldTransform runs,
 * and vertices and bounds are computed from that world pose. Setup data is shared between
 * skeletons, while bones, slots and the current skin belong to one skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "engine/skeleton/skeleton_json.h"
#include "engine/skeleton/skin.h"
#include "support/test_support.h"

using namespace engine::skel;
using engine::Vec2;

namespace {

constexpr float kEps = 1e-4f;
const float kSqrt3 = std::sqrt(3.0f);

// Every test gets a fresh fixture, so a test may change bones, slots or skin without undoing it. A
// failed assertion in SetUp keeps the test body from running on null pointers.
class SkeletonPose : public ::testing::Test {
protected:
    void SetUp() override {
        atlas = Atlas::createFromFile(kqtest::fixture("skeleton/hero.atlas"));
        ASSERT_NE(atlas, nullptr);
        SkeletonJson reader(*atlas);
        data = reader.readSkeletonDataFile(kqtest::fixture("skeleton/hero.json"));
        ASSERT_NE(data, nullptr) << reader.getError();
        skeleton = std::make_unique<Skeleton>(*data);
        skeleton->updateWorldTransform();
    }

    // The name must be one of the hero's bones, because the lookup result is dereferenced
    // unchecked.
    Bone& bone(const char* name) { return *skeleton->findBone(name); }

    // The order of these members matters: they are destroyed in reverse, so the skeleton goes
    // before the data it refers to, and the data before the atlas it was read with.
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
};

void expectPoint(float x, float y, float ex, float ey, const char* what) {
    EXPECT_NEAR(x, ex, kEps) << what;
    EXPECT_NEAR(y, ey, kEps) << what;
}

}  // namespace

// root (100, 50); body 20 up, turned 90; head at the body's tip, turned back; arm 20 along
// the body and 10 to its right, x scale 2 with a 30 degree y shear; hand 10 along the arm.
TEST_F(SkeletonPose, SetupWorldTransformsMatchHandComputedValues) {
    struct Row {
        const char* bone;
        float x, y, rotation, scaleX, scaleY;
    };
    // The body's 90 degree turn makes its local x point up, so the head, 40 along it, sits at 70 +
    // 40 = 110. The hand is 10 along the arm, but the arm's x scale of 2 makes that 20: 90 + 20 =
    // 110. It also takes over the scale.
    const Row rows[] = {
        {"root", 100, 50, 0, 1, 1},
        {"body", 100, 70, 90, 1, 1},
        {"head", 100, 110, 0, 1, 1},
        {"arm", 110, 90, 90, 2, 1},
        {"hand", 110, 110, 90, 2, 1},
    };
    for (const Row& r : rows) {
        const Bone& b = bone(r.bone);
        expectPoint(b.getWorldX(), b.getWorldY(), r.x, r.y, r.bone);
        EXPECT_NEAR(b.getWorldRotationX(), r.rotation, 1e-3) << r.bone;
        EXPECT_NEAR(b.getWorldScaleX(), r.scaleX, kEps) << r.bone;
        EXPECT_NEAR(b.getWorldScaleY(), r.scaleY, kEps) << r.bone;
    }
    // The arm's y axis leans 30 degrees off its x axis (shear): world (-sqrt3/2, -1/2).
    const Bone& arm = bone("arm");
    // A and C hold the world direction of the local x axis, B and D that of the local y axis. The
    // y axis lies at 90 + 90 + 30 = 210 degrees, reported as -150, which gives B = cos 210 and D =
    // sin 210.
    EXPECT_NEAR(arm.getA(), 0, kEps);
    EXPECT_NEAR(arm.getB(), -kSqrt3 / 2, kEps);
    EXPECT_NEAR(arm.getC(), 2, kEps);
    EXPECT_NEAR(arm.getD(), -0.5f, kEps);
    EXPECT_NEAR(arm.getWorldRotationY(), -150, 1e-3);
    // The point follows the y axis alone: 110 + 10 * (-sqrt3 / 2) and 90 + 10 * (-1/2) = 85.
    // Converting back has to undo the shear and the scale as well as the turn.
    Vec2 p = arm.localToWorld(Vec2(0, 10));
    expectPoint(p.x, p.y, 110 - 5 * kSqrt3, 85, "arm local (0, 10)");
    Vec2 back = arm.worldToLocal(p);
    expectPoint(back.x, back.y, 0, 10, "worldToLocal");
}

TEST_F(SkeletonPose, LocalChangesAndSkeletonOffsetMoveTheWorld) {
    // With the body flat, the head is 40 to the right of it: 100 + 5 + 40 = 145 at height 70. Its
    // own local turn of -90 is no longer cancelled by the body and shows in the world.
    bone("body").rotation = 0;
    skeleton->x = 5;
    skeleton->updateWorldTransform();
    expectPoint(bone("head").getWorldX(), bone("head").getWorldY(), 145, 70, "head after body turn");
    EXPECT_NEAR(bone("head").getWorldRotationX(), -90, 1e-3);
    // The offset is a field of the skeleton, not of a bone, so the test resets it by hand next to
    // the bones.
    skeleton->x = 0;
    skeleton->setBonesToSetupPose();
    skeleton->updateWorldTransform();
    expectPoint(bone("head").getWorldX(), bone("head").getWorldY(), 100, 110, "head in setup");
}

TEST_F(SkeletonPose, InheritFlagsLimitWhatAChildTakesFromItsParent) {
    SkeletonJson reader(*atlas);
    auto flags = reader.readSkeletonData(R"({"bones":[
        {"name":"root","rotation":90,"scaleX":2,"scaleY":2},
        {"name":"keep","parent":"root","x":1,"rotation":10},
        {"name":"norot","parent":"root","x":1,"rotation":10,"inheritRotation":false},
        {"name":"noscale","parent":"root","x":1,"rotation":10,"inheritScale":false},
        {"name":"none","parent":"root","x":1,"rotation":10,"transform":"onlyTranslation"}]})");
    ASSERT_NE(flags, nullptr) << reader.getError();
    Skeleton s(*flags);
    s.updateWorldTransform();
    // The flags do not touch the translation: x = 1 goes through the parent's turn of 90 and scale
    // of 2 and ends at (0, 2) for all four children.
    for (const char* name : {"keep", "norot", "noscale", "none"})
        expectPoint(s.findBone(name)->getWorldX(), s.findBone(name)->getWorldY(), 0, 2, name);
    // A child that takes the rotation has 90 + 10 = 100 degrees; one that does not keeps its own
    // 10. Without the parent's scale the axes have length 1 instead of 2.
    EXPECT_NEAR(s.findBone("keep")->getWorldRotationX(), 100, 1e-3);
    EXPECT_NEAR(s.findBone("norot")->getWorldRotationX(), 10, 1e-3);
    EXPECT_NEAR(s.findBone("noscale")->getWorldRotationX(), 100, 1e-3);
    EXPECT_NEAR(s.findBone("noscale")->getWorldScaleX(), 1, kEps);
    EXPECT_NEAR(s.findBone("none")->getWorldRotationX(), 10, 1e-3);
    EXPECT_NEAR(s.findBone("none")->getWorldScaleY(), 1, kEps);
}

TEST_F(SkeletonPose, AttachmentWorldVertices) {
    // Body region: 8 x 40 centred 20 along the body, turned back upright.
    auto* body = static_cast<RegionAttachment*>(skeleton->findSlot("body")->getAttachment());
    ASSERT_NE(body, nullptr);
    float quad[8];
    // The eight floats are x and y of four corners, addressed by the corner constants. The centre,
    // 20 along the upright body, is (100, 90), so half of 8 x 40 on either side gives 96 to 104
    // and 70 to 110.
    body->computeWorldVertices(*skeleton->findSlot("body"), quad);
    expectPoint(quad[RegionAttachment::BLX], quad[RegionAttachment::BLY], 96, 70, "body bottom-left");
    expectPoint(quad[RegionAttachment::URX], quad[RegionAttachment::URY], 104, 110, "body upper-right");
    EXPECT_FLOAT_EQ(body->uvs[RegionAttachment::BLY], 0.5f);
    EXPECT_FLOAT_EQ(body->uvs[RegionAttachment::URX], 0.25f);

    // Arm mesh: (0, -2) and (10, 2) in the sheared, scaled arm space.
    Slot& armSlot = *skeleton->findSlot("arm");
    auto* arm = static_cast<MeshAttachment*>(armSlot.getAttachment());
    // The buffer is sized from the mesh, two floats to a vertex, so vertex i starts at index 2 *
    // i.
    std::vector<float> v(static_cast<size_t>(arm->getWorldVerticesLength()));
    arm->computeWorldVertices(*skeleton, armSlot, v.data());
    // Vertex 0, local (0, -2), lands at 110 + 2 * sqrt3 / 2 and 90 + 2 * 1/2 = 91. Vertex 2, local
    // (10, 2), goes up 10 * 2 along the scaled x axis and back 1 along y: 90 + 20 - 1 = 109.
    expectPoint(v[0], v[1], 110 + kSqrt3, 91, "arm vertex 0");
    expectPoint(v[4], v[5], 110 - kSqrt3, 109, "arm vertex 2");

    // Weighted hand (red skin): the middle vertex is half arm, half hand.
    ASSERT_TRUE(skeleton->setSkin("red"));
    Slot& handSlot = *skeleton->findSlot("hand");
    auto* hand = static_cast<MeshAttachment*>(handSlot.getAttachment());
    ASSERT_EQ(hand->getType(), AttachmentType::Mesh);
    // Six floats make room for the three hand vertices. Zeroing them removes the arm's results, so
    // a vertex that is not written cannot pass on old values.
    v.assign(6, 0);
    hand->computeWorldVertices(*skeleton, handSlot, v.data());
    expectPoint(v[0], v[1], 110, 110, "hand vertex 0");
    expectPoint(v[2], v[3], 110 - 2 * kSqrt3, 108, "hand vertex 1");
    expectPoint(v[4], v[5], 110, 118, "hand vertex 2");
}

TEST_F(SkeletonPose, RegionOffsetsHonourStrippedWhitespaceAndRotation) {
    ASSERT_TRUE(skeleton->setSkin("red"));
    // head-red: 8x8 pixels of a 10x10 original, 1 pixel in; attachment 8x8 at (0, 4).
    auto* red = static_cast<RegionAttachment*>(skeleton->findSlot("head")->getAttachment());
    ASSERT_EQ(red->getName(), "head-red");
    // The 10 original pixels are stretched over 8 units, 0.8 a pixel. The stripped pixel moves the
    // left edge from -4 to -3.2, and the 8 packed pixels cover 6.4 units, ending at 3.2.
    EXPECT_NEAR(red->offset[RegionAttachment::BLX], -4 + 0.8f, kEps);
    EXPECT_NEAR(red->offset[RegionAttachment::BLY], 0 + 0.8f, kEps);
    EXPECT_NEAR(red->offset[RegionAttachment::URX], -4 + 0.8f + 6.4f, kEps);

    ASSERT_TRUE(skeleton->setSkin("blue"));
    auto* blue = static_cast<RegionAttachment*>(skeleton->findSlot("head")->getAttachment());
    const AtlasRegion* r = atlas->findRegion("head-blue");
    // Packed turned: the picture's upper-left corner is the packed rectangle's lower-left.
    EXPECT_FLOAT_EQ(blue->uvs[RegionAttachment::ULX], r->u);
    EXPECT_FLOAT_EQ(blue->uvs[RegionAttachment::ULY], r->v2);
    EXPECT_FLOAT_EQ(blue->uvs[RegionAttachment::URX], r->u);
    EXPECT_FLOAT_EQ(blue->uvs[RegionAttachment::URY], r->v);
}

TEST_F(SkeletonPose, SkinsAndAttachmentsByName) {
    Slot& head = *skeleton->findSlot("head");
    Slot& hand = *skeleton->findSlot("hand");
    const Skin* def = data->getDefaultSkin();
    EXPECT_EQ(skeleton->getSkin(), nullptr);
    // Skin entries are found by slot index and entry name; body is slot 0, arm 1 and head 2. The
    // entry name need not be the attachment's own name, as the red skin shows with "head-red".
    EXPECT_EQ(head.getAttachment(), def->getAttachment(2, "head"));

    // First skin: setup attachments come from it where it has them.
    ASSERT_TRUE(skeleton->setSkin("red"));
    EXPECT_EQ(head.getAttachment()->getName(), "head-red");
    EXPECT_EQ(hand.getAttachment()->getType(), AttachmentType::Mesh);
    // Attachments of the old skin are swapped; others stay.
    ASSERT_TRUE(skeleton->setSkin("blue"));
    EXPECT_EQ(head.getAttachment(), data->findSkin("blue")->getAttachment(2, "head"));
    EXPECT_EQ(hand.getAttachment()->getType(), AttachmentType::LinkedMesh);
    // The blue skin has an arm of its own, as the lookup further down proves, yet the slot keeps
    // the default one: it did not come from the red skin, so the change of skin leaves it alone.
    EXPECT_EQ(skeleton->findSlot("arm")->getAttachment(), def->getAttachment(1, "arm"));

    // A refused name must leave both the current skin and the attachments in the slots as they
    // were.
    for (const char* bad : {"", "green"}) {
        EXPECT_FALSE(skeleton->setSkin(std::string(bad))) << bad;
        EXPECT_EQ(skeleton->getSkin()->getName(), "blue") << bad;
        EXPECT_EQ(hand.getAttachment()->getType(), AttachmentType::LinkedMesh) << bad;
    }

    // Lookup: current skin first, then the default skin.
    EXPECT_EQ(skeleton->getAttachment("arm", "arm"), data->findSkin("blue")->getAttachment(1, "arm"));
    EXPECT_EQ(skeleton->getAttachment("body", "body"), def->getAttachment(0, "body"));
    EXPECT_EQ(skeleton->getAttachment("body", "nope"), nullptr);
    EXPECT_EQ(skeleton->getAttachment("nope", "body"), nullptr);

    // Emptying a slot counts as success. The failing calls below, with an attachment the slot does
    // not have or a slot that does not exist, leave the body's picture in place.
    EXPECT_TRUE(skeleton->setAttachment("body", ""));
    EXPECT_EQ(skeleton->findSlot("body")->getAttachment(), nullptr);
    EXPECT_TRUE(skeleton->setAttachment("body", "body"));
    EXPECT_NE(skeleton->findSlot("body")->getAttachment(), nullptr);
    EXPECT_FALSE(skeleton->setAttachment("body", "head"));
    EXPECT_FALSE(skeleton->setAttachment("nope", "body"));
    EXPECT_NE(skeleton->findSlot("body")->getAttachment(), nullptr);

    head.color.a = 0.5f;
    // The reset restores the colour and picks the setup attachment through the current skin, so
    // the head is the blue one and not the default.
    skeleton->setSlotsToSetupPose();
    EXPECT_FLOAT_EQ(head.color.a, 1);
    EXPECT_EQ(head.getAttachment(), data->findSkin("blue")->getAttachment(2, "head"));
}

// The hit box is the triangle (104, 70), (100, 110), (96, 70).
TEST_F(SkeletonPose, BoundsPolygonAndBox) {
    SkeletonBounds bounds;
    // The bounds are a snapshot of the pose at this call. The world transforms must be current
    // before it, and later changes need another update.
    bounds.update(*skeleton);
    ASSERT_EQ(bounds.getBoundingBoxes().size(), 1u);
    const auto* box = static_cast<const BoundingBoxAttachment*>(skeleton->findSlot("hitbox")->getAttachment());
    EXPECT_EQ(bounds.getBoundingBoxes()[0], box);
    EXPECT_NEAR(bounds.getMinX(), 96, kEps);
    EXPECT_NEAR(bounds.getMaxX(), 104, kEps);
    EXPECT_NEAR(bounds.getMinY(), 70, kEps);
    EXPECT_NEAR(bounds.getMaxY(), 110, kEps);

    struct Probe {
        float x, y;
        bool inBox, inPolygon;
    };
    // The triangle narrows towards the top: at height 105 it spans just 99.5 to 100.5, so (97,
    // 105) is in the box but outside the polygon. At height 72 it reaches 103.8, which still takes
    // in (103, 72).
    const Probe probes[] = {
        {100, 90, true, true}, {97, 105, true, false}, {103, 72, true, true}, {90, 90, false, false}, {100, 111, false, false},
    };
    const Polygon* polygon = bounds.getPolygon(box);
    ASSERT_NE(polygon, nullptr);
    for (const Probe& p : probes) {
        EXPECT_EQ(bounds.aabbContainsPoint(p.x, p.y), p.inBox) << p.x << "," << p.y;
        EXPECT_EQ(polygon->containsPoint(p.x, p.y), p.inPolygon) << p.x << "," << p.y;
        EXPECT_EQ(bounds.containsPoint(p.x, p.y), p.inPolygon ? box : nullptr) << p.x << "," << p.y;
    }
    // At height 90 the triangle spans 98 to 102, so the first segment crosses it and the
    // attachment is returned. The second ends at x = 95, left of the box's edge at 96.
    EXPECT_EQ(bounds.intersectsSegment(90, 90, 110, 90), box);
    EXPECT_EQ(bounds.intersectsSegment(90, 100, 95, 100), nullptr);
    EXPECT_TRUE(bounds.aabbIntersectsSegment(90, 100, 120, 100));
    EXPECT_FALSE(bounds.aabbIntersectsSegment(90, 100, 95, 120));

    // Hidden box: no polygon, nothing hits.
    skeleton->setAttachment("hitbox", "");
    bounds.update(*skeleton);
    EXPECT_EQ(bounds.getPolygon(box), nullptr);
    EXPECT_FALSE(bounds.aabbContainsPoint(100, 90));
    EXPECT_EQ(bounds.containsPoint(100, 90), nullptr);
}

TEST_F(SkeletonPose, ManySkeletonsShareOneDataObject) {
    Skeleton other(*data);
    // The second skeleton changes its own bone and updates itself; the first one's head must not
    // move, although both refer to the same data object.
    other.findBone("body")->rotation = 0;
    other.updateWorldTransform();
    EXPECT_NEAR(bone("head").getWorldY(), 110, kEps);
    EXPECT_EQ(&other.getData(), &skeleton->getData());
    EXPECT_EQ(other.getBones().size(), data->getBones().size());
    EXPECT_EQ(other.getDrawOrder().size(), data->getSlots().size());
}

// The toolkit's slot picture replacement: a generated one-region atlas, an attachment made
// through the loader outside any skin, placed like the one it replaces.
TEST_F(SkeletonPose, GeneratedRegionImitatesTheAttachmentItReplaces) {
    Slot& slot = *skeleton->findSlot("head");
    const auto* old = static_cast<const RegionAttachment*>(slot.getAttachment());
    ASSERT_NE(old, nullptr);
    for (bool flipped : {false, true}) {
        // The flipped variant states a negative original height and an offset of -50. With an
        // attachment height h the scale is h / -50, so the offset puts the bottom edge h higher,
        // at the old top, and the 50 pixels run down from there to the old bottom.
        std::string text = std::string("\nimage.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nkqattachment\n") +
                           "  rotate: false\n  xy: 0, 0\n  size: 100.000000, 50.000000\n" +
                           (flipped ? "  orig: 100.000000, -50.000000\n  offset: 0, -50.000000\n" : "  orig: 100.000000, 50.000000\n  offset: 0, 0\n") +
                           "  index: -1\n";
        AtlasTextureLoader loader;
        // No image is read; the page merely needs a size. It equals the region's 100 x 50, which
        // is why the right edge gets u = 1.
        loader.load = [](AtlasPage& page, const std::string&) {
            page.width = 100;
            page.height = 50;
            return true;
        };
        auto generated = Atlas::createFromText(text.data(), text.size(), "", loader);
        ASSERT_NE(generated, nullptr);
        AtlasAttachmentLoader attachments(*generated);
        std::string error;
        auto made = attachments.newAttachment(nullptr, AttachmentType::Region, "kqattachment", "kqattachment", &error);
        ASSERT_NE(made, nullptr) << error;
        auto* region = static_cast<RegionAttachment*>(made.get());
        region->x = old->x;
        region->y = old->y;
        region->scaleX = old->scaleX;
        region->scaleY = old->scaleY;
        region->rotation = old->rotation;
        region->width = old->width;
        region->height = old->height;
        // The corner offsets are derived from the position, scale, rotation and size copied above,
        // so this has to come after them.
        region->updateOffset();
        attachments.configureAttachment(*region);
        // Stretched over the old picture's place; flipped swaps top and bottom.
        EXPECT_NEAR(region->offset[RegionAttachment::BLX], old->offset[RegionAttachment::BLX], kEps);
        EXPECT_NEAR(region->offset[RegionAttachment::BLY], old->offset[flipped ? RegionAttachment::ULY : RegionAttachment::BLY], kEps);
        EXPECT_NEAR(region->offset[RegionAttachment::URY], old->offset[flipped ? RegionAttachment::BRY : RegionAttachment::URY], kEps);
        EXPECT_FLOAT_EQ(region->uvs[RegionAttachment::URX], 1);
        slot.setAttachment(region);
        EXPECT_EQ(slot.getAttachment(), region);
        // The generated attachment is owned by this loop pass and is freed at its end. Putting the
        // old one back keeps the slot from pointing to freed memory; the cast is needed because
        // old was taken as const.
        slot.setAttachment(const_cast<RegionAttachment*>(old));
    }
}
