// The older snapshot screen on the sample pack's background and the engine clock: the
// layout around a 1024 x 768 screenshot on a landscape and a portrait window, the button
// row for one and three buttons, the flash and the controls 0.55 s later, button clicks,
// the back key reporting the close button, and what it does without a picture, a
// background, a flash image or a button image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/image/texture2d.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_snapshot_layer.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/utils/kq_utils.h"

using namespace engine;

namespace {

constexpr int kBack = 6;
constexpr float kButtonSize = 96;  // the sample pack's round buttons

void useWindow(float w, float h) {
    GLView* view = GLView::create("snapshot-layer-test");
    view->setFrameSize(w, h);
    view->setDesignResolutionSize(w, h, ResolutionPolicy::NO_BORDER);
    Director::getInstance()->setOpenGLView(view);
}

// A texture of w x h without a GL context: only its sizes count here.
Texture2D* texture(int w, int h) {
    auto* t = new Texture2D();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 200);
    t->initWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, w, h,
                    Size(static_cast<float>(w), static_cast<float>(h)));
    return autoreleased(t);
}

struct Click {
    int tag;
    bool withEvent;
};

class SnapshotLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::reset(0);
        FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
    }
    RHSnapshotLayer* make(float w, float h, int buttons) {
        useWindow(w, h);
        scene = kqtest::runScene();
        RHSnapshotLayer* layer = RHSnapshotLayer::create([this](Node* node, KQTouchEvent* event) {
            clicks.push_back({node ? node->getTag() : -1, event != nullptr});
        });
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        EXPECT_NE(layer->addButton("button/home.png", RHSnapshotLayer::kTagClose, 1, 0, 0, "", "", 0), nullptr);
        const char* images[] = {"button/camera.png", "button/next.png", "button/rate.png"};
        for (int i = 0; i < buttons; ++i)
            EXPECT_NE(layer->addButton(images[i], 10 + i, 1, 0, 0, "", "", 0), nullptr);
        scene->addChild(layer);
        kqtest::step();
        return layer;
    }

    Scene* scene = nullptr;
    std::vector<Click> clicks;
};

TEST_F(SnapshotLayerTest, StartsHiddenAndDisabledWithItsBackgroundAndButtons) {
    RHSnapshotLayer* layer = make(1363, 768, 2);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(layer->isEnabled());
    ASSERT_NE(layer->getBackground(), nullptr);
    EXPECT_EQ(layer->getBackground()->getLocalZOrder(), 0);
    EXPECT_FLOAT_EQ(layer->getScaleToWidth(), 1363.0f / 1024);
    EXPECT_FLOAT_EQ(layer->getScaleToHeight(), 1);
    ASSERT_NE(layer->getCloseButton(), nullptr);
    ASSERT_EQ(layer->getButtons().size(), 2u);
    for (KQButton* button : layer->getButtons()) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->getLocalZOrder(), RHSnapshotLayer::kButtonZOrder);
    }
    EXPECT_EQ(layer->getSnapshotSprite(), nullptr);

    // A button at a place of its own keeps it; one whose image does not load is no button.
    KQButton* placed = layer->addButton("button/menu.png", 20, 0.5f, 100, 50, "_p", "_s", 0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getPosition(), Vec2(100, 50));
    EXPECT_FLOAT_EQ(placed->getScale(), 0.5f);
    const size_t children = layer->getChildrenCount();
    EXPECT_EQ(layer->addButton("button/nothing_here.png", 21, 1, 0, 0, "", "", 0), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), children);
    EXPECT_EQ(layer->getButtons().size(), 3u);
}

TEST_F(SnapshotLayerTest, ALandscapeWindowScalesTheScreenshotToItsHeight) {
    RHSnapshotLayer* layer = make(1363, 768, 1);
    ASSERT_NE(layer, nullptr);
    layer->show(texture(1024, 768), false);
    EXPECT_TRUE(layer->isVisible());

    Sprite* picture = layer->getSnapshotSprite();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getLocalZOrder(), RHSnapshotLayer::kPictureZOrder);
    EXPECT_FLOAT_EQ(picture->getScale(), 0.775f * 768 / 768);
    EXPECT_EQ(picture->getAnchorPoint(), Vec2(0.5f, 1));

    // The background keeps the window height and takes the picture's proportions, less 20.
    Sprite* bg = layer->getBackground();
    EXPECT_FLOAT_EQ(bg->getScaleX(), (768.0f * 1024 / 768 - 20) / 1024);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 1);
    EXPECT_EQ(bg->getPosition(), Vec2(681.5f, 384));
    const Rect box = bg->getBoundingBox();
    EXPECT_FLOAT_EQ(box.size.width, 1004);

    const float pictureTop = 768 - 0.4f * (768 - 768 * 0.775f);
    EXPECT_FLOAT_EQ(picture->getPositionX(), 681.5f);
    EXPECT_NEAR(picture->getPositionY(), pictureTop, 1e-3f);

    KQButton* close = layer->getCloseButton();
    EXPECT_EQ(close->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_NEAR(close->getPositionX(), box.getMaxX() - 66 * bg->getScaleX(), 1e-3f);
    EXPECT_NEAR(close->getPositionY(), 768 - 42, 1e-3f);

    // One button sits at the right edge of the background, halfway below the picture.
    KQButton* only = layer->getButtons().front();
    EXPECT_NEAR(only->getPositionX(), box.getMaxX() - kButtonSize / 2 - 20, 1e-3f);
    EXPECT_NEAR(only->getPositionY(), (pictureTop - 768 * 0.775f + 34) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(layer->getScale(), 1);

    // Without the flash every control is on at once.
    EXPECT_TRUE(layer->isEnabled());
    EXPECT_TRUE(close->isVisible() && close->isEnabled());
    EXPECT_TRUE(only->isVisible() && only->isEnabled());
    EXPECT_EQ(layer->getFlash(), nullptr);
}

TEST_F(SnapshotLayerTest, APortraitWindowScalesTheScreenshotToItsWidth) {
    RHSnapshotLayer* layer = make(768, 1363, 3);
    ASSERT_NE(layer, nullptr);
    layer->show(texture(1024, 768), false);

    Sprite* bg = layer->getBackground();
    EXPECT_FLOAT_EQ(bg->getScaleX(), 0.75f);
    EXPECT_FLOAT_EQ(bg->getScaleY(), (1024 * 0.75f * 768 / 1024 - 15) / 768);
    const Rect box = bg->getBoundingBox();

    Sprite* picture = layer->getSnapshotSprite();
    EXPECT_FLOAT_EQ(picture->getScale(), 768.0f / 1024 * 0.8f);
    const float pictureTop = box.getMaxY() - 0.5f * (768 - 1024 * 0.6f - 16 * 0.75f);
    EXPECT_NEAR(picture->getPositionY(), pictureTop, 1e-3f);

    KQButton* close = layer->getCloseButton();
    EXPECT_EQ(close->getAnchorPoint(), Vec2(1, 1));
    EXPECT_NEAR(close->getPositionX(), box.getMaxX() - 5, 1e-3f);
    EXPECT_NEAR(close->getPositionY(), box.getMaxY(), 1e-3f);

    // Three buttons share the row with equal gaps from the background's left edge.
    const float gap = (box.size.width - 3 * kButtonSize) / 4;
    const float row = (pictureTop - 768 * 0.6f + box.getMinY() + 34 * bg->getScaleY()) / 2;
    for (int i = 0; i < 3; ++i) {
        KQButton* button = layer->getButtons()[i];
        EXPECT_NEAR(button->getPositionX(), box.getMinX() + gap * (i + 1) + kButtonSize * (i + 0.5f), 1e-3f) << i;
        EXPECT_NEAR(button->getPositionY(), row, 1e-3f) << i;
    }
}

TEST_F(SnapshotLayerTest, TheFlashFadesAndTheControlsComeOn055SecondsLater) {
    RHSnapshotLayer* layer = make(1363, 768, 1);
    ASSERT_NE(layer, nullptr);
    // A button hidden before the first entry stays hidden whenever the controls come on.
    RHSnapshotLayer* other = RHSnapshotLayer::create(nullptr);
    KQButton* hidden = other->addButton("button/camera.png", 30, 1, 0, 0, "", "", 0);
    hidden->setVisible(false);
    scene->addChild(other);
    kqtest::step();

    layer->show(texture(1024, 768), true);
    Sprite* flash = layer->getFlash();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->getLocalZOrder(), RHSnapshotLayer::kFlashZOrder);
    EXPECT_FLOAT_EQ(flash->getScale(), RHSnapshotLayer::kFlashScale);
    EXPECT_EQ(flash->getPosition(), Vec2(681.5f, 384));
    EXPECT_TRUE(flash->isVisible());
    EXPECT_FALSE(layer->getCloseButton()->isVisible());
    EXPECT_FALSE(layer->isEnabled());

    kqtest::step(18);  // 0.3 s: the fade is over
    EXPECT_FALSE(flash->isVisible());
    EXPECT_FALSE(layer->getCloseButton()->isEnabled());
    kqtest::step(12);  // 0.5 s
    EXPECT_FALSE(layer->getCloseButton()->isEnabled());
    kqtest::step(6);  // 0.6 s
    EXPECT_TRUE(layer->getCloseButton()->isEnabled());
    EXPECT_TRUE(layer->getCloseButton()->isVisible());
    EXPECT_TRUE(layer->getButtons().front()->isVisible());
    EXPECT_TRUE(layer->getSnapshotSprite()->isVisible());

    other->show(texture(1024, 768), false);
    EXPECT_TRUE(hidden->isEnabled());
    EXPECT_FALSE(hidden->isVisible());
    // The flash is made once.
    layer->playCameraEffect();
    EXPECT_EQ(layer->getFlash(), flash);
}

TEST_F(SnapshotLayerTest, ButtonClicksReachTheCallbackAndCloseAndTheBackKeyHide) {
    RHSnapshotLayer* layer = make(1363, 768, 1);
    ASSERT_NE(layer, nullptr);
    layer->show(texture(1024, 768), false);
    KQButton* share = layer->getButtons().front();
    kqtest::tap(share->getParent()->convertToWorldSpace(share->getPosition()));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].tag, 10);
    EXPECT_TRUE(clicks[0].withEvent);
    EXPECT_TRUE(layer->isVisible());

    KQButton* close = layer->getCloseButton();
    kqtest::tap(close->getParent()->convertToWorldSpace(close->getPosition()));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].tag, RHSnapshotLayer::kTagClose);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(close->isEnabled());

    // The back key hides it and reports the close button without an event.
    layer->show(texture(1024, 768), false);
    kqtest::step(60);
    kqtest::keyPress(kBack);
    EXPECT_FALSE(layer->isVisible());
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[2].tag, RHSnapshotLayer::kTagClose);
    EXPECT_FALSE(clicks[2].withEvent);
    // hide(false) reports nothing.
    layer->show(texture(1024, 768), false);
    layer->hide(false);
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(SnapshotLayerTest, NoPictureNoBackgroundOrNoFlashImageNeverDividesByZero) {
    kqtest::LogCapture log;
    RHSnapshotLayer* layer = make(1363, 768, 1);
    ASSERT_NE(layer, nullptr);
    layer->show(nullptr, true);
    layer->show(texture(0, 0), true);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->getSnapshotSprite(), nullptr);
    EXPECT_TRUE(log.contains("no picture to show"));
    layer->snapShow("game/none/such.png", false);
    EXPECT_FALSE(layer->isVisible());

    // Only the background: the controls come on at once instead of after a flash.
    kqtest::TempDir dir;
    ASSERT_TRUE(KQUtils::copyFile(std::string(KQ_ASSETS) + "/snapshotBg.png", dir.file("snapshotBg.png")));
    FileUtils::getInstance()->setSearchPaths({dir.path() + "/"});
    RHSnapshotLayer* plain = RHSnapshotLayer::create(nullptr);
    ASSERT_NE(plain, nullptr);
    scene->addChild(plain);
    plain->show(texture(800, 600), true);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->getFlash(), nullptr);

    // Nothing at all: a layer that shows nothing.
    kqtest::TempDir empty;
    FileUtils::getInstance()->setSearchPaths({empty.path() + "/"});
    RHSnapshotLayer* bare = RHSnapshotLayer::create(nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getBackground(), nullptr);
    bare->show(texture(1024, 768), false);
    EXPECT_FALSE(bare->isVisible());
    EXPECT_EQ(bare->getSnapshotSprite(), nullptr);
}

}  // namespace
