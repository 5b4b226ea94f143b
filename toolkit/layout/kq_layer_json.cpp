/*
 * Turns a layout file into a tree of nodes and keeps a table that finds those nodes by name.
 * create() parses the file, lets the root decide between the two readers and hands the parsed tree
 * to the chosen reader's initFromJson. The base initFromJson clears the old children and entries,
 * so it has to run before a reader adds new ones. The table is two vectors used side by side: a
 * name and its node share one index, so additions and removals must touch both. Lookups by name
 * end in one linear search, and the typed getters cast its result.
 */
#include "toolkit/layout/kq_layer_json.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/tmx_tiled_map.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json_1x.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/utils/kq_log.h"

using engine::LogLevel;
using engine::Node;

namespace {

// Full paths of the layout files being read on this thread, outermost first.
std::vector<std::string>& filesBeingRead() {
    // One list per thread, handed out by reference, so a guard made deep inside a nested read sees
    // the files its callers pushed.
    thread_local std::vector<std::string> files;
    return files;
}

template <class T>
T* downcast(Node* node) {
    // A null node and a node of another class both give null, so the getters can pass on a failed
    // lookup unchecked.
    return dynamic_cast<T*>(node);
}

}  // namespace

KQLayerJson::KQLayerJson() = default;

KQLayerJson::~KQLayerJson() = default;

// ---- nesting ----

KQLayerJson::NestingGuard::NestingGuard(const std::string& file) {
    std::vector<std::string>& files = filesBeingRead();
    // Full paths are compared, so one file reached under two relative names still counts as the
    // same file.
    std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(file);
    // A name that cannot be resolved stands for itself; the guard can still be entered and the
    // read reports the missing file.
    if (fullPath.empty()) fullPath = file;
    if (std::find(files.begin(), files.end(), fullPath) != files.end()) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: %s includes itself; not read again", __func__, file.c_str());
        return;
    }
    // The outermost file is not counted as nested: with 16 files listed a 17th still enters, and
    // with 17 listed the next one is refused.
    if (static_cast<int>(files.size()) > kMaxNestingDepth) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: %s is nested deeper than %d layouts; not read", __func__,
                     file.c_str(), kMaxNestingDepth);
        return;
    }
    files.push_back(fullPath);
    _entered = true;
}

KQLayerJson::NestingGuard::~NestingGuard() {
    // A refused guard pushed nothing and must not pop another's entry. Popping the last element is
    // right only while guards end in reverse order of creation, so keep them as locals.
    if (_entered) filesBeingRead().pop_back();
}

// ---- creation and files ----

KQLayerJson* KQLayerJson::newJson1xReader() { return new KQLayerJson1x(); }

KQLayerJson* KQLayerJson::create(const std::string& file) {
    // Held until the function returns, so layouts nested in this one are checked against it while
    // initFromJson runs.
    NestingGuard guard(file);
    if (!guard.ok()) return nullptr;
    bool flag = false;
    cJSON* tree = readJsonFromFile(file, flag);
    if (!tree) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: cannot read layout %s", __func__, file.c_str());
        return nullptr;
    }
    KQLayerJson* layout = isJson1x(tree) ? newJson1xReader() : new KQLayerJson2x();
    const bool ok = layout && layout->initFromJson(tree, file);
    // Freed before the result is looked at, which covers both outcomes. A reader must therefore
    // keep no pointers into the tree after initFromJson.
    disposeJson(tree, flag);
    if (!ok) {
        if (layout) {
            engine::logf(LogLevel::Debug, "KQUtils", "%s: layout %s was not built", __func__, file.c_str());
            // The layout was not yet autoreleased, so the reference that came with new has to be
            // given up here.
            layout->release();
        }
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

engine::Data KQLayerJson::readJsonFileData(const std::string& file) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(file);
    if (fullPath.empty()) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: %s not found", __func__, file.c_str());
        return engine::Data();
    }
    return files->getDataFromFile(fullPath);
}

cJSON* KQLayerJson::readJsonFromFile(const std::string& file, bool& flag) {
    // Cleared first, so the caller also finds it false when the read fails.
    flag = false;
    engine::Data data = readJsonFileData(file);
    if (data.isNull()) return nullptr;
    return engine::jsonParse(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

void KQLayerJson::disposeJson(cJSON* tree, bool& flag) {
    flag = false;
    // cJSON_Delete frees the whole tree and accepts null; items taken from the tree are invalid
    // afterwards.
    cJSON_Delete(tree);
}

// Only the presence of the key counts here; what it holds is left to the reader.
bool KQLayerJson::isJson1x(const cJSON* tree) { return engine::jsonItem(tree, "widgetTree") != nullptr; }

cJSON* KQLayerJson::Json_getItemAt(const cJSON* item, int index) { return engine::jsonArrayAt(item, index); }

bool KQLayerJson::Json_getBool(const cJSON* item, const char* key, bool def) {
    return engine::jsonBool(item, key, def);
}

// ---- registry ----

int KQLayerJson::getSubNodeIndexByKey(const std::string& name) const {
    // Searching from the front makes the earliest duplicate win: with the names a, b, b, a search
    // for b gives 1.
    for (size_t i = 0; i < _subNodeNames.size(); ++i)
        if (_subNodeNames[i] == name) return static_cast<int>(i);
    return -1;
}

const char* KQLayerJson::getSubKeyByNode(const Node* node) const {
    // The search is by address. A null argument matches the first entry that holds null, if there
    // is one.
    for (size_t i = 0; i < _subNodes.size(); ++i)
        if (_subNodes[i].get() == node) return _subNodeNames[i].c_str();
    return nullptr;
}

const char* KQLayerJson::getSubKeyByIndex(int index) const {
    if (index < 0 || index >= getSubNodeCount()) return nullptr;
    return _subNodeNames[static_cast<size_t>(index)].c_str();
}

Node* KQLayerJson::getSubNodeByIndex(int index) const {
    // The range is checked while the index is still signed; as size_t, -1 would become a huge
    // index. Lookups by name rely on this to turn the -1 of a missing name into null.
    if (index < 0 || index >= getSubNodeCount()) return nullptr;
    return _subNodes[static_cast<size_t>(index)].get();
}

Node* KQLayerJson::getSubNode(const std::string& name) const { return getSubNodeByIndex(indexOf(name)); }

KQBase* KQLayerJson::getSubBase(const std::string& name) const { return KQBase::convertToKQBase(getSubNode(name)); }

KQSprite* KQLayerJson::getSubSprite(const std::string& name) const { return downcast<KQSprite>(getSubNode(name)); }

KQSpriteImageView* KQLayerJson::getSubImageView(const std::string& name) const {
    return downcast<KQSpriteImageView>(getSubNode(name));
}

// Nested layouts are KQLayer objects too, so this getter also returns them.
KQLayer* KQLayerJson::getSubLayer(const std::string& name) const { return downcast<KQLayer>(getSubNode(name)); }

KQButton* KQLayerJson::getSubButton(const std::string& name) const { return downcast<KQButton>(getSubNode(name)); }

engine::Label* KQLayerJson::getSubLabel(const std::string& name) const {
    return downcast<engine::Label>(getSubNode(name));
}

KQSkeletonAnimation* KQLayerJson::getSubSkeleton(const std::string& name) const {
    return downcast<KQSkeletonAnimation>(getSubNode(name));
}

KQScrollLayer* KQLayerJson::getSubScrollLayer(const std::string& name) const {
    Node* node = getSubNode(name);
    // The scroll class is reached only through a hook; while that hook is unset, the result is
    // null even for a registered scroll node.
    const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
    return node && hooks.asScrollLayer ? hooks.asScrollLayer(node) : nullptr;
}

engine::ParticleSystemQuad* KQLayerJson::getSubParticle(const std::string& name) const {
    return downcast<engine::ParticleSystemQuad>(getSubNode(name));
}

KQLayerJson* KQLayerJson::getSubLayerJson(const std::string& name) const {
    return downcast<KQLayerJson>(getSubNode(name));
}

engine::TMXTiledMap* KQLayerJson::getSubTMXTiledMap(const std::string& name) const {
    return downcast<engine::TMXTiledMap>(getSubNode(name));
}

void KQLayerJson::replaceSubNode(const std::string& name, Node* node, bool keepProperties) {
    const int index = indexOf(name);
    if (index < 0 || !node) return;
    // This reference keeps the old node alive while the tree and then the registry let go of it.
    engine::RefPtr<Node> old = _subNodes[static_cast<size_t>(index)];
    if (old.get() == node) return;
    Node* parent = old ? old->getParent() : nullptr;
    if (!parent) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: %s is not in the tree; nothing replaced", __func__, name.c_str());
        return;
    }
    if (node->getParent()) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: the node for %s has a parent already", __func__, name.c_str());
        return;
    }
    node->setName(old->getName());
    // Name, z order and tag are carried over in either case; without keepProperties the new node
    // keeps its own position, scale, rotation, opacity and colour.
    if (keepProperties) {
        node->setPosition(old->getPosition());
        node->setScale(old->getScaleX());
        node->setRotation(old->getRotation());
        node->setOpacity(old->getOpacity());
        node->setColor(old->getColor());
    }
    parent->addChild(node, old->getLocalZOrder(), old->getTag());
    old->removeFromParentAndCleanup(true);
    // Only this entry changes. Entries for descendants of the old node stay listed, and their
    // nodes stay alive, until they are removed themselves.
    _subNodes[static_cast<size_t>(index)] = node;
}

void KQLayerJson::removeSubNode(const std::string& name, bool cleanup) {
    const int index = indexOf(name);
    if (index < 0) return;
    engine::RefPtr<Node> node = _subNodes[static_cast<size_t>(index)];
    if (!node) return;
    node->removeFromParentAndCleanup(cleanup);
    // Both vectors lose the same index, which keeps names and nodes paired. Later entries move
    // down by one, so stored indices go stale, and a duplicate further on now answers to the name:
    // removing b from a, b, b leaves the last b at index 1.
    _subNodeNames.erase(_subNodeNames.begin() + index);
    _subNodes.erase(_subNodes.begin() + index);
}

void KQLayerJson::addSubNode(const std::string& name, Node* node) {
    // Both vectors grow together; the index lookups check the node count and then read either
    // vector.
    _subNodeNames.push_back(name);
    _subNodes.emplace_back(node);
}

void KQLayerJson::setSubNode(const std::string& name, Node* node) {
    const int index = indexOf(name);
    if (index < 0) {
        addSubNode(name, node);
        return;
    }
    // The registry drops its reference to the previous node, which is destroyed if nothing else
    // holds it. Use replaceSubNode when the tree has to change too.
    _subNodes[static_cast<size_t>(index)] = node;
}

KQBase* KQLayerJson::setSubNodeOnClick(const std::string& name, const ClickCallback& callback, int effect,
                                       int priority, bool swallow) {
    KQBase* base = getSubBase(name);
    if (!base) return nullptr;
    base->setOnClick(callback);
    if (effect == 0)
        base->noClickMoveEffect();
    else if (effect == 1)
        base->defaultClickMoveEffect();
    base->setTouchSwallowsTouches(swallow);
    base->setTouchPriority(priority);
    return base;
}

// ---- virtual operations ----

Node* KQLayerJson::createJsonNodeByType(const std::string& /*name*/, int type, const std::string& file,
                                        const std::string& secondFile, bool horizontal) {
    switch (type) {
        case JSON_NODE_LAYER:
            return KQLayer::create();
        case JSON_NODE_SPRITE:
            return KQSprite::create();
        case JSON_NODE_BUTTON:
            return KQButton::create();
        case JSON_NODE_LABEL:
        case JSON_NODE_BMFONT:
            return engine::Label::create();
        case JSON_NODE_SKELETON: {
            // Cached data is preferred; the files are loaded only when the cache gives none.
            if (KQSkeletonData* data = KQSkeletonDataCache::getInstance()->getSkeletonData(file)) {
                KQSkeletonAnimation* skeleton = KQSkeletonAnimation::createWithData(data);
                if (skeleton) {
                    // createWithData receives no file names, so they are recorded on the node by
                    // hand.
                    skeleton->setSkeletonDataFile(file);
                    skeleton->setAtlasFile(secondFile);
                }
                return skeleton;
            }
            return KQSkeletonAnimation::createWithFile(file, secondFile, 1.0f);
        }
        case JSON_NODE_SCROLL:
        case JSON_NODE_LIST:
        case JSON_NODE_PAGE: {
            // The type is not passed to the hook, so the three scroll kinds differ here only by
            // the direction the caller asks for.
            const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
            if (!hooks.create) {
                KQUtils::logDebug(__func__, "no scroll layer to build");
                return nullptr;
            }
            return hooks.create(horizontal);
        }
        default:
            // Types 0 and 10 to 13 end here, so a reader that supports one of them has to make its
            // node itself.
            return nullptr;
    }
}

void KQLayerJson::shiftVerticalList(Node* list) {
    auto* layer = dynamic_cast<KQLayer*>(list);
    const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
    // The test for children comes last but must stay ahead of front(), which is undefined on an
    // empty list. Without the direction hook the list is left as it is.
    if (!layer || !hooks.isHorizontal || hooks.isHorizontal(layer) || list->getChildren().empty()) return;
    Node* first = list->getChildren().front();
    // The top edge is the position plus the part of the height above the anchor, with scale left
    // out. A first child at y 380, 100 high with anchor 0.5, has its top at 430; in a list 400
    // high the overflow is 30, and the child moves to 350.
    const float top = first->getPositionY() + first->getContentSize().height * (1 - first->getAnchorPoint().y);
    const float overflow = top - list->getContentSize().height;
    if (!(overflow > 0)) return;
    for (Node* child : list->getChildren()) {
        // One shift for all the children keeps the spacing between them.
        child->setPositionY(child->getPositionY() - overflow);
        // A position saved before the shift would be out of date, so it is saved again.
        if (KQBase* base = KQBase::convertToKQBase(child)) base->saveCurrentPosition();
    }
}

void KQLayerJson::readJsonNodeCompleted(const std::string& /*name*/, Node* /*node*/) {}

// With readerMakesNode set, read is called with null and must supply the node. Otherwise the
// factory runs with empty file names, which suits only types that load nothing. The registry is
// not touched in this function.
Node* KQLayerJson::createAndReadNode(const std::string& name, int type, bool readerMakesNode,
                                     const std::function<Node*(Node*)>& read) {
    Node* node = nullptr;
    if (!readerMakesNode) {
        node = createJsonNodeByType(name, type, std::string(), std::string(), false);
        if (!node) {
            engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: node %s of type %d was not made", __func__,
                         name.c_str(), type);
            return nullptr;
        }
    }
    // read may return another node or null to drop the entry, so its result replaces the one
    // passed in, and a dropped entry gets no completion call.
    node = read(node);
    if (node) readJsonNodeCompleted(name, node);
    return node;
}

// Default for readers without this kind of playback: nothing starts and the callback is not
// called.
KQActionTimeline* KQLayerJson::playAnimationOnly(const char*, bool, bool, Node*, const AnimationCallback&) {
    return nullptr;
}

KQActionTimeline* KQLayerJson::playAnimationFramesOnly(const char*, bool, bool, Node*, const AnimationCallback&) {
    return nullptr;
}

KQActionTimeline* KQLayerJson::playAnimationRelative(Node*, const char*, bool, bool, const AnimationCallback&) {
    return nullptr;
}

KQActionTimeline* KQLayerJson::getActionTimeline() { return nullptr; }

bool KQLayerJson::initFromJson(const cJSON* /*tree*/, const std::string& file) {
    _jsonFileName = file;
    // The registry still holds its nodes while the children are removed; those held by nothing
    // else are destroyed when it is cleared below.
    removeAllChildrenWithCleanup(true);
    _subNodeNames.clear();
    _subNodes.clear();
    return true;
}
