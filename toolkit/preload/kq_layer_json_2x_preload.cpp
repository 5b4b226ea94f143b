// The preload walk of 2.x layout files: what the 2.x reader would load, read from the tree.
#include <cstring>

#include "engine/io/json.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/preload/kq_layer_json_preload_walk.h"
#include "toolkit/utils/kq_utils.h"

using engine::jsonArraySize;
using engine::jsonItem;

namespace {

std::string fileOf(const cJSON* item, const char* key) { return KQLayerJson2x::parseJsonFilePath(item, key); }

// The skeleton reader takes "JsonFile" as a file reference or as plain text.
std::string fileOrText(const cJSON* item, const char* key) {
    // Plain text is returned as it stands; any other kind of value goes through the file reference
    // parser.
    const cJSON* value = jsonItem(item, key);
    if (cJSON_IsString(value)) return value->valuestring;
    return fileOf(item, key);
}

void addSkeleton(const cJSON* entry, PreloadJsonResourceInfo& info) {
    const std::string skeletonFile = fileOrText(entry, "JsonFile");
    // A skeleton already listed keeps its first atlas, whose pages are in already.
    if (skeletonFile.empty() || info.skeletons.count(skeletonFile)) return;
    // The entry's atlas is not read here but derived from the skeleton's name: hero.json gives
    // hero.atlas.
    std::string atlasFile = skeletonFile;
    KQUtils::replace(atlasFile, ".json", ".atlas");
    KQLayerJsonPreload::parseAtlasFile(atlasFile, info);
    info.addSkeleton(skeletonFile, atlasFile);
}

void walkEntry(const cJSON* entry, PreloadJsonResourceInfo& info) {
    const int type = KQLayerJson2x::getJsonNodeType(entry);
    // Returns before the children are reached, so the whole branch under such a sprite or skeleton
    // is left out. On other types the two flags are not looked at.
    if ((type == JSON_NODE_SPRITE || type == JSON_NODE_SKELETON) &&
        (engine::jsonBool(entry, "EditorOnly", false) || engine::jsonBool(entry, "LayoutOnly", false)))
        return;
    switch (type) {
        case JSON_NODE_LAYER:
        case JSON_NODE_SPRITE:
        case JSON_NODE_IMAGE_VIEW:
            // These three types keep their image under the same key.
            info.addImage(fileOf(entry, "FileData"));
            break;
        case JSON_NODE_BUTTON:
            info.addImage(fileOf(entry, "NormalFileData"));
            info.addImage(fileOf(entry, "PressedFileData"));
            info.addImage(fileOf(entry, "DisabledFileData"));
            break;
        case JSON_NODE_SKELETON:
            addSkeleton(entry, info);
            break;
        case JSON_NODE_BMFONT: {
            // The font's page image is taken to share the font's name.
            std::string page = fileOf(entry, "LabelBMFontFile_CNB");
            KQUtils::replace(page, ".fnt", ".png");
            info.addImage(page);
            break;
        }
        case JSON_NODE_LAYOUT:
            // Only the name is noted. The main thread later queues the nested file as a request of
            // its own, so this walk never opens another layout.
            info.addNestedLayout(fileOf(entry, "FileData"));
            break;
        default:
            break;
    }
    // Reached by types that load nothing themselves too, since a plain container may hold sprites
    // further down.
    const cJSON* children = jsonItem(entry, "Children");
    const cJSON* child = nullptr;
    if (jsonArraySize(children) > 0) cJSON_ArrayForEach(child, children) walkEntry(child, info);
}

// Texture frames of the animation change a sprite's image during play.
void walkAnimation(const cJSON* content, PreloadJsonResourceInfo& info) {
    const cJSON* timelines = jsonItem(jsonItem(content, "Animation"), "Timelines");
    if (jsonArraySize(timelines) == 0) return;
    const cJSON* timeline = nullptr;
    cJSON_ArrayForEach(timeline, timelines) {
        const char* property = engine::jsonCString(timeline, "Property");
        // Timelines of other properties are passed over; only those of FileData carry a texture in
        // their frames.
        if (!property || std::strcmp(property, "FileData") != 0) continue;
        const cJSON* frames = jsonItem(timeline, "Frames");
        const cJSON* frame = nullptr;
        if (jsonArraySize(frames) > 0) cJSON_ArrayForEach(frame, frames) info.addImage(fileOf(frame, "TextureFile"));
    }
}

}  // namespace

void KQLayerJson2xPreload::parseJsonPreloadRoot(const cJSON* root, PreloadJsonResourceInfo& info) {
    // The layout sits two levels down, in a Content object inside another Content object.
    const cJSON* content = jsonItem(jsonItem(root, "Content"), "Content");
    if (const cJSON* objectData = jsonItem(content, "ObjectData")) walkEntry(objectData, info);
    // Runs whether or not there was an ObjectData tree, and adds to the same info, so tree and
    // animation images load in one batch.
    walkAnimation(content, info);
}
