#pragma once
// Decoded pictures: PNG (libpng) and JPEG (libjpeg) into RGBA8888, rows top first. Alpha is
// premultiplied on decode unless the caller asks otherwise (a per-call switch, not a global
// one). Saving picks PNG or JPEG by the file's extension.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class Image : public Ref {
public:
    enum class Format { UNKNOWN, PNG, JPG, RAW };

    // Largest width or height accepted from a file (a guard against hostile headers).
    static constexpr int kMaxDimension = 16384;

    Image() = default;

    // Reads the file (relative names through the file search paths) and decodes it.
    bool initWithImageFile(const std::string& path, bool premultiply = true);
    bool initWithImageData(const uint8_t* data, size_t len, bool premultiply = true);
    // Copies w x h RGBA8888 pixels; len must be at least w * h * 4.
    bool initWithRawData(const uint8_t* rgba, size_t len, int width, int height, bool premultiplied);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    uint8_t* getData() { return _data.empty() ? nullptr : _data.data(); }
    const uint8_t* getData() const { return _data.empty() ? nullptr : _data.data(); }
    size_t getDataLen() const { return _data.size(); }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    // Whether the source carried alpha (PNG with an alpha channel or transparency chunk).
    bool hasAlpha() const { return _hasAlpha; }
    Format getFileType() const { return _format; }
    const std::string& getFilePath() const { return _filePath; }
    int getBitPerPixel() const { return 32; }

    // Writes PNG (RGBA, or RGB when isRGBA is false) or JPEG (always RGB) by extension.
    // Pixels are written as they are held (premultiplied ones stay premultiplied).
    bool saveToFile(const std::string& path, bool isRGBA = true) const;

    void premultiplyAlpha();
    // Divides colour by alpha again (straight alpha); fully transparent pixels stay zero.
    void reversePremultipliedAlpha();

    static Format detectFormat(const uint8_t* data, size_t len);

private:
    bool decodePNG(const uint8_t* data, size_t len);
    bool decodeJPEG(const uint8_t* data, size_t len);
    bool savePNG(const std::string& path, bool withAlpha) const;
    bool saveJPEG(const std::string& path) const;

    std::vector<uint8_t> _data;
    int _width = 0;
    int _height = 0;
    bool _premultiplied = false;
    bool _hasAlpha = false;
    Format _format = Format::UNKNOWN;
    std::string _filePath;
};

}  // namespace engine
