#include "app/movie/cg_movie.h"

#include <string>

#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "toolkit/utils/kq_log.h"

engine::Scene* CGMovie::createScene() {
    CGMovie* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

CGMovie* CGMovie::create() { return engine::createWithInit<CGMovie>(); }

bool CGMovie::init() {
    if (!engine::Layer::init()) return false;
    engine::LayerColor* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255));
    if (!black) return false;
    addChild(black);
    return true;
}

void CGMovie::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    playCGMovie();
}

void CGMovie::playCGMovie() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string skipPicture;
    engine::Rect skipRect;
    // A child who has never run the app watches the whole video.
    if (!KQUtils::isFirstRunAfterInstall()) {
        std::string picture = files->fullPathForFilename(kSkipButtonFile);
        engine::RefPtr<engine::Image> image;
        {
            auto* loaded = new engine::Image();
            if (!picture.empty() && loaded->initWithImageFile(picture)) image = loaded;
            loaded->release();
        }
        if (image) {
            float width = static_cast<float>(image->getWidth());
            float height = static_cast<float>(image->getHeight());
            float visibleWidth = engine::Director::getInstance()->getVisibleSize().width;
            skipPicture = picture;
            skipRect = engine::Rect(visibleWidth - width - kSkipButtonMargin, kSkipButtonMargin, width, height);
        } else {
            engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__,
                         "no skip button; cannot read", kSkipButtonFile);
        }
    }

    std::string video = files->fullPathForFilename(kVideoFile);
    if (video.empty()) {
        // Nothing to play: the host might never answer, so go on without the video.
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__, "no video file", kVideoFile);
        scheduleOnce([this](float) { gotoNextScene(); }, 0, "gotoNextScene");
        return;
    }
    // The host may answer after this layer left; the callback keeps it alive until then.
    engine::RefPtr<CGMovie> self(this);
    KQUtils::playVideo(
        video.c_str(), [self](int, const char*) { self->gotoNextScene(); }, skipPicture.c_str(), skipRect,
        engine::Rect());
}

void CGMovie::gotoNextScene() {
    // An answer that comes after the intro was left must not pull the child away.
    if (!isRunning()) {
        KQUtils::logDebug(__func__, "the intro is no longer shown");
        return;
    }
    Loading::gotoScene(kNextGameNumber, nullptr);
}
