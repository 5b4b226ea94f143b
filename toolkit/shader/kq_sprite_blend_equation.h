#pragma once
// KQSpriteBlendEquation: a framework sprite drawn with a chosen GL blend equation: add,
// subtract or reverse subtract. Render commands queued around its visit set the equation
// and put it back to add, so the nodes drawn after it blend as usual. Main thread only.
#include <cstdint>
#include <string>

#include "engine/render/render_command.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

class KQSpriteBlendEquation : public KQSprite {
public:
    enum BlendMode { kBlendAdd = 0, kBlendSubtract = 1, kBlendReverseSubtract = 2 };

    // The image loaded with premultiplied alpha; null (with a log line) when it does not
    // load, so a sprite that shows nothing is never handed out.
    static KQSpriteBlendEquation* create(const std::string& file);

    void setBlendGlFuncAdd() { _blendMode = kBlendAdd; }
    void setBlendGlFuncSubtract() { _blendMode = kBlendSubtract; }
    void setBlendGlFuncReverseSutract() { _blendMode = kBlendReverseSubtract; }
    int getBlendMode() const { return _blendMode; }

    // ---- slots added after the framework sprite's ----
    // Run by the render command queued before the sprite's drawing: sets the equation.
    virtual void onBeforeVisitScissor();
    // Run by the one queued after it: back to add.
    virtual void onAfterVisitScissor();

    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    // Builds T and loads its image; null when that fails.
    template <class T>
    static T* createLoaded(const std::string& file);

    int _blendMode = kBlendAdd;
    engine::CustomCommand _beforeVisitCommand;
    engine::CustomCommand _afterVisitCommand;
};

template <class T>
T* KQSpriteBlendEquation::createLoaded(const std::string& file) {
    auto* sprite = new T();
    if (!sprite->initWithFile(file, true)) {
        KQUtils::logDebug(__func__, "cannot load " + file);
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}
