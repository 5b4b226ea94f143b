/*
 * Brackets the sprite's drawing with two queued commands, since the blend equation has to change
 * while the renderer works through its queue and not during the visit. The first command sets the
 * equation, the commands of the base visit follow, and the last restores it.
 */
#include "toolkit/shader/kq_sprite_blend_equation.h"

#include <GLES2/gl2.h>

#include "engine/base/log.h"
#include "engine/render/renderer.h"

KQSpriteBlendEquation* KQSpriteBlendEquation::create(const std::string& file) {
    return createLoaded<KQSpriteBlendEquation>(file);
}

void KQSpriteBlendEquation::onBeforeVisitScissor() {
    if (_blendMode == kBlendSubtract)
        glBlendEquation(GL_FUNC_SUBTRACT);
    else if (_blendMode == kBlendReverseSubtract)
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
}

void KQSpriteBlendEquation::onAfterVisitScissor() {
    // Add mode left the equation alone, so there is nothing to restore.
    if (_blendMode != kBlendAdd) glBlendEquation(GL_FUNC_ADD);
}

void KQSpriteBlendEquation::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform,
                                  uint32_t parentFlags) {
    // Returning before the first command keeps set and restore paired.
    if (!_visible) return;
    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.setOwner(this);
    _beforeVisitCommand.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCommand);

    KQSprite::visit(renderer, parentTransform, parentFlags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.setOwner(this);
    _afterVisitCommand.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCommand);
}
