#include "engine/skeleton/skeleton_animation.h"

#include <algorithm>
#include <cfloat>
#include <new>
#include <vector>

#include "engine/base/log.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_json.h"

namespace engine {
namespace skel {

struct SkeletonAnimation::EntryListeners {
    StartListener start;
    EndListener end;
    CompleteListener complete;
    EventListener event;
};

namespace {

template <class Init>
SkeletonAnimation* make(SkeletonAnimation* node, Init init) {
    if (node && init(node)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

}  // namespace

SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    return make(new (std::nothrow) SkeletonAnimation(),
                [&](SkeletonAnimation* n) { return n->initWithFile(skeletonFile, atlasFile, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonFile, Atlas* atlas, float scale) {
    return make(new (std::nothrow) SkeletonAnimation(),
                [&](SkeletonAnimation* n) { return n->initWithFile(skeletonFile, atlas, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data, bool ownsData) {
    return make(new (std::nothrow) SkeletonAnimation(), [&](SkeletonAnimation* n) { return n->initWithData(data, ownsData); });
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    std::string error;
    _ownedAtlas = Atlas::createFromFile(atlasFile, {}, &error);
    if (!_ownedAtlas) {
        logf(LogLevel::Debug, "engine", "skeleton node: %s", error.c_str());
        return false;
    }
    return initWithFile(skeletonFile, _ownedAtlas.get(), scale);
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonFile, Atlas* atlas, float scale) {
    if (!atlas) return false;
    SkeletonJson reader(*atlas);
    reader.setScale(scale);
    std::unique_ptr<SkeletonData> data = reader.readSkeletonDataFile(skeletonFile);
    if (!data) {
        logf(LogLevel::Debug, "engine", "skeleton node: %s", reader.getError().c_str());
        return false;
    }
    SkeletonData* raw = data.release();
    return initWithData(raw, true);
}

bool SkeletonAnimation::initWithData(SkeletonData* data, bool ownsData) {
    if (ownsData) _ownedData.reset(data);
    if (!data || !Node::init()) return false;
    _data = data;
    return setUp();
}

bool SkeletonAnimation::setUp() {
    _skeleton = std::make_unique<Skeleton>(*_data);
    _stateData = std::make_unique<AnimationStateData>(*_data);
    _state = std::make_unique<AnimationState>(*_stateData);
    _state->setListener([this](AnimationState&, int track, EventType type, const Event* event, int loops) {
        onAnimationStateEvent(track, type, event, loops);
    });
    _skeleton->updateWorldTransform();
    scheduleUpdate();
    return true;
}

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

SkeletonAnimation::EntryListeners* SkeletonAnimation::listenersOf(TrackEntry* entry) {
    if (!entry) return nullptr;
    if (!entry->userData) {
        // The entry's listener owns the record, so it lives exactly as long as the entry.
        auto record = std::make_shared<EntryListeners>();
        entry->userData = record.get();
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
            float x = vertices[i] * sx, y = vertices[i + 1] * sy;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    Vec2 position = getPosition();
    if (minX > maxX) return Rect(position, Size());
    return Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonAnimation::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace skel
}  // namespace engine
