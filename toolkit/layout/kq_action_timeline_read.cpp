// Reading a 2.x layout's animation data into a KQActionTimeline.
#include <cstring>
#include <vector>

#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/nodes/sprite.h"
#include "engine/timeline/property_frames.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_inner_action_frame.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::jsonInt;
using engine::jsonItem;
using engine::jsonString;
namespace tl = engine::timeline;

namespace {

using FrameReader = tl::Frame* (*)(const cJSON*);

// One row of the table below. Supporting a further property takes a reader with this signature and
// a row that names it.
struct PropertyReader {
    const char* property;
    FrameReader read;
};

// "Property" of a timeline -> the reader of its key frames.
const PropertyReader kPropertyReaders[] = {
    {"VisibleForFrame", &KQActionTimeline::readVisibleFrame},
    {"Position", &KQActionTimeline::readPositionFrame},
    {"Scale", &KQActionTimeline::readScaleFrame},
    {"RotationSkew", &KQActionTimeline::readRotationSkewFrame},
    {"CColor", &KQActionTimeline::readColorFrame},
    {"FrameEvent", &KQActionTimeline::readEventFrame},
    {"FileData", &KQActionTimeline::readTextureFrame},
    {"Alpha", &KQActionTimeline::readAlphaFrame},
    {"AnchorPoint", &KQActionTimeline::readAnchorPointFrame},
    {"ZOrder", &KQActionTimeline::readZOrderFrame},
    {"ActionValue", &KQActionTimeline::readInnerActionFrame},
};

// Exact, case-sensitive match. Null stands for a missing or unknown property, and readTimeline
// takes it to mean that there are no frames to read.
FrameReader readerFor(const char* property) {
    if (!property) return nullptr;
    for (const PropertyReader& row : kPropertyReaders)
        if (std::strcmp(row.property, property) == 0) return row.read;
    return nullptr;
}

// Shared by the position, scale, skew and anchor point readers, so their coordinates are all read
// in the same way.
float round2(const cJSON* item, const char* key) { return KQLayerJson2x::Json_getFloatRound2(item, key, 0); }

// Texture frames show their image on the toolkit's sprites (the image's own way) and on
// plain engine sprites.
void installTextureApply() {
    // The function is static on TextureFrame and so shared by all timelines. It is installed once,
    // and one that is already set is left in place.
    if (tl::TextureFrame::getApplyFunc()) return;
    tl::TextureFrame::setApplyFunc([](engine::Node* node, const std::string& textureName) {
        // An empty name keeps the image the sprite is showing.
        if (textureName.empty()) return;
        // The toolkit's sprite is tested first, so that it gets its own loading even where it
        // would also pass as an engine sprite.
        if (auto* sprite = dynamic_cast<KQSprite*>(node))
            sprite->loadSpriteTexture(textureName, false, true);
        else if (auto* plain = dynamic_cast<engine::Sprite*>(node))
            plain->setTexture(textureName);
    });
}

}  // namespace

KQActionTimeline* KQActionTimeline::createActionTimeline(const cJSON* content) {
    // Duration, speed and the timelines lie inside "Animation", whereas the named ranges are in
    // "AnimationList" beside it, directly in the content object.
    const cJSON* animation = jsonItem(content, "Animation");
    const int duration = jsonInt(animation, "Duration", 0);
    // A duration that is not found reads as 0 and leaves here too, before any object is created.
    if (duration < 1) return nullptr;
    KQActionTimeline* action = create();
    if (!action) return nullptr;
    // Done before the tracks are read, so the function is in place by the time a texture frame
    // from this data can play.
    installTextureApply();
    action->setDuration(duration);
    action->setTimeSpeed(engine::jsonFloat(animation, "Speed", 1.0f));
    const cJSON* ranges = jsonItem(content, "AnimationList");
    if (cJSON_IsArray(ranges)) {
        const cJSON* range = nullptr;
        cJSON_ArrayForEach(range, ranges) {
            // Both ends are frame indexes on the common time line. getAnimationDuration and
            // removeOtherAnimationTimeline look the range up by this name later.
            action->addAnimationInfo(tl::AnimationInfo(jsonString(range, "Name"), jsonInt(range, "StartIndex", 0),
                                                       jsonInt(range, "EndIndex", 0)));
        }
    }
    const cJSON* timelines = jsonItem(animation, "Timelines");
    if (cJSON_IsArray(timelines)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, timelines) { action->addTimeline(readTimeline(item)); }
    }
    return action;
}

tl::Timeline* KQActionTimeline::readTimeline(const cJSON* item) {
    tl::Timeline* timeline = tl::Timeline::create();
    if (!timeline) return nullptr;
    // Binding by tree walk matches this tag against getNodeActionTag. With an animation target set
    // it is not used for binding.
    timeline->setActionTag(jsonInt(item, "ActionTag", 0));
    FrameReader read = readerFor(engine::jsonCString(item, "Property"));
    const cJSON* frames = jsonItem(item, "Frames");
    // An unknown property still gives a timeline that has its tag but no frames.
    // removeOtherAnimationTimeline passes over such empty timelines, so they stay in the action.
    if (!read || !cJSON_IsArray(frames)) return timeline;
    const cJSON* frameItem = nullptr;
    cJSON_ArrayForEach(frameItem, frames) {
        // The reader fills in only what is particular to its property. The index, tween flag and
        // easing are common to all kinds and are set here, so a new reader need not handle them.
        tl::Frame* frame = read(frameItem);
        if (!frame) continue;
        frame->setFrameIndex(jsonInt(frameItem, "FrameIndex", 0));
        frame->setTween(KQLayerJson::Json_getBool(frameItem, "Tween", true));
        readFrameEasingData(frame, frameItem);
        // Frames are added in file order. removeOtherAnimationTimeline takes the first and last as
        // the lowest and highest index, so the data has to list them in ascending order.
        timeline->addFrame(frame);
    }
    return timeline;
}

void KQActionTimeline::readFrameEasingData(Frame* frame, const cJSON* item) {
    const cJSON* easing = jsonItem(item, "EasingData");
    // Without "EasingData" the frame keeps the tween type it was created with, and its "Points"
    // are not read either.
    if (!frame || !easing) return;
    int type = jsonInt(easing, "Type", 0);
    // Numbers the runtime does not know ease linearly.
    if (type < engine::tweenfunc::CUSTOM_EASING || type > engine::tweenfunc::Bounce_EaseInOut) type = engine::tweenfunc::Linear;
    // The cast itself checks nothing, so the range test has to come before it.
    frame->setTweenType(static_cast<engine::tweenfunc::TweenType>(type));
    const cJSON* points = jsonItem(item, "Points");
    if (!cJSON_IsArray(points)) return;
    // The points are flattened in pairs: (0.2, 0) and (0.8, 1) become 0.2, 0, 0.8, 1. A missing
    // coordinate is filled with 0 rather than left out, which keeps each x at an even position.
    std::vector<float> params;
    const cJSON* point = nullptr;
    cJSON_ArrayForEach(point, points) {
        params.push_back(engine::jsonFloat(point, "X", 0));
        params.push_back(engine::jsonFloat(point, "Y", 0));
    }
    frame->setEasingParams(params);
}

// ---- frames, one reader per property ----

tl::Frame* KQActionTimeline::readVisibleFrame(const cJSON* item) {
    // As in the readers below, a frame that cannot be created comes back as null, and readTimeline
    // then skips that entry.
    tl::VisibleFrame* frame = tl::VisibleFrame::create();
    if (frame) frame->setVisible(KQLayerJson::Json_getBool(item, "Value", true));
    return frame;
}

tl::Frame* KQActionTimeline::readPositionFrame(const cJSON* item) {
    tl::PositionFrame* frame = tl::PositionFrame::create();
    if (frame) frame->setPosition(engine::Vec2(round2(item, "X"), round2(item, "Y")));
    return frame;
}

tl::Frame* KQActionTimeline::readScaleFrame(const cJSON* item) {
    tl::ScaleFrame* frame = tl::ScaleFrame::create();
    if (frame) {
        frame->setScaleX(round2(item, "X"));
        frame->setScaleY(round2(item, "Y"));
    }
    return frame;
}

tl::Frame* KQActionTimeline::readRotationSkewFrame(const cJSON* item) {
    tl::RotationSkewFrame* frame = tl::RotationSkewFrame::create();
    if (frame) {
        frame->setSkewX(round2(item, "X"));
        frame->setSkewY(round2(item, "Y"));
    }
    return frame;
}

tl::Frame* KQActionTimeline::readColorFrame(const cJSON* item) {
    tl::ColorFrame* frame = tl::ColorFrame::create();
    if (frame) frame->setColor(KQLayerJson2x::parseJsonColor(item, "Color"));
    return frame;
}

tl::Frame* KQActionTimeline::readEventFrame(const cJSON* item) {
    tl::EventFrame* frame = tl::EventFrame::create();
    if (frame) frame->setEvent(jsonString(item, "Value"));
    return frame;
}

tl::Frame* KQActionTimeline::readTextureFrame(const cJSON* item) {
    tl::TextureFrame* frame = tl::TextureFrame::create();
    if (!frame) return nullptr;
    const cJSON* texture = jsonItem(item, "TextureFile");
    // "Normal" means an image file of its own, whose path is resolved to a full path now, at read
    // time, not when the frame plays. For other types the string under "Plist" is used unchanged
    // as the texture name.
    if (jsonString(texture, "Type") == "Normal")
        frame->setTextureName(engine::FileUtils::getInstance()->fullPathForFilename(jsonString(texture, "Path")));
    else
        frame->setTextureName(jsonString(texture, "Plist"));
    return frame;
}

tl::Frame* KQActionTimeline::readAlphaFrame(const cJSON* item) {
    tl::AlphaFrame* frame = tl::AlphaFrame::create();
    // A missing value means fully opaque. Only the low 8 bits are kept, so values outside 0 to 255
    // wrap instead of being clamped: 256 becomes 0 and -1 becomes 255.
    if (frame) frame->setAlpha(static_cast<uint8_t>(jsonInt(item, "Value", 255) & 0xff));
    return frame;
}

tl::Frame* KQActionTimeline::readAnchorPointFrame(const cJSON* item) {
    tl::AnchorPointFrame* frame = tl::AnchorPointFrame::create();
    if (frame) frame->setAnchorPoint(engine::Vec2(round2(item, "X"), round2(item, "Y")));
    return frame;
}

tl::Frame* KQActionTimeline::readZOrderFrame(const cJSON* item) {
    tl::ZOrderFrame* frame = tl::ZOrderFrame::create();
    if (frame) frame->setZOrder(jsonInt(item, "Value", 0));
    return frame;
}

tl::Frame* KQActionTimeline::readInnerActionFrame(const cJSON* item) {
    KQInnerActionFrame* frame = KQInnerActionFrame::create();
    if (!frame) return nullptr;
    // A kind other than the two looping choices, including a missing one, falls through to
    // SingleFrame, so unrecognised data shows a still frame instead of starting a play.
    const std::string kind = jsonString(item, "InnerActionType");
    if (kind == "LoopAction")
        frame->setInnerActionType(tl::InnerActionType::LoopAction);
    else if (kind == "NoLoopAction")
        frame->setInnerActionType(tl::InnerActionType::NoLoopAction);
    else
        frame->setInnerActionType(tl::InnerActionType::SingleFrame);
    frame->setSingleFrameIndex(jsonInt(item, "SingleFrameIndex", 0));
    // Entering by name is switched on before the name is set. KQInnerActionFrame::clone uses the
    // same order.
    frame->setEnterWithName(true);
    // The key has to stay exactly as spelled here, because the lookup goes by this string. When it
    // is not found, the name falls back to AnimationAllName.
    frame->setAnimationName(jsonString(item, "CurrentAniamtionName", tl::InnerActionFrame::AnimationAllName));
    return frame;
}
