#pragma once
// Text. Three sources of letters:
//   - a TTF file through FreeType (with outline and shadow); the text is drawn into one
//     texture and shown as one quad;
//   - a system font: a TTF file of that name when one can be read, otherwise the default
//     TTF (DejaVu Sans); with no font at all the label keeps its text and estimated metrics;
//   - a bitmap font (.fnt + page image), one quad per letter.
// Lines wrap at the dimensions' width or the maximum line width and align in the
// dimensions. getLetter(i) gives letter i (counted in UTF-8 code points) as a sprite child,
// drawn in place of that letter from then on.
#include <map>
#include <string>
#include <vector>

#include "engine/image/texture2d.h"
#include "engine/math/color.h"
#include "engine/nodes/text_layout.h"
#include "engine/nodes/text_raster.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class BMFontConfiguration;
class FontFreeType;
class Sprite;

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;
    TTFConfig(const std::string& path = "", float size = 12, int outline = 0)
        : fontFilePath(path), fontSize(size), outlineSize(outline) {}
};

enum class LabelEffect { NORMAL, OUTLINE, SHADOW };

class Label : public Node {
public:
    Label();
    ~Label() override;

    static Label* create();
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null (with a log line) when the font file cannot be read.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    bool init() override;
    // False when the font cannot be read; a missing TTF falls back to the default font.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    bool setBMFontFilePath(const std::string& path, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return _systemFont; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _systemFontSize; }
    // The face in use (null for bitmap fonts and labels without a font).
    FontFreeType* getFont() const { return _font; }
    bool hasFont() const { return _font != nullptr || _bmConfig != nullptr; }

    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    int getStringNumLines() const { return _layout.lines; }
    // Code points.
    int getStringLength() const { return static_cast<int>(_codes.size()); }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _style.textColor; }
    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2, -2), int blurRadius = 0);
    // outlineSize -1 keeps the current size (or 1 when there is none).
    void enableOutline(const Color4B& color, int outlineSize = -1);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const;
    const Color4B& getShadowColor() const { return _style.shadowColor; }
    Size getShadowOffset() const { return Size(_style.shadowOffset.x, _style.shadowOffset.y); }
    const Color4B& getEffectColor() const { return _style.outlineColor; }
    int getOutlineSize() const { return _style.outline ? _style.outlineSize : 0; }

    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    void setWidth(float width) { setDimensions(width, _dimensions.height); }
    void setHeight(float height) { setDimensions(_dimensions.width, height); }
    float getWidth() const { return _dimensions.width; }
    float getHeight() const { return _dimensions.height; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // 0 restores the font's own line height.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    float getRenderingFontSize() const;

    // Letter index (code points); null out of range or for a letter without ink.
    Sprite* getLetter(int index);
    // A letter sprite taken out of the label is forgotten: the label draws that letter
    // itself again, and getLetter makes a new sprite for it.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setBlendFunc(const BlendFunc& blend) { _blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Where each letter went in the last layout (label space).
    const TextLayoutResult& getLayout() const { return _layout; }
    Texture2D* getTexture() const { return _texture; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void updateColor() override;
    void relayout();
    bool useSystemFont();
    // The texture rectangle (pixels, top-left origin) showing letter i; false without one.
    bool letterRect(size_t index, Rect& rect) const;
    void updateLetterSprites();
    void buildQuads();

    std::string _text;
    std::u32string _codes;
    TTFConfig _ttfConfig;
    std::string _systemFont;
    float _systemFontSize = 12;
    std::string _bmFontPath;
    Vec2 _imageOffset;
    FontFreeType* _font = nullptr;         // owned by the font cache
    FontFreeType* _outlineFont = nullptr;  // owned by the font cache
    BMFontConfiguration* _bmConfig = nullptr;
    bool _estimateOnly = false;            // no font: metrics only

    TextStyle _style;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Size _dimensions;
    float _maxLineWidth = 0;
    bool _breakWithoutSpace = false;
    float _lineHeight = 0;
    float _additionalKerning = 0;

    TextLayoutResult _layout;
    Texture2D* _texture = nullptr;  // the drawn text (TTF) or the page (bitmap font)
    Vec2 _textureOrigin;            // where label (0, 0) lies in a TTF texture, pixels from its bottom-left
    std::map<size_t, Sprite*> _letters;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* _glProgramState = nullptr;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace engine
