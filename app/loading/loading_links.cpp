/*
 * Connects the loading screen to the toolkit through two replaceable function pointers.
 */
#include "app/loading/loading_links.h"

#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"

namespace {

engine::Node* createLayoutFile(const std::string& file) { return KQLayerJson::create(file); }
int preloaderTaskCount() { return KQLayerJsonPreload::getInstance()->getTaskCount(); }

}  // namespace

LoadingLinks& LoadingLinks::get() {
    // Made on the first call; callers get a reference, so changes persist.
    static LoadingLinks links{createLayoutFile, preloaderTaskCount};
    return links;
}
