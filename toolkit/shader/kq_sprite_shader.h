#pragma once
// KQSpriteShader and its members: blend-equation sprites that draw their image through a
// fragment program of their own, most of them mixing it with a second "mask" texture.
// Programs are shared by name through the framework's one program cache (the grey mode
// uses it too); each sprite keeps its own uniform values in a program state of its own.
// Main thread only.
#include <string>

#include "engine/image/texture2d.h"
#include "engine/math/color.h"
#include "engine/render/gl_program_state.h"
#include "toolkit/shader/kq_shader_program_cache.h"
#include "toolkit/shader/kq_sprite_blend_equation.h"

class KQSpriteShader : public KQSpriteBlendEquation {
public:
    // The class-wide program cache (the same map as KQShaderProgramCache's).
    static KQShaderProgramCache::ProgramMap*& s_glProgramCache;
    // The cached program of that name, else one built from fragmentSource (null, with a
    // log line, when it does not compile or link or no GL context is current).
    static engine::GLProgram* addShader(const std::string& name, const std::string& fragmentSource);
    // The cached program, or null; builds nothing.
    static engine::GLProgram* getShader(const std::string& name);

    ~KQSpriteShader() override;

    // Holds a reference to texture (null: none) and lets go of the old one.
    void setMaskTexture(engine::Texture2D* texture);
    engine::Texture2D* getMaskTexture() const { return _maskTexture; }
    // The location of "u_mask" in the program, or -1.
    int getMaskLocation() const { return _maskLocation; }

    // ---- slots added after the blend-equation sprite's ----
    virtual std::string getShaderFrag() = 0;
    virtual std::string getShaderName() = 0;
    virtual void onInit() {}
    // Members set their uniforms on the sprite's program state here.
    virtual void onDrawBindParameters(engine::GLProgramState*) {}
    // Members look their uniforms up here.
    virtual void onInitShaderEnded() {}
    virtual void onDraw(const engine::Mat4& transform, uint32_t flags);

    // Every texture set-up ends by attaching the program; false when there is none.
    using KQSpriteBlendEquation::initWithTexture;
    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

protected:
    // Builds T, loads its image and runs onInit; null when the image or program fails.
    template <class T>
    static T* createShaderSprite(const std::string& file);
    bool attachShader();

    engine::Texture2D* _maskTexture = nullptr;
    int _maskLocation = -1;
    engine::CustomCommand _drawCommand;
};

template <class T>
T* KQSpriteShader::createShaderSprite(const std::string& file) {
    T* sprite = createLoaded<T>(file);
    if (sprite) sprite->onInit();
    return sprite;
}

// "hue": the mask's hue with the image's saturation and lightness.
class KQSpriteShaderHue : public KQSpriteShader {
public:
    static KQSpriteShaderHue* create(const std::string& file) { return createShaderSprite<KQSpriteShaderHue>(file); }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "hue"; }
};

// "saturation": the mask's saturation with the image's hue and lightness.
class KQSpriteShaderSaturation : public KQSpriteShader {
public:
    static KQSpriteShaderSaturation* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderSaturation>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "saturation"; }
};

// "luminosity": the mask's lightness with the image's hue and saturation.
class KQSpriteShaderLuminosity : public KQSpriteShader {
public:
    static KQSpriteShaderLuminosity* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderLuminosity>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "luminosity"; }
};

// "color": the mask's hue and saturation with the image's lightness.
class KQSpriteShaderColor : public KQSpriteShader {
public:
    static KQSpriteShaderColor* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderColor>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "color"; }
};

// "screen": image times mask, alpha included (whatever the name suggests).
class KQSpriteShaderScreen : public KQSpriteShader {
public:
    static KQSpriteShaderScreen* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderScreen>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "screen"; }
};

// "multiply": 1 - (1 - image)(1 - mask) per colour channel (whatever the name suggests).
class KQSpriteShaderMultiply : public KQSpriteShader {
public:
    static KQSpriteShaderMultiply* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderMultiply>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "multiply"; }
};

// "overlay": 2 T M below one half of the image, else 1 - 2 (1 - T)(1 - M), per channel.
class KQSpriteShaderOverlay : public KQSpriteShader {
public:
    static KQSpriteShaderOverlay* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderOverlay>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "overlay"; }
};

// "colorhsl": the mask colour's hue, with saturation and lightness of the image and the
// mask colour multiplied and scaled.
class KQSpriteShaderColorHSL : public KQSpriteShader {
public:
    static KQSpriteShaderColorHSL* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderColorHSL>(file);
    }
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "colorhsl"; }
    void onInitShaderEnded() override;
    void onDrawBindParameters(engine::GLProgramState* state) override;

    void setSaturationScale(float scale) { _saturationScale = scale; }
    float getSaturationScale() const { return _saturationScale; }
    void setLuminosityScale(float scale) { _luminosityScale = scale; }
    float getLuminosityScale() const { return _luminosityScale; }
    // Stored as three channels from 0 to 1.
    void setMaskColor(const engine::Color3B& color);
    const engine::Vec3& getMaskColor() const { return _maskColor; }

private:
    int _saturationScaleLocation = -1;
    int _luminosityScaleLocation = -1;
    int _maskColorLocation = -1;
    float _saturationScale = 1.0f;
    float _luminosityScale = 1.0f;
    engine::Vec3 _maskColor;
};

// "blur": a tent blur of the image over the blur radius in texels.
class KQSpriteShaderBlur : public KQSpriteShader {
public:
    static KQSpriteShaderBlur* create(const std::string& file) { return createShaderSprite<KQSpriteShaderBlur>(file); }
    // The "blur" program, built when missing.
    static engine::GLProgram* getShader();
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "blur"; }
    // Radius 5 and 3 samples each time the program is attached.
    void onInitShaderEnded() override;
    void onDrawBindParameters(engine::GLProgramState* state) override;

    // Ignored unless above 0.
    void setBlurRadius(float radius);
    float getBlurRadius() const { return _blurRadius; }
    // Ignored unless above 1.
    void setBlurSampleNum(float count);
    float getBlurSampleNum() const { return _blurSampleNum; }

private:
    float _blurRadius = 5.0f;
    float _blurSampleNum = 3.0f;
};

// "blurQuick": a fixed 5 x 5 blur.
class KQSpriteShaderBlurQuick : public KQSpriteShader {
public:
    static KQSpriteShaderBlurQuick* create(const std::string& file) {
        return createShaderSprite<KQSpriteShaderBlurQuick>(file);
    }
    // The "blurQuick" program, built when missing.
    static engine::GLProgram* getShader();
    std::string getShaderFrag() override;
    std::string getShaderName() override { return "blurQuick"; }
    void onDrawBindParameters(engine::GLProgramState* state) override;
};
