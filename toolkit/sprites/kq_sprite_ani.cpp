/*
 * Plays a frame animation on a sprite that remembers its own image file. initAni loads the
 * numbered files into _animation; playAni runs that, or an action passed in, under kAniActionTag
 * after stopping the earlier one. Without a call of initAni first, the form that plays _animation
 * only stops what is running.
 */
#include "toolkit/sprites/kq_sprite_ani.h"

#include "engine/action/action_interval.h"
#include "engine/image/texture_cache.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

KQSpriteAni* KQSpriteAni::create(const std::string& file) {
    auto* sprite = new KQSpriteAni();
    if (!sprite->initWithFile(file, true)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool KQSpriteAni::initAni(const std::string& prefix, int count, float delayPerFrame, unsigned loops,
                          bool restoreFrameAtEnd, int first, int digits) {
    stopAllActions();
    _animation.reset();
    engine::Animation* animation = engine::Animation::create();
    bool complete = true;
    char** files = KQUtils::createFileList(prefix, count, first, digits);
    for (int i = 0; i < count; ++i) {
        engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(files[i]);
        if (!texture) {
            KQUtils::logDebug(__func__, files[i]);
            complete = false;
            // The frame is left out, so the animation gets shorter: 10 files at 0.1 seconds with
            // one missing play for 0.9 seconds.
            continue;
        }
        engine::Rect whole(0, 0, static_cast<float>(texture->getPixelsWide()),
                           static_cast<float>(texture->getPixelsHigh()));
        animation->addSpriteFrame(engine::SpriteFrame::createWithTexture(texture, whole));
    }
    // Freed only here because the loop and its log call read the names.
    KQUtils::deleteFileList(files, count);
    animation->setDelayPerUnit(delayPerFrame);
    animation->setLoops(loops);
    animation->setRestoreOriginalFrame(restoreFrameAtEnd);
    _animation = animation;
    return complete;
}

void KQSpriteAni::playAni(bool loop, bool restoreFirst, bool reverse) {
    stopAni(restoreFirst);
    if (!_animation) return;
    engine::ActionInterval* animate = engine::Animate::create(_animation);
    if (reverse) animate = static_cast<engine::Animate*>(animate)->reverse();
    engine::Action* action = loop ? static_cast<engine::Action*>(engine::RepeatForever::create(animate)) : animate;
    // The tag goes on the outermost action, the one that runs and that stopAni looks for.
    action->setTag(kAniActionTag);
    runAction(action);
}

void KQSpriteAni::playAni(engine::Action* action, bool restoreFirst) {
    stopAni(restoreFirst);
    // A null action has still stopped the old one.
    if (!action) return;
    action->setTag(kAniActionTag);
    runAction(action);
}

void KQSpriteAni::stopAni(bool restore) {
    stopActionByTag(kAniActionTag);
    if (restore) restoreToOriginalFrame();
}

void KQSpriteAni::restoreToOriginalFrame() {
    // The sprite stays where and how it is; only its image goes back to the file.
    Look look = noteLook();
    // initAni does not write its frame files to _spriteFileName, so this is still the sprite's own
    // image.
    if (initWithFile(_spriteFileName, true)) restoreLook(look);
}
