#pragma once
// KQSpriteShaderGray: a framework sprite that can show itself in grey through the
// shared "gray" program, the one the mix-in's grey mode uses. Main thread only.
#include <string>

#include "toolkit/sprites/kq_sprite.h"

namespace engine {
class GLProgram;
}

class KQSpriteShaderGray : public KQSprite {
public:
    // Null when the image does not load. The sprite is not grey until onInit.
    static KQSpriteShaderGray* create(const std::string& file);
    // The "gray" program of the shared cache, built when missing.
    static engine::GLProgram* getShader();

    // Turns grey mode on for the sprite and its children.
    virtual void onInit();
};
