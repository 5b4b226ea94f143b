#pragma once
// KQLayerJson2x: the layout layer for files of the layout editor's 2.x format. The root's
// "Content" then "Content" object holds the node tree ("ObjectData": entries with "ctype",
// "Name", the general keys, the keys of their type and "Children") and the animation data
// ("Animation", "AnimationList"), which becomes the layout's master timeline. Children are
// added at local z orders 10, 20, 30..., counting only the entries that were built.
//
// Each play operation runs a clone of the master timeline, tagged kTimelineTag, on the layout
// (or on the target given); the master itself only ever shows frame 0. Main thread only.
#include <cjson/cJSON.h>

#include <string>

#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "engine/nodes/text_layout.h"
#include "engine/render/types.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"

class KQLayerJson2x : public KQLayerJson {
public:
    // The tag of the master timeline and of every clone played from it.
    static constexpr int kTimelineTag = 32019;
    // The tag of a layer's background (colour layer or image) in its protected node.
    static constexpr int kBackgroundTag = 32020;

    KQLayerJson2x();
    ~KQLayerJson2x() override;
    // A 2.x layout from the file whatever its root holds; auto-released, or null.
    static KQLayerJson2x* create(const std::string& file);

    // ---- operations of KQLayerJson ----
    engine::Node* createJsonNodeByType(const std::string& name, int type, const std::string& file,
                                       const std::string& secondFile, bool horizontal) override;
    KQActionTimeline* playAllAnimation(bool stopFirst, bool loop, engine::Node* target,
                                       const AnimationCallback& callback) override;
    // A null or empty name plays all, without calling the callback.
    KQActionTimeline* playAnimation(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                    const AnimationCallback& callback) override;
    // The clone keeps only the timelines that reach into the named range.
    KQActionTimeline* playAnimationOnly(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                        const AnimationCallback& callback) override;
    // ...and only the frames inside it.
    KQActionTimeline* playAnimationFramesOnly(const char* name, bool stopFirst, bool loop, engine::Node* target,
                                              const AnimationCallback& callback) override;
    // Every track drives target, moved relative to where it stands; target runs the clone.
    KQActionTimeline* playAnimationRelative(engine::Node* target, const char* name, bool stopFirst, bool loop,
                                            const AnimationCallback& callback) override;
    // Stops every clone the layout runs.
    void stopAllAnimation() override;
    float getAnimationDuration(const char* name) override;
    // The master timeline, or null when the file has no animation data.
    KQActionTimeline* getActionTimeline() override;
    // False (with a log line, nothing changed) without "Content", "Content" and "ObjectData".
    bool initFromJson(const cJSON* tree, const std::string& file) override;

    // ---- operations of its own ----
    virtual KQActionTimeline* playAnimationFramesOnly(const char* name, bool stopFirst, bool loop,
                                                      engine::Node* target, const AnimationCallback& callback,
                                                      bool framesOnly);
    virtual void readJsonNodeOptionsGeneral(const cJSON* item, engine::Node* node, int type);
    // These take the node the factory made and give the node to use (null drops the entry).
    virtual engine::Node* readJsonNodeOptionsLayer(const cJSON* item, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsSprite(const cJSON* item, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsImageView(const cJSON* item, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsButton(const cJSON* item, engine::Node* node);
    // These make their node themselves.
    virtual engine::Node* readJsonNodeOptionsParticle(const cJSON* item, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsSpine(const cJSON* item, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsLabel(const cJSON* item, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsBMFont(const cJSON* item, engine::Node* node);
    virtual engine::Node* readJsonNodeOptionsScrollLayer(const cJSON* item, const std::string& name, int type);
    virtual engine::Node* readJsonNodeOptionsTMXTiledMap(const cJSON* item, const std::string& name);
    virtual engine::Node* readJsonNodeOptionsLayerJson(const cJSON* item, engine::Node* node);
    // Reads, parses and builds the file into this layout; false when it cannot.
    virtual bool initFromJsonFile(const std::string& file);

    // ---- the tree walk ----
    // From "ctype"; 0 when missing or not in the table.
    static int getJsonNodeType(const cJSON* item);
    // The entry's node read with its subtree, or null when it is left out.
    engine::Node* createAndReadJsonNode(const cJSON* item, int& typeOut);
    engine::Node* readJsonNode(const cJSON* item, engine::Node* node);
    engine::Node* readJsonNodeOptions(const cJSON* item, engine::Node* node, int& typeOut);

    // ---- value parsers (key: the member of item holding the value) ----
    // "R", "G", "B" (255 each); white without the object.
    static engine::Color3B parseJsonColor(const cJSON* item, const char* key);
    // The object's "Path"; "" when there is none.
    static std::string parseJsonFilePath(const cJSON* item, const char* key);
    // "Src" (1), "Dst" (771).
    static engine::BlendFunc parseJsonBlendFunc(const cJSON* item, const char* key);
    // "HorizontalAlignmentType": "HT_Center" centre, absent left, any other value right.
    static engine::TextHAlignment parseJsonTextHAlignment(const cJSON* item);
    // "VerticalAlignmentType": "VT_Center" centre, absent top, any other value bottom.
    static engine::TextVAlignment parseJsonTextVAlignment(const cJSON* item);
    // The number cut to two decimals toward zero, in float arithmetic: x 100, truncated, / 100.
    static float Json_getFloatRound2(const cJSON* item, const char* key, float def);
    // "X", "Y" (0); (0, 0) without the object.
    static engine::Vec2 parseJsonPosition(const cJSON* item, const char* key);
    // "X", "Y" (0); present tells whether the object was there.
    static engine::Size parseJsonSize(const cJSON* item, const char* key, bool* present);
    // "ScaleX", "ScaleY" (1); (1, 1) without the object.
    static engine::Vec2 parseJsonScale(const cJSON* item, const char* key);
    // "ScaleX", "ScaleY" (0); (0, 0) without the object.
    static engine::Vec2 parseJsonAnchorPoint(const cJSON* item, const char* key);

private:
    enum class Strip { None, Timelines, Frames };
    // The common steps of the play forms: the clone, run by its runner, given to the callback.
    KQActionTimeline* startClone(const char* name, bool stopFirst, engine::Node* target, Strip strip,
                                 const AnimationCallback& callback);
    // Puts a colour layer and an image behind the layer's children, as the entry says.
    void readLayerBackground(const cJSON* item, KQLayer* layer);
    void removeBackgrounds();

    engine::RefPtr<KQActionTimeline> _actionTimeline;
};
