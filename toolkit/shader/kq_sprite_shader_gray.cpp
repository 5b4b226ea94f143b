#include "toolkit/shader/kq_sprite_shader_gray.h"

#include "engine/base/log.h"
#include "toolkit/shader/kq_shader_program_cache.h"

KQSpriteShaderGray* KQSpriteShaderGray::create(const std::string& file) {
    auto* sprite = new KQSpriteShaderGray();
    if (!sprite->initWithFile(file, true)) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s", __func__, ("cannot load " + file).c_str());
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

engine::GLProgram* KQSpriteShaderGray::getShader() { return KQShaderProgramCache::getGrayShader(); }

void KQSpriteShaderGray::onInit() { setGrayEnabled(true, true); }
