#pragma once
// KQPenSprite: the stamp image of a pen. With the canvas's queued render mode on it draws
// like any sprite, through the renderer's queue; with it off it draws at once with direct
// GL calls into whatever framebuffer is bound, so no command piles up per stamp.
// Main thread only.
#include <string>

#include "engine/nodes/sprite.h"

class KQPenSprite : public engine::Sprite {
public:
    // Null when the image does not load.
    static KQPenSprite* create(const std::string& file);
    static KQPenSprite* createWithTexture(engine::Texture2D* texture);

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

private:
    // The program of direct drawing (which takes the transform itself) when the canvas
    // draws at once.
    void pickProgramForMode();
    void drawNow(engine::Renderer* renderer, const engine::Mat4& transform);
};
