// The 1.x layout reader: the options of each widget type and the options all widgets share.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/io/json.h"
#include "engine/nodes/label.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json_1x.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Color3B;
using engine::Color4B;
using engine::jsonCString;
using engine::jsonFloat;
using engine::jsonInt;
using engine::jsonString;
using engine::LogLevel;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// A colour channel or opacity of the file, held to 0-255.
uint8_t byteOf(const cJSON* options, const char* key) {
    // A missing key counts as 255. Clamping comes before the cast, so 300 gives 255 and -5 gives 0
    // instead of wrapping round.
    return static_cast<uint8_t>(std::clamp(jsonInt(options, key, 255), 0, 255));
}

// The channel keys are the prefix plus a letter: "textColor" reads "textColorR", "textColorG" and
// "textColorB". Channels that are missing count as 255, so a colour absent from the file is white.
Color3B colourOf(const cJSON* options, const char* prefix) {
    const std::string p(prefix);
    return Color3B(byteOf(options, (p + "R").c_str()), byteOf(options, (p + "G").c_str()),
                   byteOf(options, (p + "B").c_str()));
}

Size sizeOf(const cJSON* options) { return Size(jsonFloat(options, "width", 0), jsonFloat(options, "height", 0)); }

// An absent key means the size is ignored, so "width" and "height" only take effect where the file
// says false outright.
bool ignoresSize(const cJSON* options) { return KQLayerJson::Json_getBool(options, "ignoreSize", true); }

// The text alignments of the engine, 0 left (top), 1 centre, 2 right (bottom); others centre.
engine::TextHAlignment hAlignmentOf(int value) {
    if (value == 0) return engine::TextHAlignment::LEFT;
    if (value == 2) return engine::TextHAlignment::RIGHT;
    return engine::TextHAlignment::CENTER;
}

engine::TextVAlignment vAlignmentOf(int value) {
    if (value == 0) return engine::TextVAlignment::TOP;
    if (value == 2) return engine::TextVAlignment::BOTTOM;
    return engine::TextVAlignment::CENTER;
}

bool hasPath(const char* path) { return path && *path; }

// What image views and buttons share: colour, opacity, flips and, unless the size is ignored,
// the content size.
void readSpriteLook(const cJSON* options, KQSprite* sprite) {
    sprite->setColor(colourOf(options, "color"));
    sprite->setOpacity(byteOf(options, "opacity"));
    sprite->setFlippedX(KQLayerJson::Json_getBool(options, "flipX", false));
    sprite->setFlippedY(KQLayerJson::Json_getBool(options, "flipY", false));
    // Both callers load the image before they come here, so a size given by the file is applied
    // last.
    if (!ignoresSize(options)) sprite->setContentSize(sizeOf(options));
}

}  // namespace

// Works in two stages: the reader for the type handles its own keys, then the shared keys go onto
// whichever node that reader returned. Scroll types and skeletons ignore the node passed in and
// make their own, so callers must go on with the returned pointer. A type without a reader keeps
// its node and takes just the shared keys.
Node* KQLayerJson1x::readJsonNodeOptions(const cJSON* options, Node* node, int type) {
    // The layout itself is the root's node whatever its class: it only takes a panel's keys.
    if (node == this && type != JSON_NODE_NONE) type = JSON_NODE_LAYER;
    switch (type) {
        case JSON_NODE_SPRITE:
            node = readImageOptions(options, node);
            break;
        case JSON_NODE_BUTTON:
            node = readButtonOptions(options, node);
            break;
        case JSON_NODE_LAYER:
            node = readPanelOptions(options, node);
            break;
        case JSON_NODE_SCROLL:
        case JSON_NODE_LIST:
        case JSON_NODE_PAGE:
            node = readScrollOptions(options, type);
            break;
        case JSON_NODE_LABEL:
            node = readLabelOptions(options, node);
            break;
        case JSON_NODE_SKELETON:
            node = readSkeletonOptions(options);
            break;
        case JSON_NODE_BMFONT:
            node = readBMFontOptions(options, node);
            break;
        default:
            break;
    }
    // A scroll layer or skeleton that could not be made ends here, before anything is registered
    // under its name.
    if (!node) return nullptr;

    node->setLocalZOrder(jsonInt(options, "ZOrder", 0));
    node->setPosition(jsonFloat(options, "x", 0), jsonFloat(options, "y", 0));
    node->setScaleX(jsonFloat(options, "scaleX", 1.0f));
    node->setScaleY(jsonFloat(options, "scaleY", 1.0f));
    // An absent anchor means the centre, for panels and the layout itself as well.
    node->setAnchorPoint(Vec2(jsonFloat(options, "anchorPointX", 0.5f), jsonFloat(options, "anchorPointY", 0.5f)));
    node->setRotation(jsonFloat(options, "rotation", 0));
    node->setTag(jsonInt(options, "tag", 0));
    node->setVisible(Json_getBool(options, "visible", true));

    // For a skeleton the file's size sets the touchable area, not the content size.
    if (type == JSON_NODE_SKELETON && !ignoresSize(options)) {
        if (auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(node)) skeleton->setTouchAbleSize(sizeOf(options));
    }
    KQBase* base = KQBase::convertToKQBase(node);
    // Has to follow the setters above, so that the saved properties are the ones from the file.
    if (base) base->saveCurrentProperties();
    // The layout is not entered among its own sub-nodes and keeps the name it has. Other nodes are
    // entered under "name", by which the animation build later asks for them.
    if (node != this) {
        const std::string name = jsonString(options, "name");
        addSubNode(name, node);
        node->setName(name);
    }
    return node;
}

void KQLayerJson1x::loadImage(Node* node, const char* path) {
    auto* sprite = dynamic_cast<KQSprite*>(node);
    if (!sprite || !hasPath(path)) return;
    // With packed textures the path is the name of a sprite frame; otherwise it is an image file.
    const bool loaded = _packedTextures ? sprite->initWithSpriteFrameName(path) : sprite->initWithFile(path, true);
    // A failed load is only logged. The node stays in the tree and still takes its colour, size
    // and position.
    if (!loaded) engine::logf(LogLevel::Debug, "KQUtils", "%s: image %s not loaded", __func__, path);
}

Node* KQLayerJson1x::readImageOptions(const cJSON* options, Node* node) {
    auto* sprite = dynamic_cast<KQSprite*>(node);
    // A node of another class is passed back untouched, not dropped, so it still receives the
    // shared options.
    if (!sprite) return node;
    loadImage(sprite, getJsonOptionsPath(options, "fileNameData"));
    readSpriteLook(options, sprite);
    return node;
}

Node* KQLayerJson1x::readButtonOptions(const cJSON* options, Node* node) {
    auto* button = dynamic_cast<KQButton*>(node);
    if (!button) return node;
    const char* normal = getJsonOptionsPath(options, "normalData");
    // Empty paths are skipped for each of the three states, so the button keeps what it had for
    // that state.
    if (hasPath(normal)) {
        button->setNormalFileName(normal);
        // Only the normal image is loaded here, as it is the one on show at first; the other two
        // states just have their file names recorded.
        loadImage(button, normal);
    }
    const char* pressed = getJsonOptionsPath(options, "pressedData");
    if (hasPath(pressed)) {
        button->setSelectedFileName(pressed);
        // The move effect is switched off only when a pressed image exists to show the click
        // instead.
        button->noClickMoveEffect();
    }
    const char* disabled = getJsonOptionsPath(options, "disabledData");
    if (hasPath(disabled)) button->setDisabledFileName(disabled);
    const char* text = jsonCString(options, "text");
    const char* font = jsonCString(options, "fontName");
    // A title needs both keys to be present. An empty text still counts as present; a missing font
    // name means no title at all.
    if (text && font)
        button->setTitle(text, font, jsonFloat(options, "fontSize", 20.0f), colourOf(options, "textColor"));
    readSpriteLook(options, button);
    return node;
}

Node* KQLayerJson1x::readPanelOptions(const cJSON* options, Node* node) {
    auto* layer = dynamic_cast<KQLayer*>(node);
    if (!layer) return node;
    const Size size = sizeOf(options);
    // A panel always takes the file's size, whatever "ignoreSize" says, and a missing side becomes
    // 0.
    layer->setContentSize(size);
    // The clip area covers exactly the panel, in its own coordinates: 300 x 200 gives a rectangle
    // from (0, 0) with that width and height.
    if (Json_getBool(options, "clipAble", false)) layer->setClipArea(Rect(0, 0, size.width, size.height), false);
    return node;
}

// The scrolling direction is needed when the layer is made, which is why this reader calls the
// factory itself. Only a "direction" of 1 is vertical; other values, and a missing key, are
// horizontal.
Node* KQLayerJson1x::readScrollOptions(const cJSON* options, int type) {
    const std::string name = jsonString(options, "name");
    const bool horizontal = jsonInt(options, "direction", 2) != 1;
    auto* layer = dynamic_cast<KQLayer*>(createJsonNodeByType(name, type, std::string(), std::string(), horizontal));
    if (!layer) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: scroll layer %s was not made", __func__, name.c_str());
        return nullptr;
    }
    layer->setContentSize(sizeOf(options));
    if (Json_getBool(options, "editorClipAble", false)) layer->setClipArea(Rect(0, 0, 0, 0), false);
    const KQLayoutScrollHooks& hooks = KQLayoutScrollHooks::get();
    // The hook may be unset. Where it is set it is called for all three scroll types, with false
    // for plain scroll layers and lists.
    if (hooks.setPageMode) hooks.setPageMode(layer, type == JSON_NODE_PAGE);
    return layer;
}

Node* KQLayerJson1x::readLabelOptions(const cJSON* options, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label) return node;
    // A working copy: the font changes made below reach the label only through setTTFConfig at the
    // end.
    engine::TTFConfig config = label->getTTFConfig();
    const float width = jsonFloat(options, "areaWidth", 0);
    const float height = jsonFloat(options, "areaHeight", 0);
    // Both sides must be given for a fixed text area; with one of them 0 the label's dimensions
    // are left alone. Fractions are cut off, so 120.7 becomes 120.
    if (width != 0 && height != 0) label->setDimensions(std::trunc(width), std::trunc(height));
    const Color3B colour = colourOf(options, "color");
    // The text colour is fully opaque because the file's opacity is applied separately to the
    // node.
    label->setTextColor(Color4B(colour.r, colour.g, colour.b, 255));
    label->setOpacity(byteOf(options, "opacity"));
    config.fontSize = std::trunc(jsonFloat(options, "fontSize", 20.0f));
    // Without a font name the label keeps the font file already in its configuration.
    if (const char* font = jsonCString(options, "fontName")) config.fontFilePath = font;
    label->setAlignment(hAlignmentOf(jsonInt(options, "hAlignment", 1)), vAlignmentOf(jsonInt(options, "vAlignment", 1)));
    if (const char* text = jsonCString(options, "text")) label->setString(text);
    label->setTTFConfig(config);
    return node;
}

// The skeleton's settings are a JSON text stored inside the string "customProperty", so they are
// parsed a second time as a document of their own. If that string is missing, both file names come
// out empty and the entry is dropped.
Node* KQLayerJson1x::readSkeletonOptions(const cJSON* options) {
    const std::string name = jsonString(options, "name");
    const cJSON* custom = engine::jsonItem(options, "customProperty");
    engine::JsonDocument property;
    if (cJSON_IsString(custom)) property = engine::JsonDocument::parse(custom->valuestring);
    const std::string skeletonFile = jsonString(property.root(), "JsonFile");
    const std::string atlasFile = jsonString(property.root(), "AtlasFile");
    if (skeletonFile.empty() || atlasFile.empty()) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: skeleton %s names no skeleton and atlas file", __func__,
                     name.c_str());
        return nullptr;
    }
    auto* skeleton = dynamic_cast<KQSkeletonAnimation*>(
        createJsonNodeByType(name, JSON_NODE_SKELETON, skeletonFile, atlasFile, false));
    if (!skeleton) {
        engine::logf(LogLevel::Debug, "KQUtils", "%s: skeleton %s not built from %s", __func__, name.c_str(),
                     skeletonFile.c_str());
        return nullptr;
    }
    // An absent or empty skin name keeps the skeleton's own skin.
    const std::string skin = jsonString(property.root(), "Skin");
    if (!skin.empty()) skeleton->setSkin(skin);
    const std::string animation = jsonString(property.root(), "Animation");
    // Started after the skin is chosen, so the animation begins with the right skin. Without a
    // name the skeleton is left as it was made.
    if (!animation.empty()) skeleton->playAnimation(animation, Json_getBool(property.root(), "AniLoop", false), 0);
    return skeleton;
}

Node* KQLayerJson1x::readBMFontOptions(const cJSON* options, Node* node) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label) return node;
    // Coloured through the node colour, unlike readLabelOptions, which sets the text colour.
    label->setColor(colourOf(options, "color"));
    label->setOpacity(byteOf(options, "opacity"));
    const char* font = getJsonOptionsPath(options, "fileNameData");
    // The font goes in before the text, so the string is laid out with the file's font.
    if (hasPath(font)) label->setBMFontFilePath(font, Vec2(0, 0));
    if (const char* text = jsonCString(options, "text")) label->setString(text);
    if (!ignoresSize(options)) label->setContentSize(sizeOf(options));
    return node;
}
