#pragma once
// KQLayerJson: a framework layer built from a layout file of the layout editor. It picks the
// reader by the file's root (1.x files have "widgetTree", everything else is read as 2.x),
// keeps a registry of the named nodes in reading order (a node before its children, siblings
// in file order) with first-match lookups and typed getters, and plays the file's editor
// animations through the virtual operations its readers implement.
//
// The registry holds a reference to each node it lists, so a getter never hands out a
// destroyed node; a node removed from the tree by other means stays listed (and alive) until
// removeSubNode or the layout's end. Main thread only.
#include <cjson/cJSON.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/io/data.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Label;
class Node;
class ParticleSystemQuad;
class TMXTiledMap;
}  // namespace engine

class KQActionTimeline;
class KQButton;
class KQScrollLayer;
class KQSkeletonAnimation;
class KQSprite;
class KQSpriteImageView;

// The node kinds of layout files.
enum JsonNodeType {
    JSON_NODE_NONE = 0,         // skipped with its whole subtree
    JSON_NODE_LAYER = 1,        // KQLayer
    JSON_NODE_SPRITE = 2,       // KQSprite
    JSON_NODE_BUTTON = 3,       // KQButton
    JSON_NODE_LABEL = 4,        // engine label
    JSON_NODE_SKELETON = 5,     // KQSkeletonAnimation
    JSON_NODE_BMFONT = 6,       // engine label with a bitmap font
    JSON_NODE_SCROLL = 7,       // scroll layer
    JSON_NODE_LIST = 8,         // scroll layer
    JSON_NODE_PAGE = 9,         // scroll layer in page mode
    JSON_NODE_IMAGE_VIEW = 10,  // KQSpriteImageView (2.x only)
    JSON_NODE_PARTICLE = 11,    // engine particle system (2.x only)
    JSON_NODE_LAYOUT = 12,      // nested KQLayerJson2x (2.x only)
    JSON_NODE_TMX = 13,         // engine tile map (2.x only)
};

// The three kinds that make a scroll layer.
inline bool isScrollType(int type) {
    return type == JSON_NODE_SCROLL || type == JSON_NODE_LIST || type == JSON_NODE_PAGE;
}

class KQLayerJson : public KQLayer {
public:
    // Gets the clone a play operation started, after its runner runs it and before it plays.
    using AnimationCallback = std::function<void(KQActionTimeline*)>;
    using ClickCallback = KQBase::TouchCallback;

    // Layout files nested deeper than this are not read (a file that includes itself, directly
    // or through others, is stopped at once).
    static constexpr int kMaxNestingDepth = 16;

    // ---- creation and files ----
    // Reads, parses and builds; auto-released, or null (with a log line) when the file cannot
    // be read or parsed or its reader rejects it.
    static KQLayerJson* create(const std::string& file);
    // The file's bytes from its full path (search paths apply); null data when not found.
    static engine::Data readJsonFileData(const std::string& file);
    // The parsed tree (free it with disposeJson), or null; clears flag.
    static cJSON* readJsonFromFile(const std::string& file, bool& flag);
    static void disposeJson(cJSON* tree, bool& flag);
    // True when the root has "widgetTree".
    static bool isJson1x(const cJSON* tree);
    // The index-th child of an item, or null when there are fewer.
    static cJSON* Json_getItemAt(const cJSON* item, int index);
    // def when the key is absent; otherwise true only for the literal true (a number 1 is false).
    static bool Json_getBool(const cJSON* item, const char* key, bool def);

    // ---- registry (every lookup by name gives the first entry of that name) ----
    int getSubNodeCount() const { return static_cast<int>(_subNodes.size()); }
    int getSubNodeIndexByKey(const std::string& name) const;
    // Null when no entry holds the node / the index is outside 0 to count - 1; a name stays
    // valid until the registry changes.
    const char* getSubKeyByNode(const engine::Node* node) const;
    const char* getSubKeyByIndex(int index) const;
    engine::Node* getSubNodeByIndex(int index) const;
    engine::Node* getSubNode(const std::string& name) const;
    // Null when the name is missing or the node is of another class.
    KQBase* getSubBase(const std::string& name) const;
    KQSprite* getSubSprite(const std::string& name) const;
    KQSpriteImageView* getSubImageView(const std::string& name) const;
    KQLayer* getSubLayer(const std::string& name) const;
    KQButton* getSubButton(const std::string& name) const;
    engine::Label* getSubLabel(const std::string& name) const;
    KQSkeletonAnimation* getSubSkeleton(const std::string& name) const;
    KQScrollLayer* getSubScrollLayer(const std::string& name) const;
    engine::ParticleSystemQuad* getSubParticle(const std::string& name) const;
    KQLayerJson* getSubLayerJson(const std::string& name) const;
    engine::TMXTiledMap* getSubTMXTiledMap(const std::string& name) const;

    // Puts node in the old node's place in the tree and the registry (see the .cpp for the
    // steps). Does nothing when the name is missing, the entry already holds node, node is null
    // or already has a parent, or the old node has no parent any more.
    void replaceSubNode(const std::string& name, engine::Node* node, bool keepProperties);
    // Removes the node of the first entry of that name from its parent and the entry from the
    // registry; nothing when the name is missing or its node is null.
    void removeSubNode(const std::string& name, bool cleanup);
    // Appends an entry (duplicates allowed); the tree is not touched.
    void addSubNode(const std::string& name, engine::Node* node);
    // The first entry of the name now holds node; a missing name is appended.
    void setSubNode(const std::string& name, engine::Node* node);
    // Sets the click callback of the named node's mix-in; effect 0 turns the press effect off,
    // 1 sets the default one, others leave it; then swallowing and priority. Null without a
    // mix-in under the name.
    KQBase* setSubNodeOnClick(const std::string& name, const ClickCallback& callback, int effect, int priority,
                              bool swallow);
    const std::string& getJsonFileName() const { return _jsonFileName; }

    // ---- virtual operations ----
    // Makes the node of a type (auto-released) or null; files are used by types that load one.
    virtual engine::Node* createJsonNodeByType(const std::string& name, int type, const std::string& file,
                                               const std::string& secondFile, bool horizontal);
    // Called after each node has been read with its subtree.
    virtual void readJsonNodeCompleted(const std::string& name, engine::Node* node);
    // Animation front-ends: the timeline started, or null. Names may be null.
    virtual KQActionTimeline* playAllAnimation(bool stopFirst, bool loop, engine::Node* target,
                                               const AnimationCallback& callback) = 0;
    virtual KQActionTimeline* playAnimation(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                            const AnimationCallback& callback) = 0;
    virtual KQActionTimeline* playAnimationOnly(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                                const AnimationCallback& callback);
    virtual KQActionTimeline* playAnimationFramesOnly(const char* name, bool stopFirst, bool loop,
                                                      engine::Node* target, const AnimationCallback& callback);
    virtual KQActionTimeline* playAnimationRelative(engine::Node* target, const char* name, bool stopFirst, bool loop,
                                                    const AnimationCallback& callback);
    virtual void stopAllAnimation() = 0;
    // Seconds.
    virtual float getAnimationDuration(const char* name) = 0;
    virtual KQActionTimeline* getActionTimeline();
    // The base part of every reader's set-up: stores the file name, removes all children with
    // cleanup and empties the registry.
    virtual bool initFromJson(const cJSON* tree, const std::string& file);

protected:
    KQLayerJson();
    ~KQLayerJson() override;

    // The step both readers share for one entry: makes the node of type by name (unless
    // the entry's own reader makes it), reads the entry into it and registers the result.
    engine::Node* createAndReadNode(const std::string& name, int type, bool readerMakesNode,
                                    const std::function<engine::Node*(engine::Node*)>& read);

    // Marks a layout file as being read for as long as it lives; ok() is false (with a log
    // line) when the file is being read already further up or the nesting is too deep.
    class NestingGuard {
    public:
        explicit NestingGuard(const std::string& file);
        ~NestingGuard();
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;
        bool ok() const { return _entered; }

    private:
        bool _entered = false;
    };

    // A vertical list whose first child stands above its top lowers all its children by the
    // overflow (and they save their positions); other nodes are left alone.
    static void shiftVerticalList(engine::Node* list);

    // The first entry of the name, or -1.
    int indexOf(const std::string& name) const { return getSubNodeIndexByKey(name); }

    std::string _jsonFileName;
    std::vector<std::string> _subNodeNames;
    std::vector<engine::RefPtr<engine::Node>> _subNodes;

private:
    // The reader of 1.x files.
    static KQLayerJson* newJson1xReader();
};
