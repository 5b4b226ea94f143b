// The older snapshot screen: set-up, its buttons, the layout around a screenshot, the
// flash and the controls.
#include "play/dialog/rh_snapshot_layer.h"

#include <cmath>

#include "engine/action/action.h"
#include "engine/image/texture2d.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "play/dialog/rh_toolbar.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Shows a screenshot on a background sheet with a close button and a row of other buttons. The
// screen is created hidden and disabled; the snapShow calls capture or load a texture and pass it
// to show, which sizes the background to the picture, places everything relative to it and shrinks
// the layer if needed. The controls then appear at once or after a flash. One switch turns
// background, picture, buttons and touch on or off together, and hide uses it too.
Size windowSize() { return engine::Director::getInstance()->getWinSize(); }

Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// Scaled width and height of a node.
float widthOf(Node* node) { return node->getContentSize().width * std::fabs(node->getScaleX()); }
// The absolute value keeps the size positive for a node mirrored by a negative scale.
float heightOf(Node* node) { return node->getContentSize().height * std::fabs(node->getScaleY()); }

}  // namespace

RHSnapshotLayer* RHSnapshotLayer::create(const ButtonCallback& callback) {
    return engine::autoreleasedIfInit(new RHSnapshotLayer(),
                                      [&](RHSnapshotLayer* l) { return l->initWithCallback(callback); });
}

// A missing background is logged but doesn't fail the set-up; show later refuses to open without
// it.
bool RHSnapshotLayer::initWithCallback(const ButtonCallback& callback) {
    if (!KQLayer::init()) return false;
    _callback = callback;
    const Size window = windowSize();
    // The screen takes every touch of the window while it shows.
    setClickAble(true);
    setTouchSwallowsTouches(true);
    noClickMoveEffect();
    setCustomizeTouchRect(Rect(Vec2::ZERO, window), false);
    setVisible(false);
    setEnabled(false, true);

    _background = engine::Sprite::create(kBackgroundFile);
    if (_background) {
        addChild(_background, 0);
        const Size size = _background->getContentSize();
        // Guards the divisions. A background 500 wide in a visible area 640 wide gives
        // _scaleToWidth 1.28; show uses one of the two factors, depending on orientation.
        if (size.width > 0 && size.height > 0) {
            _scaleToWidth = visibleSize().width / size.width;
            _scaleToHeight = visibleSize().height / size.height;
        }
    } else {
        KQUtils::logWarning(__func__, std::string(kBackgroundFile) + " cannot be loaded");
    }

    // The back key reports, so the owner hears of it as a click on the close button.
    if (RHToolbar* backKey = RHToolbar::createBackKey([this] { hide(true); })) addChild(backKey);
    return true;
}

void RHSnapshotLayer::onEnter() {
    KQLayer::onEnter();
    // Records which buttons the owner left visible, on the first entry only. A later entry could
    // come after hide has made them all invisible, and saving that would keep them hidden for
    // good.
    if (!_firstEntry) return;
    _firstEntry = false;
    for (KQButton* button : _buttons) button->saveCurrentVisible();
}

KQButton* RHSnapshotLayer::addButton(const std::string& image, int tag, float scale, float x, float y,
                                     const std::string& pressedSuffix, const std::string& secondSuffix,
                                     int touchPriority) {
    KQButton* button = KQButton::create(image);
    if (!button) {
        KQUtils::logWarning(__func__, "cannot load " + image);
        return nullptr;
    }
    button->setGlobalZOrder(getGlobalZOrder());
    button->setTag(tag);
    button->setScale(scale);
    button->setSelectedSpriteSuffix(pressedSuffix, secondSuffix, false);
    button->setTouchPriority(touchPriority);
    button->setTouchSwallowsTouches(true);
    button->setOnClick([this](Node* node, KQTouchEvent* event) { onButtonClick(node, event); });
    // With both suffixes given, the button has images of its own for its states and does without
    // the move effect.
    if (!pressedSuffix.empty() && !secondSuffix.empty()) button->noClickMoveEffect();
    // Stays disabled until setControlVisibleEnabled turns the controls on.
    button->setEnabled(false, true);
    // The close button is kept out of _buttons, since it has its own corner and takes no slot in
    // the row.
    if (tag == kTagClose)
        _closeButton = button;
    else
        _buttons.push_back(button);
    // (0, 0) counts as no position given. show later places the close button and the row itself,
    // whatever is set here.
    if (x != 0 || y != 0) button->setPosition(x, y);
    addChild(button, kButtonZOrder);
    return button;
}

void RHSnapshotLayer::onButtonClick(Node* node, KQTouchEvent* event) {
    // The callback may let the screen go: alive to the end of the frame.
    retain();
    autorelease();
    // Hides without reporting, because the callback gets this very click on the next line;
    // reporting here would deliver it twice.
    if (node && node->getTag() == kTagClose) hide(false);
    if (ButtonCallback callback = _callback) callback(node, event);
}

// The screen is already hidden when the callback runs. A reported hide passes the close button
// with a null event, so the callback must cope without touch data; with no close button nothing is
// reported.
void RHSnapshotLayer::hide(bool report) {
    setVisible(false);
    setControlVisibleEnabled(false);
    if (report && _closeButton && _callback) {
        ButtonCallback callback = _callback;
        callback(_closeButton, nullptr);
    }
}

// Leaves the layer's own visibility alone. The flash needs that: the controls go off while the
// flash sprite, a child of this layer, is still drawn.
void RHSnapshotLayer::setControlVisibleEnabled(bool on) {
    setEnabled(on, true);
    if (_closeButton) {
        _closeButton->setEnabled(on, true);
        _closeButton->setVisible(on);
    }
    for (KQButton* button : _buttons) {
        button->setEnabled(on, true);
        // A button the owner had hidden before the first entry stays hidden when the others come
        // back.
        button->setVisible(on && button->getSavedVisible());
    }
    if (_background) _background->setVisible(on);
    if (_picture) _picture->setVisible(on);
}

void RHSnapshotLayer::snapShow(Node* node, const Rect& rect, bool flash, bool frameSize) {
    show(KQUtils::captureScreen(node, rect, frameSize), flash);
}

void RHSnapshotLayer::snapShow(Node* node, bool flash, bool frameSize) { snapShow(node, Rect(), flash, frameSize); }

void RHSnapshotLayer::snapShow(const std::string& file, bool flash) {
    show(KQUtils::captureScreenFromFile(file), flash);
}

void RHSnapshotLayer::show(engine::Texture2D* texture, bool flash) {
    const Size tex = texture ? texture->getContentSize() : Size();
    // Checked before the old picture is removed, so a failed capture leaves the screen as it was.
    // The sizes are also divisors below.
    if (tex.width <= 0 || tex.height <= 0) {
        KQUtils::logWarning(__func__, "no picture to show");
        return;
    }
    const Size bgSize = _background ? _background->getContentSize() : Size();
    if (bgSize.width <= 0 || bgSize.height <= 0) {
        KQUtils::logWarning(__func__, std::string("no background ") + kBackgroundFile);
        return;
    }
    if (_picture) _picture->removeFromParentAndCleanup(true);
    _picture = engine::Sprite::createWithTexture(texture);
    if (!_picture) return;
    addChild(_picture, kPictureZOrder);

    const Size window = windowSize();
    const Size visible = visibleSize();
    // A square window counts as landscape. In portrait the width is fixed and the height derived:
    // a 500 x 800 background, factor 1.28 and a 640 x 960 picture give (640 * 960 / 640 - 15) /
    // 800 = 1.18125, so the sheet measures 640 x 945. Landscape swaps the roles and takes off 20.
    const bool portrait = window.height > window.width;
    const Vec2 centre(window.width / 2, window.height / 2);

    // The background takes the screenshot's proportions.
    if (portrait)
        _background->setScale(_scaleToWidth,
                              (bgSize.width * _scaleToWidth * tex.height / tex.width - 15) / bgSize.height);
    else
        _background->setScale((bgSize.height * _scaleToHeight * tex.width / tex.height - 20) / bgSize.width,
                              _scaleToHeight);
    _background->setPosition(centre);
    // Read after scale and position are set; the places of the close button, picture and row all
    // derive from this box.
    const Rect bg = _background->getBoundingBox();
    const float sx = _background->getScaleX();
    const float sy = _background->getScaleY();

    // In portrait the button's own top right corner is pinned near the sheet's. In landscape its
    // centre is, with insets that grow with the background's scale to stay on the same spot of the
    // image.
    if (_closeButton) {
        if (portrait) {
            _closeButton->setAnchorPoint(Vec2(1, 1));
            _closeButton->setPosition(bg.getMaxX() - 5, bg.getMaxY());
        } else {
            _closeButton->setAnchorPoint(Vec2(0.5f, 0.5f));
            _closeButton->setPosition(bg.getMaxX() - 66 * sx, bg.getMaxY() - 42 * sy);
        }
    }

    _picture->setScale(portrait ? visible.width / tex.width * 0.8f : visible.height / tex.height * 0.775f);
    // Anchored at the top centre, so the y set below is the picture's upper edge.
    _picture->setAnchorPoint(Vec2(0.5f, 1));
    // In portrait the spare width sets the top margin: a picture 512 wide on a sheet 640 wide with
    // sx 1.28 leaves 107.52, so its top lies 53.76 below the sheet's. In landscape 40 percent of
    // the spare height goes above, leaving the larger part below for the buttons.
    const float free = portrait ? bg.size.width - widthOf(_picture) - 16 * sx : bg.size.height - heightOf(_picture);
    _picture->setPosition(centre.x, bg.getMaxY() - free * (portrait ? 0.5f : 0.4f));
    placeButtonRow(bg, _picture->getPositionY() - heightOf(_picture));

    // The whole screen fits the visible area.
    float layerScale = 1;
    if (bg.size.width > visible.width)
        layerScale = visible.width / bg.size.width;
    else if (bg.size.height > visible.height)
        layerScale = visible.height / bg.size.height;
    // Set on each call, so an earlier shrink doesn't carry over. It must precede the flash, whose
    // position is converted through this scale. A sheet 1121 high in a visible height of 960 gives
    // about 0.856.
    setScale(layerScale);

    setVisible(true);
    if (flash)
        playCameraEffect();
    else
        setControlVisibleEnabled(true);
}

void RHSnapshotLayer::placeButtonRow(const Rect& bg, float pictureBottom) {
    if (_buttons.empty()) return;
    const float y = (pictureBottom + bg.getMinY() + 34 * _background->getScaleY()) / 2;
    if (_buttons.size() == 1) {
        KQButton* button = _buttons.front();
        button->setPosition(bg.getMaxX() - widthOf(button) / 2 - 20, y);
        return;
    }
    float total = 0;
    for (KQButton* button : _buttons) total += widthOf(button);
    // Equal gaps, the two outer ones included. Widths of 100, 140 and 100 on a sheet 640 wide
    // leave 300 for four gaps of 75, so the centres lie 125, 320 and 515 from the left edge. A
    // hidden button keeps its slot.
    const float gap = (bg.size.width - total) / static_cast<float>(_buttons.size() + 1);
    float x = bg.getMinX();
    for (KQButton* button : _buttons) {
        x += gap;
        const float w = widthOf(button);
        button->setPosition(x + w / 2, y);
        x += w;
    }
}

void RHSnapshotLayer::playCameraEffect() {
    // The sprite is made on first use and kept for later flashes. If it can't be loaded, the
    // controls are turned on right away, since no sequence will do it.
    if (!_flash) {
        _flash = engine::Sprite::create(kFlashFile);
        if (!_flash) {
            KQUtils::logWarning(__func__, std::string(kFlashFile) + " cannot be loaded");
            setControlVisibleEnabled(true);
            return;
        }
        _flash->setScale(kFlashScale);
        addChild(_flash, kFlashZOrder);
    }
    const Size window = windowSize();
    // Converted from window coordinates, so the flash is centred in the window even when the layer
    // is scaled.
    _flash->setPosition(convertToNodeSpace(Vec2(window.width / 2, window.height / 2)));
    setControlVisibleEnabled(false);
    // A sequence left from an earlier flash would otherwise bring the controls back in the middle
    // of this one.
    _flash->stopAllActions();
    _flash->setVisible(true);
    // The last run ended hidden and fully faded, so visibility and opacity must both be restored.
    _flash->setOpacity(255);
    _flash->runAction(engine::Sequence::create(engine::FadeOut::create(kFlashFade), engine::Hide::create(),
                                               engine::DelayTime::create(kFlashWait),
                                               engine::CallFunc::create([this] { onCameraEffectEnded(); }), nullptr));
}

// The last step of the flash sequence: background, picture and buttons appear together once the
// fade and the wait are over.
void RHSnapshotLayer::onCameraEffectEnded() { setControlVisibleEnabled(true); }
