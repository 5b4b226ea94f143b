// The photo dialog: set-up around the picture, the button wiring, and the flash, show and
// close steps on the layout's animations.
#include "play/dialog/rh_snapshot_layer_json.h"

#include <algorithm>
#include <set>

#include "engine/base/log.h"
#include "engine/image/texture2d.h"
#include "engine/nodes/label.h"
#include "engine/render/types.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

const char* const kTag = "KQUtils";

void refuse(const char* func, const std::string& file, const char* why) {
    engine::logf(engine::LogLevel::Warn, kTag, "%s: %s %s", func, file.c_str(), why);
}

// Strict comparisons, so a side of zero or below counts as no area and is turned away before init
// divides by it.
bool hasArea(const engine::Size& size) { return size.width > 0 && size.height > 0; }

// Multiplies the scales the node already has instead of replacing them, so a scale set in the
// layout file survives and several corrections combine.
void multiplyScales(Node* node, float a, float b) {
    node->setScaleX(node->getScaleX() * a);
    node->setScaleY(node->getScaleY() * b);
}

}  // namespace

RHSnapshotLayerJson::RHSnapshotLayerJson() = default;

// _layout stays null until init has passed its checks, so a dialog refused early has nothing to
// unwire.
RHSnapshotLayerJson::~RHSnapshotLayerJson() {
    // Someone else may hold the layout: its buttons must not call back into a freed dialog.
    if (!_layout) return;
    forEachButton([](Node*, KQBase* base) { base->setOnClick(nullptr); });
    if (KQBase* closeSprite = _layout->getSubBase(kCloseSprite)) closeSprite->setOnClick(nullptr);
}

RHSnapshotLayerJson* RHSnapshotLayerJson::create(const std::string& layoutFile, engine::Texture2D* texture) {
    return engine::createWithInit<RHSnapshotLayerJson>(layoutFile, texture);
}

RHSnapshotLayerJson* RHSnapshotLayerJson::snapShow(const std::string& layoutFile, engine::Texture2D* texture,
                                                   Node* parent, int z) {
    Node* target = parent ? parent : engine::Director::getInstance()->getRunningScene();
    if (!target) {
        refuse(__func__, layoutFile, "has no scene to show in");
        return nullptr;
    }
    RHSnapshotLayerJson* dialog = create(layoutFile, texture);
    if (!dialog) return nullptr;
    // The dialog joins its parent before show runs, so the animations start on a node that is
    // already in the tree.
    target->addChild(dialog, z);
    dialog->show(kShowKind);
    return dialog;
}

RHSnapshotLayerJson* RHSnapshotLayerJson::snapShow(const std::string& layoutFile, const std::string& imageFile) {
    engine::Texture2D* texture = KQUtils::captureScreenFromFile(imageFile);
    if (!texture) {
        refuse(__func__, imageFile, "does not load as a picture");
        return nullptr;
    }
    return snapShow(layoutFile, texture, nullptr, 0);
}

// Works in stages: the checks, which return before _layout is set, then the scales of picture,
// frame and buttons, and last the hand-over to the modal dialog's own init. The order matters,
// because the inverse stretch needs the frame's old and new scales, and the fit to the screen has
// to measure the frame after its stretch.
bool RHSnapshotLayerJson::init(const std::string& layoutFile, engine::Texture2D* texture) {
    if (!texture) {
        refuse(__func__, layoutFile, "has no picture to show");
        return false;
    }
    KQLayerJson* layout = KQLayerJson::create(layoutFile);
    if (!layout) {
        refuse(__func__, layoutFile, "cannot be loaded");
        return false;
    }
    KQLayer* pic = layout->getSubLayer(kPictureLayer);
    Node* frame = layout->getSubNode(kFrameLayer);
    KQBase* background = layout->getSubBase(kFrameBackground);
    if (!pic || !frame || !background) {
        refuse(__func__, layoutFile,
               !pic ? "has no layer \"pic\"" : !frame ? "has no \"mainLayer\"" : "has no sprite \"bg\"");
        return false;
    }
    KQSprite* picture = KQSprite::createWithTexture(texture);
    if (!picture) {
        refuse(__func__, layoutFile, "cannot show the picture");
        return false;
    }
    const engine::Size picSize = pic->getContentSize();
    const engine::Size pictureSize = picture->getContentSize();
    // Either would divide by zero below.
    if (!hasArea(picSize) || !hasArea(pictureSize)) {
        refuse(__func__, layoutFile, hasArea(picSize) ? "gets a picture without area" : "has a \"pic\" without area");
        return false;
    }

    // A frame scaled to nothing shows nothing, and its stretch would divide by zero.
    if (frame->getScaleX() == 0 || frame->getScaleY() == 0) {
        refuse(__func__, layoutFile, "has a \"mainLayer\" scaled to nothing");
        return false;
    }

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));
    layout->setPosition(window.width / 2, window.height / 2);

    if (pic->hasProtectedNode()) pic->getProtectedNode()->removeAllChildren();

    // The picture replaces what lies below it and fills "pic" exactly.
    picture->setAnchorPoint(Vec2::ZERO);
    picture->setBlendFunc(engine::BlendFunc::DISABLE);
    picture->setOpacityModifyRGB(true);
    // The two factors may differ: a picture of 800 x 400 in a "pic" of 400 x 300 gets sx = 0.5 and
    // sy = 0.75. That fills the layer but squeezes the width until the frame's stretch below makes
    // up for it.
    const float sx = picSize.width / pictureSize.width;
    const float sy = picSize.height / pictureSize.height;
    picture->setScaleX(sx);
    picture->setScaleY(sy);

    // The frame's stretch on one axis gives the picture back its proportions, against the
    // frame's scale on the other axis (so a frame laid out at any scale keeps them too);
    // (a, b) undoes that stretch for the pieces that must keep their shapes.
    const float oldX = frame->getScaleX();
    const float oldY = frame->getScaleY();
    // A wide "pic" stretches the frame in width, a tall or square one in height. With sx 0.5, sy
    // 0.75 and a frame scale of 1, the width scale becomes 0.75 / 0.5 = 1.5, so the picture shows
    // at 600 x 300, again 2:1. A "pic" of 300 x 400 holding 600 x 1000 has sx 0.5 and sy 0.4,
    // which gives a height scale of 1.25 and a picture of 300 x 500.
    if (picSize.width > picSize.height)
        frame->setScaleX(oldY * sy / sx);
    else
        frame->setScaleY(oldX * sx / sy);
    // For a width stretched from 1 to 1.5, a is about 0.67 and b stays 1, so a button multiplied
    // by both keeps its former shape inside the wider frame.
    const float a = oldX / frame->getScaleX();
    const float b = oldY / frame->getScaleY();

    _layout = layout;
    // The click goes through close, and the button callback hears of it from doEventClosed. The
    // name does not begin with "button", so setOnButtonClick leaves this handler in place.
    if (KQSprite* closeSprite = layout->getSubSprite(kCloseSprite)) {
        multiplyScales(closeSprite, a, b);
        closeSprite->setTag(kTagCloseSprite);
        closeSprite->setOnClick([this](Node*, KQTouchEvent*) { close(-1); });
    }
    forEachButton([a, b](Node* node, KQBase*) { multiplyScales(node, a, b); });
    pic->addChild(picture);
    _picture = picture;

    // Measured after the stretch, so the widened frame is what gets compared. A box 1200 wide
    // against a visible width of 960 gives a ratio of 0.8, applied to both axes to keep the
    // picture's proportions; a box that fits leaves it at 1.
    const engine::Rect box = background->getContentRectInWorld();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    float ratio = 1;
    if (box.size.width > visible.width)
        ratio = visible.width / box.size.width;
    else if (box.size.height > visible.height)
        ratio = visible.height / box.size.height;
    multiplyScales(frame, ratio, ratio);

    return RHModalDialog::init(layout, true);
}

// Matches the registered name with case: "button" and "button1" pass, "Button1" and "myButton" do
// not. It reads _layout unchecked, so callers must make sure it is set.
template <class Fn>
void RHSnapshotLayerJson::forEachButton(Fn fn) const {
    // A node registered twice is still one button.
    std::set<Node*> seen;
    const std::string prefix = kButtonPrefix;
    for (int i = 0; i < _layout->getSubNodeCount(); ++i) {
        const char* name = _layout->getSubKeyByIndex(i);
        Node* node = _layout->getSubNodeByIndex(i);
        if (!name || !node || std::string(name).compare(0, prefix.size(), prefix) != 0) continue;
        // Without this, a node under two names would have its scale corrected twice in init: a
        // factor of 0.67 would act as about 0.44.
        if (!seen.insert(node).second) continue;
        fn(node, KQBase::convertToKQBase(node));
    }
}

// ---- settings ----

void RHSnapshotLayerJson::setOnButtonClick(const ButtonCallback& callback) {
    _buttonCallback = callback;
    if (!_layout) return;
    forEachButton([this](Node* node, KQBase* base) {
        if (!base) return;
        const auto& children = node->getChildren();
        if (!children.empty()) {
            // The child's box is in the node's own coordinates, so it can be joined with the
            // node's area. A node of 80 x 80 with a label from (-10, -30) to (90, -5) gets the
            // touch area (-10, -30) with size 100 x 110.
            const engine::Rect label = children.at(0)->getBoundingBox();
            const engine::Size own = node->getContentSize();
            const float minX = std::min(0.0f, label.getMinX());
            const float minY = std::min(0.0f, label.getMinY());
            const float maxX = std::max(own.width, label.getMaxX());
            const float maxY = std::max(own.height, label.getMaxY());
            base->setCustomizeTouchRect(engine::Rect(minX, minY, maxX - minX, maxY - minY), true);
        }
        base->setEffectOpacity(kPressedOpacity);
        // The handler reads _buttonCallback at the click, so storing another callback later also
        // changes what already wired buttons call, and an empty one makes the click do nothing.
        base->setOnClick([this](Node* clicked, KQTouchEvent* event) {
            // A copy: the callback may replace itself.
            if (ButtonCallback callback = _buttonCallback) callback(clicked, event);
        });
    });
}

void RHSnapshotLayerJson::setButtonLabelString(const std::string& labelName, const std::string& text) {
    if (!_layout) return;
    if (engine::Label* label = _layout->getSubLabel(labelName)) label->setString(text);
}

// ---- animations ----

void RHSnapshotLayerJson::playThen(const char* name, const std::function<void()>& then) {
    // A play of no length never reaches its last frame.
    if (_layout->getAnimationDuration(name) <= 0) {
        engine::logf(engine::LogLevel::Debug, kTag, "%s: %s has no animation %s", __func__,
                     _layout->getJsonFileName().c_str(), name);
        then();
        return;
    }
    // The inner reference keeps the dialog alive while the step runs, even if that step makes the
    // parent let go of it.
    KQActionTimeline* played = _layout->playAnimation(name, true, false, nullptr, [this, then](KQActionTimeline* clone) {
        clone->setLastFrameCallFunc([this, then] {
            RefPtr<RHSnapshotLayerJson> self(this);
            then();
        });
    });
    // No timeline came back, so the step runs here instead of waiting for a last frame.
    if (!played) then();
}

void RHSnapshotLayerJson::doShowMaskLayer() {}

// Starts a chain in which each step is the end handler of the one before: flash, onFlashEnded,
// "aniShow", onDialogShown. If the layout lacks both animations, the whole chain runs inside this
// call.
void RHSnapshotLayerJson::doShowAnimation(int) {
    _layout->setVisible(true);
    playThen(kAniFlash, [this] { onFlashEnded(); });
}

// The duration is set before the fade starts. The base version is called by name because this
// class's own doShowMaskLayer is empty and would leave the dialog without its mask.
void RHSnapshotLayerJson::onFlashEnded() {
    setMaskDuration(_layout->getAnimationDuration(kAniShow));
    RHModalDialog::doShowMaskLayer();
    playThen(kAniShow, [this] { onDialogShown(); });
}

// Replaces the duration left over from the show, since "aniShow" and "aniClose" may differ in
// length.
void RHSnapshotLayerJson::doHideMaskLayer() {
    setMaskDuration(_layout->getAnimationDuration(kAniClose));
    RHModalDialog::doHideMaskLayer();
}

// The base goes first, so the close callback is heard before the button callback. Without a close
// sprite there is no node to report, and the button callback is not told of the close.
void RHSnapshotLayerJson::doEventClosed() {
    RHModalDialog::doEventClosed();
    KQSprite* closeSprite = _layout->getSubSprite(kCloseSprite);
    // The copy and the reference below keep the callback and the sprite alive while the owner's
    // code runs.
    const ButtonCallback callback = _buttonCallback;
    if (!closeSprite || !callback) return;
    RefPtr<Node> hold(closeSprite);
    callback(closeSprite, nullptr);
}

void RHSnapshotLayerJson::doCloseHide() {}

void RHSnapshotLayerJson::doCloseAnimation(int) {
    playThen(kAniClose, [this] { onCloseEnded(); });
}

// Reached from the last frame of "aniClose", or straight from doCloseAnimation when the layout
// lacks it.
void RHSnapshotLayerJson::onCloseEnded() {
    if (isAutoRemove()) {
        runActionDelayRemoveSelf(kRemoveAfterClose);
        return;
    }
    // Left visible, the dialog would go on swallowing every touch of the window.
    _layout->setVisible(false);
    setVisible(false);
}
