/*
 * Shows an image through a nine-slice sprite held under the protected node, while the view's own
 * sprite draws nothing. A load fills a nine-slice sprite by way of loadIntoScale9, and
 * loadTextureAfter then records the name and sets the size, which ends in refreshScale9 fitting
 * the inner sprite to the view. Insets, nine-slice mode and grey state are applied again to each
 * new inner sprite. With _keepContentSize on, a recorded size outlives changes of image.
 */
#include "toolkit/sprites/kq_sprite_image_view.h"

#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "toolkit/utils/kq_log.h"

using engine::Rect;
using engine::Scale9Sprite;
using engine::Size;

KQSpriteImageView::KQSpriteImageView() = default;

KQSpriteImageView* KQSpriteImageView::create() { return engine::createWithInit<KQSpriteImageView>(); }

KQSpriteImageView* KQSpriteImageView::create(const std::string& file, bool premultiplied) {
    auto* view = new KQSpriteImageView();
    if (!view->initWithFile(file, premultiplied)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool KQSpriteImageView::init() {
    if (!Sprite::init()) return false;
    // initWithFile runs init too, so a view initialised twice, as in cloneInto, replaces its
    // nine-slice sprite instead of stacking a second one.
    showScale9Sprite(makeScale9Sprite());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool KQSpriteImageView::initWithFile(const std::string& file, bool premultiplied) {
    return initWithFile(file, Rect::ZERO, premultiplied);
}

bool KQSpriteImageView::initWithFile(const std::string& file, const Rect& rect, bool premultiplied) {
    if (!KQSpriteImageView::init()) return false;
    if (!loadIntoScale9(_scale9Sprite, file, rect, premultiplied)) return false;
    _premultiplied = premultiplied;
    loadTextureAfter(file);
    return true;
}

// ---- the nine-slice sprite ----

Scale9Sprite* KQSpriteImageView::makeScale9Sprite() const {
    Scale9Sprite* sprite = Scale9Sprite::create();
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(engine::Vec2::ZERO);
    sprite->setScale9Enabled(_scale9Enabled);
    sprite->setCapInsets(_capInsets);
    sprite->setCascadeColorEnabled(true);
    sprite->setCascadeOpacityEnabled(true);
    // A grey view stays grey when its image is swapped.
    if (isGrayEnabled()) sprite->setState(Scale9Sprite::State::GRAY);
    return sprite;
}

void KQSpriteImageView::showScale9Sprite(Scale9Sprite* sprite) {
    if (!sprite) return;
    if (_scale9Sprite) _scale9Sprite->removeFromParent();
    _scale9Sprite = sprite;
    getProtectedNode()->addChild(sprite);
}

bool KQSpriteImageView::loadIntoScale9(Scale9Sprite* sprite, const std::string& file, const Rect& rect,
                                       bool premultiplied) const {
    if (!sprite || file.empty()) return false;
    // The name may be an image file or a sprite frame: the frame cache is asked only when no
    // texture loads.
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(file, premultiplied);
    bool ok = false;
    if (texture) {
        // Rect::ZERO stands for the whole texture: with a content size of 64 by 32, r becomes (0,
        // 0, 64, 32).
        Rect r = rect.size.width > 0 && rect.size.height > 0 ? rect : Rect(engine::Vec2::ZERO, texture->getContentSize());
        ok = sprite->initWithSpriteFrame(engine::SpriteFrame::createWithTexture(texture, r), _capInsets);
    } else if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(file)) {
        ok = sprite->initWithSpriteFrameName(file, _capInsets);
    }
    if (!ok) {
        KQUtils::logDebug(__func__, file);
        return false;
    }
    // Initialisation puts the anchor in the middle again.
    sprite->setAnchorPoint(engine::Vec2::ZERO);
    return true;
}

void KQSpriteImageView::loadTextureAfter(const std::string& file) {
    _spriteLoaded = true;
    _spriteFileName = file;
    if (_keepContentSize && hasKeptSize())
        setContentSize(_keptContentSize);
    else if (_scale9Sprite)
        setContentSize(_scale9Sprite->getContentSize());
    if (_scale9Sprite) {
        // The inner sprite stays neutral, so the view's colour and opacity, passed down by the
        // cascade, are not applied twice.
        _scale9Sprite->setColor(engine::Color3B::WHITE);
        _scale9Sprite->setOpacity(255);
    }
}

// Loads at once, whatever the flag says. The image goes into a sprite not yet shown, so a failed
// load leaves the current one in place and _spriteLoaded false.
void KQSpriteImageView::loadSpriteTexture(bool) {
    if (_spriteLoaded) return;
    Scale9Sprite* fresh = makeScale9Sprite();
    if (!loadIntoScale9(fresh, _spriteFileName, Rect::ZERO, _premultiplied)) return;
    showScale9Sprite(fresh);
    loadTextureAfter(_spriteFileName);
}

// A texture passed here is not shown, since the image belongs in the nine-slice sprite; only the
// reference is given back.
void KQSpriteImageView::asyncLoadCallback(engine::Texture2D*, bool dropReference) {
    if (dropReference) release();
}

void KQSpriteImageView::loadLazySpriteTexture() {
    // Without a readable placeholder the empty sprite shows nothing, never the old image.
    Scale9Sprite* fresh = makeScale9Sprite();
    loadIntoScale9(fresh, kPlaceholderFile, Rect::ZERO, true);
    showScale9Sprite(fresh);
    _spriteLoaded = false;
    // The placeholder's size is never recorded as the kept size: the real image's is.
    if (!(_keepContentSize && hasKeptSize()) && _scale9Sprite) Sprite::setContentSize(_scale9Sprite->getContentSize());
    // Sprite::setContentSize above goes round the override to leave _keptContentSize alone, so the
    // fitting has to be done here.
    refreshScale9();
}

// ---- size ----

void KQSpriteImageView::setContentSize(const Size& size) {
    // With keeping on and 200 by 100 recorded, a call with 64 by 64 still gives 200 by 100. To
    // change the size, turn keeping off first, as cloneInto does.
    if (!(_keepContentSize && hasKeptSize())) _keptContentSize = size;
    // A kept size also undoes what re-initialising the sprite resets.
    Sprite::setContentSize(_keptContentSize);
    refreshScale9();
}

// Take a 200 by 100 view and a 100 by 50 image. With nine-slicing on, the inner sprite is resized
// to 200 by 100 at scale 1; with it off, it stays 100 by 50 and is scaled by 2 both ways. A
// natural size of zero skips the scaling, which would divide by it.
void KQSpriteImageView::refreshScale9() {
    if (!_scale9Sprite) return;
    if (_scale9Enabled) {
        _scale9Sprite->setScale(1);
        _scale9Sprite->setContentSize(_contentSize);
        return;
    }
    const Size& natural = _scale9Sprite->getOriginalSize();
    _scale9Sprite->setContentSize(natural);
    if (natural.width != 0 && natural.height != 0)
        _scale9Sprite->setScale(_contentSize.width / natural.width, _contentSize.height / natural.height);
}

void KQSpriteImageView::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    if (_scale9Sprite) _scale9Sprite->setScale9Enabled(enabled);
    refreshScale9();
}

void KQSpriteImageView::setCapInsets(const Rect& insets) {
    // Stored as well as applied, because makeScale9Sprite gives the insets to later sprites.
    _capInsets = insets;
    if (_scale9Sprite) _scale9Sprite->setCapInsets(insets);
}

void KQSpriteImageView::setBlendFunc(const engine::BlendFunc& blend) {
    if (_scale9Sprite) _scale9Sprite->setBlendFunc(blend);
}

void KQSpriteImageView::setGrayEnabled(bool on, bool recursive) {
    if (_scale9Sprite) _scale9Sprite->setState(on ? Scale9Sprite::State::GRAY : Scale9Sprite::State::NORMAL);
    KQBase::setGrayEnabled(on, recursive);
}

// Left empty so that the view's own sprite adds nothing to the image drawn by the nine-slice
// sprite.
void KQSpriteImageView::draw(engine::Renderer*, const engine::Mat4&, uint32_t) {}

// ---- clone ----

KQBase* KQSpriteImageView::clone(bool withTouch, bool withPlainNodes) {
    KQSpriteImageView* copy = KQSpriteImageView::create();
    if (!copy) return nullptr;
    cloneInto(copy, withTouch, withPlainNodes);
    return copy;
}

void KQSpriteImageView::cloneInto(KQSpriteImageView* copy, bool withTouch, bool withPlainNodes) {
    copy->keepContentSize(false);  // until the copy has this view's size
    if (_spriteFileName.empty()) {
        copy->_keptContentSize = _keptContentSize;
    } else if (_spriteLoaded && copy->initWithFile(_spriteFileName, true)) {
        // initWithFile has just recorded the image's natural size, say 64 by 64; this puts the
        // view's size in its place, which works only while keeping is off.
        copy->setContentSize(_keptContentSize);
    } else {
        // Not loaded (or no longer loadable): the copy loads later.
        copy->_spriteFileName = _spriteFileName;
        copy->_spriteLoaded = false;
        copy->_keptContentSize = _keptContentSize;
    }
    copyProperties(this, copy, withTouch);
    copy->setOpacity(_realOpacity);
    copy->setColor(_realColor);
    if (_scale9Sprite) copy->setBlendFunc(_scale9Sprite->getBlendFunc());
    // Follows the size steps, because with keeping on the copy would ignore a new size.
    copy->keepContentSize(_keepContentSize);
    copy->setCapInsets(_capInsets);
    // Its refresh fits the copy's nine-slice sprite once the insets are in place.
    copy->setScale9Enabled(_scale9Enabled);
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
}
