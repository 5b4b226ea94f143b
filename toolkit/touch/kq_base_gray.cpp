// KQBase: grey mode and the copies of plain drawing nodes (the parts that need the
// rendering nodes).
#include "engine/nodes/scale9_sprite.h"
#include "engine/nodes/sprite.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_state.h"
#include "engine/scene/node.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

// Switches nodes between the grey and the standard shader program, and makes bare copies of plain
// sprites for cloning. A node's own flag guards its program change, while recursion passes through
// children carrying the mix-in and stops at plain ones, which get the program directly. The copies
// take over only what is drawn, not position, scale, colour or children.
void KQBase::setGrayEnabled(bool on, bool recursive) {
    if (on != _grayEnabled) {
        _grayEnabled = on;
        applyGrayProgram(nodeInstance(), on);
    }
    // Runs even when this node's flag did not change, so a child added later or switched on its
    // own still ends up in the same mode.
    if (!recursive) return;
    for (Node* child : nodeInstance()->getChildren()) {
        if (KQBase* base = convertToKQBase(child))
            base->setGrayEnabled(on, true);
        else
            applyGrayProgram(child, on);
    }
}

void KQBase::applyGrayProgram(Node* node, bool on) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite) return;  // only sprites draw through a program of their own
    // The program in use before is not remembered: turning grey off installs the standard one,
    // whatever the sprite had drawn with.
    engine::GLProgramState* state =
        on ? engine::GLProgramState::getOrCreateWithGLProgram(KQShaderProgramCache::getGrayShader())
           : engine::GLProgramState::getOrCreateWithGLProgramName(
                 engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (!state) {
        KQUtils::logDebug(__func__, "no program to draw with");
        return;
    }
    sprite->setGLProgramState(state);
}

// Returns null for any other node type, so the caller must check the result.
Node* KQBase::clonePlainDrawingNode(Node* node) {
    if (auto* nine = dynamic_cast<engine::Scale9Sprite*>(node)) {
        engine::Scale9Sprite* copy = nine->getSpriteFrame()
                                         ? engine::Scale9Sprite::createWithSpriteFrame(nine->getSpriteFrame(),
                                                                                       nine->getCapInsets())
                                         : engine::Scale9Sprite::create();
        if (!copy) return nullptr;
        copy->setScale9Enabled(nine->isScale9Enabled());
        // A copy built from the frame does not know how far the source was stretched, say a 20x20
        // frame shown at 200x50.
        copy->setContentSize(nine->getContentSize());
        return copy;
    }
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        // The same part of the texture: a sprite cut from an atlas stays that cut.
        engine::Sprite* copy =
            sprite->getTexture()
                ? engine::Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect(),
                                                    sprite->isTextureRectRotated())
                : engine::Sprite::create();
        if (!copy) return nullptr;
        // Without this, a source with additive blending would be copied as an ordinarily blended
        // sprite.
        copy->setBlendFunc(sprite->getBlendFunc());
        return copy;
    }
    return nullptr;
}
