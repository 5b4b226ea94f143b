// The scene base's photo and information dialogs: the screenshot with the app icon, the
// photo dialog's buttons, and the contact, like and rate entries.
#include <algorithm>
#include <string>

#include "app/common/common.h"
#include "app/config/config_language_setting.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/screen_scale.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/label.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/dialog/rh_snapshot_layer_json.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/utils/kq_utils_capture.h"

namespace {

constexpr const char* kSnapshotLayout = "game/json/snapshot.json";
constexpr const char* kInfoLayout = "game/json/infoDialog.json";
constexpr const char* kAppIcon = "appIcon.png";
// Above the interface layers (1000) and the banner band (8000), only for the capture.
constexpr int kStampZ = 9000;
constexpr float kIconInset = 20;
constexpr int64_t kAlbumClickMs = 2000;
// The information dialog's close entry, which the back key presses.
constexpr int kTagInfoClose = 3103;
// The language whose social page differs.
constexpr int kChineseLanguage = 1;

// The deployment's settings (app/config/tables/common_template.cpp).
constexpr const char* kShareAppIdKey = "Google:SHARE_APP_ID";
constexpr const char* kAlbumNameKey = "Google:ALBUM_NAME";
constexpr const char* kSocialPageChineseKey = "Google:SOCIAL_PAGE_URL_CN";
constexpr const char* kSocialPageKey = "Google:SOCIAL_PAGE_URL";

// The photo dialog's labels and their texts.
const char* const kButtonLabels[][2] = {
    {"text1", "snapshot:share"},
    {"text2", "snapshot:email"},
    {"text3", "snapshot:photos"},
};
// The information dialog's entries; each holds a label "text".
const char* const kInfoEntries[] = {"contact_us", "like_us", "rate_us"};

// A missing row and an empty one look the same here: both are logged and come back as an empty
// string, and the callers carry on with it. The log line names the key because __func__ only gives
// this helper, not the caller.
std::string setting(const char* key) {
    std::string value = CommonTemplate::valueOf(key);
    if (value.empty()) KQUtils::logDebug(__func__, std::string("no row ") + key);
    return value;
}

void playSound(const char* key) { Common::sound.play(key); }

// What onSnapshotBefore hid comes back: the menu, the band and the host's banner.
void showMenuAndBanner(PBase& scene) {
    // The menu and the band are both optional, so each is tested before use. onSnapshotBefore
    // hides the same pieces; whatever is added to one of the two has to be added to the other.
    if (RHPopupMenu* menu = scene.getPopupMenu()) menu->setVisible(true);
    if (engine::LayerColor* band = scene.getAdsBacking()) band->setVisible(true);
    scene.showGameAds();
}

// The layout that registered node, searched up its parents.
KQLayerJson* layoutOf(engine::Node* node, const char** name) {
    // The search starts at the parent, so a layout passed in as node is never its own answer. With
    // nested layouts the nearest one that knows the node wins, and a layout that doesn't know it
    // is passed over. When null is returned, *name has not been written.
    for (engine::Node* up = node ? node->getParent() : nullptr; up; up = up->getParent()) {
        auto* layout = dynamic_cast<KQLayerJson*>(up);
        if (!layout) continue;
        if (const char* key = layout->getSubKeyByNode(node)) {
            *name = key;
            return layout;
        }
    }
    return nullptr;
}

}  // namespace

// ---- photo ----

void PBase::showSnapshot(const char* overlay) {
    // Hiding comes first so that the menu, the band and the ads are already switched off when
    // captureScreen draws the scene. From here on, each way out has to bring them back: the
    // dialog's close when it opened, the direct call below when it didn't.
    onSnapshotBefore();
    playSound("Common:camera");

    engine::Sprite* cover = nullptr;
    if (overlay && *overlay) {
        cover = engine::Sprite::create(overlay);
        const float width = cover ? cover->getContentSize().width : 0;
        if (width > 0) {
            // The picture is fitted by width alone and keeps its proportions: 720 wide on a
            // visible width of 1080 gives a scale of 1.5, and a height of 400 becomes 600.
            // Anchored at its lower left corner, it grows upwards from the visible origin.
            cover->setScale(_visibleSize.width / width);
            cover->setAnchorPoint(engine::Vec2::ZERO);
            cover->setPosition(_visibleOrigin);
            addChild(cover, kStampZ);
        } else {
            KQUtils::logDebug(__func__, std::string("no overlay picture ") + overlay);
            // A picture without width was never added to the scene, so the pointer is cleared to
            // keep the cleanup after the capture away from it.
            cover = nullptr;
        }
    }
    engine::Sprite* icon = engine::Sprite::create(kAppIcon);
    if (icon) {
        icon->setScale(TO_SCALE_HEIGHT);
        // With the anchor at the lower right corner, the position below is that corner itself, so
        // the inset stays 20 units whatever size the scaled icon has.
        icon->setAnchorPoint(engine::Vec2(1, 0));
        icon->setPosition(_visibleRect.getMaxX() - kIconInset, _visibleOrigin.y + kIconInset);
        addChild(icon, kStampZ);
    } else {
        KQUtils::logDebug(__func__, std::string("no icon ") + kAppIcon);
    }

    // The cover and the icon are children of the scene only around this call. They have to be
    // added before it to appear in the picture, and they are taken off again whether or not a
    // dialog opens.
    engine::Texture2D* shot = KQUtils::captureScreen(this, true);
    // A failed capture skips the dialog and leaves it null, so both failures share the one
    // recovery path below; shot then tells them apart for the log.
    RHSnapshotLayerJson* dialog = shot ? RHSnapshotLayerJson::snapShow(kSnapshotLayout, shot, nullptr, 0) : nullptr;
    if (dialog) {
        // The callback holds a bare this, so the scene must outlive the dialog's clicks.
        dialog->setOnButtonClick([this](engine::Node* node, KQTouchEvent* event) { onSnapshotClick(node, event); });
        // Without a close sprite no "close" click comes, so the close itself brings back what
        // was hidden.
        if (!dialog->getLayerJson()->getSubSprite(RHSnapshotLayerJson::kCloseSprite))
            dialog->setOnDialogClose([this](RHModalDialog*) { onSnapshotClosed(); });
        for (const auto& label : kButtonLabels) dialog->setButtonLabelString(label[0], MessageTemplate::getText(label[1]));
    }

    if (icon) icon->removeFromParent();
    if (cover) {
        // The texture is read before the sprite leaves its parent, since the sprite may not
        // survive the removal. Dropping it from the cache keeps an overlay picture from staying
        // there after one photo; the icon's texture is not dropped.
        engine::Texture2D* texture = cover->getTexture();
        cover->removeFromParent();
        engine::TextureCache::getInstance()->removeTexture(texture);
    }
    if (!dialog) {
        // Nothing opened, so nothing will close: the scene gets back what it hid.
        KQUtils::logDebug(__func__, shot ? "the photo dialog did not open" : "the capture failed");
        showMenuAndBanner(*this);
    }
    onSnapshotAfter();
}

// Clicks are told apart by the node's own name, so the names in the snapshot layout must match
// these strings. A node with another name does nothing.
void PBase::onSnapshotClick(engine::Node* node, KQTouchEvent*) {
    if (!node) return;
    const std::string& name = node->getName();
    if (name == "button1") {
        playSound("Common:button");
        const std::string path = KQUtils::saveLastScreenShot(true, false);
        const std::string appId = setting(kShareAppIdKey);
        KQUtils::sharePhoto(path.c_str(), "", appId.c_str());
    } else if (name == "button2") {
        playSound("Common:button");
        std::string text = setting("Google:EMAIL_SHARE");
        // The store address goes in before the picture's path is appended, so a "%s" inside the
        // path would not be replaced. A text "Look: %s " becomes "Look: ", the address, a space
        // and then the path.
        KQUtils::replaceAll(text, "%s", setting("Google:THIS_APP_STORE_URL_LONG"));
        text += KQUtils::saveLastScreenShot(true, false);
        KQUtils::callaction_void(KQHostActionSendEMail, text.c_str());
    } else if (name == "button3") {
        // The check comes before the sound, so a click refused within the 2000 ms window is silent
        // and saves no second copy.
        if (!KQUtils::canClick("photos", kAlbumClickMs)) return;
        playSound("Common:button");
        const std::string album = setting(kAlbumNameKey);
        KQUtils::saveLastScreenShotToSystemAlbum(album.c_str(), true, false);
    } else if (name == "close") {
        playSound("Common:close");
        // This is the route for layouts with a close sprite; for those without one, showSnapshot
        // hooks the dialog's close to the same method instead.
        onSnapshotClosed();
    }
}

void PBase::onSnapshotBefore() {
    if (_popupMenu) _popupMenu->setVisible(false);
    if (_adsBacking) _adsBacking->setVisible(false);
    KQUtils::hideAds();
    refreshAdBanner(0);
}

void PBase::onSnapshotAfter() {}

// Ends a photo whose dialog did open. When the dialog fails to open, showSnapshot calls
// showMenuAndBanner directly, so the ad request below is skipped.
void PBase::onSnapshotClosed() {
    showMenuAndBanner(*this);
    Common::showChartBoost(KQChartboostLocationSnapshot, true, false);
}

// ---- information ----

void PBase::showInfoDialog() {
    playSound("Common:popup");
    KQLayerJson* layout = KQLayerJson::create(kInfoLayout);
    if (!layout) {
        KQUtils::logDebug(__func__, std::string("cannot load ") + kInfoLayout);
        return;
    }
    // A layer that ignores its anchor is placed by its lower left corner. With the anchor honoured
    // and set to the middle, half the window size centres it: 1280 by 720 gives (640, 360).
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    layout->setPosition(_winSize.width / 2, _winSize.height / 2);

    // One optional node sets the size limit for all the entries. Without it the texts are still
    // set but keep the scale of the layout.
    KQBase* limit = layout->getSubBase("text_limited");
    for (const char* entry : kInfoEntries) {
        engine::Node* node = layout->getSubNode(entry);
        auto* label = node ? dynamic_cast<engine::Label*>(node->getChildByName("text")) : nullptr;
        if (!label) {
            KQUtils::logDebug(__func__, std::string(kInfoLayout) + " has no label \"text\" in " + entry);
            // An entry without a label is logged and skipped, so the remaining entries still get
            // their texts.
            continue;
        }
        label->setString(MessageTemplate::getText(std::string("info:") + entry));
        // Fitting comes after setString because the label's content size follows from the new
        // text.
        if (limit) fitTextToSize(label, limit->getContentScaleSize());
    }

    auto click = [this](engine::Node* node, KQTouchEvent* event) { onInfoDialogClick(node, event); };
    // 2: the entries keep the pressed look the layout gave them.
    for (const char* entry : {"close", "like_us", "contact_us", "rate_us"})
        if (!layout->setSubNodeOnClick(entry, click, 2, 0, true))
            KQUtils::logDebug(__func__, std::string("no entry ") + entry);
    if (engine::Node* close = layout->getSubNode("close")) close->setTag(kTagInfoClose);

    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    RHModalDialog* dialog = scene ? RHModalDialog::create(layout, true) : nullptr;
    if (!dialog) {
        KQUtils::logDebug(__func__, "the information dialog did not open");
        return;
    }
    scene->addChild(dialog);
    dialog->show(RHModalDialogAnimationType::Pop);
}

// Unlike onSnapshotClick, this goes by the key under which the layout registered the node, not by
// the node's name.
void PBase::onInfoDialogClick(engine::Node* node, KQTouchEvent*) {
    const char* key = nullptr;
    KQLayerJson* layout = layoutOf(node, &key);
    if (!layout) return;
    // The key is copied because it was handed out by the layout, which may go away once the dialog
    // closes.
    const std::string name = key;
    if (name == "close") {
        playSound("Common:close");
        // Closing relies on the layout being a direct child of the dialog; with another node in
        // between, the cast gives null and nothing closes.
        if (auto* dialog = dynamic_cast<RHModalDialog*>(layout->getParent())) dialog->close(-1);
    } else if (name == "like_us") {
        playSound("Common:button");
        const bool chinese = ConfigLanguageSetting::instance()->getCurLanguage() == kChineseLanguage;
        const std::string url = setting(chinese ? kSocialPageChineseKey : kSocialPageKey);
        KQUtils::openURL(url.c_str());
    } else if (name == "contact_us") {
        playSound("Common:button");
        const std::string text =
            setting("Google:EMAIL_FEEDBACK") + KQUtils::callaction_retstr(KQHostActionFeedbackText, "");
        KQUtils::callaction_void(KQHostActionSendEMail, text.c_str());
    } else if (name == "rate_us") {
        playSound("Common:button");
        const std::string url = setting("Google:THIS_APP_STORE_URL");
        KQUtils::promptForRating(nullptr, "", url.c_str(), false);
    }
}

void PBase::fitTextToSize(engine::Node* label, const engine::Size& size) {
    // Written as !(x > 0), the tests also turn away a NaN size, which x <= 0 would let through.
    if (!label || !(size.width > 0) || !(size.height > 0)) return;
    const engine::Size own = label->getContentSize();
    const float sx = label->getScaleX();
    const float sy = label->getScaleY();
    const float width = own.width * sx;
    const float height = own.height * sy;
    // The comparison uses the drawn size, content times current scale. Text that already fits
    // returns untouched, so short texts are not blown up to fill the box.
    if (width <= size.width && height <= size.height) return;
    // Only a side that has length can say how far to shrink.
    float scale = sx;
    bool bound = false;
    if (width > 0) {
        scale = sx * size.width / width;
        bound = true;
    }
    if (height > 0) {
        const float byHeight = sy * size.height / height;
        // The smaller scale wins so that both sides fit. A 300 by 40 label at scale 1 in a 150 by
        // 30 box gets 0.5 from the width and 0.75 from the height; 0.5 is set, and it is drawn 150
        // by 20.
        scale = bound ? std::min(scale, byHeight) : byHeight;
        bound = true;
    }
    if (!bound) return;
    label->setScale(scale);
}
