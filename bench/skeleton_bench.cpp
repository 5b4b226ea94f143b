// 200 figures of one 30-bone skeleton, all on one shared data object: the time of one frame.
// BM_SkeletonFrame200 is the runtime alone (update, pose, world transforms, the world
// vertices drawing needs); BM_SkeletonNodeFrame200 is a whole director frame of 200 nodes
// drawn on the headless GL context (update, visit, batching and GL draw).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/texture2d.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_json.h"

using namespace engine::skel;

namespace {

constexpr int kBones = 30;
constexpr int kInstances = 200;

// Packs the 30 parts as 32-pixel cells, eight to a row. Part 29 lands at x = 29 % 8 * 32 = 160, y
// = 29 / 8 * 32 = 96, so all four rows stay inside the 256x256 page that the text declares. The
// names part0 to part29 are the ones skeletonJson() attaches, so the two functions must change
// together.
std::string atlasText() {
    std::string text = "\nbench.png\nsize: 256,256\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (int i = 0; i < kBones; ++i)
        text += "part" + std::to_string(i) + "\n  xy: " + std::to_string(i % 8 * 32) + ", " + std::to_string(i / 8 * 32) +
                "\n  size: 32, 32\n";
    return text;
}

// A tree of bones (each bone's parent is (i - 1) / 2), one slot per bone, regions on even
// bones and meshes on odd ones; two animations keying every bone with eased rotations.
std::string skeletonJson() {
    std::string bones, slots, skin, walk, wave;
    // Parents are written before their children, since (i - 1) / 2 is below i for every bone but
    // the root: bone 29 hangs from bone 14. The root is the one without a parent key.
    for (int i = 0; i < kBones; ++i) {
        std::string n = std::to_string(i);
        if (i) bones += ",";
        bones += "{\"name\":\"b" + n + "\"" + (i ? ",\"parent\":\"b" + std::to_string((i - 1) / 2) + "\"" : "") +
                 ",\"length\":20,\"x\":" + (i ? "18" : "0") + ",\"rotation\":" + std::to_string(i * 7 % 40 - 20) + "}";
        if (i) slots += ",";
        slots += "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"part" + n + "\"}";
        if (i) skin += ",";
        if (i % 2 == 0) {
            skin += "\"s" + n + "\":{\"part" + n + "\":{\"x\":10,\"width\":32,\"height\":32}}";
        } else {
            // A mesh quad of four corners, from (0,-16) to (32,16), split into two triangles. It
            // has as many corners as a region but goes through the mesh path in worldVertices().
            skin += "\"s" + n + "\":{\"part" + n +
                    "\":{\"type\":\"mesh\",\"uvs\":[0,1,1,1,1,0,0,0],\"triangles\":[0,1,2,2,3,0],"
                    "\"vertices\":[0,-16,32,-16,32,16,0,16],\"hull\":4}}";
        }
        if (i) { walk += ","; wave += ","; }
        // Only the first rotate key carries a curve, so the swing to 15 degrees is eased and the
        // return is linear. This animation lasts 1 s and the other 1.5 s.
        walk += "\"b" + n + "\":{\"rotate\":[{\"time\":0,\"angle\":0,\"curve\":[0.25,0,0.75,1]},{\"time\":0.5,\"angle\":15},{\"time\":1,\"angle\":0}],"
                "\"translate\":[{\"time\":0,\"x\":0,\"y\":0},{\"time\":1,\"x\":2,\"y\":1}]}";
        wave += "\"b" + n + "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.75,\"angle\":-20},{\"time\":1.5,\"angle\":0}]}";
    }
    // The event has to be declared under the top-level events as well as keyed in walk, where it
    // falls at 0.5 s.
    return "{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"skins\":{\"default\":{" + skin +
           "}},\"events\":{\"step\":{}},\"animations\":{\"walk\":{\"bones\":{" + walk +
           "},\"events\":[{\"time\":0.5,\"name\":\"step\"}]},\"wave\":{\"bones\":{" + wave + "}}}}";
}

struct Figure {
    explicit Figure(const SkeletonData& data, const AnimationStateData& mixes) : skeleton(data), state(mixes) {}
    Skeleton skeleton;
    AnimationState state;
};

// Owns everything the figures share. Members are destroyed in reverse order, so the figures go
// before the mixes and data they were built from; keep the declarations in this order.
struct Scene {
    Scene() {
        std::string text = atlasText();
        atlas = Atlas::createFromText(text.data(), text.size(), "");
        SkeletonJson reader(*atlas);
        data = reader.readSkeletonData(skeletonJson());
        // A failed read leaves data null and figures empty; the benchmark tests data before it
        // uses the rest.
        if (!data) return;
        mixes = std::make_unique<AnimationStateData>(*data);
        mixes->setMix("walk", "wave", 0.2f);
        for (int i = 0; i < kInstances; ++i) {
            figures.push_back(std::make_unique<Figure>(*data, *mixes));
            figures.back()->state.setAnimation(0, i % 2 ? "walk" : "wave", true);
            // Spreads the figures from 0 to 1.99 s into their looping animations, so they are not
            // all posed at the same moment.
            figures.back()->state.update(0.01f * static_cast<float>(i));
        }
    }
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<AnimationStateData> mixes;
    std::vector<std::unique_ptr<Figure>> figures;
};

// Fills vertices with every visible attachment's world vertices, as drawing does.
size_t worldVertices(const Skeleton& skeleton, std::vector<float>& vertices) {
    // clear() keeps the capacity, so a vector reused across figures stops allocating once it has
    // grown enough.
    vertices.clear();
    for (const Slot* slot : skeleton.getDrawOrder()) {
        const Attachment* a = slot->getAttachment();
        if (!a) continue;
        size_t at = vertices.size();
        if (a->getType() == AttachmentType::Region) {
            // Four corners of x and y make 8 floats. The pointer is taken after resize(), because
            // growing the vector may move its storage.
            vertices.resize(at + 8);
            static_cast<const RegionAttachment*>(a)->computeWorldVertices(*slot, &vertices[at]);
        } else if (a->getType() != AttachmentType::BoundingBox) {
            // Every type other than a region or bounding box is cast to a mesh here, so a new
            // attachment type needs its own branch. Bounding boxes add no vertices.
            const auto* mesh = static_cast<const MeshAttachment*>(a);
            vertices.resize(at + static_cast<size_t>(mesh->getWorldVerticesLength()));
            mesh->computeWorldVertices(skeleton, *slot, &vertices[at]);
        }
    }
    // This is the number of floats, twice the number of vertices.
    return vertices.size();
}

// The scene is built before the timing loop, so loading is not measured.
void BM_SkeletonFrame200(benchmark::State& st) {
    Scene scene;
    if (!scene.data) {
        st.SkipWithError("skeleton did not load");
        return;
    }
    std::vector<float> vertices;
    size_t total = 0;
    for (auto _ : st) {
        for (auto& f : scene.figures) {
            // The order matters: the clock advances, the animation poses the bones, the world
            // transforms follow from that pose, and the vertices are computed from the transforms.
            f->state.update(1.0f / 60);
            f->state.apply(f->skeleton);
            f->skeleton.updateWorldTransform();
            total += worldVertices(f->skeleton, vertices);
        }
        // Makes the sum count as used, so the compiler cannot drop the vertex work as dead code.
        benchmark::DoNotOptimize(total);
    }
    st.counters["instances"] = kInstances;
    st.counters["bones"] = kBones;
    // Counts just the bone and slot structs and one slot pointer per slot, using kBones for the
    // slots as there is one per bone. Heap memory those structs own and the animation state are
    // left out.
    st.counters["bytes/instance"] = static_cast<double>(kBones * sizeof(Bone) + kBones * sizeof(Slot) + kBones * sizeof(Slot*));
}
BENCHMARK(BM_SkeletonFrame200)->Unit(benchmark::kMicrosecond);

// A 256x256 page of opaque grey, made without a file.
engine::Texture2D* pageTexture() {
    std::vector<uint8_t> pixels(256 * 256 * 4, 200);
    auto* image = new engine::Image();
    image->initWithRawData(pixels.data(), pixels.size(), 256, 256, true);
    auto* texture = new engine::Texture2D();
    texture->initWithImage(image);
    // The image is needed only to fill the texture. The caller receives the texture's initial
    // reference and has to release it.
    image->release();
    return texture;
}

// The screen, the page and 200 nodes on one data object; built once for every run.
struct NodeScene {
    NodeScene() {
        // Must be set before the context is created, as EGL reads it when it picks a display.
        setenv("EGL_PLATFORM", "surfaceless", 1);
        engine::GLContext* context = engine::GLContext::create(960, 640);
        if (!context) return;
        context->retain();
        auto* director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createWithRect("bench", engine::Rect(0, 0, 960, 640));
        view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::EXACT_FIT);
        director->setOpenGLView(view);
        director->setGLContext(context);

        engine::Texture2D* texture = pageTexture();
        AtlasTextureLoader loader;
        // Gives the page the texture made in memory and ignores the file name, so bench.png need
        // not exist.
        loader.load = [texture](AtlasPage& page, const std::string&) {
            page.texture = texture;
            return true;
        };
        std::string text = atlasText();
        atlas = Atlas::createFromText(text.data(), text.size(), "", loader);
        // Drops the reference from pageTexture() only after the atlas is built, since the loader
        // hands this texture to the page.
        texture->release();
        SkeletonJson reader(*atlas);
        data = reader.readSkeletonData(skeletonJson());
        if (!data) return;
        engine::Scene* scene = engine::Scene::create();
        for (int i = 0; i < kInstances; ++i) {
            SkeletonAnimation* node = SkeletonAnimation::createWithData(data.get());
            // A grid of 20 columns and 10 rows. Node 25 is at column 5, row 1, so (265, 100); the
            // last is at (895, 580), inside the 960x640 screen.
            node->setPosition(static_cast<float>(40 + i % 20 * 45), static_cast<float>(40 + i / 20 * 60));
            node->setScale(0.3f);
            node->setMix("walk", "wave", 0.2f);
            node->setAnimation(0, i % 2 ? "walk" : "wave", true);
            scene->addChild(node);
        }
        director->runWithScene(scene);
        // Two frames of zero length run the scene's start-up outside the timed loop without moving
        // the animations on.
        director->step(0);
        director->step(0);
        ready = true;
    }
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    bool ready = false;
};

void BM_SkeletonNodeFrame200(benchmark::State& st) {
    // The library may call this function several times while it settles on an iteration count; the
    // static makes them share one scene. It is never deleted, so the data stays valid for the
    // nodes.
    static NodeScene* scene = new NodeScene();  // lives until the process ends
    if (!scene->ready) {
        st.SkipWithError("no GL context or skeleton");
        return;
    }
    auto* director = engine::Director::getInstance();
    auto* renderer = engine::Renderer::getInstance();
    for (auto _ : st) {
        // Cleared for every frame, so the counters read after the loop describe the last frame
        // alone and not a sum.
        renderer->clearDrawStats();
        director->step(1.0f / 60);
        // Waits for GL to finish, so the measured time includes the drawing and not just its
        // submission.
        glFinish();
    }
    st.counters["instances"] = kInstances;
    st.counters["draw calls"] = static_cast<double>(renderer->getDrawnBatches());
    st.counters["vertices"] = static_cast<double>(renderer->getDrawnVertices());
}
BENCHMARK(BM_SkeletonNodeFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
