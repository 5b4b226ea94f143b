// The 2.x layout reader: the keys every entry shares, the keys of each node type and the
// value parsers.
#include <cmath>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/io/json.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/nodes/scale9_sprite.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/layer.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/utils/kq_utils.h"

using engine::Color3B;
using engine::Color4B;
using engine::jsonFloat;
using engine::jsonInt;
using engine::jsonItem;
using engine::jsonString;
using engine::LogLevel;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Skews closer than this are one rotation.
constexpr float kSkewSnap = 0.25f;

Color4B withAlpha(const Color3B& color, uint8_t alpha) { return Color4B(color.r, color.g, color.b, alpha); }

// Keeps the low eight bits, so a value outside 0..255 wraps and is not clamped: 256 becomes 0 and
// -1 becomes 255.
uint8_t lowByte(int value) { return static_cast<uint8_t>(value & 0xff); }

// The four numbers go to Rect as x, y, width and height. They are taken as read, without the cut
// to two decimals that positions and sizes get.
Rect capInsetsOf(const cJSON* item) {
    return Rect(jsonFloat(item, "Scale9OriginX", 0), jsonFloat(item, "Scale9OriginY", 0),
                jsonFloat(item, "Scale9Width", 0), jsonFloat(item, "Scale9Height", 0));
}

// A plain node in place of an entry that only holds a place in the layout.
Node* placeholderNode() {
    Node* node = Node::create();
    if (node) {
        // Cascading is on so that children placed under this node take on its colour and opacity.
        node->setCascadeColorEnabled(true);
        node->setCascadeOpacityEnabled(true);
    }
    return node;
}

// A file given either as a file reference object or as plain text.
std::string filePathOrText(const cJSON* item, const char* key) {
    // Plain text such as "hero.json" comes back as it stands; another kind of value is left to
    // parseJsonFilePath, which looks for Path inside it.
    const cJSON* value = jsonItem(item, key);
    if (cJSON_IsString(value)) return value->valuestring;
    return KQLayerJson2x::parseJsonFilePath(item, key);
}

}  // namespace

// ---- value parsers ----

Color3B KQLayerJson2x::parseJsonColor(const cJSON* item, const char* key) {
    // No colour object means white. An object with only some channels gets 255 for the others, so
    // {"R": 10} gives (10, 255, 255).
    const cJSON* color = jsonItem(item, key);
    if (!color) return Color3B::WHITE;
    return Color3B(lowByte(jsonInt(color, "R", 255)), lowByte(jsonInt(color, "G", 255)),
                   lowByte(jsonInt(color, "B", 255)));
}

// Reads two levels deep: the object under key, then the text of its Path. The sprite, button and
// label readers take an empty result as "no file" and skip loading.
std::string KQLayerJson2x::parseJsonFilePath(const cJSON* item, const char* key) {
    return jsonString(jsonItem(item, key), "Path");
}

// The two factors fall back one by one: an object with Src alone keeps 771 for Dst. The numbers
// are cast to GLenum unchecked, so the layout must hold valid GL blend factors.
engine::BlendFunc KQLayerJson2x::parseJsonBlendFunc(const cJSON* item, const char* key) {
    const cJSON* blend = jsonItem(item, key);
    engine::BlendFunc func;
    func.src = static_cast<GLenum>(jsonInt(blend, "Src", 1));
    func.dst = static_cast<GLenum>(jsonInt(blend, "Dst", 771));
    return func;
}

// Left is the result only when the key is absent; a value other than the text HT_Center gives
// right.
engine::TextHAlignment KQLayerJson2x::parseJsonTextHAlignment(const cJSON* item) {
    const cJSON* value = jsonItem(item, "HorizontalAlignmentType");
    if (!value) return engine::TextHAlignment::LEFT;
    if (cJSON_IsString(value) && std::string(value->valuestring) == "HT_Center") return engine::TextHAlignment::CENTER;
    return engine::TextHAlignment::RIGHT;
}

// Same scheme as the horizontal one: no key is top, VT_Center is centre, another value is bottom.
engine::TextVAlignment KQLayerJson2x::parseJsonTextVAlignment(const cJSON* item) {
    const cJSON* value = jsonItem(item, "VerticalAlignmentType");
    if (!value) return engine::TextVAlignment::TOP;
    if (cJSON_IsString(value) && std::string(value->valuestring) == "VT_Center") return engine::TextVAlignment::CENTER;
    return engine::TextVAlignment::BOTTOM;
}

// Cuts to two decimals toward zero by way of whole hundredths: 1.239 becomes 123.9, then 123, then
// 1.23, and -1.239 becomes -1.23. The default goes through the same cut.
float KQLayerJson2x::Json_getFloatRound2(const cJSON* item, const char* key, float def) {
    const float value = jsonFloat(item, key, def);
    const float hundredths = value * 100.0f;
    // Beyond the int range (and for NaN) the value is kept as it is.
    if (!(std::fabs(hundredths) < 2.0e9f)) return value;
    // The check above keeps this cast defined; turning NaN or a float beyond the int range into an
    // int is undefined behaviour.
    return static_cast<float>(static_cast<int>(hundredths)) / 100.0f;
}

Vec2 KQLayerJson2x::parseJsonPosition(const cJSON* item, const char* key) {
    const cJSON* point = jsonItem(item, key);
    if (!point) return Vec2(0, 0);
    return Vec2(Json_getFloatRound2(point, "X", 0), Json_getFloatRound2(point, "Y", 0));
}

// present tells a missing size from one given as zero: both return (0, 0), but only the second
// sets it to true. The readers use it to leave a node's own size alone when the layout gives none.
// It may be null.
Size KQLayerJson2x::parseJsonSize(const cJSON* item, const char* key, bool* present) {
    const cJSON* size = jsonItem(item, key);
    if (present) *present = size != nullptr;
    if (!size) return Size(0, 0);
    return Size(Json_getFloatRound2(size, "X", 0), Json_getFloatRound2(size, "Y", 0));
}

// A missing axis is 1, so an entry without a scale keeps its natural size. readLayerBackground
// also reads the gradient direction through this, which makes that (1, 1) by default.
Vec2 KQLayerJson2x::parseJsonScale(const cJSON* item, const char* key) {
    const cJSON* scale = jsonItem(item, key);
    if (!scale) return Vec2(1, 1);
    return Vec2(Json_getFloatRound2(scale, "ScaleX", 1), Json_getFloatRound2(scale, "ScaleY", 1));
}

// Uses the same ScaleX and ScaleY names as a scale, but here a missing axis is 0.
Vec2 KQLayerJson2x::parseJsonAnchorPoint(const cJSON* item, const char* key) {
    const cJSON* anchor = jsonItem(item, key);
    if (!anchor) return Vec2(0, 0);
    return Vec2(Json_getFloatRound2(anchor, "ScaleX", 0), Json_getFloatRound2(anchor, "ScaleY", 0));
}

// ---- the keys every entry shares ----

void KQLayerJson2x::readJsonNodeOptionsGeneral(const cJSON* item, Node* node, int type) {
    // Null is accepted, so the null a type reader returns for an EditorOnly entry can be passed
    // in. Missing keys are written as defaults too and replace what the node had: anchor (0, 0),
    // scale 1, no rotation, visible, opacity 255.
    if (!node) return;
    KQBase* base = KQBase::convertToKQBase(node);
    node->setTag(jsonInt(item, "Tag", -1));

    const Vec2 anchor = parseJsonAnchorPoint(item, "AnchorPoint");
    node->setAnchorPoint(anchor);
    // A layer that ignores its anchor would be placed by its corner whatever the anchor says. With
    // (0, 0) both ways give the same place, so the flag is then left as it is.
    if (type == JSON_NODE_LAYER && (anchor.x != 0 || anchor.y != 0)) node->setIgnoreAnchorPointForPosition(false);
    node->setPosition(parseJsonPosition(item, "Position"));
    const Vec2 scale = parseJsonScale(item, "Scale");
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);

    node->setRotation(Json_getFloatRound2(item, "Rotation", 0));
    const float skewX = Json_getFloatRound2(item, "RotationSkewX", 0);
    const float skewY = Json_getFloatRound2(item, "RotationSkewY", 0);
    node->setRotationSkewX(skewX);
    // Nearly equal skews are made equal so that the node turns without shear: 30 and 30.2 differ
    // by 0.2 and both become 30, while 30 and 30.25 stay apart.
    node->setRotationSkewY(std::fabs(skewY - skewX) < kSkewSnap ? skewX : skewY);

    // For a label CColor is the text colour, set in readJsonNodeOptionsLabel; setting it here as
    // well would apply it twice.
    if (type != JSON_NODE_LABEL) node->setColor(parseJsonColor(item, "CColor"));
    node->setVisible(Json_getBool(item, "VisibleForFrame", true));
    node->setOpacity(lowByte(jsonInt(item, "Alpha", 255)));

    const int actionTag = jsonInt(item, "ActionTag", 0);
    if (base) {
        base->setUserString(jsonString(item, "UserData"));
        base->setAnimationActionTag(actionTag);
        // A text value under this key makes the node clickable; the text itself is not used here.
        if (cJSON_IsString(jsonItem(item, "CallBackName"))) {
            base->setTouchSwallowsTouches(true);
            base->setClickAble(true);
            base->noClickMoveEffect();
            // The touch rect is built from the size the node has now; a size set later does not
            // change these numbers.
            const Size& size = node->getContentSize();
            base->setCustomizeTouchRect(Rect(0, 0, size.width, size.height), true);
        }
    } else {
        // The number itself is stored in the pointer, widened through intptr_t to pointer size.
        // Code that reads it must cast it back to an integer and never dereference or free it.
        node->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(actionTag)));
    }
}

// ---- layers and their backgrounds ----

Node* KQLayerJson2x::readJsonNodeOptionsLayer(const cJSON* item, Node* node) {
    // A node that is not a KQLayer passes through untouched. Size has to come first, because the
    // clip area and the background are both measured from the layer's content size.
    auto* layer = dynamic_cast<KQLayer*>(node);
    if (!layer) return node;
    bool hasSize = false;
    const Size size = parseJsonSize(item, "Size", &hasSize);
    if (hasSize) layer->setContentSize(size);
    if (Json_getBool(item, "ClipAble", false)) {
        const Size& content = layer->getContentSize();
        layer->setClipArea(Rect(0, 0, content.width, content.height), false);
    }
    readLayerBackground(item, layer);
    return node;
}

// Adds up to two nodes to the protected node, apart from the layer's ordinary children: a colour
// fill, then an image, both at z order 0 and under kBackgroundTag. The layer must already have its
// final size, since the placing is worked out once: 200 by 100 gives the centre (100, 50).
void KQLayerJson2x::readLayerBackground(const cJSON* item, KQLayer* layer) {
    const Size size = layer->getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);

    // 1 is a plain colour and 2 a gradient; other values, the default 0 among them, add no fill.
    // BackColorAlpha applies to both ends of a gradient alike.
    const int combo = jsonInt(item, "ComboBoxIndex", 0);
    const uint8_t alpha = lowByte(jsonInt(item, "BackColorAlpha", 255));
    engine::LayerColor* colour = nullptr;
    if (combo == 1) {
        colour = engine::LayerColor::create(withAlpha(parseJsonColor(item, "SingleColor"), alpha), size.width,
                                            size.height);
    } else if (combo == 2) {
        colour = engine::LayerGradient::create(withAlpha(parseJsonColor(item, "FirstColor"), alpha),
                                               withAlpha(parseJsonColor(item, "EndColor"), alpha),
                                               parseJsonScale(item, "ColorVector"));
        // This create call takes a direction and no size, so the size is given afterwards.
        if (colour) colour->setContentSize(size);
    }
    if (colour) {
        // The fill has to be placed by its middle. If its anchor were ignored, its corner would
        // land on the centre; with the anchor in use, a 200 by 100 fill at (100, 50) covers (0, 0)
        // to (200, 100).
        colour->setIgnoreAnchorPointForPosition(false);
        colour->setAnchorPoint(Vec2(0.5f, 0.5f));
        colour->setPosition(centre);
        layer->getProtectedNode()->addChild(colour, 0, kBackgroundTag);
    }

    const std::string file = parseJsonFilePath(item, "FileData");
    if (!file.empty()) {
        Node* image = nullptr;
        // A scale9 image is stretched to the layer's size, with the cap insets marking its middle
        // part; a plain sprite keeps its own size and is just centred.
        if (Json_getBool(item, "Scale9Enable", false)) {
            engine::Scale9Sprite* nine = engine::Scale9Sprite::create(file);
            if (nine) {
                nine->setCapInsets(capInsetsOf(item));
                nine->setContentSize(size);
            }
            image = nine;
        } else {
            image = engine::Sprite::create(file);
        }
        // A null from either create leaves the image out, and the colour fill stays.
        if (image) {
            image->setPosition(centre);
            layer->getProtectedNode()->addChild(image, 0, kBackgroundTag);
        }
    }
}

// ---- sprites, image views and buttons ----

Node* KQLayerJson2x::readJsonNodeOptionsSprite(const cJSON* item, Node* node) {
    // The result may differ from the node passed in, so callers must go on with what is returned:
    // null drops an EditorOnly entry, and a LayoutOnly entry is swapped for a plain node.
    // EditorOnly is tested first and wins when both are set.
    if (Json_getBool(item, "EditorOnly", false)) return nullptr;
    if (Json_getBool(item, "LayoutOnly", false)) return placeholderNode();
    auto* sprite = dynamic_cast<KQSprite*>(node);
    if (!sprite) return node;
    const std::string file = parseJsonFilePath(item, "FileData");
    // Loading comes before the flips and the blend function, so the layout's values are the last
    // ones written, whatever loading resets.
    if (!file.empty()) sprite->initWithFile(file, true);
    sprite->setFlippedX(Json_getBool(item, "FlipX", false));
    sprite->setFlippedY(Json_getBool(item, "FlipY", false));
    sprite->setBlendFunc(parseJsonBlendFunc(item, "BlendFunc"));
    return node;
}

// Continues from the sprite reader's result. After a null or a placeholder the cast fails, and
// that result goes back without the size and scale9 keys being read.
Node* KQLayerJson2x::readJsonNodeOptionsImageView(const cJSON* item, Node* node) {
    node = readJsonNodeOptionsSprite(item, node);
    auto* view = dynamic_cast<KQSpriteImageView*>(node);
    if (!view) return node;
    bool hasSize = false;
    const Size size = parseJsonSize(item, "Size", &hasSize);
    // Set after the image is loaded, so that the layout's size is the one that stays.
    if (hasSize) view->setContentSize(size);
    if (Json_getBool(item, "Scale9Enable", false)) {
        view->setCapInsets(capInsetsOf(item));
        view->setScale9Enabled(true);
    }
    return node;
}

// Last step of the chain from sprite to image view to button: the image keys are read first, then
// the button's own. A null or a placeholder from the earlier steps ends it at the cast.
Node* KQLayerJson2x::readJsonNodeOptionsButton(const cJSON* item, Node* node) {
    node = readJsonNodeOptionsImageView(item, node);
    auto* button = dynamic_cast<KQButton*>(node);
    if (!button) return node;

    const std::string normal = parseJsonFilePath(item, "NormalFileData");
    if (!normal.empty()) {
        // Runs after FileData has been loaded, so NormalFileData replaces it where both are given.
        button->initWithFile(normal, true);
        button->setNormalFileName(normal);
    }
    const std::string disabled = parseJsonFilePath(item, "DisabledFileData");
    if (!disabled.empty()) button->setDisabledFileName(disabled);
    const std::string pressed = parseJsonFilePath(item, "PressedFileData");
    if (!pressed.empty()) {
        button->setSelectedFileName(pressed);
        // A pressed image of its own turns the click movement off: a.png with b.png does so, while
        // the same path twice does not. Without a text path for the normal image there is nothing
        // to compare, and the effect is left alone.
        const cJSON* normalPath = jsonItem(jsonItem(item, "NormalFileData"), "Path");
        if (cJSON_IsString(normalPath) && pressed != normalPath->valuestring) button->noClickMoveEffect();
    }

    const std::string text = jsonString(item, "ButtonText");
    const std::string font = parseJsonFilePath(item, "FontResource");
    const Color3B colour = parseJsonColor(item, "TextColor");
    const float fontSize = jsonFloat(item, "FontSize", 14);
    if (!font.empty())
        button->setTitle(text, font, fontSize, colour);
    else
        button->setTitle(text);
    // Set after both branches, because setTitle with the text alone carries neither size nor
    // colour.
    button->setTitleFontSize(fontSize);
    button->setTitleColor(colour);
    button->setEnabled(Json_getBool(item, "DisplayState", true), true);
    return node;
}

// ---- labels ----

Node* KQLayerJson2x::readJsonNodeOptionsLabel(const cJSON* item, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label) return node;
    bool hasSize = false;
    const Size size = parseJsonSize(item, "Size", &hasSize);
    // Size becomes the text box only when IsCustomSize is on as well; otherwise the label's
    // dimensions stay as they are.
    if (Json_getBool(item, "IsCustomSize", false) && hasSize) label->setDimensions(size.width, size.height);
    label->setHorizontalAlignment(parseJsonTextHAlignment(item));
    label->setVerticalAlignment(parseJsonTextVAlignment(item));

    const float fontSize = jsonFloat(item, "FontSize", 14);
    const std::string font = parseJsonFilePath(item, "FontResource");
    if (!font.empty()) {
        // Starts from the label's present configuration, so that its fields other than path and
        // size are kept.
        engine::TTFConfig config = label->getTTFConfig();
        config.fontFilePath = font;
        config.fontSize = fontSize;
        label->setTTFConfig(config);
        // Read only with a font file; for a system font OutlineEnabled has no effect.
        if (Json_getBool(item, "OutlineEnabled", false))
            label->enableOutline(withAlpha(parseJsonColor(item, "OutlineColor"), 255), jsonInt(item, "OutlineSize", 1));
    } else {
        label->setSystemFontSize(fontSize);
    }
    if (Json_getBool(item, "ShadowEnabled", false)) {
        label->enableShadow(withAlpha(parseJsonColor(item, "ShadowColor"), 255),
                            Size(jsonFloat(item, "ShadowOffsetX", 2), jsonFloat(item, "ShadowOffsetY", -2)), 0);
    }
    // Full alpha, because the entry's Alpha is applied as the node's opacity in
    // readJsonNodeOptionsGeneral.
    label->setTextColor(withAlpha(parseJsonColor(item, "CColor"), 255));
    if (const char* text = engine::jsonCString(item, "LabelText")) label->setString(text);
    return node;
}

// The text is set even when there is no font path; a null LabelText leaves the label's text alone.
Node* KQLayerJson2x::readJsonNodeOptionsBMFont(const cJSON* item, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label) return node;
    const std::string font = parseJsonFilePath(item, "LabelBMFontFile_CNB");
    if (!font.empty()) label->setBMFontFilePath(font, Vec2(0, 0));
    if (const char* text = engine::jsonCString(item, "LabelText")) label->setString(text);
    return node;
}

// ---- nodes their readers make ----

Node* KQLayerJson2x::readJsonNodeOptionsSpine(const cJSON* item, const std::string& name) {
    // This reader makes its own node, so the two flags are tested first and a skipped entry never
    // loads a skeleton.
    if (Json_getBool(item, "EditorOnly", false)) return nullptr;
    if (Json_getBool(item, "LayoutOnly", false)) return placeholderNode();
    const std::string skeletonFile = filePathOrText(item, "JsonFile");
    std::string atlasFile = skeletonFile;
    // The layout does not name the atlas: it is expected beside the skeleton, so hero.json leads
    // to hero.atlas.
    KQUtils::replace(atlasFile, ".json", ".atlas");
    Node* node = createJsonNodeByType(name, JSON_NODE_SKELETON, skeletonFile, atlasFile, false);
    auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(node);
    // The cast folds two failures into one: no node was made, or it is of another type.
    if (!skeleton) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: skeleton %s not built from %s", __func__, name.c_str(),
                     skeletonFile.c_str());
        return nullptr;
    }
    const std::string skin = jsonString(item, "Skin");
    if (!skin.empty()) skeleton->setSkin(skin);
    // AutoPlay and Loop are both on by default, yet nothing plays without an Animation name. The
    // skin is already chosen by now, so playback starts with it.
    if (Json_getBool(item, "AutoPlay", true)) {
        const std::string animation = jsonString(item, "Animation");
        if (!animation.empty()) skeleton->playAnimation(animation, Json_getBool(item, "Loop", true), 0);
    }
    return node;
}

// An empty path is not stopped here but handed to createJsonNodeByType. A null or a node of
// another type is logged, and the entry gives null.
Node* KQLayerJson2x::readJsonNodeOptionsParticle(const cJSON* item, const std::string& name) {
    const std::string file = parseJsonFilePath(item, "FileData");
    auto* particle = dynamic_cast<engine::ParticleSystemQuad*>(
        createJsonNodeByType(name, JSON_NODE_PARTICLE, file, std::string(), false));
    if (!particle) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: particle %s not built from %s", __func__, name.c_str(),
                     file.c_str());
        return nullptr;
    }
    particle->setBlendFunc(parseJsonBlendFunc(item, "BlendFunc"));
    return particle;
}

// Takes the node as it comes, without a type check, since no map key is applied to it afterwards.
Node* KQLayerJson2x::readJsonNodeOptionsTMXTiledMap(const cJSON* item, const std::string& name) {
    const std::string file = parseJsonFilePath(item, "FileData");
    Node* map = createJsonNodeByType(name, JSON_NODE_TMX, file, std::string(), false);
    if (!map)
        engine::logf(LogLevel::Debug, "KQUtils", "%s: tile map %s not built from %s", __func__, name.c_str(),
                     file.c_str());
    return map;
}

// Fills a nested layout from a file of its own. The node is returned in each case, so an entry
// without a path still keeps its place in the tree.
Node* KQLayerJson2x::readJsonNodeOptionsLayerJson(const cJSON* item, Node* node) {
    auto* layout = dynamic_cast<KQLayerJson2x*>(node);
    const std::string file = parseJsonFilePath(item, "FileData");
    if (layout && !file.empty()) layout->initFromJsonFile(file);
    return node;
}

// The direction key depends on the type. Only the exact text "Vertical" makes a vertical layer;
// other text gives a horizontal one.
Node* KQLayerJson2x::readJsonNodeOptionsScrollLayer(const cJSON* item, const std::string& name, int type) {
    const char* directionKey = type == JSON_NODE_SCROLL ? "ScrollDirectionType" : "DirectionType";
    const bool horizontal = jsonString(item, directionKey) != "Vertical";
    auto* layer = dynamic_cast<KQLayer*>(createJsonNodeByType(name, type, std::string(), std::string(), horizontal));
    if (!layer) return nullptr;
    // Must run before the lock below, which looks for the background this adds. The result can be
    // dropped because this reader returns the node it was given.
    readJsonNodeOptionsLayer(item, layer);
    // Both hooks are tested before use, since calling an empty std::function throws. The page mode
    // hook is called for scroll and list views too, with false.
    const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
    if (layer->hasProtectedNode() && layer->getProtectedNode()->getChildByTag(kBackgroundTag) &&
        hooks.lockLayerJsonBackground)
        hooks.lockLayerJsonBackground(layer);
    if (hooks.setPageMode) hooks.setPageMode(layer, type == JSON_NODE_PAGE);
    return layer;
}
