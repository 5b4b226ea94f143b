// The 1.x layout reader: set-up, packed textures, the tree walk and the node factory.
#include "toolkit/layout/kq_layer_json_1x.h"

#include <cstring>

#include "engine/base/log.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/io/json.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/utils/kq_utils.h"

using engine::jsonItem;
using engine::LogLevel;
using engine::Node;

namespace {

// Pairs a class name with a node type; the name points to a string literal, so a row owns nothing.
struct ClassRow {
    const char* classname;
    int type;
};

// "classname" -> node type; any other value is JSON_NODE_NONE.
const ClassRow kClasses[] = {
    {"Panel", JSON_NODE_LAYER},
    {"ImageView", JSON_NODE_SPRITE},
    {"Button", JSON_NODE_BUTTON},
    {"Label", JSON_NODE_LABEL},
    {"RHSpineView", JSON_NODE_SKELETON},
    {"LabelBMFont", JSON_NODE_BMFONT},
    {"ScrollView", JSON_NODE_SCROLL},
    {"ListView", JSON_NODE_LIST},
    {"PageView", JSON_NODE_PAGE},
};

// Types whose options make the node.
bool optionsMakeNode(int type) { return type == JSON_NODE_SKELETON || isScrollType(type); }

}  // namespace

KQLayerJson1x::KQLayerJson1x() = default;

KQLayerJson1x::~KQLayerJson1x() = default;

// Goes straight to the 1.x reader, without the root test that KQLayerJson::create makes.
KQLayerJson1x* KQLayerJson1x::create(const std::string& file) {
    return engine::autoreleasedIfInit(new KQLayerJson1x(),
                                      [&file](KQLayerJson1x* layout) { return layout->initFromJsonFile(file); });
}

// ---- set-up ----

bool KQLayerJson1x::initFromJsonFile(const std::string& file) {
    // KQLayerJson::create holds its own guard and calls initFromJson directly. Calling this
    // function from there would find the file already listed and refuse it.
    NestingGuard guard(file);
    if (!guard.ok()) return false;
    bool flag = false;
    cJSON* tree = readJsonFromFile(file, flag);
    if (!tree) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: cannot read layout %s", __func__, file.c_str());
        return false;
    }
    const bool ok = initFromJson(tree, file);
    disposeJson(tree, flag);
    return ok;
}

bool KQLayerJson1x::initFromJson(const cJSON* tree, const std::string& file) {
    if (!KQLayer::init()) return false;
    // Actions of the old tree's animations run on nodes about to go.
    stopAllAnimation();
    _animations.clear();
    // Reset so that a layout built a second time does not keep the image mode of its former file.
    _packedTextures = false;
    KQLayerJson::initFromJson(tree, file);
    // Has to come before the walk, because the packed flag decides whether images are looked up as
    // frame names or as files.
    loadPackedTextures(tree, file);
    // The root widget is read into this layer itself, so it passes through neither the factory nor
    // readJsonNodeCompleted.
    readJsonNode(jsonItem(tree, "widgetTree"), this);
    // Actions are built for nodes of the tree, so the walk has to be finished first.
    readAllJsonAnimation(jsonItem(tree, "animation"));
    return true;
}

void KQLayerJson1x::loadPackedTextures(const cJSON* tree, const std::string& file) {
    const cJSON* textures = jsonItem(tree, "textures");
    const cJSON* images = jsonItem(tree, "texturesPng");
    if (!cJSON_IsArray(textures) || !cJSON_IsArray(images)) return;
    const int count = engine::jsonArraySize(textures);
    // Sheets and images are paired by index, so unequal counts, such as 2 and 1, load nothing and
    // leave the layout reading images by file.
    if (count <= 0 || count != engine::jsonArraySize(images)) return;
    _packedTextures = true;
    const std::string folder = KQUtils::getFilePath(file);
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    for (int i = 0; i < count; ++i) {
        const cJSON* plist = engine::jsonArrayAt(textures, i);
        const cJSON* image = engine::jsonArrayAt(images, i);
        if (!cJSON_IsString(plist) || !cJSON_IsString(image)) {
            engine::logf(LogLevel::Debug, "KQUtils", "%s: texture entry %d of %s is not a file name", __func__, i,
                         file.c_str());
            // Only this pair is skipped; the others still load and the layout stays in packed
            // mode.
            continue;
        }
        cache->addSpriteFramesWithFile(folder + plist->valuestring, folder + image->valuestring);
    }
}

// ---- the tree walk ----

int KQLayerJson1x::getJsonNodeType(const cJSON* item) {
    const char* classname = engine::jsonCString(item, "classname");
    if (!classname) return JSON_NODE_NONE;
    // The match is exact and case-sensitive: "Button" gives type 3, while "button" gives 0 and the
    // widget is left out.
    for (const ClassRow& row : kClasses)
        if (std::strcmp(row.classname, classname) == 0) return row.type;
    return JSON_NODE_NONE;
}

const char* KQLayerJson1x::getJsonOptionsPath(const cJSON* options, const char* key) {
    return engine::jsonCString(jsonItem(options, key), "path");
}

Node* KQLayerJson1x::createAndReadJsonNode(const cJSON* widget, int& typeOut) {
    // Set before any return, since the caller needs the type to place the child.
    typeOut = getJsonNodeType(widget);
    if (typeOut == JSON_NODE_NONE) return nullptr;
    return createAndReadNode(engine::jsonString(jsonItem(widget, "options"), "name"), typeOut,
                             optionsMakeNode(typeOut), [&](Node* node) { return readJsonNode(widget, node); });
}

Node* KQLayerJson1x::readJsonNode(const cJSON* widget, Node* node) {
    const int type = getJsonNodeType(widget);
    // Options come before children because they may supply or swap the node, and because children
    // are placed by its size and anchor.
    node = readJsonNodeOptions(jsonItem(widget, "options"), node, type);
    // The children have not been read yet, so a dropped widget takes its whole subtree with it.
    if (!node) return nullptr;

    const cJSON* children = jsonItem(widget, "children");
    if (cJSON_IsArray(children)) {
        const cJSON* childWidget = nullptr;
        cJSON_ArrayForEach(childWidget, children) {
            int childType = JSON_NODE_NONE;
            Node* child = createAndReadJsonNode(childWidget, childType);
            // The child already has its own subtree here; the recursion finishes lower levels
            // before a node joins its parent.
            if (child) placeChild(node, child, childType);
        }
    }

    // Waits until all the children have their final places. The list's own scroll set-up follows
    // later, when its parent places it.
    if (type == JSON_NODE_LIST) shiftVerticalList(node);
    return node;
}

void KQLayerJson1x::placeChild(Node* parent, Node* child, int childType) {
    parent->addChild(child, child->getLocalZOrder());
    const engine::Size& size = parent->getContentSize();
    const engine::Vec2& anchor = parent->getAnchorPoint();
    // Turns the offset from the parent's anchor into a position from its lower left corner. In a
    // 200 by 100 parent with anchor 0.5, 0.5, a child at 10, -20 lands at 110, 30. A second call
    // would add the anchor part again.
    child->setPosition(size.width * anchor.x + child->getPositionX(), size.height * anchor.y + child->getPositionY());
    if (KQBase* base = KQBase::convertToKQBase(child)) base->saveCurrentPosition();
    if (isScrollType(childType)) {
        const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
        // Set up last, when the scroll layer has its children, its parent and its position.
        auto* scroll = dynamic_cast<KQLayer*>(child);
        if (scroll && hooks.initWithSubNodes) hooks.initWithSubNodes(scroll, scroll->isClipAreaEnabled());
    }
}

// ---- node factory ----

Node* KQLayerJson1x::createJsonNodeByType(const std::string& name, int type, const std::string& file,
                                          const std::string& secondFile, bool horizontal) {
    Node* node = KQLayerJson::createJsonNodeByType(name, type, file, secondFile, horizontal);
    if (node) {
        // With cascading on, a tint or fade set on a parent also reaches its children.
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    return node;
}
