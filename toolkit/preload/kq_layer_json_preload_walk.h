#pragma once
// The preload walks of the two layout formats: they collect what a layout built from the
// tree would load (images, skeletons with their atlas pages, nested layouts) without
// making any node. Any thread.
#include <cjson/cJSON.h>

#include <string>

#include "toolkit/preload/kq_preload_info.h"

class KQLayerJson2xPreload {
public:
    // "Content" then "Content": the entries under "ObjectData", then the animation data.
    static void parseJsonPreloadRoot(const cJSON* root, PreloadJsonResourceInfo& info);
};

class KQLayerJson1xPreload {
public:
    // file is the layout's own path: packed texture images are relative to its folder.
    static void parseJsonPreloadRoot(const cJSON* root, const std::string& file, PreloadJsonResourceInfo& info);
};
