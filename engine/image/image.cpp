/*
 * Turns PNG or JPEG bytes, or raw pixels, into one tightly packed RGBA8888 buffer and writes that
 * buffer back out as PNG or JPEG. Loading a file ends in the in-memory path: the leading bytes
 * choose the decoder, the decoder fills pixels, size and alpha flag, and premultiplication runs
 * last. Both libraries report errors by a long jump back into the function that called them, so
 * each of those functions arms its jump point before encoding or decoding and frees the library's
 * state there. Saving changes nothing in the image.
 */
#include "engine/image/image.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs stdio's FILE declared first.
#include <jpeglib.h>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"

namespace engine {

namespace {

// 67,108,864 pixels, or 256 MiB at four bytes each: 8192 x 8192 just fits, while 16384 x 16384
// passes the side limits but not this one.
constexpr size_t kMaxPixels = static_cast<size_t>(64) * 1024 * 1024;

// The sides are tested first, so the product is at most 2^28 and cannot overflow size_t.
bool sizeAcceptable(size_t w, size_t h) {
    return w > 0 && h > 0 && w <= Image::kMaxDimension && h <= Image::kMaxDimension && w * h <= kMaxPixels;
}

// The dot stays in the result: "a.b/Pic.PNG" gives ".png", and "a.b/pic" gives "" because its last
// dot belongs to a directory.
std::string lowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// ---- PNG

struct PngReader {
    // Borrowed from decodePNG's caller; pos never passes len, which keeps len - pos from wrapping
    // in pngRead.
    const uint8_t* data;
    size_t len;
    size_t pos;
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (r->len - r->pos < count) png_error(png, "truncated data");
    std::memcpy(out, r->data + r->pos, count);
    r->pos += count;
}

// libpng's error handler must not return; the jump lands at the setjmp in decodePNG or savePNG.
void pngError(png_structp png, png_const_charp message) {
    logf(LogLevel::Warn, "engine", "Image: PNG decode failed: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// ---- JPEG

struct JpegError {
    // Must stay the first member: jpegErrorExit casts the jpeg_error_mgr pointer back to JpegError
    // to find jump.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the whole process.
void jpegErrorExit(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    logf(LogLevel::Warn, "engine", "Image: JPEG decode failed: %s", message);
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilent(j_common_ptr) {}

}  // namespace

// The content decides, not the file name. Null or too short data gives UNKNOWN, and RAW is never
// returned.
Image::Format Image::detectFormat(const uint8_t* data, size_t len) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data && len >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::PNG;
    if (data && len >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return Format::JPG;
    return Format::UNKNOWN;
}

// An unreadable file leaves the current picture as it was, but a file that fails to decode empties
// it. The path kept is the resolved one.
bool Image::initWithImageFile(const std::string& path, bool premultiply) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    Data data = full.empty() ? Data() : files->getDataFromFile(full);
    if (data.isNull()) {
        logf(LogLevel::Warn, "engine", "Image: cannot read \"%s\"", path.c_str());
        return false;
    }
    if (!initWithImageData(data.getBytes(), data.getSize(), premultiply)) {
        logf(LogLevel::Warn, "engine", "Image: \"%s\" is not a readable image", path.c_str());
        return false;
    }
    _filePath = full;
    return true;
}

bool Image::initWithImageData(const uint8_t* data, size_t len, bool premultiply) {
    _data.clear();
    _width = _height = 0;
    _premultiplied = false;
    _hasAlpha = false;
    _format = detectFormat(data, len);
    bool ok = false;
    switch (_format) {
        case Format::PNG: ok = decodePNG(data, len); break;
        case Format::JPG: ok = decodeJPEG(data, len); break;
        default: log("Image: data is neither PNG nor JPEG"); break;
    }
    // A decoder can fail after sizing _data, as on a PNG cut off in its pixel rows, so the
    // half-filled buffer is dropped here.
    if (!ok) {
        _data.clear();
        _width = _height = 0;
        _format = Format::UNKNOWN;
        return false;
    }
    if (premultiply) premultiplyAlpha();
    return true;
}

// All checks come before the first assignment, so a refused call keeps the old picture. A 2 x 3
// picture needs 24 bytes; extra bytes are ignored.
bool Image::initWithRawData(const uint8_t* rgba, size_t len, int width, int height, bool premultiplied) {
    if (!rgba || width <= 0 || height <= 0 ||
        !sizeAcceptable(static_cast<size_t>(width), static_cast<size_t>(height))) {
        log("Image: bad raw data");
        return false;
    }
    size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (len < need) {
        logf(LogLevel::Warn, "engine", "Image: raw data of %zu bytes is short of %zu", len, need);
        return false;
    }
    _data.assign(rgba, rgba + need);
    _width = width;
    _height = height;
    _premultiplied = premultiplied;
    _hasAlpha = true;
    _format = Format::RAW;
    return true;
}

bool Image::decodePNG(const uint8_t* data, size_t len) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReader reader{data, len, 0};
    std::vector<png_bytep> rows;
    // setjmp returns 0 at first and non-zero when pngError jumps, which includes the png_error
    // calls made further down in this function.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_set_read_fn(png, &reader, pngRead);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    if (!sizeAcceptable(w, h)) png_error(png, "image too large");
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    _hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    // These settings bring the colour types to 8-bit RGBA: palette and low-depth gray are
    // expanded, tRNS becomes alpha, 16 bits drop to 8 and gray is tripled.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte only where the pixels have none by now.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes this many bytes through each row pointer, so a longer row would overrun the w
    // * 4 spacing set up below. png_read_update_info must come first for the count to include the
    // transformations.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row size");
    _data.assign(static_cast<size_t>(w) * h * 4, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = _data.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    _width = static_cast<int>(w);
    _height = static_cast<int>(h);
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, size_t len) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilent;
    std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(len));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg does not convert CMYK or YCCK to RGB, so these come out as CMYK and the loop below
    // converts them.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is settled only once decompression has started.
    const size_t w = cinfo.output_width, h = cinfo.output_height;
    if (!sizeAcceptable(w, h) || (cinfo.output_components != 3 && cinfo.output_components != 4)) {
        log("Image: JPEG of unsupported size or layout");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The 0xff fill is the alpha: the loop writes three bytes per pixel and leaves the fourth.
    _data.assign(w * h * 4, 0xff);
    row.resize(w * static_cast<size_t>(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        size_t y = cinfo.output_scanline;
        JSAMPROW rowPtr = row.data();
        jpeg_read_scanlines(&cinfo, &rowPtr, 1);
        uint8_t* out = _data.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x) {
            if (cmyk) {
                // Adobe writes CMYK inverted; this is the usual reading of it.
                const uint8_t* p = &row[x * 4];
                // With inverted values the ink formula becomes a plain product: p[0] = 200 and
                // p[3] = 128 give 200 * 128 / 255 = 100.
                out[x * 4 + 0] = static_cast<uint8_t>(p[0] * p[3] / 255);
                out[x * 4 + 1] = static_cast<uint8_t>(p[1] * p[3] / 255);
                out[x * 4 + 2] = static_cast<uint8_t>(p[2] * p[3] / 255);
            } else {
                std::memcpy(out + x * 4, &row[x * 3], 3);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    _width = static_cast<int>(w);
    _height = static_cast<int>(h);
    _hasAlpha = false;
    return true;
}

void Image::premultiplyAlpha() {
    if (_premultiplied) return;
    for (size_t i = 0; i + 3 < _data.size(); i += 4) {
        unsigned a = _data[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 0 turns
        // the colour to 0.
        for (int c = 0; c < 3; ++c) _data[i + c] = static_cast<uint8_t>((_data[i + c] * a + 127) / 255);
    }
    _premultiplied = true;
}

void Image::reversePremultipliedAlpha() {
    if (!_premultiplied) return;
    for (size_t i = 0; i + 3 < _data.size(); i += 4) {
        unsigned a = _data[i + 3];
        // Alpha 0 would divide by zero; at 255 the colour is already straight.
        if (a == 255 || a == 0) continue;
        // 100 at alpha 128 gives 25564 / 128 = 199, not the original 200, so a round trip can lose
        // a step. The clamp catches colours above their alpha: 200 at alpha 100 would give 510.
        for (int c = 0; c < 3; ++c)
            _data[i + c] = static_cast<uint8_t>(std::min(255u, (_data[i + c] * 255u + a / 2) / a));
    }
    _premultiplied = false;
}

bool Image::saveToFile(const std::string& path, bool isRGBA) const {
    if (_data.empty()) {
        logf(LogLevel::Warn, "engine", "Image: nothing to save to \"%s\"", path.c_str());
        return false;
    }
    std::string ext = lowerExtension(path);
    if (ext == ".png") return savePNG(path, isRGBA);
    if (ext == ".jpg" || ext == ".jpeg") return saveJPEG(path);
    logf(LogLevel::Warn, "engine", "Image: cannot save \"%s\": extension is neither .png nor .jpg", path.c_str());
    return false;
}

bool Image::savePNG(const std::string& path, bool withAlpha) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        logf(LogLevel::Warn, "engine", "Image: cannot write \"%s\"", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    std::vector<uint8_t> rgb;
    std::vector<png_bytep> rows(static_cast<size_t>(_height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t w = static_cast<size_t>(_width);
    if (withAlpha) {
        // libpng takes non-const rows but only reads them when writing, so they can point straight
        // into _data.
        for (int y = 0; y < _height; ++y) rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(&_data[y * w * 4]);
    } else {
        rgb.resize(w * static_cast<size_t>(_height) * 3);
        // Drops each fourth byte: pixel 2 moves from offset 8 to offset 6. Colours are not
        // adjusted for the lost alpha.
        for (size_t i = 0, n = w * static_cast<size_t>(_height); i < n; ++i) std::memcpy(&rgb[i * 3], &_data[i * 4], 3);
        for (int y = 0; y < _height; ++y) rows[static_cast<size_t>(y)] = &rgb[y * w * 3];
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last buffered bytes, so a full disk may show up only here.
    bool ok = std::fclose(file) == 0;
    if (!ok) logf(LogLevel::Warn, "engine", "Image: writing \"%s\" failed", path.c_str());
    return ok;
}

bool Image::saveJPEG(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        logf(LogLevel::Warn, "engine", "Image: cannot write \"%s\"", path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilent;
    std::vector<uint8_t> row(static_cast<size_t>(_width) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(_width);
    cinfo.image_height = static_cast<JDIMENSION>(_height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set first, because the defaults depend on it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t w = static_cast<size_t>(_width);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = &_data[cinfo.next_scanline * w * 4];
        for (size_t x = 0; x < w; ++x) std::memcpy(&row[x * 3], src + x * 4, 3);
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bool ok = std::fclose(file) == 0;
    if (!ok) logf(LogLevel::Warn, "engine", "Image: writing \"%s\" failed", path.c_str());
    return ok;
}

}  // namespace engine
