#pragma once
// KQLayerJson1x: the layout layer for files of the layout editor's older 1.x format (a root
// with "widgetTree"). It builds the same node classes through the same factory and fills the
// same name registry as the 2.x reader. Widgets are "classname", "options" and "children";
// a child's "x" and "y" are relative to its parent's anchor point. The file's "animation"
// holds named animations of key frames, each built into a KQJsonAnimation: one action per
// node, a sequence of eased steps of move, rotate, scale and fade.
//
// With "textures" and "texturesPng" of the same non-zero length the file's images are
// sprite-frame names of those sheets, which the sprite-frame cache loads at set-up.
//
// The play operations return null: a 1.x layout has no timeline, so their callbacks are
// never called (there is no timeline to give them) and the loop flag of the file wins over
// the one passed. Main thread only.
#include <cjson/cJSON.h>

#include <map>
#include <memory>
#include <string>

#include "toolkit/layout/kq_json_animation.h"
#include "toolkit/layout/kq_layer_json.h"

namespace engine {
class ActionInterval;
class FiniteTimeAction;
}  // namespace engine

class KQLayerJson1x : public KQLayerJson {
public:
    KQLayerJson1x();
    ~KQLayerJson1x() override;
    // A 1.x layout from the file; auto-released, or null.
    static KQLayerJson1x* create(const std::string& file);

    // Reads, parses and builds the file into this layout; false when it cannot.
    virtual bool initFromJsonFile(const std::string& file);
    bool initFromJson(const cJSON* tree, const std::string& file) override;

    // ---- the tree walk ----
    // From "classname"; 0 when missing or not a 1.x class.
    static int getJsonNodeType(const cJSON* item);
    // The "path" of the file reference object under key, or null.
    static const char* getJsonOptionsPath(const cJSON* options, const char* key);
    // The base factory, then cascading colour and opacity on.
    engine::Node* createJsonNodeByType(const std::string& name, int type, const std::string& file,
                                       const std::string& secondFile, bool horizontal) override;
    // The widget's node read with its subtree, or null when it is left out.
    engine::Node* createAndReadJsonNode(const cJSON* widget, int& typeOut);
    // Applies the widget's options to node (types 5, 7, 8 and 9 make their node here, so
    // node may come in null) and reads its children; the node in use, or null when dropped.
    engine::Node* readJsonNode(const cJSON* widget, engine::Node* node);
    // The options of a widget of the type (from the widget's "classname").
    engine::Node* readJsonNodeOptions(const cJSON* options, engine::Node* node, int type);

    // ---- the animation build ----
    void readAllJsonAnimation(const cJSON* animation);
    // Builds one item of "actionlist" and stores it under its name; null (nothing stored)
    // without a "name" or a non-empty "actionnodelist".
    KQJsonAnimation* readJsonAnimation(const cJSON* item);
    // The node's action for one item of "actionnodelist", or null without key frames;
    // endTime receives the last key frame's end time.
    engine::ActionInterval* readJsonNodeAnimation(engine::Node* node, const cJSON* actionNode, bool loop,
                                                  float unittime, float& endTime);
    // One step: move, rotate, scale and fade together over duration, eased by "tweenType".
    engine::FiniteTimeAction* readJsonNodeAnimationFrame(engine::Node* node, const cJSON* frame, float duration);

    // ---- animations (names not in the map do nothing, or give 0 or false) ----
    // Plays the named animation; loop, target and callback are not used. Null.
    KQActionTimeline* playAnimation(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                    const AnimationCallback& callback) override;
    // Every animation in name order. Null.
    KQActionTimeline* playAllAnimation(bool stopFirst, bool loop, engine::Node* target,
                                       const AnimationCallback& callback) override;
    void stopAnimation(const char* name);
    // Every animation in name order.
    void stopAllAnimation() override;
    float getAnimationDuration(const char* name) override;
    bool isAnimationLoop(const char* name) const;
    bool isAnimationPlaying(const char* name) const;
    const KQJsonAnimation* getAnimation(const char* name) const;
    size_t getAnimationCount() const { return _animations.size(); }
    bool isPackedTextures() const { return _packedTextures; }

private:
    KQJsonAnimation* findAnimation(const char* name) const;
    void loadPackedTextures(const cJSON* tree, const std::string& file);
    // Places a child read into parent relative to the parent's anchor and sets it up.
    void placeChild(engine::Node* parent, engine::Node* child, int childType);

    // Per-type options; each returns the node to use (null drops the widget).
    engine::Node* readImageOptions(const cJSON* options, engine::Node* node);
    engine::Node* readButtonOptions(const cJSON* options, engine::Node* node);
    engine::Node* readPanelOptions(const cJSON* options, engine::Node* node);
    engine::Node* readScrollOptions(const cJSON* options, int type);
    engine::Node* readLabelOptions(const cJSON* options, engine::Node* node);
    engine::Node* readSkeletonOptions(const cJSON* options);
    engine::Node* readBMFontOptions(const cJSON* options, engine::Node* node);
    // Loads an image by sprite-frame name (packed textures) or by file.
    void loadImage(engine::Node* node, const char* path);

    bool _packedTextures = false;
    std::map<std::string, std::unique_ptr<KQJsonAnimation>> _animations;
};
