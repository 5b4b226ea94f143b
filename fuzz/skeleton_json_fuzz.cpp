// Feeds arbitrary bytes to the skeleton JSON reader; what loads is posed, animated and
// hit-tested, so every path from the file to world vertices runs on fuzzed data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_bounds.h"
#include "engine/skeleton/skeleton_json.h"
#include "engine/skeleton/skin.h"

using namespace engine::skel;

namespace {

// The regions of the fixture skeletons (hero, kid, dude), so that seeds from the fixtures
// load fully.
const char kAtlas[] =
    "\nhero.png\nsize: 32,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "body\n  xy: 0, 0\n  size: 8, 16\nhead\n  xy: 8, 0\n  size: 8, 8\n"
    "head-red\n  xy: 16, 0\n  size: 8, 8\n  orig: 10, 10\n  offset: 1, 1\n"
    "head-blue\n  rotate: true\n  xy: 24, 0\n  size: 8, 4\narm\n  xy: 0, 16\n  size: 16, 8\n"
    "hand\n  xy: 16, 16\n  size: 8, 8\nface\n  xy: 24, 16\n  size: 8, 8\nturned\n  rotate: true\n  xy: 0, 24\n"
    "  size: 8, 4\nzero\n  xy: 8, 24\n  size: 0, 0\nbody-blue\n  xy: 16, 24\n  size: 8, 8\n";

// One skeleton, one animation state and one vertex buffer serve the whole run, so each skin starts
// from the pose and tracks the one before it left. All of them are built on data, which must
// outlive this call.
void exercise(const SkeletonData& data) {
    Skeleton skeleton(data);
    AnimationStateData mixes(data);
    mixes.setDefaultMix(0.1f);
    AnimationState state(mixes);
    std::vector<float> vertices;
    SkeletonBounds bounds;
    // The count runs one past the last skin. With two skins, s = 0 and s = 1 each set one and s =
    // 2 goes round again on the second; with no skins the body still runs once, on the skeleton as
    // built.
    for (size_t s = 0; s <= data.getSkins().size(); ++s) {
        if (s < data.getSkins().size()) skeleton.setSkin(data.getSkins()[s].get());
        for (size_t a = 0; a < data.getAnimations().size() && a < 8; ++a) {
            // Tracks 0 and 1 take turns and every third animation loops: a = 0 loops on track 0, a
            // = 1 plays once on track 1, a = 2 replaces the first on track 0. Replacing a running
            // animation is what brings the 0.1 s default mix into play.
            state.setAnimation(static_cast<int>(a % 2), data.getAnimations()[a].get(), a % 3 == 0);
            // No step, a step as long as the mix, one well past it, a step backwards and a huge
            // jump.
            for (float dt : {0.0f, 0.1f, 0.7f, -0.3f, 1e7f}) {
                state.update(dt);
                state.apply(skeleton);
                skeleton.updateWorldTransform();
            }
        }
        for (const Slot* slot : skeleton.getDrawOrder()) {
            Attachment* attachment = slot->getAttachment();
            if (!attachment) continue;
            if (attachment->getType() == AttachmentType::Region) {
                float quad[8];
                static_cast<RegionAttachment*>(attachment)->computeWorldVertices(*slot, quad);
            } else {
                auto* v = static_cast<VertexAttachment*>(attachment);
                // The attachment writes as many floats as it reports, so the buffer takes that
                // length before each call.
                vertices.resize(static_cast<size_t>(v->getWorldVerticesLength()));
                v->computeWorldVertices(skeleton, *slot, vertices.data());
            }
        }
        bounds.update(skeleton);
        bounds.containsPoint(1, 1);
    }
    state.clearTracks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Built on the first input and kept, since each reader refers to it. The size leaves out the
    // literal's closing zero byte.
    static std::unique_ptr<Atlas> atlas = Atlas::createFromText(kAtlas, sizeof(kAtlas) - 1, "");
    SkeletonJson reader(*atlas);
    auto data = reader.readSkeletonData(reinterpret_cast<const char*>(bytes), size);
    if (data) exercise(*data);
    return 0;
}
