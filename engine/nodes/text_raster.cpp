#include "engine/nodes/text_raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/log.h"

namespace engine {

namespace {

// The largest text picture drawn (in pixels): a label box of a layout file's choosing must
// not make it a gigabyte.
constexpr long long kMaxTextPixels = 4096LL * 2048LL;

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // premultiplied, the top row first

    // Composites coverage (bitmap placed with its top-left at x, topY) in colour c over the
    // canvas, in whole numbers: each channel is src x coverage + dst x (1 - alpha x coverage),
    // rounded to the nearest byte.
    void draw(const GlyphBitmap& g, int x, int topY, const Color4B& c) {
        constexpr uint32_t kFull = 255u * 255u;
        const uint32_t a = c.a;
        const uint32_t r = c.r * a, gr = c.g * a, b = c.b * a;  // premultiplied, scaled by 255
        const int x0 = std::max(0, -x), x1 = std::min(g.width, width - x);
        for (int y = 0; y < g.height; ++y) {
            const int cy = topY + y;
            if (cy < 0 || cy >= height) continue;
            const uint8_t* cov = &g.coverage[static_cast<size_t>(y * g.width)];
            uint8_t* row = &rgba[static_cast<size_t>(cy) * static_cast<size_t>(width) * 4];
            for (int gx = x0; gx < x1; ++gx) {
                const uint32_t k = cov[gx];
                if (k == 0) continue;
                uint8_t* p = row + static_cast<size_t>(x + gx) * 4;
                const uint32_t keep = kFull - a * k;  // (1 - alpha x coverage), scaled by 255 x 255
                p[0] = static_cast<uint8_t>((r * k + p[0] * keep + kFull / 2) / kFull);
                p[1] = static_cast<uint8_t>((gr * k + p[1] * keep + kFull / 2) / kFull);
                p[2] = static_cast<uint8_t>((b * k + p[2] * keep + kFull / 2) / kFull);
                p[3] = static_cast<uint8_t>((a * k * 255 + p[3] * keep + kFull / 2) / kFull);
            }
        }
    }
};

}  // namespace

Image* rasterizeText(FontFreeType* font, FontFreeType* outlineFont, const TextLayoutResult& layout,
                     const TextStyle& style, Vec2* origin) {
    if (!font) return nullptr;
    const int outline = style.outline && outlineFont ? std::max(0, style.outlineSize) : 0;
    const float shadowX = style.shadow ? style.shadowOffset.x : 0;
    const float shadowY = style.shadow ? style.shadowOffset.y : 0;
    // Margins around the layout box: outline on every side, shadow on its side.
    const int padLeft = outline + static_cast<int>(std::ceil(std::max(0.0f, -shadowX)));
    const int padRight = outline + static_cast<int>(std::ceil(std::max(0.0f, shadowX)));
    const int padBottom = outline + static_cast<int>(std::ceil(std::max(0.0f, -shadowY)));
    const int padTop = outline + static_cast<int>(std::ceil(std::max(0.0f, shadowY)));
    // Glyph ink may stick out of the layout box (descenders, italics): widen to the ink.
    float minX = 0, minY = 0, maxX = layout.contentSize.width, maxY = layout.contentSize.height;
    for (const LetterPlace& l : layout.letters) {
        if (!l.visible) continue;
        minX = std::min(minX, l.rect.getMinX());
        minY = std::min(minY, l.rect.getMinY());
        maxX = std::max(maxX, l.rect.getMaxX());
        maxY = std::max(maxY, l.rect.getMaxY());
    }
    const int left = static_cast<int>(std::floor(minX)) - padLeft - 1;
    const int bottom = static_cast<int>(std::floor(minY)) - padBottom - 1;
    Canvas canvas;
    canvas.width = static_cast<int>(std::ceil(maxX)) + padRight + 1 - left;
    canvas.height = static_cast<int>(std::ceil(maxY)) + padTop + 1 - bottom;
    if (canvas.width <= 0 || canvas.height <= 0 || canvas.width > 8192 || canvas.height > 8192) return nullptr;
    if (static_cast<long long>(canvas.width) * canvas.height > kMaxTextPixels) {
        logf(LogLevel::Warn, "engine", "rasterizeText: %d x %d pixels is too large a text picture; not drawn",
             canvas.width, canvas.height);
        return nullptr;
    }
    canvas.rgba.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4, 0);

    // Label space (y up, origin at layout bottom-left) to canvas rows (y down).
    auto toCanvasX = [&](float x) { return static_cast<int>(std::lround(x)) - left; };
    auto toCanvasTop = [&](float y) { return canvas.height - 1 - (static_cast<int>(std::lround(y)) - bottom) + 1; };

    // The fonts keep their glyphs, so a letter is drawn by FreeType once per font and size.
    std::vector<const GlyphBitmap*> glyphs(layout.letters.size()), outlines(layout.letters.size());
    for (size_t i = 0; i < layout.letters.size(); ++i) {
        const LetterPlace& l = layout.letters[i];
        if (!l.visible) continue;
        glyphs[i] = font->glyph(l.code, false);
        if (outline) outlines[i] = outlineFont->glyph(l.code, true);
    }
    auto pass = [&](const std::vector<const GlyphBitmap*>& set, const Color4B& color, float dx, float dy) {
        for (size_t i = 0; i < layout.letters.size(); ++i) {
            const LetterPlace& l = layout.letters[i];
            if (!l.visible || !set[i] || set[i]->width == 0) continue;
            const GlyphBitmap& g = *set[i];
            canvas.draw(g, toCanvasX(l.pen.x + dx) + g.left, toCanvasTop(l.pen.y + dy + static_cast<float>(g.top)), color);
        }
    };
    if (style.shadow) {
        Color4B shadow = style.shadowColor;
        pass(outline ? outlines : glyphs, shadow, shadowX, shadowY);
        if (outline) pass(glyphs, shadow, shadowX, shadowY);
    }
    if (outline) pass(outlines, style.outlineColor, 0, 0);
    pass(glyphs, style.textColor, 0, 0);

    auto* image = new Image();
    image->initWithRawData(canvas.rgba.data(), canvas.rgba.size(), canvas.width, canvas.height, true);
    image->autorelease();
    if (origin) *origin = Vec2(static_cast<float>(-left), static_cast<float>(-bottom));
    return image;
}

}  // namespace engine
