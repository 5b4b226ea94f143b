#include "app/loading/loading_links.h"

#include "toolkit/layout/kq_layer_json.h"

namespace {

engine::Node* createLayoutFile(const std::string& file) { return KQLayerJson::create(file); }

}  // namespace

LoadingLinks& LoadingLinks::get() {
    static LoadingLinks links{createLayoutFile, nullptr};
    return links;
}
