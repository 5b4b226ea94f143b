// The preload walk of 1.x layout files: what the 1.x reader would load, read from the tree.
#include <cstring>

#include "engine/io/json.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/preload/kq_layer_json_preload_walk.h"
#include "toolkit/utils/kq_utils.h"

using engine::jsonArrayAt;
using engine::jsonArraySize;
using engine::jsonItem;

namespace {

// The 1.x "classname" values whose widgets load something.
struct ClassRow {
    const char* classname;
    int type;
};
// A class that is not listed gives JSON_NODE_NONE: the widget itself adds nothing, but walkWidget
// still goes into its children.
const ClassRow kClasses[] = {
    {"ImageView", JSON_NODE_SPRITE},
    {"Button", JSON_NODE_BUTTON},
    {"RHSpineView", JSON_NODE_SKELETON},
    {"LabelBMFont", JSON_NODE_BMFONT},
};

int typeOf(const cJSON* widget) {
    const char* classname = engine::jsonCString(widget, "classname");
    if (!classname) return JSON_NODE_NONE;
    for (const ClassRow& row : kClasses)
        if (std::strcmp(row.classname, classname) == 0) return row.type;
    return JSON_NODE_NONE;
}

// A file reference is an object holding the path, so {"fileNameData": {"path": "a.png"}} gives
// a.png for the key fileNameData.
std::string pathOf(const cJSON* options, const char* key) { return engine::jsonString(jsonItem(options, key), "path"); }

// "customProperty" is a JSON text of its own naming the skeleton and its atlas.
void addSkeleton(const cJSON* options, PreloadJsonResourceInfo& info) {
    const char* custom = engine::jsonCString(options, "customProperty");
    if (!custom) return;
    // The parsed text lives only as long as this document; the two names are copied into strings,
    // so what goes into info does not depend on it.
    engine::JsonDocument property = engine::JsonDocument::parse(custom, std::strlen(custom));
    const std::string skeletonFile = engine::jsonString(property.root(), "JsonFile");
    const std::string atlasFile = engine::jsonString(property.root(), "AtlasFile");
    // The reader drops a skeleton widget without both files.
    if (skeletonFile.empty() || atlasFile.empty() || info.skeletons.count(skeletonFile)) return;
    // Puts the atlas's page images into info, so that they load with the image batch, before the
    // second pass builds the skeleton.
    KQLayerJsonPreload::parseAtlasFile(atlasFile, info);
    info.addSkeleton(skeletonFile, atlasFile);
}

// Goes depth first through the tree. With collectImages false only skeletons are gathered, because
// the image names then mean frames of the sheets and not files.
void walkWidget(const cJSON* widget, bool collectImages, PreloadJsonResourceInfo& info) {
    const cJSON* options = jsonItem(widget, "options");
    const int type = typeOf(widget);
    if (collectImages) {
        switch (type) {
            case JSON_NODE_SPRITE:
                info.addImage(pathOf(options, "fileNameData"));
                break;
            case JSON_NODE_BMFONT: {
                std::string page = pathOf(options, "fileNameData");
                // The page image is looked for under the font's own name: num.fnt gives num.png.
                KQUtils::replace(page, ".fnt", ".png");
                info.addImage(page);
                break;
            }
            case JSON_NODE_BUTTON:
                info.addImage(pathOf(options, "normalData"));
                info.addImage(pathOf(options, "pressedData"));
                info.addImage(pathOf(options, "disabledData"));
                break;
            default:
                break;
        }
    }
    // Outside the collectImages test, since a skeleton brings its own atlas even when the layout's
    // images are packed.
    if (type == JSON_NODE_SKELETON) addSkeleton(options, info);
    const cJSON* children = jsonItem(widget, "children");
    const cJSON* child = nullptr;
    if (jsonArraySize(children) > 0) cJSON_ArrayForEach(child, children) walkWidget(child, collectImages, info);
}

}  // namespace

void KQLayerJson1xPreload::parseJsonPreloadRoot(const cJSON* root, const std::string& file,
                                                PreloadJsonResourceInfo& info) {
    const cJSON* textures = jsonItem(root, "textures");
    const cJSON* pngs = jsonItem(root, "texturesPng");
    // Stays 0 unless both values are arrays, so a layout with only one of the lists counts as not
    // packed.
    const int count = cJSON_IsArray(textures) && cJSON_IsArray(pngs) ? jsonArraySize(pngs) : 0;
    // Packed textures: the widgets name sprite frames, and the sheets' images are loaded here.
    const bool packed = count > 0 && jsonArraySize(textures) == count;
    if (packed) {
        const std::string folder = KQUtils::getFilePath(file);
        for (int i = 0; i < count; ++i) {
            const cJSON* png = jsonArrayAt(pngs, i);
            // Image names are relative to the layout's folder. An entry that is not a string is
            // skipped, though it was counted in the packed test.
            if (cJSON_IsString(png)) info.addImage(folder + png->valuestring);
        }
    }
    // The widgets' images are wanted just when the sheets were not taken above.
    if (const cJSON* tree = jsonItem(root, "widgetTree")) walkWidget(tree, !packed, info);
}
