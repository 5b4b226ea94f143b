/*
 * Creates, fills and configures GL textures from images or raw pixels. Image input goes through
 * initWithImage, which converts the pixels if needed and hands them to initWithData, where the
 * arguments are checked, the sizes recorded and the GL object built. Filter and wrap settings live
 * in _params and reach GL through applyParams, which does nothing until a GL name exists.
 * Replacing the GL object resets both the settings and the mipmap flag, so they must be set again
 * afterwards.
 */
#include "engine/image/texture2d.h"

#include <cassert>
#include <vector>

#include "engine/base/log.h"
#include "engine/image/image.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/main_thread.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// The format and type arguments of the upload calls. The format also serves as the internal
// format, since OpenGL ES 2.0 requires the two to be equal.
struct GLFormat {
    GLenum format;
    GLenum type;
};

// The packed 16-bit types must match the bit layouts written by convert; change the two together.
// Formats without a case are treated as RGBA bytes.
GLFormat glFormatFor(Texture2D::PixelFormat f) {
    using PF = Texture2D::PixelFormat;
    switch (f) {
        case PF::RGB888: return {GL_RGB, GL_UNSIGNED_BYTE};
        case PF::RGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case PF::RGBA4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
        case PF::RGB5A1: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
        case PF::A8: return {GL_ALPHA, GL_UNSIGNED_BYTE};
        case PF::I8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
        case PF::AI88: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        default: return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

// RGBA8888 pixels into another format.
std::vector<uint8_t> convert(const uint8_t* src, size_t pixels, Texture2D::PixelFormat to) {
    using PF = Texture2D::PixelFormat;
    std::vector<uint8_t> out;
    // Stores the low byte first. GL reads packed pixels as native 16-bit values, so this matches a
    // little-endian machine.
    auto put16 = [&out](unsigned v) {
        out.push_back(static_cast<uint8_t>(v & 0xff));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = src + i * 4;
        unsigned r = p[0], g = p[1], b = p[2], a = p[3];
        switch (to) {
            case PF::RGB888: out.insert(out.end(), {p[0], p[1], p[2]}); break;
            // Drops the low bits of each channel, keeping 5, 6 and 5. Red 255, green 128, blue 0
            // become 31, 32 and 0, packed as 0xFC00 and stored as 0x00, 0xFC.
            case PF::RGB565: put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
            case PF::RGBA4444: put16(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4)); break;
            // Alpha keeps one bit: 128 and above is opaque, 127 and below is transparent.
            case PF::RGB5A1: put16(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >= 128 ? 1 : 0)); break;
            case PF::A8: out.push_back(p[3]); break;
            // The weights add up to 1000, so white stays 255 and the result always fits a byte.
            // Pure red gives 76245 / 1000, which is 76.
            case PF::I8: out.push_back(static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000)); break;
            case PF::AI88:
                out.push_back(static_cast<uint8_t>((r * 299 + g * 587 + b * 114) / 1000));
                out.push_back(p[3]);
                break;
            default: out.insert(out.end(), p, p + 4); break;
        }
    }
    return out;
}

// Picks the largest GL alignment that divides the row size, because the rows here carry no
// padding. Three RGB888 pixels take 9 bytes and need 1; under GL's default of 4, each row would be
// read as 12 bytes and the image would shear.
GLint unpackAlignment(size_t rowBytes) {
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

}  // namespace

Texture2D::~Texture2D() {
    // Without a GL context there is nothing to delete, and GL must not be called.
    if (_name && Renderer::hasGL()) GL::deleteTexture(_name);
}

// Returns 0 for AUTO and NONE, which initWithData relies on to reject formats that have no pixel
// layout.
unsigned Texture2D::bitsPerPixelForFormat(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGBA8888: return 32;
        case PixelFormat::RGB888: return 24;
        case PixelFormat::RGB565:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
        case PixelFormat::AI88: return 16;
        case PixelFormat::A8:
        case PixelFormat::I8: return 8;
        default: return 0;
    }
}

const char* Texture2D::getStringForFormat(PixelFormat f) {
    switch (f) {
        case PixelFormat::RGBA8888: return "RGBA8888";
        case PixelFormat::RGB888: return "RGB888";
        case PixelFormat::RGB565: return "RGB565";
        case PixelFormat::RGBA4444: return "RGBA4444";
        case PixelFormat::RGB5A1: return "RGB5A1";
        case PixelFormat::A8: return "A8";
        case PixelFormat::I8: return "I8";
        case PixelFormat::AI88: return "AI88";
        case PixelFormat::AUTO: return "AUTO";
        default: return "NONE";
    }
}

const char* Texture2D::getStringForFormat() const { return getStringForFormat(_format); }

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, PixelFormat::RGBA8888); }

// The source is read as four bytes per pixel whatever format is asked for. The image stays the
// caller's; no reference to it is kept.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image || !image->getData()) {
        log("Texture2D: no image");
        return false;
    }
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) format = PixelFormat::RGBA8888;
    const size_t pixels = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    Size content(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    bool ok;
    if (format == PixelFormat::RGBA8888) {
        ok = initWithData(image->getData(), image->getDataLen(), format, image->getWidth(), image->getHeight(), content);
    } else {
        // A local buffer is enough, because glTexImage2D copies the pixels before it returns.
        std::vector<uint8_t> converted = convert(image->getData(), pixels, format);
        ok = initWithData(converted.data(), converted.size(), format, image->getWidth(), image->getHeight(), content);
    }
    // Set after success only, so a failed call leaves the earlier flag in place.
    if (ok) _premultiplied = image->hasPremultipliedAlpha();
    return ok;
}

// The checks come before any member changes, so a rejected call leaves an existing texture as it
// was. Null data is accepted with any length and reserves storage whose contents are undefined.
bool Texture2D::initWithData(const void* data, size_t dataLen, PixelFormat format, int pixelsWide, int pixelsHigh,
                             const Size& contentSize) {
    if (!isMainThread()) {
        log("Texture2D: textures are made on the main thread only");
        assert(!"Texture2D made off the main thread");
        return false;
    }
    const unsigned bpp = bitsPerPixelForFormat(format);
    if (pixelsWide <= 0 || pixelsHigh <= 0 || bpp == 0) {
        logf(LogLevel::Warn, "engine", "Texture2D: bad texture %d x %d", pixelsWide, pixelsHigh);
        return false;
    }
    // Rows are tightly packed: 10 RGB565 pixels take 20 bytes, so 4 rows need at least 80 bytes of
    // data.
    const size_t rowBytes = static_cast<size_t>(pixelsWide) * bpp / 8;
    if (data && dataLen < rowBytes * static_cast<size_t>(pixelsHigh)) {
        log("Texture2D: pixel data too short");
        return false;
    }
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _format = format;
    _contentSize = contentSize;
    // Content 100 wide in a texture 128 wide gives 0.78125, the point where drawing must stop to
    // leave out the unused edge.
    _maxS = contentSize.width / static_cast<float>(pixelsWide);
    _maxT = contentSize.height / static_cast<float>(pixelsHigh);
    _hasMipmaps = false;
    // Starts from the defaults, so parameters set before this call do not carry over.
    _params = TexParams();
    // In recording mode the sizes and format are already in place and the call counts as a
    // success.
    if (!Renderer::hasGL()) return true;
    if (_name) GL::deleteTexture(_name);
    _name = 0;
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(rowBytes));
    GLFormat gf = glFormatFor(format);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gf.format), pixelsWide, pixelsHigh, 0, gf.format, gf.type, data);
    // Needed even with default settings: GL's own default minifying filter expects mipmaps, and a
    // texture without them would be incomplete.
    applyParams();
    return true;
}

// The rectangle must lie fully inside the texture; nothing is clipped. The data length is not
// passed, so the caller must supply width x height pixels in the texture's format.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (!data || width <= 0 || height <= 0 || offsetX < 0 || offsetY < 0 || offsetX + width > _pixelsWide ||
        offsetY + height > _pixelsHigh)
        return false;
    // Without a name this succeeds in recording mode, but fails when a context exists, because the
    // texture was never created.
    if (!_name) return Renderer::hasGL() ? false : true;
    GL::bindTexture2D(_name);
    // The alignment follows the width of the updated rectangle, not that of the texture, since the
    // source rows are only that wide.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment(static_cast<size_t>(width) * bitsPerPixelForFormat(_format) / 8));
    GLFormat gf = glFormatFor(_format);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, gf.format, gf.type, data);
    return true;
}

void Texture2D::applyParams() {
    if (!_name) return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(_params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(_params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(_params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(_params.wrapT));
}

void Texture2D::setTexParameters(const TexParams& params) {
    // Stored first and corrected below, so getTexParameters reports the filter really in use.
    // GL_LINEAR_MIPMAP_NEAREST becomes GL_LINEAR while there are no mipmaps.
    _params = params;
    // Mipmap filters on a texture without mipmaps would leave it incomplete (black).
    if (!_hasMipmaps && _params.minFilter != GL_NEAREST && _params.minFilter != GL_LINEAR)
        _params.minFilter = (_params.minFilter == GL_NEAREST_MIPMAP_NEAREST || _params.minFilter == GL_NEAREST_MIPMAP_LINEAR)
                                ? GL_NEAREST
                                : GL_LINEAR;
    applyParams();
}

void Texture2D::setTexParameters(GLuint minFilter, GLuint magFilter, GLuint wrapS, GLuint wrapT) {
    setTexParameters(TexParams{minFilter, magFilter, wrapS, wrapT});
}

void Texture2D::setAntiAliasTexParameters() {
    // Starts from the current settings so that the wrap modes survive a change of filter.
    TexParams p = _params;
    p.minFilter = _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    p.magFilter = GL_LINEAR;
    setTexParameters(p);
}

void Texture2D::setAliasTexParameters() {
    TexParams p = _params;
    p.minFilter = _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    p.magFilter = GL_NEAREST;
    setTexParameters(p);
}

// Leaves the minifying filter alone. Call setAntiAliasTexParameters or setAliasTexParameters
// afterwards to make drawing use the new levels.
void Texture2D::generateMipmap() {
    if (!_name) return;
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

// Holders of this object see the new pixels without being told, but a GL name taken earlier from
// getName is no longer valid.
bool Texture2D::kq_replaceTextureFromImage(Image* image) {
    if (!image || !image->getData()) return false;
    if (!Renderer::hasGL()) return true;
    if (_name) GL::deleteTexture(_name);
    _name = 0;
    glGenTextures(1, &_name);
    _params = TexParams();
    _hasMipmaps = false;
    // Settings belong to the texture object, so they can be applied before any pixels exist.
    // applyParams binds the new name itself.
    applyParams();
    GL::bindTexture2D(_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->getWidth(), image->getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->getData());
    return true;
}

}  // namespace engine
