/*
 * Opens font files with FreeType and answers for single code points: metrics, kerning and coverage
 * bitmaps. create() resolves the path and looks for a face with the same path, size and outline;
 * failing that it loads one through init(), stores it in the cache and links the fallback face.
 * Metrics and bitmaps are worked out on first request and then kept per face. The library handle,
 * the found paths and the faces are process-wide and have no locking.
 */
#include "engine/nodes/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"

namespace engine {

namespace {

// Starts FreeType on first use. A failed start is remembered as null, so it is not tried again and
// each later init() fails.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log("FontFreeType: FreeType did not start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

using CacheKey = std::tuple<std::string, int, int>;

// Absolute font names found so far, with their full paths (see findFontFile).
std::map<std::string, std::string>& foundFonts() {
    static auto* found = new std::map<std::string, std::string>();
    return *found;
}

// Never destroyed: faces live for the process.
std::map<CacheKey, FontFreeType*>& cache() {
    static auto* c = new std::map<CacheKey, FontFreeType*>();
    return *c;
}

void copyBitmap(const FT_Bitmap& bitmap, GlyphBitmap& out) {
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch, not width, because FreeType may pad them; the copy in out is
        // packed tightly.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        // Monochrome rows hold eight pixels a byte with the leftmost in the highest bit: pixel 10
        // is byte 1, mask 0x20. Set bits widen to 255 so both formats end up as one byte per
        // pixel.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < out.width; ++x)
                out.coverage[static_cast<size_t>(y * out.width + x)] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            std::memcpy(&out.coverage[static_cast<size_t>(y * out.width)], row, static_cast<size_t>(out.width));
        }
    }
}

}  // namespace

std::string FontFreeType::findFontFile(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    const bool absolute = files->isAbsolutePath(name);
    if (absolute) {
        auto it = foundFonts().find(name);
        if (it != foundFonts().end()) return it->second;
    }
    std::string full = files->fullPathForFilename(name);
    // Misses are not stored, so a font installed later can still be found.
    if (absolute && !full.empty()) foundFonts()[name] = full;
    return full;
}

std::string FontFreeType::defaultFontPath() {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
    };
    for (const char* path : kCandidates)
        if (!findFontFile(path).empty()) return path;
    return fallbackFontPath();
}

std::string FontFreeType::fallbackFontPath() {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    };
    for (const char* path : kCandidates)
        if (!findFontFile(path).empty()) return path;
    return "";
}

FontFreeType* FontFreeType::create(const std::string& fontPath, float fontSize, int outlineSize) {
    // Written as a negated comparison so that a NaN size is refused too.
    if (fontPath.empty() || !(fontSize > 0) || fontSize > 1024) return nullptr;
    std::string full = findFontFile(fontPath);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "FontFreeType: font \"%s\" not found", fontPath.c_str());
        return nullptr;
    }
    if (outlineSize < 0) outlineSize = 0;
    // The size is keyed in 1/64 pixel steps: 12.5 becomes 800, and 12.501 shares that face.
    CacheKey key(full, static_cast<int>(std::lround(fontSize * 64)), outlineSize);
    auto it = cache().find(key);
    if (it != cache().end()) return it->second;
    auto* font = new FontFreeType();
    if (!font->init(full, fontSize, outlineSize)) {
        delete font;
        return nullptr;
    }
    cache()[key] = font;  // the cache keeps the one reference
    const std::string fallback = fallbackFontPath();
    // The fallback face is made by this same function, with the same size and outline. The path
    // comparison keeps it from being given itself as a fallback.
    if (!fallback.empty() && fallback != full) font->_fallback = create(fallback, fontSize, outlineSize);
    return font;
}

// The map is swapped out first, so the cache is already empty while faces are being destroyed. A
// face nobody else retained dies here together with the bitmaps glyph() handed out, so plain
// pointers must not be used across a purge.
void FontFreeType::purgeCache() {
    foundFonts().clear();
    std::map<CacheKey, FontFreeType*> old;
    old.swap(cache());
    for (auto& entry : old) entry.second->release();
}

bool FontFreeType::init(const std::string& fullPath, float fontSize, int outlineSize) {
    FT_Library lib = library();
    if (!lib) return false;
    _data = FileUtils::getInstance()->getDataFromFile(fullPath);
    // Face index 0 picks the first face when the file is a collection.
    FT_Face face = nullptr;
    if (_data.isNull() ||
        FT_New_Memory_Face(lib, _data.getBytes(), static_cast<FT_Long>(_data.getSize()), 0, &face) != 0) {
        logf(LogLevel::Warn, "engine", "FontFreeType: \"%s\" is not a font FreeType reads", fullPath.c_str());
        return false;
    }
    _face = face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // At 72 dpi a point equals a pixel, and sizes are in 1/64 units: 24 is passed as 1536 and
    // gives a 24 pixel face.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(fontSize * 64), 72, 72) != 0) {
        log("FontFreeType: size not available");
        return false;
    }
    _fontSize = fontSize;
    _outlineSize = outlineSize;
    // FreeType's metrics have six fraction bits; the shift drops them, so 1900 becomes 29.
    _lineHeight = static_cast<float>(face->size->metrics.height >> 6);
    _ascender = static_cast<float>(face->size->metrics.ascender >> 6);
    if (outlineSize > 0) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(lib, &stroker) == 0) {
            // The stroke radius is also in 1/64 pixels: outline 2 is 128. If no stroker can be
            // made the font still loads, and outline requests get the plain glyph.
            FT_Stroker_Set(stroker, outlineSize * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            _stroker = stroker;
        }
    }
    return true;
}

FontFreeType::~FontFreeType() {
    // Runs before the members are destroyed, so _data is still there while FreeType closes the
    // face that reads from it.
    if (_stroker) FT_Stroker_Done(static_cast<FT_Stroker>(_stroker));
    if (_face) FT_Done_Face(static_cast<FT_Face>(_face));
}

bool FontFreeType::ownsGlyph(char32_t code) const {
    // FreeType returns index 0 for a character the face does not map.
    return _face && FT_Get_Char_Index(static_cast<FT_Face>(_face), code) != 0;
}

bool FontFreeType::hasGlyph(char32_t code) const { return ownsGlyph(code) || (_fallback && _fallback->ownsGlyph(code)); }

GlyphMetrics FontFreeType::getMetrics(char32_t code) {
    auto found = _metrics.find(code);
    if (found != _metrics.end()) return found->second;
    // The entry is created before the lookup, so a letter that cannot be measured is remembered as
    // invalid and not tried again.
    GlyphMetrics& m = _metrics[code];
    auto face = static_cast<FT_Face>(_face);
    if (!face) return m;
    FT_UInt index = FT_Get_Char_Index(face, code);
    // A space stays with this face even when unmapped: its metrics then come from glyph 0, which
    // still gives an advance.
    if (index == 0 && code != ' ') {
        if (_fallback && _fallback->ownsGlyph(code)) m = _fallback->getMetrics(code);
        return m;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return m;
    const FT_Glyph_Metrics& gm = face->glyph->metrics;
    m.valid = true;
    m.advance = static_cast<float>(face->glyph->advance.x >> 6);
    m.offsetX = static_cast<float>(gm.horiBearingX >> 6);
    m.top = static_cast<float>(gm.horiBearingY >> 6);
    // Sizes round up so the box covers partly filled pixels: 650/64 is 10.16 and gives 11. The
    // advance and bearings above round down.
    m.width = static_cast<float>((gm.width + 63) >> 6);
    m.height = static_cast<float>((gm.height + 63) >> 6);
    return m;
}

float FontFreeType::getKerning(char32_t first, char32_t second) const {
    auto face = static_cast<FT_Face>(_face);
    // Pairs are kerned within one face; if either letter comes from the fallback the result is 0.
    if (!face || !FT_HAS_KERNING(face) || !ownsGlyph(first) || !ownsGlyph(second)) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_DEFAULT, &delta);
    return static_cast<float>(delta.x >> 6);
}

bool FontFreeType::renderGlyph(char32_t code, bool outline, GlyphBitmap& out) {
    const GlyphBitmap* g = glyph(code, outline);
    out = g ? *g : GlyphBitmap();
    return g != nullptr;
}

const GlyphBitmap* FontFreeType::glyph(char32_t code, bool outline) {
    // Without a stroker an outline request yields the plain glyph, so it shares that map.
    auto& kept = outline && _stroker ? _outlines : _glyphs;
    auto found = kept.find(code);
    if (found == kept.end()) {
        KeptGlyph g;
        g.drawn = drawGlyph(code, outline, g.bitmap);
        // Failures are stored as well, with drawn false. Map elements do not move when the table
        // grows, so the returned pointer stays good as more glyphs are added.
        found = kept.emplace(code, std::move(g)).first;
    }
    return found->second.drawn ? &found->second.bitmap : nullptr;
}

bool FontFreeType::drawGlyph(char32_t code, bool outline, GlyphBitmap& out) {
    out = GlyphBitmap();
    auto face = static_cast<FT_Face>(_face);
    if (!face) return false;
    FT_UInt index = FT_Get_Char_Index(face, code);
    // The ownership test comes first, so the fallback finds the glyph itself and the call goes no
    // deeper. The result is kept in this face's map, not the fallback's.
    if (index == 0) return _fallback && _fallback->ownsGlyph(code) && _fallback->drawGlyph(code, outline, out);
    if (!outline || !_stroker) {
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
        copyBitmap(face->glyph->bitmap, out);
        out.left = face->glyph->bitmap_left;
        out.top = face->glyph->bitmap_top;
        return true;
    }
    // Stroking needs vector contours, so embedded bitmaps are switched off and any other glyph
    // format fails.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
    // Both calls replace the glyph and free the one they consumed. If either fails, glyph still
    // points at a live object, so the single FT_Done_Glyph below fits all outcomes. The outside
    // border is taken, which is the letter grown by the stroke radius.
    bool ok = FT_Glyph_StrokeBorder(&glyph, static_cast<FT_Stroker>(_stroker), 0, 1) == 0 &&
              FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
    if (ok) {
        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
        copyBitmap(bitmapGlyph->bitmap, out);
        out.left = bitmapGlyph->left;
        out.top = bitmapGlyph->top;
    }
    FT_Done_Glyph(glyph);
    return ok;
}

}  // namespace engine
