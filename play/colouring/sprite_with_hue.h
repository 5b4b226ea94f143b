#pragma once
// SpriteWithHue: a pen stamp drawn through the hue program ("shader/hueChange.vsh" and
// ".fsh"), which turns the texture's colours about the grey axis by the sprite's hue. The
// program is built once per key and shared by every stamp (s_glProgramHueCache, apart from
// the framework's own shader cache); each sprite keeps its matrix and opacity in a program
// state of its own, so stamps of different hues drawn in one pass each show their own.
// Without the program (no GL context, a missing or broken shader file) the sprite keeps
// the default program and draws untouched. Main thread only.
#include <string>
#include <unordered_map>

#include "toolkit/canvas/kq_pen_sprite.h"

namespace engine {
class GLProgram;
}

class SpriteWithHue : public KQPenSprite {
public:
    using ProgramMap = std::unordered_map<std::string, engine::GLProgram*>;
    static constexpr const char* kVertexShaderFile = "shader/hueChange.vsh";
    static constexpr const char* kFragmentShaderFile = "shader/hueChange.fsh";

    // Created on first use; holds one reference per program for the process's lifetime.
    static ProgramMap* s_glProgramHueCache;

    // Null when the engine sprite cannot be set up from the file or texture.
    static SpriteWithHue* create(const std::string& file);
    // Over the whole texture, with hue in radians.
    static SpriteWithHue* createWithTexture(engine::Texture2D* texture, float hue);

    // The hue rotation of h radians about the grey axis, rows first.
    static void hueMatrix(float h, float out[9]);

    // The cached program of key, else one built from the shader files and cached; made the
    // sprite's program. Null (nothing cached, the program kept) when it cannot be built.
    engine::GLProgram* addShader(const std::string& key);

    // ---- slots added after the engine sprite's ----
    virtual float getHue() const { return _hue; }
    virtual void setupDefaultSettings() { _hue = 0; }
    virtual void getUniformLocations();
    // "u_hue" := the hue matrix times alpha(), on the sprite's program state.
    virtual void updateColorMatrix();
    // "u_alpha" := alpha().
    virtual void updateAlpha();
    // The displayed opacity from 0 to 1.
    virtual float alpha() const;
    // addShader without the cache: a program for this sprite alone.
    virtual engine::GLProgram* initShader();
    virtual void setHue(float radians);

    int getHueLocation() const { return _hueLocation; }
    int getAlphaLocation() const { return _alphaLocation; }

    using KQPenSprite::initWithTexture;
    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) override;

protected:
    void updateColor() override;

private:
    static engine::GLProgram* buildProgram();
    void attachProgram(engine::GLProgram* program);

    int _hueLocation = -1;
    int _alphaLocation = -1;
    float _hue = 0;
};
