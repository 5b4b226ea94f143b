// The physics world and its body-file loader: the body-file reader on a good file and on
// each kind of bad one, filters, replacing reads, bodies for framework nodes and the copy
// back to them, the grounds, a node destroyed under its body, and the debug drawer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "play/physics/gles_debug_draw.h"
#include "play/physics/physics_loader.h"
#include "play/physics/simple_box2d.h"
#include "play/utils/game_utils.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

namespace {

std::string bodyFile(const std::string& name) { return kqtest::fixture("play/physics/" + name); }

// Follows the loader's linked definitions from first to last; an unknown body gives an empty list.
// The pointers belong to the loader and must not be used after a reset or another read of the same
// file.
std::vector<const FixtureDef*> chain(const std::string& body) {
    std::vector<const FixtureDef*> out;
    const BodyDef* def = PhysicsLoader::getInstance()->getBodyDef(body);
    for (const FixtureDef* f = def ? def->fixtures : nullptr; f; f = f->next) out.push_back(f);
    return out;
}

// Box2D puts a new fixture at the head of the body's list, so inserting at the front turns the
// order round. The tests rely on this when they take a fixture by index.
std::vector<b2Fixture*> fixturesOf(b2Body* body) {
    std::vector<b2Fixture*> out;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) out.insert(out.begin(), f);  // creation order
    return out;
}

void expectNear(const b2Vec2& actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what;
}

// The loader is a singleton that keeps its definitions between calls, so it is reset before and
// after each test; otherwise one test's bodies would show up in the next one's counts.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PhysicsLoader::getInstance()->reset();
        scene = kqtest::runScene();
    }
    void TearDown() override { PhysicsLoader::getInstance()->reset(); }

    // Makes a sprite of 64 x 32 px, which is 2 x 1 m at 32 px a metre. The parent, or the scene
    // when none is given, holds the reference that keeps it alive after the autorelease pool is
    // cleared.
    KQSprite* sprite(const Vec2& position, Node* parent = nullptr) {
        KQSprite* s = KQSprite::create();
        s->setContentSize(engine::Size(64, 32));
        s->setPosition(position);
        (parent ? parent : scene)->addChild(s);
        return s;
    }

    engine::Scene* scene = nullptr;
};

TEST_F(PhysicsTest, BodyFileBecomesFixtureChainsWithTruncatedFiltersAndAnchors) {
    PhysicsLoader* loader = PhysicsLoader::getInstance();
    loader->addShapesWithFile(bodyFile("bodies.plist"));
    EXPECT_FLOAT_EQ(loader->getPtmRatio(), 32);
    ASSERT_EQ(loader->getBodyDefs().size(), 2u);

    // Two polygons of one fixture, then the circle; the CHAIN fixture adds nothing.
    std::vector<const FixtureDef*> bg = chain("bg01_1");
    ASSERT_EQ(bg.size(), 3u);
    auto* triangle = static_cast<const b2PolygonShape*>(bg[0]->fixture.shape);
    ASSERT_EQ(triangle->m_type, b2Shape::e_polygon);
    EXPECT_EQ(triangle->m_count, 3);
    std::vector<b2Vec2> corners(triangle->m_vertices, triangle->m_vertices + 3);
    // The file's pixels divided by 32: (-32, 0), (32, 0) and (0, 64) become these three. Box2D may
    // store the corners of a polygon in another order, so each is searched for rather than
    // compared by index.
    for (const b2Vec2& want : {b2Vec2(-1, 0), b2Vec2(1, 0), b2Vec2(0, 2)}) {
        bool found = false;
        for (const b2Vec2& v : corners) found = found || (std::fabs(v.x - want.x) < 1e-5f && std::fabs(v.y - want.y) < 1e-5f);
        EXPECT_TRUE(found) << want.x << "," << want.y;
    }
    EXPECT_EQ(static_cast<const b2PolygonShape*>(bg[1]->fixture.shape)->m_count, 4);
    for (int i : {0, 1}) {
        // Only the low 16 bits survive: 65538 is 65536 + 2 and leaves 2, 131071 is 0x1FFFF and
        // leaves 0xFFFF, and 65535 has all 16 bits set, which reads as -1 when signed.
        const b2FixtureDef& d = bg[i]->fixture;
        EXPECT_EQ(d.filter.categoryBits, 2) << "65538 in 16 bits";
        EXPECT_EQ(d.filter.maskBits, 0xFFFF) << "131071 in 16 bits";
        EXPECT_EQ(d.filter.groupIndex, -1) << "65535 as a signed 16-bit group";
        EXPECT_FLOAT_EQ(d.density, 2);
        EXPECT_FLOAT_EQ(d.friction, 0.5f);
        EXPECT_FLOAT_EQ(d.restitution, 0.25f);
        EXPECT_TRUE(d.isSensor);
        EXPECT_EQ(d.userData.pointer, 0u);
        EXPECT_EQ(bg[i]->callbackData, 0) << "absent callback value";
    }
    auto* circle = static_cast<const b2CircleShape*>(bg[2]->fixture.shape);
    ASSERT_EQ(circle->m_type, b2Shape::e_circle);
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    expectNear(circle->m_p, 1, -0.5f, "circle centre");
    EXPECT_EQ(bg[2]->callbackData, 7);
    EXPECT_EQ(bg[2]->fixture.filter.groupIndex, -2);
    EXPECT_FALSE(bg[2]->fixture.isSensor);

    EXPECT_EQ(loader->getAnchorPointForShape("bg01_1"), Vec2(0.5f, 0.25f));
    EXPECT_EQ(loader->getAnchorPointForShape("dady_03"), Vec2(0.5f, 0.5f));
    // An unknown name gives (0, 0), which differs from the centre anchor (0.5, 0.5) of a known
    // body such as dady_03.
    EXPECT_EQ(loader->getAnchorPointForShape("nobody"), Vec2::ZERO);
    EXPECT_EQ(chain("dady_03").size(), 1u);
}

// One bad file and what must remain after reading it. The two counts are separate because a body
// can be stored with an empty chain, as when its fixtures entry is not an array: 1 body, 0
// fixtures.
struct BadFile {
    const char* file;
    size_t bodies;          // definitions stored
    size_t fixtures;        // fixtures of "body"
    const char* logged;     // a piece of the log line
};

TEST_F(PhysicsTest, BadBodyFilesAddOnlyWhatIsSoundAndSayWhy) {
    const BadFile cases[] = {
        {"bad_polygons.plist", 1, 1, "polygon skipped"},  // 9 points, collinear, welded, 2 points, huge, not a list
        {"no_ptm.plist", 0, 0, "ptm_ratio"},
        {"zero_ptm.plist", 0, 0, "ptm_ratio"},
        {"negative_ptm.plist", 0, 0, "ptm_ratio"},
        {"no_metadata.plist", 0, 0, "metadata"},
        {"bodies_not_map.plist", 0, 0, "bodies"},
        {"fixtures_not_array.plist", 1, 0, "fixtures"},
        {"empty_fixtures.plist", 1, 0, "circle skipped"},
        {"truncated.plist", 0, 0, "cannot read"},
        {"missing.plist", 0, 0, "cannot read"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        // Reset for each row, since definitions left by the row before would be counted again. The
        // log capture also lives for one row, so a message from an earlier file cannot satisfy
        // this one.
        PhysicsLoader::getInstance()->reset();
        kqtest::LogCapture log;
        PhysicsLoader::getInstance()->addShapesWithFile(bodyFile(c.file));
        EXPECT_EQ(PhysicsLoader::getInstance()->getBodyDefs().size(), c.bodies);
        EXPECT_EQ(chain("body").size(), c.fixtures);
        EXPECT_TRUE(log.contains(c.logged, "KQUtils"));
    }
    // The one sound polygon of the bad file is the last triangle, as written.
    PhysicsLoader::getInstance()->addShapesWithFile(bodyFile("bad_polygons.plist"));
    auto* kept = static_cast<const b2PolygonShape*>(chain("body")[0]->fixture.shape);
    EXPECT_EQ(kept->m_count, 3);
}

TEST_F(PhysicsTest, SecondReadReplacesAndFilterOverrideIsKept) {
    PhysicsLoader* loader = PhysicsLoader::getInstance();
    loader->addShapesWithFile(bodyFile("bodies.plist"));
    const FixtureDef* first = chain("dady_03")[0];
    loader->addShapesWithFile(bodyFile("bodies.plist"));
    EXPECT_EQ(loader->getBodyDefs().size(), 2u);
    EXPECT_EQ(chain("dady_03").size(), 1u);
    (void)first;  // freed by the second read; ASan sees any use of it

    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    // The filter passed here is written into the stored definitions as well as the new fixtures:
    // category 2 and group -1 from the file become 1 and 0. A later body made from the same shape
    // gets the new values too.
    loader->addFixturesToBody(body, "bg01_1", 1, 0xFFFF, 0);
    std::vector<b2Fixture*> made = fixturesOf(body);
    ASSERT_EQ(made.size(), 3u);
    for (b2Fixture* f : made) {
        EXPECT_EQ(f->GetFilterData().categoryBits, 1);
        EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
        EXPECT_EQ(f->GetFilterData().groupIndex, 0);
    }
    for (const FixtureDef* f : chain("bg01_1")) EXPECT_EQ(f->fixture.filter.categoryBits, 1) << "stored";
    b2Body* other = world.CreateBody(&def);
    // Takes the filter from the stored definitions, which by now hold the override.
    loader->addFixturesToBodyWithFilter(other, "bg01_1");
    EXPECT_EQ(fixturesOf(other)[0]->GetFilterData().maskBits, 0xFFFF);
    // An unknown name adds nothing, so the body keeps its three fixtures.
    loader->addFixturesToBody(other, "nobody", 1, 1, 1);
    EXPECT_EQ(fixturesOf(other).size(), 3u);
}

TEST_F(PhysicsTest, BodyTakesTheNodesWorldPositionAndGivesItBack) {
    Node* parent = Node::create();
    // Moved, scaled and turned, the parent makes local and world positions differ, so a conversion
    // left out in either direction would show.
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setRotation(30);
    scene->addChild(parent);
    const Vec2 local = parent->convertToNodeSpace(Vec2(320, 160));
    KQSprite* node = sprite(local, parent);

    auto box = SimpleBox2d::creatSimpleBox2d(engine::Rect(0, 0, 10, 10), false, 0);
    // Without gravity the body stays where it was put, and the updates below test the copy back
    // alone.
    box->setBox2dGravity(b2Vec2(0, 0));
    b2Body* body = box->addBodyByPlist(node, b2_dynamicBody, bodyFile("bodies.plist"), "dady_03", 0);
    ASSERT_NE(body, nullptr);
    // World position (320, 160) px at 32 px a metre.
    expectNear(body->GetPosition(), 10, 5, "metres");
    EXPECT_EQ(node->getUserData(), body);
    // Node and body point at each other. The body holds the address of the KQBase part, which need
    // not equal the sprite's own address, so code reading it back must cast to KQBase* first.
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(static_cast<KQBase*>(node)));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // The file's one fixture, then the 1 m square.
    std::vector<b2Fixture*> made = fixturesOf(body);
    ASSERT_EQ(made.size(), 2u);
    auto* square = static_cast<b2PolygonShape*>(made[1]->GetShape());
    EXPECT_EQ(square->m_count, 4);
    // Box2D's SetAsBox lists the corners from the lower left counterclockwise, so index 2 is the
    // upper right one, half a metre out each way.
    expectNear(square->m_vertices[2], 0.5f, 0.5f, "square corner");
    EXPECT_FLOAT_EQ(made[1]->GetRestitution(), 1);

    for (int i = 0; i < 3; ++i) box->update(1.0f / 60);
    Vec2 world = parent->convertToWorldSpace(node->getPosition());
    EXPECT_NEAR(world.x, 320, 1e-2f);
    EXPECT_NEAR(world.y, 160, 1e-2f);

    body->SetTransform(body->GetPosition(), static_cast<float>(M_PI / 2));
    // A step of zero time still copies the transform to the node. Box2D's angle is in radians
    // counterclockwise and the node's in degrees clockwise, so a quarter turn arrives as -90.
    box->update(0);
    EXPECT_NEAR(node->getRotation(), -90, 1e-3f);

    // An unknown shape still makes the body: the square alone, anchor (0, 0).
    KQSprite* stranger = sprite(Vec2(0, 0));
    b2Body* lone = box->addBodyByPlist(stranger, b2_dynamicBody, bodyFile("bodies.plist"), "nobody", 0);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(fixturesOf(lone).size(), 1u);
    EXPECT_EQ(stranger->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(box->addBodyByPlist(Node::create(), b2_dynamicBody, bodyFile("bodies.plist"), "dady_03", 0), nullptr)
        << "a node without the touch mix-in";
}

TEST_F(PhysicsTest, RingAndRectangleGroundsAreEdgeOutlines) {
    // A centre of (320, 160) px and a radius of 64 px become (10, 5) and 2 m. Sixteen edges of
    // 22.5 degrees, 0.3926991 rad, go round it.
    auto ring = SimpleBox2d::creatSimpleBox2d(Vec2(320, 160), 64);
    std::vector<b2Fixture*> edges = fixturesOf(ring->getBodyGround());
    ASSERT_EQ(edges.size(), 16u);
    // The cast is valid only for edge fixtures, which is why the ring loop asserts the type before
    // using it.
    auto edge = [](b2Fixture* f) { return static_cast<b2EdgeShape*>(f->GetShape()); };
    for (size_t k = 0; k < 16; ++k) {
        ASSERT_EQ(edges[k]->GetType(), b2Shape::e_edge);
        const float a = static_cast<float>(k) * 0.3926991f;
        expectNear(edge(edges[k])->m_vertex1, 10 + 2 * std::cos(a), 5 + 2 * std::sin(a), "ring start");
        EXPECT_FALSE(edge(edges[k])->m_oneSided);
    }
    // The last edge ends where the first begins, at 10 + 2 = 12; a gap here would let bodies out.
    expectNear(edge(edges[15])->m_vertex2, 12, 5, "the ring closes");
    EXPECT_EQ(ring->getBodyGround()->GetType(), b2_staticBody);

    // 64 x 32 turned 90 degrees clockwise about its centre (32, 16): (0, 0) goes to (16, 48).
    auto rect = SimpleBox2d::creatSimpleBox2d(engine::Rect(0, 0, 64, 32), true, 90);
    edges = fixturesOf(rect->getBodyGround());
    ASSERT_EQ(edges.size(), 4u);
    // From the centre (32, 16), corner (0, 0) lies at (-32, -16). A clockwise quarter turn maps
    // (x, y) to (y, -x), giving (-16, 32), so the corner lands on (16, 48) px, or (0.5, 1.5) m.
    // Corner (64, 0) goes to (16, -16) in the same way.
    expectNear(edge(edges[0])->m_vertex1, 0.5f, 1.5f, "turned corner");
    expectNear(edge(edges[0])->m_vertex2, 0.5f, -0.5f, "next turned corner");
    expectNear(edge(edges[3])->m_vertex2, 0.5f, 1.5f, "the outline closes");
    // With the flag false, or with a radius of 0 on the next line, the ground body still exists
    // but has no edges.
    EXPECT_TRUE(fixturesOf(SimpleBox2d::creatSimpleBox2d(engine::Rect(0, 0, 64, 32), false, 0)->getBodyGround()).empty());
    EXPECT_TRUE(fixturesOf(SimpleBox2d::creatSimpleBox2d(Vec2(0, 0), 0)->getBodyGround()).empty());
}

TEST_F(PhysicsTest, BoxFallsOntoTheGroundAndItsNodeFollows) {
    auto box = SimpleBox2d::creatSimpleBox2d(engine::Rect(0, 0, 640, 320), true, 0);
    KQSprite* node = sprite(Vec2(320, 200));
    b2Body* body = box->addBoxBody(node, 0);
    ASSERT_EQ(fixturesOf(body).size(), 1u);
    for (int i = 0; i < 240; ++i) box->update(1.0f / 60);
    // The sprite is 32 px high, so its centre rests 16 px above the bottom edge at 0.
    EXPECT_NEAR(node->getPositionY(), 16, 1.0f) << "resting on the bottom edge";
    EXPECT_NEAR(node->getPositionX(), 320, 1.0f);
    EXPECT_LT(body->GetLinearVelocity().Length(), 0.5f);

    // Sizes of nothing make bodies without fixtures (Box2D's zero-area box has a NaN centre).
    KQSprite* flat = sprite(Vec2(10, 10));
    // Zero width with a real height: one empty side is enough to leave the fixture out.
    flat->setContentSize(engine::Size(0, 32));
    EXPECT_TRUE(fixturesOf(box->addBoxBody(flat, 0)).empty());
    flat->setContentSize(engine::Size(0, 0));
    EXPECT_TRUE(fixturesOf(box->addCircleBody(flat, 0, Vec2(0, 0))).empty());
    b2Body* round = box->addCircleBody(sprite(Vec2(10, 10)), 2, 0.5f, 0.1f, 0, 0.3f, 0.4f, 0.25f);
    ASSERT_EQ(fixturesOf(round).size(), 1u);
    EXPECT_FLOAT_EQ(fixturesOf(round)[0]->GetShape()->m_radius, 1) << "half of 64 px";
    // The sign is turned because the body counts angles the other way from the node.
    EXPECT_FLOAT_EQ(round->GetAngle(), -0.25f);
    EXPECT_FLOAT_EQ(round->GetAngularDamping(), 0.4f);
}

TEST_F(PhysicsTest, DestroyedNodeIsSkippedAndLiveNodesAreLetGo) {
    auto box = SimpleBox2d::creatSimpleBox2d(engine::Rect(0, 0, 640, 320), true, 0);
    KQSprite* doomed = sprite(Vec2(100, 100));
    KQSprite* kept = sprite(Vec2(200, 100));
    b2Body* doomedBody = box->addBoxBody(doomed, 0);
    box->addBoxBody(kept, 0);
    // The autorelease pool still holds a reference to each new node. Cleared here, it leaves the
    // parent as the last owner, so the removal below really frees the node; the count must be
    // taken after this.
    engine::AutoreleasePool::getInstance()->clear();
    const int alive = Node::aliveCount();
    doomed->removeFromParent();  // the last reference: freed now, its body stays in the world
    ASSERT_EQ(Node::aliveCount(), alive - 1);
    for (int i = 0; i < 5; ++i) box->update(1.0f / 60);
    // Updating does not clear the body's pointer, so a non-zero value is no proof that the node
    // still lives. It must not be followed without another check.
    EXPECT_NE(doomedBody->GetUserData().pointer, 0u);
    // The other node goes on falling, so a dead node does not end the copy loop early.
    EXPECT_LT(kept->getPositionY(), 100);

    Node* groundNode = Node::create();
    scene->addChild(groundNode);
    auto withGround = SimpleBox2d::creatSimpleBox2d(groundNode, bodyFile("bodies.plist"), "bg01_1");
    EXPECT_EQ(fixturesOf(withGround->getBodyGround()).size(), 3u);
    EXPECT_EQ(groundNode->getUserData(), withGround->getBodyGround());
    // Destroying the world clears the node's pointer to its body, which would otherwise dangle. It
    // also empties the shared loader, even though another world, box, is still alive; that world's
    // fixtures are its own and are not touched.
    withGround.reset();
    EXPECT_EQ(groundNode->getUserData(), nullptr);
    EXPECT_TRUE(PhysicsLoader::getInstance()->getBodyDefs().empty()) << "destroying resets the loader";

    // This world still holds the body of the destroyed node, so its destructor has to pass over
    // that one and still let go of the live node.
    box.reset();
    EXPECT_EQ(kept->getUserData(), nullptr);
}

TEST_F(PhysicsTest, SamplePackBodyFileBuildsTheGopherWorld) {
    // The pack's file is named by a relative path, so the search path must be set before it is
    // read.
    engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
    kqtest::LogCapture log;
    Node* ground = Node::create();
    scene->addChild(ground);
    auto box = SimpleBox2d::creatSimpleBox2d(ground, "game/box2d/p004.plist", "bg01_1");
    // The first maze: its frame of four walls and eight inner walls, one box each.
    EXPECT_EQ(fixturesOf(box->getBodyGround()).size(), 12u);
    for (const char* name : {"bg01_1", "bg01_2", "bg01_3", "dady_03"})
        EXPECT_NE(PhysicsLoader::getInstance()->getBodyDef(name), nullptr) << name;
    EXPECT_FALSE(log.contains("skipped")) << "every piece of the pack's file is sound";

    KQSprite* father = sprite(Vec2(300, 300));
    b2Body* body = box->addBodyByPlist(father, b2_dynamicBody, "game/box2d/p004.plist", "dady_03", 0);
    // One of the three is the 1 m square that addBodyByPlist() adds itself.
    ASSERT_EQ(fixturesOf(body).size(), 3u);
    // Kept upright, the square reaches 16 px below the centre at all times. If it could turn, a
    // corner would reach about 22.6 px and the lowest point would vary.
    body->SetFixedRotation(true);
    // The 1 m square centred on the body reaches 16 px below his feet, and with its
    // restitution of 1 he keeps bouncing on the floor (the frame's bottom wall, top at 40 px).
    float lowest = 1e9f;
    for (int i = 0; i < 240; ++i) {
        box->update(1.0f / 60);
        // He does not come to rest, so the lowest height over all 240 steps is compared, not the
        // last one.
        lowest = std::min(lowest, father->getPositionY());
    }
    EXPECT_NEAR(lowest, 40 + 16, 3.0f);
}

TEST_F(PhysicsTest, PolygonPointListsComeAsStoredAndAreAppended) {
    // One list is there beforehand, to show that the call appends: 1 + 4 = 5 at the end.
    std::vector<std::vector<Vec2>> lists = {{Vec2(1, 1)}};
    GameUtils::getPhysicalVec2WithFile(bodyFile("bodies.plist"), lists);
    // Every polygon of every fixture that has "polygons" (the CHAIN one too), in pixels, in
    // file order within a body; the circle has none. Bodies come in the engine map's order.
    const std::vector<std::vector<Vec2>> expected = {
        {Vec2(-32, 0), Vec2(32, 0), Vec2(0, 64)},
        {Vec2(0, 0), Vec2(64, 0), Vec2(64, 32), Vec2(0, 32)},
        {Vec2(0, 0), Vec2(32, 0), Vec2(0, 32)},
        {Vec2(-16, -16), Vec2(16, -16), Vec2(16, 16), Vec2(-16, 16)},
    };
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0], std::vector<Vec2>{Vec2(1, 1)}) << "appended after what was there";
    // The order of the bodies is left open, so the new lists are compared in any order. The checks
    // that follow then hold the three polygons of bg01_1 to their order in the file.
    EXPECT_TRUE(std::is_permutation(lists.begin() + 1, lists.end(), expected.begin(), expected.end()));
    auto bg = std::find(lists.begin(), lists.end(), expected[0]);
    ASSERT_TRUE(bg + 2 < lists.end());
    EXPECT_EQ(bg[1], expected[1]);
    EXPECT_EQ(bg[2], expected[2]);
    // Files that cannot be read or have the wrong structure must leave the list as it was.
    for (const char* bad : {"bodies_not_map.plist", "fixtures_not_array.plist", "truncated.plist", "missing.plist"}) {
        std::vector<std::vector<Vec2>> none;
        GameUtils::getPhysicalVec2WithFile(bodyFile(bad), none);
        EXPECT_TRUE(none.empty()) << bad;
    }
}

TEST_F(PhysicsTest, DebugDrawerQueuesOneCommandAndDrawsASolidBoxAtItsRatio) {
    ASSERT_NE(kqtest::makeGLContext(64, 64), nullptr);
    engine::Renderer* renderer = engine::Renderer::getInstance();
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.position.Set(1, 1);
    // At 32 px a metre this square, centred on (1, 1) m, covers 16 to 48 px in both directions.
    // One sample below is taken at its centre and three outside it.
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    world.CreateBody(&def)->CreateFixture(&square, 0);

    GLESDebugDraw drawer(32);
    drawer.SetFlags(b2Draw::e_shapeBit);
    renderer->setRecording(true);
    // Recording and counters are cleared just before the draw, so the numbers below belong to this
    // drawer alone.
    renderer->clearRecorded();
    renderer->clearDrawStats();
    drawer.draw(&world, 7, renderer, engine::Mat4::IDENTITY);
    // draw() only queues the command; the world is drawn when the renderer runs it here, so the
    // world and the drawer must live until then.
    renderer->render();
    ASSERT_EQ(renderer->recorded().size(), 1u);
    EXPECT_EQ(renderer->recorded()[0]->getType(), engine::RenderCommand::Type::Custom);
    EXPECT_FLOAT_EQ(renderer->recorded()[0]->getGlobalZOrder(), 7);
    EXPECT_EQ(renderer->getDrawnBatches(), 2u) << "fill and outline";

    // Box2D's static colour (0.5, 0.9, 0.5): inside at half strength blended at 0.5 over black.
    kqtest::Pixels px = kqtest::readScreen();
    // Red is 0.5 halved for the fill and halved again by the blend, 0.125 x 255 = 32; green is 0.9
    // x 0.25 x 255 = 57. Alpha is 0.5 x 0.5 + 1 x 0.5 = 0.75, or 191.
    const struct {
        int x, y;
        engine::Color4B colour;
    } pixels[] = {{32, 32, engine::Color4B(32, 57, 32, 191)}, {8, 8, engine::Color4B(0, 0, 0, 255)},
                  {56, 32, engine::Color4B(0, 0, 0, 255)}, {32, 56, engine::Color4B(0, 0, 0, 255)}};
    for (const auto& p : pixels)
        EXPECT_TRUE(kqtest::near(px.at(p.x, p.y), p.colour, 3))
            << p.x << "," << p.y << ": " << kqtest::describe(px.at(p.x, p.y));
    EXPECT_FLOAT_EQ(smoothstep(0.5f), 0.5f);
    // The curve is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(smoothstep(0.25f), 0.15625f);
}

}  // namespace
