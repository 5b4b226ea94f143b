// The photo dialog and the information dialog on the sample pack, through the scene harness
// on the engine clock and a small scene base that builds the home pop-up menu (registered
// under a number no scene uses): what the capture shows and leaves behind, the dialog's
// geometry, its show and close sequence, its buttons against the host, the back key, the
// failures that must leave the scene as it was, and the information dialog's texts, label
// fitting, entries and close.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_language_setting.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_host_actions.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/screen_scale.h"
#include "app/loading/p_loader.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/dialog/rh_snapshot_layer_json.h"
#include "support/gl_support.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils_capture.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// A number no scene uses (90 to 95 belong to the shell's, the harness's and other pieces'
// test scenes).
constexpr int kStageScene = 96;
constexpr double kTolerance = 3.0 / 60;
constexpr float kNear = 1e-3f;
constexpr const char* kSnapshotLayout = "game/json/snapshot.json";
constexpr const char* kInfoLayout = "game/json/infoDialog.json";
constexpr const char* kOverlay = "game/snapshot/overlay.png";
constexpr int kBandHeight = 60;

const Color4B kBackground(20, 40, 160, 255);
const Color4B kIconColour(240, 40, 200, 255);
const Color4B kOverlayColour(30, 200, 190, 255);

// A scene base with a plain blue background that answers the home scene's number, so the
// base builds the pop-up menu; it records the photo hooks it hears.
class Stage : public PBase {
public:
    static Stage* s_current;

    static Node* createNode(void*) {
        auto* stage = new Stage();
        stage->autorelease();
        stage->init();
        stage->setName("snapshotStage");
        return stage;
    }
    ~Stage() override {
        if (s_current == this) s_current = nullptr;
    }
    bool init() override {
        if (!PBase::init()) return false;
        addChild(LayerColor::create(kBackground, getWinSize().width, getWinSize().height), -10);
        s_current = this;
        return true;
    }
    GameNumber getGameNumber() override { return kHomeScene; }
    void onSnapshotBefore() override {
        ++before;
        PBase::onSnapshotBefore();
    }
    void onSnapshotAfter() override {
        ++after;
        PBase::onSnapshotAfter();
    }
    void onSnapshotClick(Node* node, KQTouchEvent* event) override {
        clicks.push_back(node ? node->getName() : "");
        PBase::onSnapshotClick(node, event);
    }

    int before = 0;
    int after = 0;
    std::vector<std::string> clicks;
};
Stage* Stage::s_current = nullptr;
PLoader s_stageRecord(kStageScene, Stage::createNode, nullptr);

template <class T>
T* childOf(Node* parent) {
    if (!parent) return nullptr;
    for (Node* child : parent->getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

Vec2 worldCentre(Node* node) {
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

Rect worldRect(Node* node) { return KQBase::convertToKQBase(node)->getContentRectInWorld(); }

int soundCount(const std::string& key) {
    int n = 0;
    for (const SoundLogEntry& e : soundLog()) n += e.key == key;
    return n;
}

// ---- layouts edited from the pack's ----

cJSON* objectData(cJSON* tree) {
    cJSON* content = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(tree, "Content"), "Content");
    return cJSON_GetObjectItemCaseSensitive(content, "ObjectData");
}

cJSON* entry(cJSON* node, const std::string& name) {
    const cJSON* own = cJSON_GetObjectItemCaseSensitive(node, "Name");
    if (cJSON_IsString(own) && name == own->valuestring) return node;
    cJSON* child = nullptr;
    cJSON_ArrayForEach(child, cJSON_GetObjectItemCaseSensitive(node, "Children")) {
        if (cJSON* found = entry(child, name)) return found;
    }
    return nullptr;
}

void setPair(cJSON* tree, const std::string& name, const char* key, const char* a, const char* b, float x, float y) {
    cJSON* node = entry(objectData(tree), name);
    ASSERT_NE(node, nullptr) << name;
    cJSON* pair = cJSON_CreateObject();
    cJSON_AddNumberToObject(pair, a, x);
    cJSON_AddNumberToObject(pair, b, y);
    cJSON_DeleteItemFromObjectCaseSensitive(node, key);
    cJSON_AddItemToObject(node, key, pair);
}

void setSize(cJSON* tree, const std::string& name, float w, float h) { setPair(tree, name, "Size", "X", "Y", w, h); }

void setScale(cJSON* tree, const std::string& name, float x, float y) {
    setPair(tree, name, "Scale", "ScaleX", "ScaleY", x, y);
}

bool removeFrom(cJSON* node, const std::string& name) {
    cJSON* children = cJSON_GetObjectItemCaseSensitive(node, "Children");
    for (int i = 0; i < cJSON_GetArraySize(children); ++i) {
        cJSON* child = cJSON_GetArrayItem(children, i);
        const cJSON* own = cJSON_GetObjectItemCaseSensitive(child, "Name");
        if (cJSON_IsString(own) && name == own->valuestring) {
            cJSON_DeleteItemFromArray(children, i);
            return true;
        }
        if (removeFrom(child, name)) return true;
    }
    return false;
}

void rename(cJSON* tree, const std::string& name, const char* to) {
    cJSON* node = entry(objectData(tree), name);
    ASSERT_NE(node, nullptr) << name;
    cJSON_ReplaceItemInObjectCaseSensitive(node, "Name", cJSON_CreateString(to));
}

void removeEntry(cJSON* tree, const std::string& name) { ASSERT_TRUE(removeFrom(objectData(tree), name)) << name; }

void removeAnimation(cJSON* tree, const std::string& name) {
    cJSON* content = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(tree, "Content"), "Content");
    cJSON* list = cJSON_GetObjectItemCaseSensitive(content, "AnimationList");
    for (int i = 0; i < cJSON_GetArraySize(list); ++i) {
        const cJSON* own = cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(list, i), "Name");
        if (cJSON_IsString(own) && name == own->valuestring) {
            cJSON_DeleteItemFromArray(list, i);
            return;
        }
    }
    ADD_FAILURE() << "no animation " << name;
}

using Edit = std::function<void(cJSON* tree)>;

// Layouts of the pack with an edit, found before the pack's while it lives.
class EditedPack {
public:
    EditedPack() : _saved(FileUtils::getInstance()->getSearchPaths()) {
        std::vector<std::string> paths = _saved;
        paths.insert(paths.begin(), _dir.path() + "/");
        FileUtils::getInstance()->setSearchPaths(paths);
    }
    ~EditedPack() { FileUtils::getInstance()->setSearchPaths(_saved); }
    EditedPack(const EditedPack&) = delete;
    EditedPack& operator=(const EditedPack&) = delete;

    void write(const std::string& file, const Edit& edit) {
        cJSON* tree = cJSON_Parse(kqtest::readFile(std::string(KQ_ASSETS) + "/" + file).c_str());
        ASSERT_NE(tree, nullptr) << file;
        if (edit) edit(tree);
        char* text = cJSON_PrintUnformatted(tree);
        std::filesystem::create_directories(std::filesystem::path(_dir.file(file)).parent_path());
        kqtest::writeFile(_dir.file(file), text);
        cJSON_free(text);
        cJSON_Delete(tree);
    }

private:
    kqtest::TempDir _dir;
    std::vector<std::string> _saved;
};

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { start(kqtest::HarnessOptions()); }

    void start(const kqtest::HarnessOptions& options) {
        harness = std::make_unique<SceneHarness>(options);
        ASSERT_TRUE(harness->launch() && harness->runToHome());
        harness->host()->setAnswer(KQHostActionAdsSize, "{1363," + std::to_string(kBandHeight) + "}");
        harness->host()->setAnswer(KQHostActionIsAdsReallyVisible, "N");
        ASSERT_TRUE(harness->enterScene(kStageScene));
        stage = Stage::s_current;
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(stage->getPopupMenu(), nullptr);
        ASSERT_NE(stage->getAdsBacking(), nullptr);
    }

    // The host's banner at the top, and the band slid in above the scene.
    void bannerAtTop() {
        Common::showAds(true);
        harness->host()->setAnswer(KQHostActionIsAdsReallyVisible, "Y");
        harness->advance(0.5);
        ASSERT_TRUE(stage->isAdsShown() && stage->isAdsShownAtTop());
    }

    RHSnapshotLayerJson* dialog() const {
        return childOf<RHSnapshotLayerJson>(Director::getInstance()->getRunningScene());
    }

    // The photo dialog of a snapshot, shown.
    RHSnapshotLayerJson* snap(const char* overlay = nullptr) {
        stage->showSnapshot(overlay);
        RHSnapshotLayerJson* shown = dialog();
        if (!shown) {
            ADD_FAILURE() << "no photo dialog";
            return nullptr;
        }
        harness->runUntil([shown] { return shown->isShown(); }, 3, "the photo dialog shown");
        return shown;
    }

    // What the scene looks like with nothing of the photo left: menu and band back.
    void expectSceneAsBefore() {
        EXPECT_TRUE(stage->getPopupMenu()->isVisible());
        EXPECT_TRUE(stage->getAdsBacking()->isVisible());
        for (Node* child : stage->getChildren()) EXPECT_NE(child->getLocalZOrder(), 9000) << "a stamp stayed";
    }

    std::unique_ptr<SceneHarness> harness;
    Stage* stage = nullptr;
};

class SnapshotGlTest : public SnapshotTest {
protected:
    void SetUp() override {
        kqtest::HarnessOptions options;
        options.gl = true;
        start(options);
    }
};

// The captured picture's pixel at design point (x, y) (one pixel per unit, first row on top).
Color4B shotPixel(float x, float y) {
    Image* image = KQUtils::getLastScreenShotImage();
    if (!image) return Color4B(0, 0, 0, 0);
    const int px = static_cast<int>(x);
    const int row = image->getHeight() - 1 - static_cast<int>(y);
    const uint8_t* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + px) * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
}

}  // namespace

// ---- the capture ----

// With the banner at the top, the picture shows neither the band nor the menu (both are on
// a capture taken just before), but the icon in the lower right corner and the overlay strip,
// twice the visible width, at half scale over the whole width. Afterwards the icon, the
// overlay and its cached texture are gone, while the dialog keeps menu and band hidden.
TEST_F(SnapshotGlTest, CaptureShowsIconAndOverlayWithoutMenuOrBand) {
    bannerAtTop();
    if (HasFatalFailure()) return;
    const Rect visible = stage->getVisibleRect();
    ASSERT_FLOAT_EQ(visible.size.width, 1363);
    const Vec2 band(visible.getMidX(), visible.getMaxY() - kBandHeight / 2);
    RHPopupMenu* menu = stage->getPopupMenu();
    const Vec2 menuAt = worldCentre(menu->getChildren().at(0));
    // The icon's place: its lower right corner 20 inside the visible area's.
    const float iconSide = 96 * TO_SCALE_HEIGHT;
    const Rect icon(visible.getMaxX() - 20 - iconSide, visible.getMinY() + 20, iconSide, iconSide);
    // Above the overlay strip (24 high).
    const Vec2 iconCorner(icon.getMaxX() - 3, icon.getMinY() + 6);
    const Vec2 overlayLow(visible.getMinX() + 300, visible.getMinY() + 5);
    const Vec2 overlayRight(visible.getMaxX() - 2, visible.getMinY() + 5);
    const Vec2 aboveOverlay(visible.getMinX() + 300, visible.getMinY() + 30);

    // The control: what the same capture shows before the photo's steps.
    harness->step();
    KQUtils::captureScreen(stage, true);
    EXPECT_FALSE(kqtest::near(shotPixel(band.x, band.y), kBackground)) << "the band shows on a plain capture";
    EXPECT_FALSE(kqtest::near(shotPixel(menuAt.x, menuAt.y), kBackground)) << "the menu shows on a plain capture";
    EXPECT_TRUE(kqtest::near(shotPixel(iconCorner.x, iconCorner.y), kBackground));

    clearSoundLog();
    harness->host()->clearCalls();
    RHSnapshotLayerJson* shown = snap(kOverlay);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(stage->before, 1);
    EXPECT_EQ(stage->after, 1);
    EXPECT_EQ(soundCount("Common:camera"), 1);
    EXPECT_EQ(harness->host()->callsFor(KQHostActionHideBanner).size(), 1u);

    EXPECT_TRUE(kqtest::near(shotPixel(band.x, band.y), kBackground)) << kqtest::describe(shotPixel(band.x, band.y));
    EXPECT_TRUE(kqtest::near(shotPixel(menuAt.x, menuAt.y), kBackground))
        << kqtest::describe(shotPixel(menuAt.x, menuAt.y));
    EXPECT_TRUE(kqtest::near(shotPixel(iconCorner.x, iconCorner.y), kIconColour))
        << kqtest::describe(shotPixel(iconCorner.x, iconCorner.y));
    EXPECT_TRUE(kqtest::near(shotPixel(icon.getMinX() + 3, icon.getMaxY() - 3), kIconColour)) << "the icon's size";
    EXPECT_TRUE(kqtest::near(shotPixel(icon.getMaxX() + 3, iconCorner.y), kBackground)) << "the icon's inset";
    EXPECT_TRUE(kqtest::near(shotPixel(icon.getMinX() + 3, icon.getMaxY() + 3), kBackground)) << "the icon's size";
    EXPECT_TRUE(kqtest::near(shotPixel(overlayLow.x, overlayLow.y), kOverlayColour))
        << kqtest::describe(shotPixel(overlayLow.x, overlayLow.y));
    EXPECT_TRUE(kqtest::near(shotPixel(overlayRight.x, overlayRight.y), kOverlayColour)) << "the overlay's width";
    EXPECT_TRUE(kqtest::near(shotPixel(aboveOverlay.x, aboveOverlay.y), kBackground)) << "the overlay's height";

    // Only the dialog stays: icon, overlay and the overlay's texture are gone.
    for (Node* child : stage->getChildren()) EXPECT_NE(child->getLocalZOrder(), 9000);
    const std::string overlayPath = FileUtils::getInstance()->fullPathForFilename(kOverlay);
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(overlayPath), nullptr);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(stage->getAdsBacking()->isVisible());
    EXPECT_EQ(shown->getPictureSprite()->getTexture(), KQUtils::getLastScreenShotTexture());
}

// ---- the dialog ----

// The picture fills "pic" exactly, keeps the proportions of the capture, and the close
// sprite and the buttons keep the shapes they were laid out with; a frame larger than the visible area
// shrinks to fit it exactly, by width first.
TEST_F(SnapshotTest, FrameGeometry) {
    struct Case {
        const char* what;
        Size picture;
        Edit edit;
        // The frame's scale on the axis the proportions leave alone, or 0 when the frame fits
        // the visible width (w) or height (h) exactly.
        float keptScale;
        char fits;
    };
    const Case cases[] = {
        {"pack layout: pic wider than high", Size(1363, 768), nullptr, 1, 0},
        {"square picture in a wide pic", Size(800, 800), nullptr, 1, 0},
        {"pic higher than wide, frame scaled (0.8, 0.9)", Size(1363, 768),
         [](cJSON* t) {
             setSize(t, "pic", 400, 600);
             setScale(t, "mainLayer", 0.8f, 0.9f);
         },
         0.8f, 0},
        {"background wider than the visible area", Size(1363, 768), [](cJSON* t) { setScale(t, "bg", 2, 1); }, 0,
         'w'},
        {"background only higher than the visible area", Size(1363, 768),
         [](cJSON* t) { setScale(t, "bg", 1, 1.5f); }, 0, 'h'},
    };
    const Size visible = Director::getInstance()->getVisibleSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedPack pack;
        pack.write(kSnapshotLayout, c.edit);
        Texture2D* texture = kqtest::solidTexture(c.what, static_cast<int>(c.picture.width),
                                                  static_cast<int>(c.picture.height), Color4B(200, 100, 50, 255));
        RHSnapshotLayerJson* d = RHSnapshotLayerJson::create(kSnapshotLayout, texture);
        ASSERT_NE(d, nullptr);
        Director::getInstance()->getRunningScene()->addChild(d);
        KQLayerJson* layout = d->getLayerJson();
        KQSprite* picture = d->getPictureSprite();
        Node* pic = layout->getSubNode("pic");
        Node* frame = layout->getSubNode("mainLayer");

        EXPECT_EQ(picture->getParent(), pic);
        EXPECT_NEAR(picture->getScaleX() * c.picture.width, pic->getContentSize().width, 0.01f);
        EXPECT_NEAR(picture->getScaleY() * c.picture.height, pic->getContentSize().height, 0.01f);
        const Rect shown = worldRect(picture);
        EXPECT_NEAR(shown.size.width / shown.size.height, c.picture.width / c.picture.height, 1e-3f);
        // The pieces look as laid out, whatever the frame's stretch.
        RefPtr<KQLayerJson> plain(KQLayerJson::create(kSnapshotLayout));
        plain->setIgnoreAnchorPointForPosition(false);
        plain->setAnchorPoint(Vec2(0.5f, 0.5f));
        for (const char* piece : {"close", "button1", "button2", "button3"}) {
            const Rect r = worldRect(layout->getSubNode(piece));
            const Rect laid = worldRect(plain->getSubNode(piece));
            EXPECT_NEAR(r.size.width / r.size.height, laid.size.width / laid.size.height, 1e-4f) << piece;
        }
        EXPECT_EQ(layout->getSubNode("close")->getTag(), RHModalDialog::kTagSecondClose);

        const Rect bg = worldRect(layout->getSubNode("bg"));
        if (c.fits == 'w') {
            EXPECT_NEAR(bg.size.width, visible.width, 0.01f);
        }
        if (c.fits == 'h') {
            EXPECT_NEAR(bg.size.height, visible.height, 0.01f);
        }
        EXPECT_LE(bg.size.width, visible.width + 0.01f);
        if (c.keptScale > 0) {
            const bool wide = pic->getContentSize().width > pic->getContentSize().height;
            EXPECT_NEAR(wide ? frame->getScaleY() : frame->getScaleX(), c.keptScale, kNear);
        }
        d->removeFromParent();
    }
}

// Show: the flash plays with the mask clear, then "aniShow" with the mask fading in over its
// length, and the dialog is shown at its last frame. Close: the mask fades over the length of
// "aniClose", the owner hears "close", and the dialog leaves 0.1 s after "aniClose" ends. A
// layout without one of the animations skips it and still gets there.
TEST_F(SnapshotTest, ShowAndCloseFollowTheAnimations) {
    struct Case {
        const char* missing;
        double shownAt;
        double removedAfter;
    };
    const double flash = 12.0 / 60, show = 30.0 / 60, close = 24.0 / 60;
    const Case cases[] = {
        {"", flash + show, close + 0.1},
        {"aniFlash", show, close + 0.1},
        {"aniShow", flash, close + 0.1},
        {"aniClose", flash + show, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.missing ? c.missing : "all animations");
        EditedPack pack;
        pack.write(kSnapshotLayout, [&c](cJSON* t) {
            if (*c.missing) removeAnimation(t, c.missing);
        });
        Texture2D* texture = kqtest::solidTexture("shot", 1363, 768, Color4B(200, 100, 50, 255));
        const double start = Clock::seconds();
        RHSnapshotLayerJson* d = RHSnapshotLayerJson::snapShow(kSnapshotLayout, texture, nullptr, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getParent(), Director::getInstance()->getRunningScene());
        RefPtr<RHSnapshotLayerJson> hold(d);
        std::vector<std::string> heard;
        d->setOnButtonClick([&heard](Node* node, KQTouchEvent* event) {
            heard.push_back(node->getName() + (event ? "+event" : ""));
        });

        // A few frames past the show: the mask's fade, started from the timeline's last
        // frame, runs a frame behind it.
        double maskFrom = -1, shownAt = -1;
        while (Clock::seconds() - start < c.shownAt + 0.1) {
            harness->step();
            const double t = Clock::seconds() - start;
            if (maskFrom < 0 && d->getMaskLayer()->getOpacity() > 0) maskFrom = t;
            if (shownAt < 0 && d->isShown()) shownAt = t;
        }
        EXPECT_NEAR(shownAt, c.shownAt, kTolerance);
        EXPECT_EQ(d->getMaskLayer()->getOpacity(), RHModalDialog::kDefaultMaskOpacity);
        const double fade = std::string(c.missing) == "aniShow" ? 0 : show;
        EXPECT_NEAR(d->getMaskDuration(), fade, kNear);
        EXPECT_NEAR(maskFrom, c.shownAt - fade, kTolerance);

        const double closing = Clock::seconds();
        d->close(-1);
        EXPECT_EQ(heard, std::vector<std::string>{"close"});
        EXPECT_NEAR(d->getMaskDuration(), c.removedAfter - 0.1, kNear);
        double clearAt = -1, removedAt = -1;
        while (Clock::seconds() - closing < 2 && removedAt < 0) {
            harness->step();
            const double t = Clock::seconds() - closing;
            if (clearAt < 0 && d->getMaskLayer()->getOpacity() == 0) clearAt = t;
            if (!d->getParent()) removedAt = t;
        }
        EXPECT_NEAR(removedAt, c.removedAfter, kTolerance);
        EXPECT_NEAR(clearAt, c.removedAfter - 0.1, kTolerance);
    }
}

// A tap on a button's label, outside the icon, counts as the button's click; the buttons
// press at opacity 128; labels get their texts; a tap beside everything counts nothing.
TEST_F(SnapshotTest, TapOnAButtonsLabelCounts) {
    RHSnapshotLayerJson* d = snap();
    ASSERT_NE(d, nullptr);
    KQLayerJson* layout = d->getLayerJson();
    const char* texts[] = {"snapshot:share", "snapshot:email", "snapshot:photos"};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Label* label = layout->getSubLabel("text" + std::to_string(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), MessageTemplate::getText(texts[i - 1]));
        EXPECT_EQ(layout->getSubBase("button" + std::to_string(i))->getEffectOpacity(), 128);
    }
    Node* icon = layout->getSubNode("button3");
    Label* label = layout->getSubLabel("text3");
    const Vec2 onLabel = worldCentre(label);
    EXPECT_FALSE(worldRect(icon).containsPoint(onLabel)) << "the label lies beside the icon";
    harness->tapAt(onLabel);
    harness->step(2);
    EXPECT_EQ(stage->clicks, std::vector<std::string>{"button3"});
    const Rect box = worldRect(icon);
    harness->tapAt(Vec2(box.getMidX(), box.getMaxY() + 40));
    harness->step(2);
    EXPECT_EQ(stage->clicks.size(), 1u);
}

// Share and e-mail send the saved screenshot's path to the host (an empty one when saving
// fails); the album saves into the album folder, at most once per 2000 ms.
TEST_F(SnapshotTest, ButtonsReachTheHost) {
    const std::string folder = KQUtils::getTemporaryFolderPath();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "screenshot.jpg";
    std::string mail = CommonTemplate::valueOf("Google:EMAIL_SHARE");
    const std::string store = CommonTemplate::valueOf("Google:THIS_APP_STORE_URL_LONG");
    mail.replace(mail.find("%s"), 2, store);
    const std::string appId = CommonTemplate::valueOf("Google:SHARE_APP_ID");
    struct Case {
        const char* button;
        bool folderKnown;
        int action;
        std::string text;
    };
    const Case cases[] = {
        {"button1", true, KQHostActionUploadPhoto, appId + "|" + path + "|"},
        {"button2", true, KQHostActionSendEMail, mail + path},
        {"button1", false, KQHostActionUploadPhoto, appId + "||"},
        {"button2", false, KQHostActionSendEMail, mail},
    };
    RHSnapshotLayerJson* d = snap();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.folderKnown ? "" : " without a temporary folder"));
        if (c.folderKnown)
            harness->host()->setAnswer(KQHostActionTemporaryFolderPath, folder);
        else
            harness->host()->removeAnswer(KQHostActionTemporaryFolderPath);
        std::filesystem::remove(path);
        harness->host()->clearCalls();
        clearSoundLog();
        harness->tapAt(worldCentre(d->getLayerJson()->getSubNode(c.button)));
        harness->step(2);
        const auto calls = harness->host()->callsFor(c.action);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(std::filesystem::exists(path), c.folderKnown);
        EXPECT_EQ(soundCount("Common:button"), 1);
    }
    harness->host()->setAnswer(KQHostActionTemporaryFolderPath, folder);

    // The album, three taps: at once, 1 s later (refused), and 2.1 s after the first.
    kqtest::TempDir album;
    harness->host()->setAnswer(KQHostActionAlbumFolder, album.path());
    harness->host()->clearCalls();
    clearSoundLog();
    const Vec2 albumButton = worldCentre(d->getLayerJson()->getSubNode("button3"));
    for (double wait : {0.0, 1.0, 1.1}) {
        harness->advance(wait);
        harness->tapAt(albumButton);
        harness->step(2);
    }
    const auto saved = harness->host()->callsFor(KQHostActionAlbumFileSaved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].text.rfind(album.path() + "/" + CommonTemplate::valueOf("Google:ALBUM_NAME"), 0), 0u) << saved[0].text;
    EXPECT_TRUE(std::filesystem::exists(saved[0].text));
    EXPECT_EQ(harness->host()->callsFor(KQHostActionAlbumSaveFinished).size(), 2u);
    EXPECT_EQ(soundCount("Common:button"), 2);
    EXPECT_EQ(stage->clicks, (std::vector<std::string>{"button1", "button2", "button1", "button2", "button3",
                                                       "button3", "button3"}));
}

// The back key presses the close sprite: the scene hears "close", menu and band come back,
// the host shows its banner and an interstitial at location 0, and the dialog goes.
TEST_F(SnapshotTest, BackKeyReachesTheSceneAsClose) {
    bannerAtTop();
    if (HasFatalFailure()) return;
    RHSnapshotLayerJson* d = snap();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(stage->getPopupMenu()->isVisible());
    EXPECT_FALSE(stage->getAdsBacking()->isVisible());
    RefPtr<RHSnapshotLayerJson> hold(d);
    harness->host()->clearCalls();
    clearSoundLog();
    harness->key(6);
    harness->step();
    EXPECT_EQ(stage->clicks, std::vector<std::string>{"close"});
    EXPECT_EQ(soundCount("Common:close"), 1);
    EXPECT_TRUE(stage->getPopupMenu()->isVisible());
    EXPECT_TRUE(stage->getAdsBacking()->isVisible());
    EXPECT_EQ(harness->host()->callsFor(KQHostActionShowBanner).size(), 1u);
    const auto interstitials = harness->host()->callsFor(KQHostActionInterstitial);
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(interstitials[0].text, "0");
    EXPECT_TRUE(harness->host()->callsFor(KQHostActionQuitPrompt).empty()) << "the scene's own back key stays quiet";
    harness->runUntil([&d] { return d->getParent() == nullptr; }, 2, "the photo dialog removed");
    expectSceneAsBefore();
}

// Without a close sprite the back key closes the dialog itself, and the scene still gets its
// menu, band and interstitial back.
TEST_F(SnapshotTest, BackKeyWithoutACloseSpriteStillRestoresTheScene) {
    EditedPack pack;
    pack.write(kSnapshotLayout, [](cJSON* t) { removeEntry(t, "close"); });
    RHSnapshotLayerJson* d = snap();
    ASSERT_NE(d, nullptr);
    RefPtr<RHSnapshotLayerJson> hold(d);
    harness->host()->clearCalls();
    harness->key(6);
    EXPECT_TRUE(stage->clicks.empty()) << "no close sprite, no click";
    EXPECT_EQ(harness->host()->callsFor(KQHostActionInterstitial).size(), 1u);
    harness->runUntil([&d] { return d->getParent() == nullptr; }, 2, "the photo dialog removed");
    expectSceneAsBefore();
}

// A capture or a dialog that fails leaves the scene as it was: no dialog, no stamps, the
// overlay's texture dropped, menu and band back, and the scene's hooks both run.
TEST_F(SnapshotTest, FailedDialogLeavesTheSceneAsItWas) {
    struct Case {
        const char* what;
        Edit edit;
        const char* logged;
    };
    const Case cases[] = {
        {"no pic", [](cJSON* t) { removeEntry(t, "pic"); }, "has no layer \"pic\""},
        {"no mainLayer", [](cJSON* t) { rename(t, "mainLayer", "frame"); }, "has no \"mainLayer\""},
        {"no bg", [](cJSON* t) { removeEntry(t, "bg"); }, "has no sprite \"bg\""},
        {"pic without width", [](cJSON* t) { setSize(t, "pic", 0, 495); }, "has a \"pic\" without area"},
        {"pic without height", [](cJSON* t) { setSize(t, "pic", 880, 0); }, "has a \"pic\" without area"},
        {"frame scaled to nothing", [](cJSON* t) { setScale(t, "mainLayer", 1, 0); }, "scaled to nothing"},
        {"not a layout", [](cJSON* t) { cJSON_DeleteItemFromObjectCaseSensitive(t, "Content"); }, "cannot be loaded"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedPack pack;
        pack.write(kSnapshotLayout, c.edit);
        harness->host()->clearCalls();
        kqtest::LogCapture log;
        stage->showSnapshot(kOverlay);
        ++runs;
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("the photo dialog did not open"));
        expectSceneAsBefore();
        EXPECT_EQ(harness->host()->callsFor(KQHostActionShowBanner).size(), 1u);
        EXPECT_TRUE(harness->host()->callsFor(KQHostActionInterstitial).empty());
        EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(FileUtils::getInstance()->fullPathForFilename(kOverlay)),
                  nullptr);
        EXPECT_EQ(stage->before, runs);
        EXPECT_EQ(stage->after, runs);
        harness->step();
    }
}

// A picture too large for a render texture fails the capture itself.
TEST(SnapshotCapture, FailedCaptureLeavesTheSceneAsItWas) {
    kqtest::HarnessOptions options;
    options.frame = Size(13630, 7680);
    SceneHarness harness(options);
    ASSERT_TRUE(harness.launch() && harness.runToHome() && harness.enterScene(kStageScene));
    Stage* stage = Stage::s_current;
    ASSERT_NE(stage, nullptr);
    kqtest::LogCapture log;
    stage->showSnapshot(nullptr);
    EXPECT_TRUE(log.contains("the capture failed"));
    EXPECT_EQ(childOf<RHSnapshotLayerJson>(Director::getInstance()->getRunningScene()), nullptr);
    EXPECT_TRUE(stage->getPopupMenu()->isVisible());
    for (Node* child : stage->getChildren()) EXPECT_NE(child->getLocalZOrder(), 9000);
    EXPECT_EQ(stage->after, 1);
}

// snapShow from a file: the file becomes the last screenshot; one that does not load opens
// nothing.
TEST_F(SnapshotTest, ShowFromAPictureFile) {
    RHSnapshotLayerJson* d = RHSnapshotLayerJson::snapShow(kSnapshotLayout, "appIcon.png");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getParent(), Director::getInstance()->getRunningScene());
    EXPECT_EQ(d->getPictureSprite()->getTexture(), KQUtils::getLastScreenShotTexture());
    EXPECT_FLOAT_EQ(d->getPictureSprite()->getContentSize().width, 96);
    d->removeFromParent();
    kqtest::LogCapture log;
    EXPECT_EQ(RHSnapshotLayerJson::snapShow(kSnapshotLayout, kqtest::fixture("play/snapshot/truncated.png")), nullptr);
    EXPECT_TRUE(log.contains("does not load as a picture"));
    EXPECT_EQ(dialog(), nullptr);
}

// ---- the information dialog ----

class InfoDialogTest : public SnapshotTest {
protected:
    RHModalDialog* open() {
        stage->showInfoDialog();
        RHModalDialog* d = childOf<RHModalDialog>(Director::getInstance()->getRunningScene());
        if (!d) {
            ADD_FAILURE() << "no information dialog";
            return nullptr;
        }
        harness->runUntil([d] { return d->isShown(); }, 2, "the information dialog shown");
        return d;
    }
    static KQLayerJson* layoutOf(RHModalDialog* d) { return dynamic_cast<KQLayerJson*>(d->getContentNode()); }
    static Label* textOf(KQLayerJson* layout, const char* entry) {
        Node* node = layout->getSubNode(entry);
        return node ? dynamic_cast<Label*>(node->getChildByName("text")) : nullptr;
    }
};

// The labels get their rows and shrink into "text_limited" (300 wide: a 450-wide label to
// 2/3); a wider limit or none leaves them alone; a missing entry or label is skipped.
TEST_F(InfoDialogTest, TextsAndFitting) {
    struct Case {
        const char* what;
        Edit edit;
        float scale;
        const char* skipped;
    };
    const Case cases[] = {
        {"pack layout", nullptr, 2.0f / 3, nullptr},
        {"a limit that fits", [](cJSON* t) { setSize(t, "text_limited", 500, 60); }, 1, nullptr},
        {"no limit", [](cJSON* t) { removeEntry(t, "text_limited"); }, 1, nullptr},
        {"no like_us", [](cJSON* t) { removeEntry(t, "like_us"); }, 2.0f / 3, "like_us"},
        {"like_us without its label", [](cJSON* t) { removeFrom(entry(objectData(t), "like_us"), "text"); },
         2.0f / 3, "like_us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedPack pack;
        pack.write(kInfoLayout, c.edit);
        kqtest::LogCapture log;
        clearSoundLog();
        RHModalDialog* d = open();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(soundCount("Common:popup"), 1);
        KQLayerJson* layout = layoutOf(d);
        ASSERT_NE(layout, nullptr);
        for (const char* name : {"contact_us", "like_us", "rate_us"}) {
            Label* label = textOf(layout, name);
            if (c.skipped && std::string(c.skipped) == name) {
                EXPECT_TRUE(log.contains(name));
                continue;
            }
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->getString(), MessageTemplate::getText(std::string("info:") + name));
            EXPECT_NEAR(label->getScaleX(), c.scale, kNear) << name;
            EXPECT_NEAR(label->getScaleY(), c.scale, kNear) << name;
        }
        d->removeFromParent();
        harness->step();
    }
}

// Shrinking keeps the proportions and takes the tighter side; what fits is left alone.
TEST_F(InfoDialogTest, FitTextToSize) {
    struct Case {
        Size label;
        float scale;
        Size target;
        float expected;
    };
    const Case cases[] = {
        {Size(450, 40), 1, Size(300, 60), 2.0f / 3},  // too wide
        {Size(100, 80), 1, Size(300, 60), 0.75f},     // too high
        {Size(200, 40), 2, Size(300, 60), 1.5f},      // too large only at its scale
        {Size(200, 40), 1, Size(300, 60), 1},         // fits
        {Size(300, 60), 1, Size(300, 60), 1},         // fits exactly
        {Size(0, 0), 1, Size(300, 60), 1},            // nothing to fit
        {Size(450, 0), 1, Size(300, 60), 2.0f / 3},   // no height: the width decides
        {Size(450, 40), 1, Size(0, 0), 1},            // no room at all: left alone
        {Size(450, 40), 1, Size(300, 0), 1},          // no height to fit into
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.label.width) + " x " + std::to_string(c.label.height) + " at " +
                     std::to_string(c.scale));
        Label* label = Label::create();
        label->setDimensions(c.label.width, c.label.height);
        label->setScale(c.scale);
        Stage::fitTextToSize(label, c.target);
        EXPECT_NEAR(label->getScaleX(), c.expected, kNear);
        EXPECT_NEAR(label->getScaleY(), c.expected, kNear);
    }
    Stage::fitTextToSize(nullptr, Size(10, 10));
}

// Each entry against the host: contact sends the feedback mail with the host's details (or
// none), rate asks for a rating with the store link, like opens the page of the language.
TEST_F(InfoDialogTest, EntriesReachTheHost) {
    const std::string feedback = CommonTemplate::valueOf("Google:EMAIL_FEEDBACK");
    struct Case {
        const char* entry;
        int language;
        const char* details;  // the answer to action 18, null: none
        int action;
        std::string text;
    };
    const Case cases[] = {
        {"contact_us", 1, "v1.2.0 Android 14", KQHostActionSendEMail, feedback + "v1.2.0 Android 14"},
        {"contact_us", 1, nullptr, KQHostActionSendEMail, feedback},
        {"rate_us", 1, nullptr, KQHostActionPromptForRating, ",," + CommonTemplate::valueOf("Google:THIS_APP_STORE_URL") + ",0"},
        {"like_us", 1, nullptr, KQHostActionOpenURL, CommonTemplate::valueOf("Google:SOCIAL_PAGE_URL_CN")},
        {"like_us", 0, nullptr, KQHostActionOpenURL, CommonTemplate::valueOf("Google:SOCIAL_PAGE_URL")},
        {"like_us", 3, nullptr, KQHostActionOpenURL, CommonTemplate::valueOf("Google:SOCIAL_PAGE_URL")},
    };
    EXPECT_NE(CommonTemplate::valueOf("Google:SOCIAL_PAGE_URL_CN"), CommonTemplate::valueOf("Google:SOCIAL_PAGE_URL"));
    RHModalDialog* d = open();
    ASSERT_NE(d, nullptr);
    KQLayerJson* layout = layoutOf(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " language " + std::to_string(c.language));
        ConfigLanguageSetting::instance()->setCurLanguage(c.language);
        if (c.details)
            harness->host()->setAnswer(KQHostActionFeedbackText, c.details);
        else
            harness->host()->removeAnswer(KQHostActionFeedbackText);
        harness->host()->clearCalls();
        clearSoundLog();
        harness->tapAt(worldCentre(layout->getSubNode(c.entry)));
        harness->step(2);
        const auto calls = harness->host()->callsFor(c.action);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(soundCount("Common:button"), 1);
        EXPECT_TRUE(d->isShown()) << "the entries leave the dialog open";
    }
}

// The back key presses the close entry (tag 3103): the dialog closes with "Common:close" and
// leaves the scene 0.7 s after the close began.
TEST_F(InfoDialogTest, BackKeyClosesThroughTheCloseEntry) {
    RHModalDialog* d = open();
    ASSERT_NE(d, nullptr);
    RefPtr<RHModalDialog> hold(d);
    EXPECT_EQ(layoutOf(d)->getSubNode("close")->getTag(), RHModalDialog::kTagClose);
    clearSoundLog();
    const double start = Clock::seconds();
    harness->key(6);
    EXPECT_EQ(soundCount("Common:close"), 1);
    EXPECT_FALSE(d->getContent()->isEnabled()) << "the close began";
    double removedAt = -1;
    while (Clock::seconds() - start < 2 && removedAt < 0) {
        harness->step();
        if (!d->getParent()) removedAt = Clock::seconds() - start;
    }
    EXPECT_NEAR(removedAt, RHModalDialog::kRemoveDelay, kTolerance);
    EXPECT_TRUE(harness->host()->callsFor(KQHostActionQuitPrompt).empty());
}
