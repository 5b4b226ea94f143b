#include "desktop/script/frame_step.h"

#include <chrono>

#include "app/loading/loading.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "toolkit/preload/kq_layer_json_preload.h"

namespace kqdesktop {

namespace {
// A worker stuck past this gives the frame back rather than hanging the run.
constexpr std::chrono::seconds kSettleBound(10);
}  // namespace

void stepFrame(float dt) {
    if (Loading::isSceneChangeUnderWay()) {
        KQLayerJsonPreload::getInstance()->waitForWorkersIdle(kSettleBound);
        engine::TextureCache::getInstance()->waitForLoaderIdle();
    }
    engine::Director::getInstance()->step(dt);
}

}  // namespace kqdesktop
