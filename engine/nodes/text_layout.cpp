/*
 * Turns a text and its glyph metrics into a pen position, line number and ink box per letter. A
 * first pass walks the text in unbreakable units and assigns each letter an x and a line,
 * recording how wide each line gets. Only then are the content size and the top of the text known,
 * so a second pass applies the alignment and computes the baselines, with y pointing up.
 */
#include "engine/nodes/text_layout.h"

#include <algorithm>

#include "engine/nodes/utf8.h"

namespace engine {

namespace {

// A line break is not a space here; the layout loop handles it on its own.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

}  // namespace

TextLayoutResult layoutText(const TextLayoutInput& in) {
    TextLayoutResult out;
    const std::u32string& text = in.text;
    const size_t n = text.size();
    out.letters.resize(n);
    std::vector<GlyphMetrics> metrics(n);
    for (size_t i = 0; i < n; ++i) {
        out.letters[i].code = text[i];
        // A line break keeps the default metrics, with no advance and no ink.
        if (text[i] != '\n' && in.metrics) metrics[i] = in.metrics(text[i]);
    }
    auto kern = [&](size_t i) -> float {
        if (i == 0 || text[i - 1] == '\n' || !in.kerning) return 0;
        return in.kerning(text[i - 1], text[i]);
    };
    const float wrapWidth = in.dimensions.width > 0 ? in.dimensions.width : in.maxLineWidth;

    // Line assignment: pen x per letter, line index per letter.
    std::vector<float> penX(n, 0);
    std::vector<int> lineOf(n, 0);
    std::vector<float> lineWidth(1, 0);
    int line = 0;
    float x = 0;
    size_t i = 0;
    while (i < n) {
        // The line break belongs to the line it ends, so a text ending in one counts a further,
        // empty line.
        if (text[i] == '\n') {
            penX[i] = x;
            lineOf[i] = line;
            ++line;
            lineWidth.push_back(0);
            x = 0;
            ++i;
            continue;
        }
        // A unit that stays on one line: a word, or a single CJK letter or space.
        size_t end = i + 1;
        const bool single = isSpace(text[i]) || in.breakWithoutSpace || utf8::isCJK(text[i]);
        if (!single)
            while (end < n && text[end] != '\n' && !isSpace(text[end]) && !utf8::isCJK(text[end])) ++end;
        float unitWidth = 0;
        for (size_t k = i; k < end; ++k)
            unitWidth += (k > i ? kern(k) : 0) + metrics[k].advance + in.additionalKerning;
        // Moves the whole unit down if it does not fit: at x = 70 a word of 40 exceeds a width of
        // 100. Spaces never wrap but hang over the edge, and x > 0 prevents an empty line before
        // an overlong word.
        if (wrapWidth > 0 && x > 0 && !isSpace(text[i]) && x + kern(i) + unitWidth > wrapWidth) {
            ++line;
            lineWidth.push_back(0);
            x = 0;
        }
        for (size_t k = i; k < end; ++k) {
            // The first letter of a line gets no kerning, as its left neighbour is on another
            // line.
            if (x > 0) x += kern(k);
            // A word wider than the whole line breaks between its letters.
            if (wrapWidth > 0 && x > 0 && !isSpace(text[k]) && x + metrics[k].advance > wrapWidth) {
                // With a width of 50 and letters of 20, the third would end at 60 and starts a new
                // line. A single letter wider than the line stays where it is, since x is 0.
                ++line;
                lineWidth.push_back(0);
                x = 0;
            }
            penX[k] = x;
            lineOf[k] = line;
            x += metrics[k].advance + in.additionalKerning;
            // Trailing spaces do not widen the line, so centred and right-aligned text lines up by
            // its visible letters. Ink reaching past the advance does count.
            if (!isSpace(text[k])) {
                float right = penX[k] + std::max(metrics[k].advance, metrics[k].offsetX + metrics[k].width);
                lineWidth[static_cast<size_t>(line)] = std::max(lineWidth[static_cast<size_t>(line)], right);
            }
        }
        i = end;
    }
    out.lines = line + 1;
    if (n == 0) out.lines = 0;

    float maxWidth = 0;
    for (float w : lineWidth) maxWidth = std::max(maxWidth, w);
    const float textHeight = static_cast<float>(out.lines) * in.lineHeight;
    out.contentSize.width = in.dimensions.width > 0 ? in.dimensions.width : maxWidth;
    out.contentSize.height = in.dimensions.height > 0 ? in.dimensions.height : textHeight;
    float top = out.contentSize.height;
    if (in.dimensions.height > 0) {
        // In a box 100 high, text 40 high starts at 70 when centred and at 40 at the bottom.
        if (in.vAlignment == TextVAlignment::CENTER) top -= (in.dimensions.height - textHeight) / 2;
        else if (in.vAlignment == TextVAlignment::BOTTOM) top -= in.dimensions.height - textHeight;
    }
    for (size_t k = 0; k < n; ++k) {
        LetterPlace& l = out.letters[k];
        const GlyphMetrics& m = metrics[k];
        l.line = lineOf[k];
        float free = out.contentSize.width - lineWidth[static_cast<size_t>(l.line)];
        float shift = in.hAlignment == TextHAlignment::CENTER ? free / 2
                      : in.hAlignment == TextHAlignment::RIGHT ? free
                                                               : 0;
        // With top 70, line height 20 and ascender 15, the second line (index 1) has its baseline
        // at 35.
        float baseline = top - static_cast<float>(l.line) * in.lineHeight - in.ascender;
        l.pen = Vec2(penX[k] + shift, baseline);
        l.visible = m.valid && m.width > 0 && m.height > 0 && text[k] != '\n';
        // The box starts at its lower edge: ink with top 10 and height 13 begins 3 below the
        // baseline.
        l.rect = Rect(l.pen.x + m.offsetX, baseline + m.top - m.height, m.width, m.height);
    }
    return out;
}

}  // namespace engine
