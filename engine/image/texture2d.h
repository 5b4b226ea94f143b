#pragma once
// A GL texture made from an image or raw pixels. Made on the main thread only. Without a GL
// context the texture keeps its sizes and format but has no GL name (recording mode).
#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat { AUTO, RGBA8888, RGB888, RGB565, RGBA4444, RGB5A1, A8, I8, AI88, NONE };

    struct TexParams {
        GLuint minFilter = GL_LINEAR;
        GLuint magFilter = GL_LINEAR;
        GLuint wrapS = GL_CLAMP_TO_EDGE;
        GLuint wrapT = GL_CLAMP_TO_EDGE;
    };

    Texture2D() = default;
    ~Texture2D() override;

    // Uploads the image's RGBA8888 pixels (converted when another format is asked for).
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    // Raw pixels already in the given format; contentSize is in points (pixels here).
    bool initWithData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Replaces the pixels of a rectangle (format and alignment of the texture's own format).
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    GLuint getName() const { return _name; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSize() const { return _contentSize; }
    Size getContentSizeInPixels() const {
        return Size(static_cast<float>(_pixelsWide), static_cast<float>(_pixelsHigh));
    }
    // The texture-coordinate extent of the content (1 unless the content is smaller).
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    void setPremultipliedAlpha(bool on) { _premultiplied = on; }
    bool hasMipmaps() const { return _hasMipmaps; }

    void setTexParameters(const TexParams& params);
    void setTexParameters(GLuint minFilter, GLuint magFilter, GLuint wrapS, GLuint wrapT);
    const TexParams& getTexParameters() const { return _params; }
    // Linear filtering (mipmapped when the texture has mipmaps).
    void setAntiAliasTexParameters();
    // Nearest filtering.
    void setAliasTexParameters();
    void generateMipmap();

    // "RGBA8888", "RGB888", "A8" and so on.
    const char* getStringForFormat() const;
    static const char* getStringForFormat(PixelFormat format);
    static unsigned bitsPerPixelForFormat(PixelFormat format);

    // Deletes the GL object, makes a new one with linear filtering and clamp-to-edge wrapping
    // and uploads the image as RGBA at level 0. Sizes and format stay as recorded, so the image
    // must match them.
    bool kq_replaceTextureFromImage(Image* image);

private:
    void applyParams();

    GLuint _name = 0;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    Size _contentSize;
    float _maxS = 1;
    float _maxT = 1;
    PixelFormat _format = PixelFormat::NONE;
    bool _premultiplied = false;
    bool _hasMipmaps = false;
    TexParams _params;
};

}  // namespace engine
