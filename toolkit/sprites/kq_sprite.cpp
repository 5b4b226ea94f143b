/*
 * Runs a sprite whose image can be dropped for a placeholder and loaded again. The file name and
 * the loaded, frame-mode and premultiply flags say what to load; loadSpriteTexture acts on them,
 * and the suffix and enable methods only pick another name for it. Swapping the image
 * re-initialises the sprite, so the look is noted before and restored after. _loadRequest ties an
 * asynchronous answer to the request that is still wanted. Engine steps go to the protected node
 * as well as to the engine's sprite.
 */
#include "toolkit/sprites/kq_sprite.h"

#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::Rect;
using engine::Texture2D;

namespace {

// Deletes the new sprite when init fails, so the caller gets null and nothing leaks. On success
// the autorelease pool holds it: a caller that wants to keep it must retain it or add it to a
// parent.
template <class F>
KQSprite* make(F init) {
    auto* sprite = new KQSprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

KQSprite::KQSprite() {
    setKQInstanceType(KQ_INSTANCE_SPRITE);
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
}

KQSprite::~KQSprite() = default;

// ---- factories ----

KQSprite* KQSprite::create() {
    return make([](KQSprite* s) { return s->init(); });
}

KQSprite* KQSprite::create(const std::string& file, bool premultiplied) {
    return make([&](KQSprite* s) { return s->initWithFile(file, premultiplied); });
}

KQSprite* KQSprite::spriteWithFile(const std::string& file) { return create(file, true); }

// The placeholder goes in through initWithTexture, which this class does not override, so the name
// stored here is the one a later loadSpriteTexture reads.
KQSprite* KQSprite::spriteWithoutLoad(const std::string& file) {
    return make([&](KQSprite* s) {
        s->loadLazySpriteTexture();
        if (!file.empty()) s->_spriteFileName = file;
        return true;
    });
}

KQSprite* KQSprite::createWithSpriteFrame(engine::SpriteFrame* frame) {
    if (!frame) return nullptr;
    return make([&](KQSprite* s) { return s->initWithSpriteFrame(frame); });
}

KQSprite* KQSprite::createWithSpriteFrameName(const std::string& name) {
    return make([&](KQSprite* s) { return s->initWithSpriteFrameName(name); });
}

KQSprite* KQSprite::createWithSpriteFrame() {
    return make([](KQSprite* s) {
        s->_frameMode = true;
        return s->init();
    });
}

KQSprite* KQSprite::createWithTexture(Texture2D* texture, const std::string& fileName) {
    return make([&](KQSprite* s) {
        if (!s->initWithTexture(texture)) return false;
        if (!fileName.empty()) s->_spriteFileName = fileName;
        return true;
    });
}

// ---- initialisation ----

bool KQSprite::initWithFile(const std::string& file, bool premultiplied) {
    _spriteLoaded = true;
    _spriteFileName = file;
    _premultiplied = premultiplied;
    // Straight alpha needs the cache's own load with premultiplying off; an empty name or a failed
    // load falls through to the engine. The Sprite:: prefix matters there: this class's
    // one-argument override calls back into this method and would never end.
    if (!premultiplied) {
        Texture2D* texture = file.empty() ? nullptr : engine::TextureCache::getInstance()->addImage(file, false);
        if (texture) return initWithTexture(texture);
    }
    return Sprite::initWithFile(file);
}

bool KQSprite::initWithFile(const std::string& file, const Rect& rect, bool premultiplied) {
    _spriteLoaded = true;
    _spriteFileName = file;
    _premultiplied = premultiplied;
    if (!premultiplied) {
        Texture2D* texture = file.empty() ? nullptr : engine::TextureCache::getInstance()->addImage(file, false);
        if (texture) return initWithTexture(texture, rect);
    }
    return Sprite::initWithFile(file, rect);
}

bool KQSprite::initWithSpriteFrameName(const std::string& name) {
    _spriteFileName = name;
    return Sprite::initWithSpriteFrameName(name);
}

bool KQSprite::initWithSpriteFrame(engine::SpriteFrame* frame) {
    _spriteLoaded = true;
    _frameMode = true;
    return Sprite::initWithSpriteFrame(frame);
}

// ---- the look kept across image swaps ----

KQSprite::Look KQSprite::noteLook() const {
    Look look;
    look.anchor = _anchorPoint;
    // The sprite's own values, not the displayed ones, which already include the parent's: noting
    // 128 for a sprite of opacity 255 under a half-opaque parent would fade it twice.
    look.color = _realColor;
    look.opacity = _realOpacity;
    look.flippedX = _flippedX;
    look.flippedY = _flippedY;
    return look;
}

void KQSprite::restoreLook(const Look& look) {
    setAnchorPoint(look.anchor);
    setColor(look.color);
    setOpacity(look.opacity);
    setFlippedX(look.flippedX);
    setFlippedY(look.flippedY);
}

void KQSprite::showTexture(Texture2D* texture) {
    Look look = noteLook();
    initWithTexture(texture);
    restoreLook(look);
}

// Does not keep the look itself: a caller that needs it, such as unloadSpriteTexture, notes and
// restores it.
void KQSprite::showPlaceholder() {
    Texture2D* texture = engine::TextureCache::getInstance()->addImage(kPlaceholderFile);
    if (texture) {
        initWithTexture(texture);
        return;
    }
    KQUtils::logDebug(__func__, "no placeholder image");
    initWithTexture(nullptr, Rect::ZERO, false);
}

// ---- loading and unloading ----

void KQSprite::loadLazySpriteTexture() {
    showPlaceholder();
    _spriteLoaded = false;
    ++_loadRequest;  // whatever is still on its way is no longer wanted
}

void KQSprite::unloadSpriteTexture() {
    // A request still under way counts as loaded, so it passes this test and the unload makes its
    // answer stale.
    if (!_spriteLoaded) return;
    Look look = noteLook();
    loadLazySpriteTexture();
    restoreLook(look);
}

void KQSprite::loadSpriteTexture(bool async) {
    if (_spriteLoaded) return;
    // Frames are looked up by name at once, so async has no effect here. A successful swap raises
    // the counter, which drops a file load still on its way.
    if (_frameMode) {
        Look look = noteLook();
        if (initWithSpriteFrameName(_spriteFileName)) {
            ++_loadRequest;
            restoreLook(look);
        } else {
            _spriteLoaded = false;
        }
        return;
    }
    if (async) {
        // Say this is request 1 and an unload then raises the counter to 2: answer 1 no longer
        // matches, so it changes neither the image nor _spriteLoaded and only gives back the
        // reference.
        const uint64_t request = ++_loadRequest;
        // Loaded at once: a failure, even one reported inside the call, clears it again.
        _spriteLoaded = true;
        retain();  // the sprite outlives a removal until an answer comes
        engine::TextureCache::getInstance()->addImageAsync(
            _spriteFileName,
            [this, request](Texture2D* texture) {
                const bool current = request == _loadRequest;
                if (current && !texture) _spriteLoaded = false;
                // A stale answer is passed on as null, which shows nothing but still releases;
                // each retain above needs exactly one release.
                asyncLoadCallback(current ? texture : nullptr, true);
            },
            [this, request](const std::string&) {
                // Done before the callback, whose release may free the sprite.
                if (request == _loadRequest) _spriteLoaded = false;
                asyncLoadFailCallback();
            },
            _premultiplied);
        return;
    }
    Texture2D* texture = _spriteFileName.empty()
                             ? nullptr
                             : engine::TextureCache::getInstance()->addImage(_spriteFileName, _premultiplied);
    // A failure leaves the counter alone, so an earlier request can still deliver its image.
    if (!texture) return;
    ++_loadRequest;
    asyncLoadCallback(texture, false);
    _spriteLoaded = true;
}

void KQSprite::asyncLoadCallback(Texture2D* texture, bool dropReference) {
    if (texture) showTexture(texture);
    // Comes last because it may free the sprite.
    if (dropReference) release();
}

void KQSprite::asyncLoadFailCallback() { release(); }

void KQSprite::loadSpriteTexture(const std::string& file, bool async, bool premultiplied) {
    const std::string previousName = _spriteFileName;
    const bool previousLoaded = _spriteLoaded;
    const bool previousPremultiplied = _premultiplied;
    _spriteFileName = file;
    // Without this loadSpriteTexture(async) would return early while an image is shown. An
    // asynchronous load is not rolled back below: if it fails, the new name stays and
    // _spriteLoaded becomes false.
    _spriteLoaded = false;
    _premultiplied = premultiplied;
    loadSpriteTexture(async);
    if (!async && !_spriteLoaded) {
        // Nothing new is shown: the name and state describe the image that still is.
        _spriteFileName = previousName;
        _spriteLoaded = previousLoaded;
        _premultiplied = previousPremultiplied;
    }
}

// With a suffix that starts with "|", fileName replaces the whole name: "|" and "off.png" load
// off.png, and an empty fileName does nothing. Any other suffix is worked into the current name,
// and a name that comes out unchanged is not loaded again.
void KQSprite::loadSpriteTextureAddSuffix(const std::string& suffix, const std::string& fileName, bool async) {
    if (KQUtils::startWith(suffix, "|")) {
        if (!fileName.empty()) loadSpriteTexture(fileName, async, true);
        return;
    }
    if (_spriteFileName.empty()) return;
    std::string name = KQUtils::addFileSuffix(_spriteFileName, suffix, fileName);
    if (name != _spriteFileName) loadSpriteTexture(name, async, true);
}

void KQSprite::loadSpriteTextureRemoveSuffix(const std::string& suffix, bool async) {
    if (KQUtils::startWith(suffix, "|")) {
        const std::string normal = getNormalFileName();
        if (normal.empty()) return;
        // The same name is still loaded when the image was unloaded, unlike in the branch below,
        // which acts only on a changed name.
        if (normal != _spriteFileName || !_spriteLoaded) loadSpriteTexture(normal, async, true);
        return;
    }
    std::string name = KQUtils::removeFileSuffix(_spriteFileName, suffix);
    if (name != _spriteFileName) loadSpriteTexture(name, async, true);
}

void KQSprite::setEnabled(bool enabled, bool recursive) {
    KQBase::setEnabled(enabled, recursive);
    // The swap is synchronous, so when the variant does not load, the current image and its name
    // stay.
    const std::string suffix = getDisabledSpriteSuffix();
    if (suffix.empty()) return;
    if (enabled)
        loadSpriteTextureRemoveSuffix(suffix, false);
    else
        loadSpriteTextureAddSuffix(suffix, getDisabledFileName(), false);
}

// ---- rectangles ----

Rect KQSprite::getContentRectInNode() { return Rect(0, 0, _contentSize.width, _contentSize.height); }

Rect KQSprite::getContentRectInWorld() {
    return engine::RectApplyAffineTransform(getContentRectInNode(), getNodeToWorldAffineTransform());
}

// Uses the sprite's own scale only, sign included: 100 by 50 at scales -1 and 2 gives -100 by 100.
engine::Size KQSprite::getContentScaleSize() {
    return engine::Size(_contentSize.width * _scaleX, _contentSize.height * _scaleY);
}

// ---- clone ----

KQBase* KQSprite::clone(bool withTouch, bool withPlainNodes) {
    KQSprite* copy = KQSprite::create();
    if (!copy) return nullptr;
    // What the sprite shows, rectangle and all (a frame of an atlas is not the whole texture).
    if (_texture && _texture != getWhiteTexture()) copy->Sprite::initWithSpriteFrame(getSpriteFrame());
    // Copied after the image, so the copy can unload and reload by itself. The image step calls
    // Sprite::initWithSpriteFrame by its qualified name, which skips this class's override and its
    // switch to frame mode.
    copy->_spriteFileName = _spriteFileName;
    copy->_frameMode = _frameMode;
    copy->_spriteLoaded = _spriteLoaded;
    copy->_premultiplied = _premultiplied;
    copyProperties(this, copy, withTouch);
    copy->setOpacity(_realOpacity);
    copy->setColor(_realColor);
    copy->setBlendFunc(_blendFunc);
    copy->setFlippedX(_flippedX);
    copy->setFlippedY(_flippedY);
    _protectedNode.cloneChildrenInto(copy, copy->_protectedNode, withTouch, withPlainNodes);
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
    return copy;
}

// ---- engine steps ----

void KQSprite::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_protectedNode.has()) {
        Sprite::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Sprite::visit does not run on this path, so visibility has to be tested here.
    if (!_visible) return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _protectedNode.visit(this, renderer, _modelViewTransform, flags);
}

void KQSprite::onEnter() {
    doOnEnter();
    Sprite::onEnter();
    _protectedNode.onEnter();
}

void KQSprite::onExit() {
    doOnExit();
    Sprite::onExit();
    _protectedNode.onExit();
}

void KQSprite::onEnterTransitionDidFinish() {
    Sprite::onEnterTransitionDidFinish();
    _protectedNode.onEnterTransitionDidFinish();
}

void KQSprite::onExitTransitionDidStart() {
    Sprite::onExitTransitionDidStart();
    _protectedNode.onExitTransitionDidStart();
}

void KQSprite::cleanup() {
    Sprite::cleanup();
    _protectedNode.cleanup();
}

void KQSprite::update(float dt) { Sprite::update(dt); }

void KQSprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Sprite::updateDisplayedOpacity(parentOpacity);
    // Passes on the sprite's displayed value, which the call above has just worked out, not the
    // parent's.
    _protectedNode.updateDisplayedOpacity(_displayedOpacity);
}

void KQSprite::updateDisplayedColor(const engine::Color3B& parentColor) {
    Sprite::updateDisplayedColor(parentColor);
    _protectedNode.updateDisplayedColor(_displayedColor);
}

void KQSprite::setCascadeOpacityEnabled(bool enabled) {
    Sprite::setCascadeOpacityEnabled(enabled);
    // With cascading off the protected node returns to full opacity; otherwise it would keep the
    // last value passed down.
    if (!enabled) _protectedNode.updateDisplayedOpacity(255);
}

void KQSprite::setCascadeColorEnabled(bool enabled) {
    Sprite::setCascadeColorEnabled(enabled);
    if (!enabled) _protectedNode.updateDisplayedColor(engine::Color3B::WHITE);
}

void KQSprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Sprite::setCameraMask(mask, applyChildren);
    _protectedNode.setCameraMask(mask, applyChildren);
}
