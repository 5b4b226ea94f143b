/*
 * Loads a sprite in its normal colours and leaves the switch to grey to whoever calls onInit,
 * since create does not.
 */
#include "toolkit/shader/kq_sprite_shader_gray.h"

#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/utils/kq_log.h"

KQSpriteShaderGray* KQSpriteShaderGray::create(const std::string& file) {
    auto* sprite = new KQSpriteShaderGray();
    if (!sprite->initWithFile(file, true)) {
        KQUtils::logDebug(__func__, "cannot load " + file);
        // The sprite is not autoreleased yet, so a failed load is deleted directly.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

engine::GLProgram* KQSpriteShaderGray::getShader() { return KQShaderProgramCache::getGrayShader(); }

void KQSpriteShaderGray::onInit() { setGrayEnabled(true, true); }
