// The 2.x layout reader: set-up, the tree walk and the node factory.
#include "toolkit/layout/kq_layer_json_2x.h"

#include <cstring>

#include "engine/base/log.h"
#include "engine/io/json.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/tmx_tiled_map.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/sprites/kq_sprite_image_view.h"

using engine::jsonItem;
using engine::LogLevel;
using engine::Node;

namespace {

// Builds a layout's node tree from parsed JSON and prepares its master timeline. readJsonNode
// applies an entry's options, then goes through the children, which come back to it by way of
// createAndReadJsonNode, so the tree is built depth first. The table below decides the node type,
// and with it whether the factory or the type's own reader makes the node. The timeline comes
// last, because showing its first frame needs the finished nodes.
struct CtypeRow {
    const char* ctype;
    int type;
};

// "ctype" -> node type; any other value is JSON_NODE_NONE.
const CtypeRow kCtypes[] = {
    {"PanelObjectData", JSON_NODE_LAYER},
    {"LayerObjectData", JSON_NODE_LAYER},
    {"SingleNodeObjectData", JSON_NODE_LAYER},
    {"SpriteObjectData", JSON_NODE_SPRITE},
    {"RHSpriteObjectData", JSON_NODE_SPRITE},
    {"ButtonObjectData", JSON_NODE_BUTTON},
    {"TextObjectData", JSON_NODE_LABEL},
    {"RHSpineObjectData", JSON_NODE_SKELETON},
    {"TextBMFontObjectData", JSON_NODE_BMFONT},
    {"ScrollViewObjectData", JSON_NODE_SCROLL},
    {"ListViewObjectData", JSON_NODE_LIST},
    {"PageViewObjectData", JSON_NODE_PAGE},
    {"ImageViewObjectData", JSON_NODE_IMAGE_VIEW},
    {"ParticleObjectData", JSON_NODE_PARTICLE},
    {"ProjectNodeObjectData", JSON_NODE_LAYOUT},
    {"GameMapObjectData", JSON_NODE_TMX},
};

// Types whose reader makes the node itself.
bool readerMakesNode(int type) {
    // Apart from the entry, these readers receive at most a name and a type, never a node: what
    // they make depends on data in the entry, such as a file or a scroll direction.
    return type == JSON_NODE_SKELETON || isScrollType(type) || type == JSON_NODE_PARTICLE || type == JSON_NODE_TMX;
}

const cJSON* contentOf(const cJSON* tree) { return jsonItem(jsonItem(tree, "Content"), "Content"); }

}  // namespace

KQLayerJson2x::KQLayerJson2x() = default;

KQLayerJson2x::~KQLayerJson2x() = default;

// The new object starts with one reference. On failure that is released at once, which destroys
// it; on success it is given to the autorelease pool, so a caller who wants to keep the layout
// must retain it.
KQLayerJson2x* KQLayerJson2x::create(const std::string& file) {
    auto* layout = new KQLayerJson2x();
    if (!layout->initFromJsonFile(file)) {
        layout->release();
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

// ---- set-up ----

bool KQLayerJson2x::initFromJson(const cJSON* tree, const std::string& file) {
    const cJSON* content = contentOf(tree);
    const cJSON* objectData = jsonItem(content, "ObjectData");
    if (!cJSON_IsObject(objectData)) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: %s has no Content/Content/ObjectData", __func__, file.c_str());
        return false;
    }
    if (!KQLayer::init()) return false;
    // Clones of the old tree's timeline are bound to nodes about to go.
    stopAllAnimation();
    // Dropped even before a new one is known, so that a file without animation data does not leave
    // the previous file's timeline behind.
    _actionTimeline = nullptr;
    // Done before the walk, which can add new backgrounds under the same tag.
    removeBackgrounds();
    // The class name is needed: an unqualified call would enter this override again and never end.
    KQLayerJson::initFromJson(tree, file);
    // The layout itself is passed as the root's node, so the root entry's options land on it and
    // its children become the layout's children.
    readJsonNode(objectData, this);

    KQActionTimeline* master = KQActionTimeline::createActionTimeline(content);
    if (master) {
        master->setTag(kTimelineTag);
        _actionTimeline = master;
        master->gotoFrame(this, 0);
        // Frame 0 is shown; the master never plays, so it keeps no hold on the nodes.
        master->unbindNodes();
    }
    return true;
}

bool KQLayerJson2x::initFromJsonFile(const std::string& file) {
    // Lives until this method returns and so also covers layouts read while this one is being
    // built. When it refuses, the file is not even opened.
    NestingGuard guard(file);
    if (!guard.ok()) return false;
    bool flag = false;
    cJSON* tree = readJsonFromFile(file, flag);
    if (!tree) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: cannot read layout %s", __func__, file.c_str());
        return false;
    }
    const bool ok = initFromJson(tree, file);
    // Runs after success and failure alike, with the flag that readJsonFromFile filled in. Nothing
    // built from the tree may keep a pointer into it past this line.
    disposeJson(tree, flag);
    return ok;
}

void KQLayerJson2x::removeBackgrounds() {
    if (!hasProtectedNode()) return;
    // Loops because a colour layer and an image can both carry the tag, while each lookup finds
    // just one child.
    Node* protectedNode = getProtectedNode();
    while (protectedNode->getChildByTag(kBackgroundTag)) protectedNode->removeChildByTag(kBackgroundTag, true);
}

// ---- the tree walk ----

int KQLayerJson2x::getJsonNodeType(const cJSON* item) {
    const char* ctype = engine::jsonCString(item, "ctype");
    if (!ctype) return JSON_NODE_NONE;
    for (const CtypeRow& row : kCtypes)
        if (std::strcmp(row.ctype, ctype) == 0) return row.type;
    return JSON_NODE_NONE;
}

Node* KQLayerJson2x::createAndReadJsonNode(const cJSON* item, int& typeOut) {
    typeOut = getJsonNodeType(item);
    // An unknown "ctype" leaves out the entry together with everything below it; its children are
    // not looked at.
    if (typeOut == JSON_NODE_NONE) return nullptr;
    // The lambda holds references to local variables, so it must run before this call returns and
    // must not be stored.
    return createAndReadNode(engine::jsonString(item, "Name"), typeOut, readerMakesNode(typeOut),
                             [&](Node* node) { return readJsonNode(item, node); });
}

// The options reader may return a different node from the one passed in, and everything after it,
// the children included, goes to the returned one.
Node* KQLayerJson2x::readJsonNode(const cJSON* item, Node* node) {
    int type = JSON_NODE_NONE;
    node = readJsonNodeOptions(item, node, type);
    if (!node) return nullptr;
    // Child entries of unknown type were already left out by createAndReadJsonNode. A root of
    // unknown type gets here: it takes no options, but its children are still built.
    if (type != JSON_NODE_NONE) {
        const std::string name = engine::jsonString(item, "Name");
        node->setName(name);
        readJsonNodeOptionsGeneral(item, node, type);
        if (node != this) addSubNode(name, node);
    }

    const cJSON* children = jsonItem(item, "Children");
    if (cJSON_IsArray(children)) {
        int z = 10;
        const cJSON* childItem = nullptr;
        cJSON_ArrayForEach(childItem, children) {
            int childType = JSON_NODE_NONE;
            Node* child = createAndReadJsonNode(childItem, childType);
            if (!child) continue;
            node->addChild(child, z);
            // Raised only for children that were added: if the second of three entries is dropped,
            // the other two stand at 10 and 20.
            z += 10;
            if (KQBase* base = KQBase::convertToKQBase(child)) base->saveCurrentProperties();
            if (isScrollType(childType)) {
                const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
                auto* scroll = dynamic_cast<KQLayer*>(child);
                // By now the scroll layer's own children are attached, since its subtree was read
                // before it was returned, and the hook needs them there.
                if (scroll && hooks.initWithSubNodes) hooks.initWithSubNodes(scroll, scroll->isClipAreaEnabled());
            }
        }
    }

    // Waits for the loop above, because the shift concerns the children the list has received.
    if (type == JSON_NODE_LIST) shiftVerticalList(node);
    return node;
}

// typeOut is set before any reader runs, so it is valid even when the result is null. An unknown
// type hands the node back unchanged.
Node* KQLayerJson2x::readJsonNodeOptions(const cJSON* item, Node* node, int& typeOut) {
    typeOut = getJsonNodeType(item);
    const std::string name = engine::jsonString(item, "Name");
    switch (typeOut) {
        case JSON_NODE_LAYER:
            return readJsonNodeOptionsLayer(item, node);
        case JSON_NODE_SPRITE:
            return readJsonNodeOptionsSprite(item, node);
        case JSON_NODE_BUTTON:
            return readJsonNodeOptionsButton(item, node);
        case JSON_NODE_LABEL:
            return readJsonNodeOptionsLabel(item, node);
        case JSON_NODE_SKELETON:
            return readJsonNodeOptionsSpine(item, name);
        case JSON_NODE_BMFONT:
            return readJsonNodeOptionsBMFont(item, node);
        case JSON_NODE_SCROLL:
        case JSON_NODE_LIST:
        case JSON_NODE_PAGE:
            return readJsonNodeOptionsScrollLayer(item, name, typeOut);
        case JSON_NODE_IMAGE_VIEW:
            return readJsonNodeOptionsImageView(item, node);
        case JSON_NODE_PARTICLE:
            return readJsonNodeOptionsParticle(item, name);
        case JSON_NODE_LAYOUT:
            return readJsonNodeOptionsLayerJson(item, node);
        case JSON_NODE_TMX:
            return readJsonNodeOptionsTMXTiledMap(item, name);
        default:
            return node;
    }
}

// ---- node factory ----

Node* KQLayerJson2x::createJsonNodeByType(const std::string& name, int type, const std::string& file,
                                          const std::string& secondFile, bool horizontal) {
    Node* node = nullptr;
    switch (type) {
        case JSON_NODE_IMAGE_VIEW:
            node = KQSpriteImageView::create();
            break;
        case JSON_NODE_PARTICLE:
            // Particles and tile maps cannot be made without a file, so an empty name gives null
            // and no load is attempted.
            node = file.empty() ? nullptr : engine::ParticleSystemQuad::create(file);
            break;
        case JSON_NODE_LAYOUT:
            // Made empty; a nested layout's content is the business of
            // readJsonNodeOptionsLayerJson.
            node = engine::createWithInit<KQLayerJson2x>();
            break;
        case JSON_NODE_TMX:
            node = file.empty() ? nullptr : engine::TMXTiledMap::create(file);
            break;
        default:
            node = KQLayerJson::createJsonNodeByType(name, type, file, secondFile, horizontal);
            break;
    }
    if (node) {
        // Switched on for every node, whichever branch made it, so that tinting or fading a parent
        // carries through to its whole subtree.
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    return node;
}
