/*
 * Connects animation state, skeleton pose and renderer in one scene node. The init forms end in
 * setUp, which builds the skeleton and the animation state on the loaded data and routes state
 * events to the node's listeners. Each update advances time, writes the animated values into the
 * skeleton and then recomputes world transforms, which draw and getBoundingBox read without
 * refreshing them. Drawing merges neighbouring slots into batches and copies them into an arena
 * shared by the nodes of a frame, because the queued commands keep pointers to that storage.
 */
#include "engine/skeleton/skeleton_animation.h"

#include <algorithm>
#include <cfloat>
#include <deque>
#include <new>
#include <vector>

#include "engine/base/log.h"
#include "engine/image/texture2d.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_json.h"

namespace engine {
namespace skel {

// The callbacks set for one track entry. Unset ones stay empty and are skipped when an event
// arrives.
struct SkeletonAnimation::EntryListeners {
    StartListener start;
    EndListener end;
    CompleteListener complete;
    EventListener event;
};

namespace {

// Blocks of T that keep their address for the whole frame.
template <class T>
class FramePool {
public:
    // Hands out n consecutive elements and never splits a request over two blocks. With a fresh
    // pool, take(10000) opens a block of 16384; a second take(10000) would need 20000, so it opens
    // another block, and the 6384 elements left in the first stay unused until reset.
    T* take(size_t n) {
        while (_block < _blocks.size()) {
            if (_used + n <= _sizes[_block]) {
                T* p = _blocks[_block].get() + _used;
                _used += n;
                return p;
            }
            ++_block;
            _used = 0;
        }
        // A request above 16384 gets a block of exactly its own size, so a large batch still fits
        // in one piece.
        size_t size = std::max<size_t>(n, 16384);
        _blocks.emplace_back(new T[size]);
        _sizes.push_back(size);
        _block = _blocks.size() - 1;
        _used = n;
        return _blocks.back().get();
    }
    // Rewinds without freeing, so later frames reuse the blocks. Pointers handed out before this
    // will be overwritten by new data.
    void reset() {
        _block = 0;
        _used = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> _blocks;
    std::vector<size_t> _sizes;
    size_t _block = 0, _used = 0;
};

// Vertices, indices and commands of one frame, shared by every skeleton node: the renderer
// runs the commands at the end of the frame, so what they point to must live until then.
// Main thread only; reused from the next frame on.
class DrawArena {
public:
    // The first caller in a new frame rewinds the storage and later callers in that frame append
    // to it. Take the arena anew in each draw and don't keep its pointers into the next frame.
    static DrawArena& forThisFrame() {
        static DrawArena arena;
        unsigned frame = Director::getInstance()->getTotalFrames();
        if (frame != arena._frame) {
            arena._frame = frame;
            arena._vertices.reset();
            arena._indices.reset();
            arena._usedCommands = 0;
        }
        return arena;
    }
    V3F_C4B_T2F* vertices(size_t n) { return _vertices.take(n); }
    unsigned short* indices(size_t n) { return _indices.take(n); }
    TrianglesCommand* command() {
        // Commands from earlier frames are handed out again with their old contents, so the caller
        // must initialise them each time.
        if (_usedCommands == _commands.size()) _commands.emplace_back();
        return &_commands[_usedCommands++];
    }

private:
    unsigned _frame = ~0u;
    FramePool<V3F_C4B_T2F> _vertices;
    FramePool<unsigned short> _indices;
    std::deque<TrianglesCommand> _commands;  // a deque keeps earlier commands in place
    size_t _usedCommands = 0;
};

// Picks the source and destination factors for a slot. A premultiplied texture already carries
// alpha in its colours, so additive blending takes the source at full weight there and weights it
// by source alpha otherwise. Multiply and screen use the same factors for both kinds of texture.
BlendFunc blendFor(BlendMode mode, bool premultiplied) {
    switch (mode) {
    case BlendMode::Additive: return {premultiplied ? static_cast<GLenum>(GL_ONE) : static_cast<GLenum>(GL_SRC_ALPHA), GL_ONE};
    case BlendMode::Multiply: return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen: return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case BlendMode::Normal: break;
    }
    return premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(clampf(v, 0, 1) * 255.0f + 0.5f); }

// Two triangles that share the edge between corners 0 and 2, for region vertices given in order
// around the quad.
const unsigned short kQuadIndices[6] = {0, 1, 2, 2, 3, 0};


}  // namespace

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::~SkeletonAnimation() {
    // Balances the retain made in the first draw.
    if (_glProgramState) _glProgramState->release();
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    return autoreleasedIfInit(new (std::nothrow) SkeletonAnimation(),
                [&](SkeletonAnimation* n) { return n->initWithFile(skeletonFile, atlasFile, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonFile, Atlas* atlas, float scale) {
    return autoreleasedIfInit(new (std::nothrow) SkeletonAnimation(),
                [&](SkeletonAnimation* n) { return n->initWithFile(skeletonFile, atlas, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data, bool ownsData) {
    return autoreleasedIfInit(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* n) { return n->initWithData(data, ownsData); });
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    std::string error;
    // Kept in the member before the skeleton is read, since the attachments made from it point
    // into the atlas and need it for as long as the data lives.
    _ownedAtlas = Atlas::createFromFile(atlasFile, {}, &error);
    if (!_ownedAtlas) {
        logf(LogLevel::Debug, "engine", "skeleton node: %s", error.c_str());
        return false;
    }
    return initWithFile(skeletonFile, _ownedAtlas.get(), scale);
}

// Here the atlas is not stored, so the caller's lifetime promise applies. The data read from the
// file does belong to the node.
bool SkeletonAnimation::initWithFile(const std::string& skeletonFile, Atlas* atlas, float scale) {
    if (!atlas) return false;
    SkeletonJson reader(*atlas);
    reader.setScale(scale);
    std::unique_ptr<SkeletonData> data = reader.readSkeletonDataFile(skeletonFile);
    if (!data) {
        logf(LogLevel::Debug, "engine", "skeleton node: %s", reader.getError().c_str());
        return false;
    }
    // Ownership passes straight to initWithData, which stores the pointer before anything there
    // can fail.
    SkeletonData* raw = data.release();
    return initWithData(raw, true);
}

bool SkeletonAnimation::initWithData(SkeletonData* data, bool ownsData) {
    // Taking ownership comes before the checks, so data handed over is freed with the node even
    // when Node::init fails.
    if (ownsData) _ownedData.reset(data);
    if (!data || !Node::init()) return false;
    _data = data;
    return setUp();
}

// Order matters here: the skeleton and the mix table are built on the data, and the state on the
// mix table. The state's listener captures this and calls the virtual handler, so a subclass can
// override onAnimationStateEvent and see the events.
bool SkeletonAnimation::setUp() {
    _skeleton = std::make_unique<Skeleton>(*_data);
    _stateData = std::make_unique<AnimationStateData>(*_data);
    _state = std::make_unique<AnimationState>(*_stateData);
    _state->setListener([this](AnimationState&, int track, EventType type, const Event* event, int loops) {
        onAnimationStateEvent(track, type, event, loops);
    });
    // Makes the world transforms current for the setup pose, so the node can be drawn before its
    // first update.
    _skeleton->updateWorldTransform();
    scheduleUpdate();
    return true;
}

// The three steps depend on their order: time moves first, apply then writes local values for the
// new time, and the world transforms follow from those. With dt 0.016 and time scale 0.5 the state
// advances 0.008. A caller that changes bones after this must call updateWorldTransform itself for
// the change to show in the next draw.
void SkeletonAnimation::update(float dt) {
    if (!_state) return;
    _state->update(dt * _timeScale);
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
}

TrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    return _state ? _state->setAnimation(trackIndex, name, loop) : nullptr;
}

TrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    return _state ? _state->addAnimation(trackIndex, name, loop, delay) : nullptr;
}

TrackEntry* SkeletonAnimation::getCurrent(int trackIndex) const { return _state ? _state->getCurrent(trackIndex) : nullptr; }

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (_state) _state->clearTrack(trackIndex);
}

void SkeletonAnimation::clearTracks() {
    if (_state) _state->clearTracks();
}

bool SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    return _stateData && _stateData->setMix(fromAnimation, toAnimation, duration);
}

const Animation* SkeletonAnimation::findAnimation(const std::string& name) const {
    return _data ? _data->findAnimation(name) : nullptr;
}

Bone* SkeletonAnimation::findBone(const std::string& name) const { return _skeleton ? _skeleton->findBone(name) : nullptr; }

Slot* SkeletonAnimation::findSlot(const std::string& name) const { return _skeleton ? _skeleton->findSlot(name) : nullptr; }

bool SkeletonAnimation::setSkin(const std::string& skinName) { return _skeleton && _skeleton->setSkin(skinName); }

Attachment* SkeletonAnimation::getAttachment(const std::string& slotName, const std::string& attachmentName) const {
    return _skeleton ? _skeleton->getAttachment(slotName, attachmentName) : nullptr;
}

bool SkeletonAnimation::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    return _skeleton && _skeleton->setAttachment(slotName, attachmentName);
}

void SkeletonAnimation::setToSetupPose() {
    if (_skeleton) _skeleton->setToSetupPose();
}

void SkeletonAnimation::setBonesToSetupPose() {
    if (_skeleton) _skeleton->setBonesToSetupPose();
}

void SkeletonAnimation::setSlotsToSetupPose() {
    if (_skeleton) _skeleton->setSlotsToSetupPose();
}

void SkeletonAnimation::updateWorldTransform() {
    if (_skeleton) _skeleton->updateWorldTransform();
}

// Finds the listener record of an entry, creating it on first use. A non-null userData is taken to
// be such a record, so other code must not store its own pointer there. Creating the record also
// sets the entry's listener, and replacing that listener later would drop the record while
// userData still points to it.
SkeletonAnimation::EntryListeners* SkeletonAnimation::listenersOf(TrackEntry* entry) {
    if (!entry) return nullptr;
    if (!entry->userData) {
        // The entry's listener owns the record, so it lives exactly as long as the entry.
        auto record = std::make_shared<EntryListeners>();
        entry->userData = record.get();
        // The body doesn't use record, but capturing it is what keeps the record alive; without it
        // userData would dangle once this function returns.
        entry->setListener([this, record, entry](AnimationState&, int track, EventType type, const Event* event, int loops) {
            onTrackEntryEvent(entry, track, type, event, loops);
        });
    }
    return static_cast<EntryListeners*>(entry->userData);
}

void SkeletonAnimation::setTrackStartListener(TrackEntry* entry, const StartListener& listener) {
    if (EntryListeners* l = listenersOf(entry)) l->start = listener;
}

void SkeletonAnimation::setTrackEndListener(TrackEntry* entry, const EndListener& listener) {
    if (EntryListeners* l = listenersOf(entry)) l->end = listener;
}

void SkeletonAnimation::setTrackCompleteListener(TrackEntry* entry, const CompleteListener& listener) {
    if (EntryListeners* l = listenersOf(entry)) l->complete = listener;
}

void SkeletonAnimation::setTrackEventListener(TrackEntry* entry, const EventListener& listener) {
    if (EntryListeners* l = listenersOf(entry)) l->event = listener;
}

// Listeners are copied before the call: a listener may replace itself while it runs.
void SkeletonAnimation::onAnimationStateEvent(int trackIndex, EventType type, const Event* event, int loopCount) {
    // The loop count reaches complete listeners only, and the event pointer event listeners only.
    // The copy made in each condition doubles as the test for an empty listener.
    switch (type) {
    case EventType::Start:
        if (StartListener l = _startListener) l(trackIndex);
        break;
    case EventType::End:
        if (EndListener l = _endListener) l(trackIndex);
        break;
    case EventType::Complete:
        if (CompleteListener l = _completeListener) l(trackIndex, loopCount);
        break;
    case EventType::Event:
        if (EventListener l = _eventListener) l(trackIndex, event);
        break;
    }
}

// Looks the record up through userData at each call, so listeners set after the first one are
// found without registering again. An entry whose userData was cleared is ignored.
void SkeletonAnimation::onTrackEntryEvent(TrackEntry* entry, int trackIndex, EventType type, const Event* event, int loopCount) {
    auto* listeners = static_cast<EntryListeners*>(entry->userData);
    if (!listeners) return;
    switch (type) {
    case EventType::Start:
        if (StartListener l = listeners->start) l(trackIndex);
        break;
    case EventType::End:
        if (EndListener l = listeners->end) l(trackIndex);
        break;
    case EventType::Complete:
        if (CompleteListener l = listeners->complete) l(trackIndex, loopCount);
        break;
    case EventType::Event:
        if (EventListener l = listeners->event) l(trackIndex, event);
        break;
    }
}

// Works from the current world transforms and includes slots that draw would skip as fully
// transparent. For vertices spanning (-10, 0) to (30, 40), scale 2 and position (5, 5), the scaled
// span is (-20, 0) to (60, 80) and the result starts at (-15, 5) with size 80 by 80.
Rect SkeletonAnimation::getBoundingBox() const {
    if (!_skeleton) return Rect(getPosition(), Size());
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    std::vector<float> vertices;
    float sx = getScaleX(), sy = getScaleY();
    for (const Slot* slot : _skeleton->getDrawOrder()) {
        const Attachment* a = slot->getAttachment();
        if (!a) continue;
        if (a->getType() == AttachmentType::Region) {
            vertices.resize(8);
            static_cast<const RegionAttachment*>(a)->computeWorldVertices(*slot, vertices.data());
        } else if (a->getType() == AttachmentType::Mesh || a->getType() == AttachmentType::LinkedMesh) {
            const auto* mesh = static_cast<const MeshAttachment*>(a);
            vertices.resize(static_cast<size_t>(mesh->getWorldVerticesLength()));
            mesh->computeWorldVertices(*_skeleton, *slot, vertices.data());
        } else {
            continue;
        }
        for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
            // Scaling before the comparison keeps the box valid under a negative scale: x from 10
            // to 30 at scale -1 gives a minimum of -30 and a maximum of -10.
            float x = vertices[i] * sx, y = vertices[i + 1] * sy;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    Vec2 position = getPosition();
    // The limits start inverted, so they are still inverted when no vertex was seen; the answer is
    // then an empty box at the node's position.
    if (minX > maxX) return Rect(position, Size());
    return Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

// Walks the draw order once, gathering consecutive slots that share texture and blend mode into
// one command. Slots are never reordered to save commands, because overlapping parts must be
// painted in draw order.
void SkeletonAnimation::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!_skeleton) return;
    if (!_glProgramState) {
        _glProgramState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // Retained because the node keeps the pointer across frames; the lookup is repeated in
        // later draws only while it yields null.
        if (_glProgramState) _glProgramState->retain();
    }
    DrawArena& arena = DrawArena::forThisFrame();
    // Scratch of the batch being built (main thread only, reused); copied into the frame's
    // storage when the batch is queued.
    static std::vector<float> world;
    static std::vector<V3F_C4B_T2F> verts;
    static std::vector<unsigned short> indices;
    verts.clear();
    indices.clear();
    Texture2D* batchTexture = nullptr;
    BlendFunc batchBlend;

    // Queues the gathered triangles as one command and empties the scratch lists. It captures the
    // batch variables by reference, so it uses the texture and blend they hold at the time of the
    // call. With nothing gathered, as at the first visible slot, it queues nothing.
    auto flush = [&]() {
        if (verts.empty() || indices.empty()) {
            verts.clear();
            indices.clear();
            return;
        }
        V3F_C4B_T2F* v = arena.vertices(verts.size());
        std::copy(verts.begin(), verts.end(), v);
        unsigned short* i = arena.indices(indices.size());
        std::copy(indices.begin(), indices.end(), i);
        TrianglesCommand* command = arena.command();
        TrianglesCommand::Triangles triangles;
        triangles.verts = v;
        triangles.indices = i;
        triangles.vertCount = static_cast<int>(verts.size());
        triangles.indexCount = static_cast<int>(indices.size());
        // The vertices stay in skeleton space; the node's transform travels with the command.
        command->init(_globalZOrder, batchTexture->getName(), _glProgramState, batchBlend, triangles, transform);
        command->setOwner(this);
        renderer->addCommand(command);
        verts.clear();
        indices.clear();
    };

    const Color3B& nodeColor = getDisplayedColor();
    float nodeAlpha = getDisplayedOpacity() / 255.0f;
    const Color4F& skeletonColor = _skeleton->color;
    for (const Slot* slot : _skeleton->getDrawOrder()) {
        const Attachment* a = slot->getAttachment();
        if (!a) continue;
        const AtlasRegion* region = nullptr;
        const float* uvs = nullptr;
        const unsigned short* triangles = nullptr;
        size_t vertexCount = 0, indexCount = 0;
        Color4F color;
        if (a->getType() == AttachmentType::Region) {
            const auto* r = static_cast<const RegionAttachment*>(a);
            world.resize(8);
            r->computeWorldVertices(*slot, world.data());
            region = r->region;
            uvs = r->uvs;
            triangles = kQuadIndices;
            vertexCount = 4;
            indexCount = 6;
            color = r->color;
        } else if (a->getType() == AttachmentType::Mesh || a->getType() == AttachmentType::LinkedMesh) {
            const auto* m = static_cast<const MeshAttachment*>(a);
            vertexCount = static_cast<size_t>(m->getWorldVerticesLength() / 2);
            // The vertex loop below reads two texture coordinates per vertex, so a mesh with too
            // few of them is skipped rather than read past its end.
            if (m->uvs.size() < vertexCount * 2) continue;
            world.resize(vertexCount * 2);
            m->computeWorldVertices(*_skeleton, *slot, world.data());
            region = m->region;
            uvs = m->uvs.data();
            triangles = m->triangles.data();
            indexCount = m->triangles.size();
            color = m->color;
        } else {
            continue;
        }
        // A region without a page, or a page whose texture isn't a Texture2D, gives null and the
        // slot is skipped.
        Texture2D* texture = region && region->page ? dynamic_cast<Texture2D*>(region->page->texture.get()) : nullptr;
        if (!texture || vertexCount == 0 || indexCount == 0) continue;
        // Skeleton, slot, attachment and node opacity multiply: with a slot at 0.5, node opacity
        // 51 and the others at 1, alpha is 0.5 * 0.2 = 0.1.
        float alpha = skeletonColor.a * slot->color.a * color.a * nodeAlpha;
        if (alpha <= 0) continue;
        bool premultiplied = texture->hasPremultipliedAlpha();
        // With premultiplied textures the vertex colour must carry alpha too: full red at alpha
        // 0.5 is stored as 128, against 255 for other textures.
        float m = premultiplied ? alpha : 1.0f;
        Color4B c(toByte(skeletonColor.r * slot->color.r * color.r * nodeColor.r / 255.0f * m),
                  toByte(skeletonColor.g * slot->color.g * color.g * nodeColor.g / 255.0f * m),
                  toByte(skeletonColor.b * slot->color.b * color.b * nodeColor.b / 255.0f * m), toByte(alpha));
        BlendFunc blend = blendFor(slot->getData().blendMode, premultiplied);
        // Indices are 16-bit, so a batch is also closed when it would pass 65535 vertices: with
        // 65000 gathered, a mesh of 600 starts a new batch.
        if (texture != batchTexture || blend != batchBlend || verts.size() + vertexCount > 65535) {
            // Must run before the two assignments, or the gathered triangles would be queued with
            // the next slot's texture and blend.
            flush();
            batchTexture = texture;
            batchBlend = blend;
        }
        size_t base = verts.size();
        for (size_t k = 0; k < vertexCount; ++k) {
            V3F_C4B_T2F v;
            v.vertices = Vec3(world[k * 2], world[k * 2 + 1], 0);
            v.colors = c;
            v.texCoords = Tex2F(uvs[k * 2], uvs[k * 2 + 1]);
            verts.push_back(v);
        }
        // Attachment indices count from 0, so they are shifted to where its vertices start in the
        // batch: a second quad has base 4 and becomes 4, 5, 6, 6, 7, 4.
        for (size_t k = 0; k < indexCount; ++k) indices.push_back(static_cast<unsigned short>(base + triangles[k]));
    }
    // Queues the last batch, which no later change of texture or blend would close.
    flush();
}

}  // namespace skel
}  // namespace engine
