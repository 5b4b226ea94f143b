// The 3D model node: models read from OBJ and glTF, boxes, rays and cameras, the hit test of
// KQSprite3D, its animations and debug cube, and the line buffer of DrawNode3D.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/event/app_events.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/model3d/aabb.h"
#include "engine/model3d/animate3d.h"
#include "engine/model3d/animation3d.h"
#include "engine/model3d/camera.h"
#include "engine/model3d/model_data.h"
#include "engine/model3d/obb.h"
#include "engine/model3d/ray.h"
#include "engine/model3d/sprite3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "toolkit/model3d/draw_node_3d.h"
#include "toolkit/model3d/kq_sprite_3d.h"

using engine::AABB;
using engine::Camera;
using engine::Vec2;
using engine::Vec3;

namespace {

// An absolute tolerance, suited to values of a few units. Checks on screen coordinates or on times
// summed over many frames pass or use a looser one (1e-3 or 1e-2), because rounding grows with the
// size of the numbers.
constexpr float kEps = 1e-4f;

// EXPECT rather than ASSERT, so one wrong axis does not hide the other two. gtest reports a
// failure at the line in this helper, not at the caller, so a caller that loops needs a
// SCOPED_TRACE to tell its rounds apart.
void expectVec3(const Vec3& got, const Vec3& want, float eps = kEps) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The director, the autorelease pool and the model cache are shared by the whole process, so a
// test that runs scenes or loads models belongs in this fixture, which empties them afterwards.
class Model3D : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets the tests name fixture models by bare file name, such as "cube.obj".
        engine::FileUtils::getInstance()->addSearchPath(kqtest::fixture("model3d"), true);
    }
    void TearDown() override {
        // The scene lets go of its nodes first, then the pool drops what still waits in it, and
        // the cached models those nodes shared go last. The next test then reads its files afresh.
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
        engine::ModelData::purgeCache();
    }
    // Steps one frame before returning, so callers start with a director that has already run the
    // scene. The frame drains the pool; the plain pointer stays good because the director holds
    // the running scene.
    static engine::Scene* runScene() {
        auto* scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        kqtest::step();
        return scene;
    }
    static engine::Touch* touchAt(const Vec2& p) {
        auto* touch = new engine::Touch();
        // The pool takes over the reference from new, so the touch lives until the next drain,
        // which a stepped frame brings about. A test that uses it across frames must hold it in a
        // RefPtr.
        touch->autorelease();
        touch->setTouchInfo(1, p);
        return touch;
    }
};

}  // namespace

// ---- models ----

TEST_F(Model3D, ObjAndGltfLoadWithTheirMeshesNodesAndAnimations) {
    engine::ModelData* cube = engine::ModelData::getOrLoad("cube.obj");
    ASSERT_NE(cube, nullptr);
    // ASSERT, because the next line indexes the vector: an EXPECT would report the wrong size and
    // then read past the end.
    ASSERT_EQ(cube->getMeshes().size(), 1u);
    const engine::MeshData& mesh = cube->getMeshes()[0];
    EXPECT_EQ(mesh.indices.size(), 36u) << "six quads in twelve triangles";
    EXPECT_EQ(mesh.texCoords.size(), mesh.positions.size());
    expectVec3(mesh.aabb._min, Vec3(-0.5f, -0.5f, -0.5f));
    expectVec3(mesh.aabb._max, Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(cube->getAnimations().empty());
    EXPECT_EQ(engine::ModelData::getOrLoad("cube.obj"), cube) << "cached by path";

    engine::ModelData* box = engine::ModelData::getOrLoad("box_move.gltf");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getMeshes().size(), 1u);
    EXPECT_EQ(box->getMeshes()[0].indices.size(), 36u);
    EXPECT_GE(box->getNodeIndex("box"), 0);
    ASSERT_EQ(box->getAnimations().size(), 1u);
    const engine::AnimationData* move = box->getAnimation("move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(box->getAnimation(""), move) << "the first clip is the default";
    EXPECT_EQ(box->getAnimation("jump"), nullptr);
    EXPECT_NEAR(move->duration, 1.0f, kEps);
    ASSERT_EQ(move->curves.size(), 1u);
    EXPECT_EQ(move->curves[0].nodeName, "box");
    ASSERT_EQ(move->curves[0].translations.size(), 2u);
    // A key is a pair of time and value. The second key sits at 1.0, the end of the clip, and its
    // value is the full move of 2 along x.
    EXPECT_NEAR(move->curves[0].translations[1].first, 1.0f, kEps);
    expectVec3(move->curves[0].translations[1].second, Vec3(2, 0, 0));
    // Halfway along, linearly.
    expectVec3(engine::Animation3D::sampleTranslation(move->curves[0], 0.25f, Vec3()), Vec3(0.5f, 0, 0));
    // Time past the last key is clamped, not wrapped: 7.0 gives the last value, x = 2. Inside the
    // clip the value is interpolated, so the call above at 0.25 gives 2 * 0.25 = 0.5.
    expectVec3(engine::Animation3D::sampleTranslation(move->curves[0], 7.0f, Vec3()), Vec3(2, 0, 0));
}

TEST_F(Model3D, MissingAndBrokenModelsGiveNull) {
    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("notes.obj"), "this is not a model\n");
    // The JSON stops inside the meshes array, so this file fails as unreadable JSON, while
    // notes.obj is readable text that holds no geometry.
    kqtest::writeFile(dir.file("broken.gltf"), "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [");
    // Made before the first load, since it has to be listening when the message is logged.
    kqtest::LogCapture log;
    EXPECT_EQ(engine::ModelData::getOrLoad("nothing.obj"), nullptr);
    EXPECT_TRUE(log.contains("no model file \"nothing.obj\"", "engine"));
    EXPECT_EQ(engine::ModelData::getOrLoad(dir.file("notes.obj")), nullptr);
    EXPECT_EQ(engine::ModelData::getOrLoad(dir.file("broken.gltf")), nullptr);
    EXPECT_EQ(engine::Sprite3D::create(dir.file("broken.gltf")), nullptr);
    EXPECT_EQ(KQSprite3D::create("nothing.obj", nullptr), nullptr);
    // cube.obj itself loads, as the first test shows; the null here comes from its having no clip
    // to play.
    EXPECT_EQ(engine::Animation3D::create("cube.obj"), nullptr) << "a model without clips";
    EXPECT_EQ(engine::ModelData::createFromMemory(nullptr, 0, "obj", ""), nullptr);
}

// Channels aimed at no node (as an extension aims them) animate nothing: they go, and so do
// the clips they leave empty, in text and in binary files. A scene of no nodes with such a
// channel reads as no model.
TEST_F(Model3D, ChannelsAimedAtNoNodeAreDropped) {
    // The count of dropped channels is kept as text because it is matched as part of the log line.
    // Each model comes as a text and as a binary file, and both must behave alike.
    struct Case {
        const char* file;
        const char* dropped;
        bool loads;
    };
    for (const Case& c : {Case{"untargeted_channels.gltf", "2", true}, Case{"untargeted_channels.glb", "2", true},
                          Case{"untargeted_channels_no_nodes.gltf", "1", false},
                          Case{"untargeted_channels_no_nodes.glb", "1", false}}) {
        SCOPED_TRACE(c.file);
        // A fresh capture for each round, so that a message logged for an earlier file cannot
        // satisfy the check for this one.
        kqtest::LogCapture log;
        engine::ModelData* model = engine::ModelData::getOrLoad(c.file);
        EXPECT_TRUE(log.contains(std::string(c.dropped) + " animation channels aimed at no node", "engine"));
        if (!c.loads) {
            EXPECT_EQ(model, nullptr);
            // The checks below dereference the model, so a file that reads as no model ends its
            // round here.
            continue;
        }
        ASSERT_NE(model, nullptr);
        // One clip is left: those emptied by the dropping are gone, while "move" keeps its curve
        // for the node "box" with both keys intact.
        ASSERT_EQ(model->getAnimations().size(), 1u);
        const engine::AnimationData* move = model->getAnimation("move");
        ASSERT_NE(move, nullptr);
        ASSERT_EQ(move->curves.size(), 1u);
        EXPECT_EQ(move->curves[0].nodeName, "box");
        ASSERT_EQ(move->curves[0].translations.size(), 2u);
        expectVec3(move->curves[0].translations[1].second, Vec3(2, 0, 0));
    }
}

// A binary file whose JSON or body chunk claims more bytes than the file holds is refused
// before a reader allocates what the chunk claims.
TEST_F(Model3D, BinaryFilesWhoseChunksRunPastTheirEndAreRefused) {
    // Binary glTF stores its integers little-endian. Building them by shifts gives the same bytes
    // on any host: le32(4) is 04 00 00 00.
    auto le32 = [](uint32_t v) {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((v >> shift) & 0xff);
        return bytes;
    };
    // A well-formed chunk: a length of 4, the type "JSON", then the four bytes "{}" and two spaces
    // that pad the body to a multiple of four.
    const std::string json = le32(4) + "JSON{}  ";
    // The first file's JSON chunk claims over 3.7 billion bytes and holds four. The second has a
    // good JSON chunk, then a body chunk with a huge length and no bytes at all. The explicit 4
    // keeps the zero byte of the "BIN" type, which a string built from the bare literal would
    // lose.
    for (const std::string& chunks : {le32(0xe0000594u) + "JSON{}  ", json + le32(0xf0000000u) + std::string("BIN\0", 4)}) {
        // The header's total length is true: 12 bytes of header plus the chunks, 24 for the first
        // file and 32 for the second. Only the chunk's own length is wrong, so the refusal must
        // come from checking that.
        const std::string file = "glTF" + le32(2) + le32(static_cast<uint32_t>(12 + chunks.size())) + chunks;
        kqtest::LogCapture log;
        EXPECT_EQ(engine::ModelData::createFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "glb", ""),
                  nullptr);
        EXPECT_TRUE(log.contains("a binary glTF chunk runs past the end of the file", "engine"));
    }
}

TEST_F(Model3D, MaterialImagesAreReadOnlyFromTheModelsFolder) {
    kqtest::TempDir dir;
    const std::string cube = kqtest::readFile(kqtest::fixture("model3d/cube.obj"));
    // Two by two pixels of four bytes each, opaque red.
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(red, sizeof red, 2, 2, false));
    ASSERT_TRUE(image.saveToFile(dir.file("red.png")));
    kqtest::writeFile(dir.file("red.mtl"), "newmtl red\nmap_Kd red.png\n");
    // The two material lines go before the cube's own text, so its faces fall under the material
    // "red".
    kqtest::writeFile(dir.file("inside.obj"), "mtllib red.mtl\nusemtl red\n" + cube);
    ASSERT_TRUE(engine::FileUtils::getInstance()->createDirectory(dir.file("sub")));
    // The library named here does exist one folder up, so the empty texture path checked below
    // means it was refused, not that it was missing.
    kqtest::writeFile(dir.file("sub/outside.obj"), "mtllib ../red.mtl\nusemtl red\n" + cube);

    engine::ModelData* inside = engine::ModelData::getOrLoad(dir.file("inside.obj"));
    ASSERT_NE(inside, nullptr);
    ASSERT_EQ(inside->getMeshes().size(), 1u);
    EXPECT_EQ(inside->getMeshes()[0].texturePath, "red.png");
    // Making a texture needs a GL context. Where none can be made, this part is skipped and the
    // checks on the parsed data still run.
    if (kqtest::makeGLContext(4, 4)) {
        engine::Sprite3D* sprite = engine::Sprite3D::create(dir.file("inside.obj"));
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->getMeshByIndex(0)->getTexture(), nullptr) << "the material's image next to the model";
    }

    // A material library outside the model's folder is not read; the model still loads.
    engine::ModelData* outside = engine::ModelData::getOrLoad(dir.file("sub/outside.obj"));
    ASSERT_NE(outside, nullptr);
    ASSERT_EQ(outside->getMeshes().size(), 1u);
    EXPECT_EQ(outside->getMeshes()[0].texturePath, "");
}

// The OBJ reader: a mesh per object and material, fans for polygons, relative indices,
// and faces that name no vertex of the file dropped.
TEST_F(Model3D, ObjMeshesFollowObjectsAndMaterials) {
    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("two.mtl"), "newmtl red\nmap_Kd red.png\nnewmtl blue\nmap_Kd blue.png\n");
    kqtest::writeFile(dir.file("thing.obj"),
                      "mtllib two.mtl\no thing\n"
                      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvt 1 1\n"
                      "usemtl red\n"
                      "f 1/1 2/2 3/2 4/1\n"  // a quad: two triangles over four corners
                      "f 1 2 99\n"           // a vertex the file does not have
                      "f -5 -4 -1\n"         // relative: 1 2 5, without texture corners
                      "usemtl blue\nf 1 2 5\nl 1 2\np 3\n");
    engine::ModelData* model = engine::ModelData::getOrLoad(dir.file("thing.obj"));
    ASSERT_NE(model, nullptr);
    const int thing = model->getNodeIndex("thing");
    // Index 0 is the root node, so an object of the file has to come after it, with the root as
    // its parent.
    ASSERT_GT(thing, 0);
    EXPECT_EQ(model->getNodes()[static_cast<size_t>(thing)].parent, 0);
    ASSERT_EQ(model->getMeshes().size(), 2u);
    const engine::MeshData& red = model->getMeshes()[0];
    EXPECT_EQ(red.texturePath, "red.png");
    EXPECT_EQ(red.node, thing);
    // The quad's corners become vertices 0 to 3 and fan out from the first: 0 1 2 and 0 2 3. The
    // face naming vertex 99 adds nothing. The relative face means vertices 1, 2 and 5 and gets new
    // entries 4 to 6, because a corner without a texture coordinate is not the same corner as 1/1
    // or 2/2. That makes 4 + 3 = 7 positions.
    EXPECT_EQ(red.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    ASSERT_EQ(red.positions.size(), 7u);
    ASSERT_EQ(red.texCoords.size(), 7u);
    // The reader turns v over, as OBJ counts it from the bottom: "vt 0 0" becomes (0, 1) and "vt 1
    // 1" becomes (1, 0). A corner that names no coordinate gets a plain (0, 0), which is not
    // turned over.
    EXPECT_FLOAT_EQ(red.texCoords[0].v, 1.0f) << "v = 0 is the top of the image";
    EXPECT_FLOAT_EQ(red.texCoords[1].u, 1.0f);
    EXPECT_FLOAT_EQ(red.texCoords[1].v, 0.0f);
    EXPECT_FLOAT_EQ(red.texCoords[4].v, 0.0f) << "no texture corner: (0, 0)";
    expectVec3(red.positions[6], Vec3(0, 0, 1));
    expectVec3(red.aabb._min, Vec3(0, 0, 0));
    expectVec3(red.aabb._max, Vec3(1, 1, 1));
    const engine::MeshData& blue = model->getMeshes()[1];
    EXPECT_EQ(blue.texturePath, "blue.png");
    // The "l" and "p" lines under the blue material form no triangles, so only the three corners
    // of its one face are counted.
    EXPECT_EQ(blue.indices.size(), 3u);

    // More corners than 16-bit indices reach make a second mesh of the same object.
    std::string big = "o big\n";
    // 22000 triangles with three corners of their own make 66000 vertices, more than the 65536
    // values a 16-bit index can take, so one mesh cannot hold them.
    const int triangles = 22000;
    for (int i = 0; i < triangles * 3; ++i) big += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 0; i < triangles; ++i)
        big += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
    kqtest::writeFile(dir.file("big.obj"), big);
    engine::ModelData* large = engine::ModelData::getOrLoad(dir.file("big.obj"));
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(large->getMeshes().size(), 2u);
    size_t indices = 0;
    for (const engine::MeshData& mesh : large->getMeshes()) {
        EXPECT_LE(mesh.positions.size(), 65535u);
        // Each mesh numbers its vertices from its own start, so an index must stay below that
        // mesh's vertex count, not the object's. ASSERT stops at the first bad index instead of
        // reporting thousands.
        for (uint16_t index : mesh.indices) ASSERT_LT(index, mesh.positions.size());
        indices += mesh.indices.size();
    }
    // The sum over both meshes is the full 66000, so no triangle was lost or doubled where the
    // object was split.
    EXPECT_EQ(indices, static_cast<size_t>(triangles) * 3);
}

// Inputs that crashed or leaked in an earlier reader (kept in the fuzz corpus) read as no
// model, under any name; formats other than OBJ and glTF are not read at all.
TEST_F(Model3D, HostileFilesReadAsNoModel) {
    kqtest::TempDir dir;
    const std::string corpus = std::string(KQ_SOURCE_DIR) + "/fuzz/corpus/model3d_fuzz/";
    std::vector<std::string> files = engine::FileUtils::getInstance()->listFiles(corpus);
    // Without this check a missing or empty corpus folder would let the loop below pass with next
    // to nothing tested.
    ASSERT_GE(files.size(), 4u);
    // A well-formed STL triangle, which must be turned down for its format rather than for any
    // damage.
    files.push_back(dir.file("solid.stl"));
    kqtest::writeFile(files.back(),
                      "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                      "endloop\nendfacet\nendsolid s\n");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = kqtest::readFile(file);
        // The same bytes are tried under several extensions, so neither the choice of reader by
        // name nor a look at the contents may let them through.
        for (const char* extension : {"obj", "gltf", "stl", "model"}) {
            const std::string copy = dir.file(std::string("copy.") + extension);
            kqtest::writeFile(copy, bytes);
            EXPECT_EQ(engine::ModelData::getOrLoad(copy), nullptr) << extension;
            // The copies reuse the same paths for the next file. The cache is keyed by path, so it
            // is emptied to make each load read the new bytes.
            engine::ModelData::purgeCache();
        }
    }
}

// ---- boxes, rays, cameras ----

TEST(Geometry3D, BoxCornersComeFrontFaceFirst) {
    // The three half sides differ, so a mix-up of axes would show.
    AABB box(Vec3(-1, -2, -3), Vec3(1, 2, 3));
    Vec3 c[8];
    box.getCorners(c);
    // Corners 0 to 3 go round the face at the largest z from its top left, down first; 4 to 7 go
    // round the far face from its top right. Corners joined along z therefore have indices that
    // add up to 7: 0 and 7, 1 and 6, 2 and 5, 3 and 4. The debug cube draws its edges from this
    // order.
    const Vec3 want[8] = {{-1, 2, 3},  {-1, -2, 3}, {1, -2, 3}, {1, 2, 3},
                          {1, 2, -3},  {1, -2, -3}, {-1, -2, -3}, {-1, 2, -3}};
    for (int i = 0; i < 8; ++i) expectVec3(c[i], want[i]);

    engine::OBB obb(box);
    // The matrices act from right to left: scale, turn, move. Corner (-1, 2, 3) becomes (-2, 2,
    // 3), then (-2, -2, 3), then (8, -2, 3).
    obb.transform(engine::Mat4::translation(10, 0, 0) * engine::Mat4::rotationZ(engine::kPi / 2) *
                  engine::Mat4::scale(2, 1, 1));
    Vec3 o[8];
    obb.getCorners(o);
    expectVec3(o[0], Vec3(10 - 2, -2, 3));  // (-1, 2, 3): x doubled, then a quarter turn
    // The doubled x side, half length 2, points along y after the quarter turn. The box thus ends
    // at y = 2, between the two points tried.
    EXPECT_TRUE(obb.containPoint(Vec3(10, 1.9f, 0)));
    EXPECT_FALSE(obb.containPoint(Vec3(10, 2.1f, 0)));
    // A default box is empty and neutral to merging, so a union can start from it without taking
    // in the origin by accident.
    AABB empty;
    EXPECT_TRUE(empty.isEmpty());
    empty.merge(box);
    EXPECT_EQ(empty, box);
}

TEST(Geometry3D, RaysAgainstBoxes) {
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    engine::OBB turned(box);
    // Turned by 45 degrees, the box shows a diamond whose points lie at the square root of 2,
    // about 1.414, on the x and y axes. A point is inside while |x| + |y| stays below that.
    turned.transform(engine::Mat4::rotationZ(engine::kPi / 4));
    struct Case {
        const char* what;
        Vec3 origin, direction;
        bool hitsBox, hitsTurned;
        float distance;  // to the box, when it is hit
    };
    // At (1.2, 0) the ray misses the box but meets the diamond, as 1.2 < 1.414; at (0.9, 0.9) it
    // is the other way round, as 1.8 > 1.414. The slanted ray reaches the box at (-1, 0, 1), four
    // units along x and four along z, so its distance is the root of 32. That is a true length
    // although the direction given is not of unit length. A ray that starts inside reports 0.
    const Case cases[] = {
        {"straight down the middle", {0, 0, 10}, {0, 0, -1}, true, true, 9},
        {"beside it", {1.2f, 0, 10}, {0, 0, -1}, false, true, 0},
        {"in the box's corner, outside the turned one", {0.9f, 0.9f, 10}, {0, 0, -1}, true, false, 9},
        {"pointing away", {0, 0, 10}, {0, 0, 1}, false, false, 0},
        {"from inside", {0, 0, 0}, {1, 0, 0}, true, true, 0},
        {"slanted", {-5, 0, 5}, {1, 0, -1}, true, true, std::sqrt(32.0f)},
    };
    for (const Case& c : cases) {
        const engine::Ray ray(c.origin, c.direction);
        float d = -1;
        EXPECT_EQ(ray.intersects(box, &d), c.hitsBox) << c.what;
        // The distance means something only on a hit, so it is left unchecked for a miss.
        if (c.hitsBox) {
            EXPECT_NEAR(d, c.distance, 1e-4f) << c.what;
        }
        EXPECT_EQ(ray.intersects(turned), c.hitsTurned) << c.what;
    }
    EXPECT_FALSE(engine::Ray(Vec3(), Vec3(0, 0, -1)).intersects(AABB())) << "an empty box";
}

TEST_F(Model3D, CamerasUnprojectWhatTheyProject) {
    // Twice as wide as high, matching the camera's aspect of 2.
    const engine::Size view(200, 100);
    Camera* perspective = Camera::createPerspective(60, 2, 1, 1000);
    ASSERT_NE(perspective, nullptr);
    perspective->setPosition3D(Vec3(0, 0, 50));
    perspective->lookAt(Vec3(0, 0, 0));
    const Vec2 centre = perspective->project(view, Vec3(0, 0, 0));
    EXPECT_NEAR(centre.x, 100, 1e-3f);
    EXPECT_NEAR(centre.y, 50, 1e-3f);
    const Vec3 p(7, -3, 5);
    const Vec2 s = perspective->project(view, p);
    Vec3 nearPoint, farPoint;
    // The z of a screen point picks the depth: 0 for the near plane, 1 for the far one.
    const Vec3 nearScreen(s.x, s.y, 0), farScreen(s.x, s.y, 1);
    ASSERT_TRUE(perspective->unproject(view, &nearScreen, &nearPoint));
    ASSERT_TRUE(perspective->unproject(view, &farScreen, &farPoint));
    // p lies on the ray from the near point to the far point.
    const Vec3 dir = (farPoint - nearPoint).getNormalized();
    const Vec3 toP = p - nearPoint;
    // Drops p onto the ray and asks for p itself back. The tolerance is loose because the far
    // point lies about 1000 units away.
    expectVec3(nearPoint + dir * toP.dot(dir), p, 1e-2f);
    EXPECT_NEAR(nearPoint.z, 49, 1e-3f) << "depth 0 is the near plane, 1 in front of the eye";

    Vec3 untouched(1, 2, 3);
    // An empty view gives no screen to map from: the call fails and leaves its output as it was.
    EXPECT_FALSE(perspective->unproject(engine::Size(0, 0), &nearScreen, &untouched));
    expectVec3(untouched, Vec3(1, 2, 3));
    // A field of view of zero and a width of zero span no volume, so no camera is made.
    EXPECT_EQ(Camera::createPerspective(0, 1, 1, 10), nullptr);
    EXPECT_EQ(Camera::createOrthographic(0, 10, -1, 1), nullptr);

    // Has to come before runScene(), as the default camera belongs to the running scene.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr) << "no scene runs yet";
    runScene();
    Camera* def = Camera::getDefaultCamera();
    ASSERT_NE(def, nullptr);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // Screen points count y downwards from the top, the world counts it upwards, so y = 0 on
    // screen comes back as the window's height.
    const Vec3 topLeft(0, 0, 0.5f);
    Vec3 world;
    ASSERT_TRUE(def->unproject(win, &topLeft, &world));
    EXPECT_NEAR(world.x, 0, 1e-2f);
    EXPECT_NEAR(world.y, win.height, 1e-2f) << "the default camera sees what the director draws";
}

TEST(Foreground, TheEventReachesItsListeners) {
    int heard = 0;
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    auto* listener = dispatcher->addCustomEventListener("event_come_to_foreground", [&](engine::EventCustom*) { ++heard; });
    engine::postComeToForeground();
    // Checked without stepping a frame: the event reaches its listeners inside the post call.
    EXPECT_EQ(heard, 1);
    // The listener holds a reference to the local counter, and the dispatcher outlives this test,
    // so it must be taken off before returning.
    dispatcher->removeEventListener(listener);
}

// ---- the hit test ----

TEST_F(Model3D, HitTestCastsTheTouchThroughTheTurnedBox) {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // A perspective camera placed so that the plane z = 0 looks as the 2D scene does.
    const float eyeZ = win.height / 2 / std::tan(engine::degreesToRadians(30));
    // Held by the test: the frames run below drain the pool.
    engine::RefPtr<Camera> perspective = Camera::createPerspective(60, win.width / win.height, 1, eyeZ * 3);
    ASSERT_NE(perspective, nullptr);
    perspective->setPosition3D(Vec3(win.width / 2, win.height / 2, eyeZ));
    perspective->lookAt(Vec3(win.width / 2, win.height / 2, 0));
    engine::RefPtr<Camera> flat = Camera::createOrthographic(win.width, win.height, -1024, 1024);

    // The cameras are plain pointers here; the RefPtrs above keep them alive for the whole table.
    struct Case {
        const char* what;
        const char* model;
        Camera* camera;
        bool sceneRuns;
        float rotation;    // 2D, degrees clockwise
        Vec3 rotation3D;   // about x and y
        float scaleX;
        Vec2 touch;
        bool hits;
    };
    // The node: scale 100 at (400, 300), so the unturned box spans 350..450 x 250..350.
    const Case cases[] = {
        {"centre, flat camera", "cube.obj", flat, true, 0, {}, 100, {400, 300}, true},
        {"centre, perspective camera", "cube.obj", perspective, true, 0, {}, 100, {400, 300}, true},
        {"edge, perspective camera", "cube.obj", perspective, true, 0, {}, 100, {448, 252}, true},
        {"outside the box", "cube.obj", flat, true, 0, {}, 100, {460, 300}, false},
        {"turned: inside the turned box only", "cube.obj", flat, true, 45, {}, 100, {460, 300}, true},
        {"turned: inside the unturned box only", "cube.obj", flat, true, 45, {}, 100, {445, 345}, false},
        {"outside the silhouette, inside the box", "wedge.obj", flat, true, 0, {}, 100, {440, 340}, true},
        {"no camera: the running scene's", "cube.obj", nullptr, true, 0, {}, 100, {400, 300}, true},
        {"no camera and no scene", "cube.obj", nullptr, false, 0, {}, 100, {400, 300}, false},
        {"stretched along x", "cube.obj", flat, true, 0, {}, 200, {480, 300}, true},
        {"stretched along x, turned about y", "cube.obj", flat, true, 0, {0, 90, 0}, 200, {480, 300}, false},
    };
    for (const Case& c : cases) {
        if (c.sceneRuns)
            runScene();
        else
            engine::Director::getInstance()->reset();
        KQSprite3D* sprite = KQSprite3D::create(c.model, c.camera);
        ASSERT_NE(sprite, nullptr) << c.what;
        sprite->setScale(100);
        // After setScale(), which sets all axes and would overwrite it.
        sprite->setScaleX(c.scaleX);
        sprite->setPosition(400, 300);
        sprite->setRotation3D(Vec3(c.rotation3D.x, c.rotation3D.y, c.rotation));
        // The sprite is never added to a scene, so the test works from the node's own transform.
        // The touch comes from the pool and is used before another frame can drain it.
        EXPECT_EQ(sprite->containsTouchLocation(touchAt(c.touch)), c.hits) << c.what;
    }
}

TEST_F(Model3D, CustomTouchBoxReplacesTheModelsUntilCancelled) {
    engine::Scene* scene = runScene();
    KQSprite3D* sprite = KQSprite3D::create("cube.obj", nullptr);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(100);
    sprite->setPosition(400, 300);
    scene->addChild(sprite);
    // The cube spans 350..450 along x, so 530 misses it. The custom box below spans 200..600 and
    // takes it in.
    engine::RefPtr<engine::Touch> beside = touchAt(Vec2(530, 300));  // outlives the frames below
    EXPECT_FALSE(sprite->containsTouchLocation(beside));

    const AABB wide(Vec3(-2, -0.5f, -0.5f), Vec3(2, 0.5f, 0.5f));
    sprite->setCustomizeTouchAABB(wide);
    EXPECT_TRUE(sprite->isCustomizeTouchAABBSet());
    EXPECT_EQ(sprite->getTouchAABB(), wide);
    EXPECT_TRUE(sprite->containsTouchLocation(beside));

    sprite->setDebugDrawEnabled(true);
    // The debug lines are redrawn by the per-frame step, so the buffer can be read only after one.
    // The hit test needs no such wait.
    kqtest::step();
    DrawNode3D* debug = sprite->getDebugDrawNode();
    ASSERT_NE(debug, nullptr);
    // Each edge is a separate line with two vertices of its own. The eight edges of the two faces
    // fill 0 to 15, and the four joins between the faces start at 16. The vertices are in the
    // model's own space, so they equal the box's corners without the scale of 100.
    ASSERT_EQ(debug->getVertexCount(), 24) << "twelve edges";
    Vec3 corners[8];
    wide.getCorners(corners);
    expectVec3(debug->getVertices()[0].vertices, corners[0]);
    expectVec3(debug->getVertices()[1].vertices, corners[1]);
    expectVec3(debug->getVertices()[16].vertices, corners[0]);  // the first join: 0 to 7
    expectVec3(debug->getVertices()[17].vertices, corners[7]);
    const engine::Color4B green = debug->getVertices()[0].colors;
    EXPECT_TRUE(green.r == 0 && green.g == 255 && green.b == 0 && green.a == 255);

    sprite->cancelCustomizeTouchAABB();
    EXPECT_FALSE(sprite->containsTouchLocation(beside));
    // The hit test above already follows the cancelling; the drawn cube follows with the next
    // frame.
    kqtest::step();
    expectVec3(debug->getVertices()[0].vertices, Vec3(-0.5f, 0.5f, 0.5f));  // the model's box again

    // Only visible meshes count.
    sprite->getMeshByIndex(0)->setVisible(false);
    // With its single mesh hidden the model has an empty box, which no ray meets, not even one
    // through its centre.
    EXPECT_TRUE(sprite->getTouchAABB().isEmpty());
    EXPECT_FALSE(sprite->containsTouchLocation(touchAt(Vec2(400, 300))));
}

TEST_F(Model3D, TappingAModelRunsItsClick) {
    engine::Scene* scene = runScene();
    KQSprite3D* sprite = KQSprite3D::create("cube.obj", nullptr);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(100);
    sprite->setPosition(400, 300);
    int clicks = 0;
    sprite->setOnClick([&](engine::Node*, KQTouchEvent*) { ++clicks; });
    scene->addChild(sprite);
    kqtest::step();
    // The first tap lies inside the cube's 350..450 by 250..350, the second to its right, so one
    // click is expected.
    kqtest::tap(Vec2(420, 280));
    kqtest::tap(Vec2(600, 280));
    EXPECT_EQ(clicks, 1);
}

// ---- the node's own operations ----

TEST_F(Model3D, CreationSizesRectanglesAndClones) {
    engine::Scene* scene = runScene();
    auto* parent = engine::Node::create();
    parent->setPosition(100, 50);
    scene->addChild(parent);
    KQSprite3D* sprite = KQSprite3D::create("cube.obj", nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getKQInstanceType(), KQ_INSTANCE_SPRITE3D);
    EXPECT_EQ(sprite->getModelFileName(), "cube.obj");
    EXPECT_EQ(sprite->getModelTextureFileName(), "");
    EXPECT_NEAR(sprite->getContentSize().width, 1, kEps) << "the 2D bounding box at creation";
    sprite->setScale(20);
    sprite->setPosition(30, 40);
    parent->addChild(sprite);
    const engine::Rect box = sprite->getBoundingBox();
    // In the parent's space. The model's origin is its centre, so the left edge is 30 - 20 / 2 =
    // 20.
    EXPECT_NEAR(box.origin.x, 20, kEps);
    EXPECT_NEAR(box.size.width, 20, kEps);
    EXPECT_NEAR(sprite->getContentScaleSize().height, 20, kEps);
    const engine::Rect world = sprite->getContentRectInWorld();
    // The parent's position is added: 100 + 20 = 120, and 50 + 40 - 10 = 80.
    EXPECT_NEAR(world.origin.x, 120, kEps);
    EXPECT_NEAR(world.origin.y, 80, kEps);
    const engine::Rect inNode = sprite->getContentRectInNode();
    // In the node's own space neither scale nor position counts, so the cube's raw -0.5 and 1 come
    // back.
    EXPECT_NEAR(inNode.origin.x, -0.5f, kEps);
    EXPECT_NEAR(inNode.size.width, 1, kEps);

    Camera* camera = Camera::createOrthographic(10, 10, -1, 1);
    // Set before cloning, so the null camera of the copy below shows that it is not carried over,
    // unlike the opacity, colour and moving flag.
    sprite->setCamera3d(camera);
    sprite->setOpacity(120);
    sprite->setColor(engine::Color3B(10, 20, 30));
    sprite->setMoveAble(true);
    auto* copy = dynamic_cast<KQSprite3D*>(sprite->clone(true, true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getModelFileName(), "cube.obj");
    EXPECT_EQ(copy->getCamera3d(), nullptr) << "a clone has no camera";
    EXPECT_EQ(copy->getOpacity(), 120);
    EXPECT_EQ(copy->getColor(), engine::Color3B(10, 20, 30));
    EXPECT_TRUE(copy->isMoveAble());
    EXPECT_EQ(copy->getModelData(), sprite->getModelData()) << "one copy of the model";

    // The mix-in's image operations do nothing for a model.
    sprite->unloadSpriteTexture();
    sprite->loadSpriteTexture(false);
    EXPECT_EQ(sprite->getMeshCount(), 1u);
}

TEST_F(Model3D, SetCamera3dReplacesADifferentCameraAndKeepsTheSame) {
    Camera* first = Camera::createOrthographic(10, 10, -1, 1);
    Camera* second = Camera::createOrthographic(20, 20, -1, 1);
    // The test takes references of its own, so both cameras survive the draining of the pool and
    // their counts can be read after the node is gone.
    first->retain();
    second->retain();
    engine::AutoreleasePool::getInstance()->clear();
    // Read after the drain, so the pool's pending release does not blur it. It serves for both
    // cameras, since they were made and retained alike.
    const unsigned base = first->getReferenceCount();
    {
        KQSprite3D* sprite = KQSprite3D::create("cube.obj", first);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getCamera3d(), first);
        EXPECT_EQ(first->getReferenceCount(), base + 1);
        sprite->setCamera3d(first);
        EXPECT_EQ(first->getReferenceCount(), base + 1) << "the same camera: nothing changes";
        sprite->setCamera3d(second);
        EXPECT_EQ(sprite->getCamera3d(), second) << "another camera replaces the one set";
        EXPECT_EQ(first->getReferenceCount(), base);
        sprite->setCamera3d(nullptr);
        EXPECT_EQ(sprite->getCamera3d(), nullptr);
        // Set once more so that the node still holds a camera when it dies, which is what the last
        // count checks.
        sprite->setCamera3d(second);
        // The sprite was never added to a parent, so the pool's reference is the last one and
        // draining it destroys the node.
        engine::AutoreleasePool::getInstance()->clear();
    }
    EXPECT_EQ(second->getReferenceCount(), base) << "let go with the node";
    first->release();
    second->release();
}

TEST_F(Model3D, DebugDrawAddsAndRemovesItsNode) {
    engine::Scene* scene = runScene();
    KQSprite3D* sprite = KQSprite3D::create("cube.obj", nullptr);
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    EXPECT_FALSE(sprite->isDebugDrawEnabled());
    sprite->setDebugDrawEnabled(true);
    DrawNode3D* debug = sprite->getDebugDrawNode();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->getParent(), sprite);
    sprite->setDebugDrawEnabled(true);
    EXPECT_EQ(sprite->getChildrenCount(), 1u) << "unchanged state: nothing happens";
    // Switching off removes the node, so the pointer taken above must not be used from here on.
    sprite->setDebugDrawEnabled(false);
    EXPECT_EQ(sprite->getDebugDrawNode(), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    kqtest::step();  // the per-frame step stays and draws nothing
}

// ---- animation ----

namespace {

// The x of the box's centre: 0 at the clip's start, 2 at its end.
float boxX(KQSprite3D* sprite) { return sprite->getTouchAABB().getCenter().x; }

}  // namespace

TEST_F(Model3D, AnimationsLoopForeverOrTheirCount) {
    engine::Scene* scene = runScene();
    KQSprite3D* forever = KQSprite3D::create("box_move.gltf", nullptr);
    KQSprite3D* twice = KQSprite3D::create("box_move.gltf", nullptr);
    ASSERT_TRUE(forever && twice);
    scene->addChild(forever);
    scene->addChild(twice);
    // The numbers are the start, the length and the loop count, 0 meaning endless; the flag stops
    // the node's other actions. An empty file name, as in the next call, means the sprite's own
    // model.
    ASSERT_NE(forever->playAnimation(0, 1, 0, true), nullptr);
    ASSERT_NE(twice->playAnimation("", "move", 0, 1, 2, true), nullptr);
    kqtest::step(1, 0.1f);  // the first step of an action takes no time
    EXPECT_NEAR(boxX(twice), 0, 1e-3f);
    kqtest::step(5, 0.1f);  // 0.5 s
    EXPECT_NEAR(boxX(twice), 1, 1e-3f);
    EXPECT_NEAR(boxX(forever), 1, 1e-3f);
    kqtest::step(10, 0.1f);  // 1.5 s: the second round, halfway
    // 1.5 s into a clip of 1 s is 0.5 s into its second round, so x is again 2 * 0.5 = 1.
    EXPECT_NEAR(boxX(twice), 1, 1e-3f);
    EXPECT_EQ(twice->getNumberOfRunningActions(), 1u);
    kqtest::step(6, 0.1f);  // 2.1 s: done, on the last pose
    EXPECT_EQ(twice->getNumberOfRunningActions(), 0u);
    // The finished action is removed, but the pose stays where the clip ended instead of going
    // back to its start.
    EXPECT_NEAR(boxX(twice), 2, 1e-3f);
    kqtest::step(4, 0.1f);  // 2.5 s
    EXPECT_EQ(forever->getNumberOfRunningActions(), 1u) << "loops 0: forever";
    EXPECT_NEAR(boxX(forever), 1, 1e-3f);
}

TEST_F(Model3D, AnimationRangesAndMissingClips) {
    engine::Scene* scene = runScene();
    KQSprite3D* sprite = KQSprite3D::create("box_move.gltf", nullptr);
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    // A long action that serves as a marker: whether it still runs shows if a call stopped the
    // others.
    sprite->runAction(engine::DelayTime::create(10));

    kqtest::LogCapture log;
    EXPECT_EQ(sprite->playAnimation("", "jump", 0, 1, 1, true), nullptr);
    // The clip is looked up before anything is stopped, so a failed call leaves the node as it was
    // even with stopOthers set.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u) << "nothing run, nothing stopped";
    EXPECT_EQ(sprite->playAnimation("cube.obj", "", 0, 1, 1, true), nullptr) << "a file without clips";

    // From 0.5 s for 0.25 s: x from 1 to 1.5; the delay keeps running beside it.
    ASSERT_NE(sprite->playAnimation("box_move.gltf", "move", 0.5f, 0.25f, 1, false), nullptr);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 2u);
    kqtest::step(1, 0.05f);
    // The first step takes no time, so the box stands at the start of the range: 2 * 0.5 = 1.
    EXPECT_NEAR(boxX(sprite), 1, 1e-3f);
    kqtest::step(5, 0.05f);
    // Five steps of 0.05 s cover the 0.25 s of the range and end at 0.75 s in the clip: 2 * 0.75 =
    // 1.5. The action is then over and just the delay remains.
    EXPECT_NEAR(boxX(sprite), 1.5f, 1e-3f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);

    // stopOthers stops the delay; a range beyond the clip is cut at its end.
    ASSERT_NE(sprite->playAnimation(0.75f, 5, 1, true), nullptr);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1u);
    kqtest::step(1, 0.1f);
    // Three steps make 0.3 s, past the 0.25 s left between 0.75 and the clip's end, though 5 s
    // were asked for.
    kqtest::step(3, 0.1f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u) << "0.25 s left in the clip";
    EXPECT_NEAR(boxX(sprite), 2, 1e-3f);

    // Played backwards.
    engine::Animation3D* clip = engine::Animation3D::create("box_move.gltf", "move");
    ASSERT_NE(clip, nullptr);
    engine::Animate3D* back = engine::Animate3D::create(clip)->reverse();
    ASSERT_NE(back, nullptr);
    sprite->runAction(back);
    kqtest::step(1, 0.1f);
    // The reversed action starts on the last pose, x = 2, and after half a second has come back to
    // the middle, x = 1.
    EXPECT_NEAR(boxX(sprite), 2, 1e-3f);
    kqtest::step(5, 0.1f);
    EXPECT_NEAR(boxX(sprite), 1, 1e-3f);
}

// ---- DrawNode3D ----

TEST_F(Model3D, LineBufferGrowsByItsCapacity) {
    DrawNode3D* node = DrawNode3D::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getCapacity(), 512);
    for (int i = 0; i < 300; ++i)
        node->drawLine(Vec3(static_cast<float>(i), 0, 0), Vec3(static_cast<float>(i), 1, 0),
                       engine::Color4F(1, 0.5f, 0, 1));
    // Two vertices a line make 600, more than the first 512, so the buffer has grown once, by
    // another 512.
    EXPECT_EQ(node->getVertexCount(), 600);
    EXPECT_EQ(node->getCapacity(), 1024);
    expectVec3(node->getVertices()[599].vertices, Vec3(299, 1, 0));
    const engine::Color4B c = node->getVertices()[599].colors;
    // Colour parts are rounded, not cut off: 0.5 * 255 = 127.5 gives 128.
    EXPECT_TRUE(c.r == 255 && c.g == 128 && c.b == 0 && c.a == 255);
    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0);
    // Clearing drops the lines but keeps the room, so drawing as many again needs no growth.
    EXPECT_EQ(node->getCapacity(), 1024);
}

TEST_F(Model3D, ForegroundRebuildsTheBufferOnceKeepingTheLines) {
    ASSERT_NE(kqtest::attachScreen(64, 64, 64, 64), nullptr);
    engine::Scene* scene = runScene();
    DrawNode3D* node = DrawNode3D::create();
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    // The lines run up the 64 columns, at .5 to pass through pixel centres, and go round again
    // after 64. Some columns are thus drawn four or five times, which under additive blending
    // leaves full blue as it is.
    for (int i = 0; i < 300; ++i)
        node->drawLine(Vec3(0.5f + static_cast<float>(i % 64), 0, 0), Vec3(0.5f + static_cast<float>(i % 64), 64, 0),
                       engine::Color4F(0, 0, 1, 1));
    node->setBlendFunc(engine::BlendFunc::ADDITIVE);
    kqtest::step();
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Counted before the events, because rebuilding goes through the set-up again, and a listener
    // added there would make each later event do its work twice.
    const size_t listeners = dispatcher->getListenerCount();
    engine::postComeToForeground();
    engine::postComeToForeground();
    EXPECT_EQ(dispatcher->getListenerCount(), listeners) << "the set-up adds no second listener";
    EXPECT_EQ(node->getVertexCount(), 600);
    EXPECT_EQ(node->getCapacity(), 1024) << "the lines drawn so far keep their room";
    EXPECT_EQ(node->getBlendFunc(), engine::BlendFunc::ADDITIVE);

    auto* renderer = engine::Renderer::getInstance();
    // Resets the counters so that they cover the next frame alone; 600 vertices then means the
    // rebuilt buffer was really drawn.
    renderer->clearDrawStats();
    kqtest::step();
    EXPECT_GE(renderer->getDrawnVertices(), 600u);
    const kqtest::Pixels px = kqtest::readScreen();
    EXPECT_TRUE(kqtest::near(px.at(40, 20), engine::Color4B(0, 0, 255, 255))) << kqtest::describe(px.at(40, 20));
}

TEST_F(Model3D, ModelAndDebugCubeDrawAndSurviveTheForeground) {
    ASSERT_NE(kqtest::attachScreen(64, 64, 64, 64), nullptr);
    kqtest::TempDir dir;
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(red, sizeof red, 2, 2, false));
    ASSERT_TRUE(image.saveToFile(dir.file("red.png")));

    engine::Scene* scene = runScene();
    KQSprite3D* sprite = KQSprite3D::create("cube.obj", dir.file("red.png"), nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getModelTextureFileName(), dir.file("red.png"));
    sprite->setScale(20);
    // The half pixel puts the debug cube's lines at 12.5 and 52.5, right on the centres of pixels
    // 12 and 52, so the single-pixel checks below do not depend on how an edge is rounded.
    sprite->setPosition(32.5f, 32.5f);  // the cube: 22.5 .. 42.5
    sprite->setCustomizeTouchAABB(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));  // its cube: 12.5 .. 52.5
    sprite->setDebugDrawEnabled(true);
    scene->addChild(sprite);
    kqtest::step(2);

    // Four pixels tell the parts apart: the middle of the model, the left and a level edge of the
    // cube, and a point at 17 between the cube's line at 12.5 and the model's side at 22.5, where
    // the background must show. The same checks run before and after the foreground event, so
    // anything not restored shows up as a changed colour.
    auto check = [](const char* when) {
        const kqtest::Pixels px = kqtest::readScreen();
        const engine::Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), black(0, 0, 0, 255);
        EXPECT_TRUE(kqtest::near(px.at(32, 32), red)) << when << ": model " << kqtest::describe(px.at(32, 32));
        EXPECT_TRUE(kqtest::near(px.at(12, 32), green)) << when << ": cube " << kqtest::describe(px.at(12, 32));
        EXPECT_TRUE(kqtest::near(px.at(32, 52), green)) << when << ": cube " << kqtest::describe(px.at(32, 52));
        EXPECT_TRUE(kqtest::near(px.at(17, 32), black)) << when << ": between " << kqtest::describe(px.at(17, 32));
    };
    check("first frames");
    engine::postComeToForeground();
    kqtest::step();
    check("after the foreground");
}
