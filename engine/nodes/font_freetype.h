#pragma once
// A TrueType face at one pixel size through FreeType: glyph coverage bitmaps (with an
// optional outline drawn by FreeType's stroker), metrics and kerning. Faces are shared per
// file, size and outline for the life of the process, and each keeps the metrics and
// bitmaps of the glyphs it has drawn. A letter the face lacks comes from the CJK fallback
// face at the same size (Chinese, Korean and Latin), so a Latin font still draws Chinese.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"
#include "engine/io/data.h"
#include "engine/nodes/text_layout.h"

namespace engine {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top edge
    std::vector<uint8_t> coverage;  // width x height, the top row first
};

class FontFreeType : public Ref {
public:
    // Null (logged) when the file is missing or is no font.
    static FontFreeType* create(const std::string& fontPath, float fontSize, int outlineSize = 0);
    static void purgeCache();
    // The full path of a font file ("" when it is missing). Every label asks for its font, and
    // a font file does not come and go while the app runs: an absolute name found once is
    // kept until purgeCache (relative names follow the search paths through the file
    // utilities' own cache). Main thread.
    static std::string findFontFile(const std::string& name);
    // The font used when a system font name is not a TTF file we can read.
    static std::string defaultFontPath();
    // The face letters missing from a font are taken from ("" when none is installed).
    static std::string fallbackFontPath();

    ~FontFreeType() override;

    float getFontSize() const { return _fontSize; }
    int getOutlineSize() const { return _outlineSize; }
    float getLineHeight() const { return _lineHeight; }
    float getAscender() const { return _ascender; }
    bool hasGlyph(char32_t code) const;
    GlyphMetrics getMetrics(char32_t code);
    float getKerning(char32_t first, char32_t second) const;
    // The glyph's coverage; with outline true the stroked outline of the glyph instead.
    bool renderGlyph(char32_t code, bool outline, GlyphBitmap& out);
    // The same, kept by the font: valid for the font's life; null when there is no glyph.
    const GlyphBitmap* glyph(char32_t code, bool outline);

private:
    FontFreeType() = default;
    bool init(const std::string& fullPath, float fontSize, int outlineSize);
    bool ownsGlyph(char32_t code) const;
    bool drawGlyph(char32_t code, bool outline, GlyphBitmap& out);

    Data _data;  // FreeType reads the face from this buffer for the face's whole life
    void* _face = nullptr;
    void* _stroker = nullptr;
    float _fontSize = 0;
    int _outlineSize = 0;
    float _lineHeight = 0;
    float _ascender = 0;
    FontFreeType* _fallback = nullptr;  // owned by the font cache
    std::unordered_map<char32_t, GlyphMetrics> _metrics;
    struct KeptGlyph {
        bool drawn = false;  // false: there is no such glyph, or it could not be drawn
        GlyphBitmap bitmap;
    };
    std::unordered_map<char32_t, KeptGlyph> _glyphs, _outlines;
};

}  // namespace engine
