/*
 * Lays out text and draws it as textured quads, taking letter metrics from a bitmap font, a
 * FreeType face or, with neither, plain estimates. Setters store their value and generally end in
 * relayout(), which computes letter places, sets the content size, redraws the text image for a
 * FreeType font, then refreshes letter sprites and quads. FreeType text is one image made for the
 * label, while bitmap text samples the font's page. A letter asked for through getLetter() becomes
 * a child sprite and leaves the label's own quads. The label retains its texture, bitmap
 * configuration and letter sprites, but holds the faces as plain pointers.
 */
#include "engine/nodes/label.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/bmfont_configuration.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/sprite.h"
#include "engine/nodes/utf8.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Metrics of a label that has no font: every letter half the font size wide.
constexpr float kEstimatedAdvance = 0.5f;
// Multiplies the font size: at size 20 lines are 25 apart.
constexpr float kEstimatedLineHeight = 1.25f;

// Judges by the extension alone, in any letter case: "Arial.TTF" passes, "Arial" does not. Whether
// the file exists is for the caller to find out.
bool isTTFFile(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

}  // namespace

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Letter sprites follow the label's colour and opacity.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

Label::~Label() {
    // These are the extra references taken in getLetter(). The faces are not released because the
    // font cache owns them.
    for (auto& entry : _letters) entry.second->release();
    if (_texture) _texture->release();
    if (_bmConfig) _bmConfig->release();
    if (_glProgramState) _glProgramState->release();
}

bool Label::init() {
    if (!Node::init()) return false;
    if (!_glProgramState) {
        _glProgramState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (_glProgramState) _glProgramState->retain();
    }
    return true;
}

Label* Label::create() { return createWithInit<Label>(); }

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    // The fields are set directly because the calls below lay the text out anyway. A font that
    // cannot be loaded does not fail creation: the label then measures by estimates.
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    label->_dimensions = dimensions;
    label->setTTFConfig(TTFConfig(fontFilePath, fontSize));
    label->setString(text);
    return label;
}

Label* Label::createWithTTF(const TTFConfig& config, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    Label* label = create();
    if (!label) return nullptr;
    label->_hAlignment = hAlignment;
    label->_maxLineWidth = static_cast<float>(maxLineWidth);
    label->setTTFConfig(config);
    label->setString(text);
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    label->_dimensions = dimensions;
    label->_systemFont = font;
    label->_systemFontSize = fontSize;
    label->useSystemFont();
    label->setString(text);
    return label;
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    Label* label = create();
    if (!label) return nullptr;
    label->_hAlignment = hAlignment;
    label->_maxLineWidth = static_cast<float>(maxLineWidth);
    // Unlike the TTF creators, this one gives null when the font or its page does not load.
    if (!label->setBMFontFilePath(bmfontPath, imageOffset)) return nullptr;
    label->setString(text);
    return label;
}

// Makes the label a FreeType label, whatever it was before, and returns false when neither the
// requested font nor the default one loads. An outlineSize of 0 in the config does not switch an
// existing outline off; disableEffect() does that.
bool Label::setTTFConfig(const TTFConfig& config) {
    _ttfConfig = config;
    if (config.outlineSize > 0) {
        _style.outline = true;
        _style.outlineSize = config.outlineSize;
    }
    const float size = config.fontSize > 0 ? config.fontSize : 12;
    std::string path = config.fontFilePath;
    FontFreeType* font = path.empty() ? nullptr : FontFreeType::create(path, size);
    if (!font) {
        std::string fallback = FontFreeType::defaultFontPath();
        logf(LogLevel::Warn, "engine", "Label: font \"%s\" not readable, using \"%s\"", path.c_str(), fallback.c_str());
        font = fallback.empty() ? nullptr : FontFreeType::create(fallback, size);
        // The outline face below must come from the same file as the fill face, so path follows
        // the switch to the default font.
        path = fallback;
    }
    if (_bmConfig) {
        _bmConfig->release();
        _bmConfig = nullptr;
    }
    _bmFontPath.clear();
    _font = font;
    // A second face of the same size that carries a stroker; the fill keeps coming from the plain
    // face. Null means no outline is drawn.
    _outlineFont = font && _style.outline ? FontFreeType::create(path, size, _style.outlineSize) : nullptr;
    _estimateOnly = font == nullptr;
    // Keeps the size in step for getRenderingFontSize() and for a later useSystemFont(), including
    // the default of 12 used when the config gives none.
    _systemFontSize = size;
    relayout();
    return font != nullptr;
}

bool Label::useSystemFont() {
    // The current outline goes into the new config, so changing the font's name or size keeps it.
    TTFConfig config(_systemFont, _systemFontSize, _style.outline ? _style.outlineSize : 0);
    // A family name ("Arial") is no file: the default TTF stands in for it.
    if (!isTTFFile(_systemFont) || FontFreeType::findFontFile(_systemFont).empty())
        config.fontFilePath = FontFreeType::defaultFontPath();
    std::string keepName = _systemFont;
    bool ok = setTTFConfig(config);
    _systemFont = keepName;
    return ok;
}

void Label::setSystemFontName(const std::string& font) {
    // This also turns a bitmap-font label into a FreeType one, since setTTFConfig() drops the
    // bitmap configuration. setSystemFontSize() does not: there the size is just stored.
    _systemFont = font;
    useSystemFont();
}

void Label::setSystemFontSize(float size) {
    _systemFontSize = size;
    if (_bmConfig) return;
    useSystemFont();
}

bool Label::setBMFontFilePath(const std::string& path, const Vec2& imageOffset) {
    // Configuration and page are both loaded before any member changes, so a failure leaves the
    // label as it was.
    BMFontConfiguration* config = BMFontConfiguration::create(path);
    if (!config) return false;
    Texture2D* page = TextureCache::getInstance()->addImage(config->getAtlasName());
    if (!page) {
        logf(LogLevel::Warn, "engine", "Label: page image of \"%s\" does not load", path.c_str());
        return false;
    }
    // Retained before the old one is released, because both may be the same object; the page
    // texture below follows the same order.
    config->retain();
    if (_bmConfig) _bmConfig->release();
    _bmConfig = config;
    _bmFontPath = path;
    _imageOffset = imageOffset;
    _font = _outlineFont = nullptr;
    _estimateOnly = false;
    page->retain();
    if (_texture) _texture->release();
    _texture = page;
    // The blend mode has to match how the page stores its colours; updateColor() reads it to
    // decide whether opacity scales the colour too.
    _blendFunc = page->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    // Setting the same text again costs nothing, except when the layout has no letters: then it is
    // run again.
    if (text == _text && !_layout.letters.empty()) return;
    _text = text;
    _codes = utf8::toUtf32(text);
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    // The text colour is part of the drawn image, so a change needs a new one. The node's own
    // colour is a vertex tint on top and goes through updateColor().
    _style.textColor = color;
    relayout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int) {
    _style.shadow = true;
    _style.shadowColor = color;
    _style.shadowOffset = Vec2(offset.width, offset.height);
    relayout();
}

void Label::enableOutline(const Color4B& color, int outlineSize) {
    // For other fonts a size of 0 or less keeps the last outline width, or 1 if there was none:
    // size 3 followed by size 0 stays at 3.
    if (_bmConfig) return;  // bitmap fonts carry their own look
    _style.outline = true;
    _style.outlineColor = color;
    if (outlineSize > 0) _style.outlineSize = outlineSize;
    else if (_style.outlineSize <= 0) _style.outlineSize = 1;
    // Copied into the config so that setTTFConfig() and the style agree on the width; that call
    // then fetches the stroked face.
    _ttfConfig.outlineSize = _style.outlineSize;
    setTTFConfig(_ttfConfig);
}

void Label::disableEffect() {
    _style.shadow = false;
    _style.outline = false;
    // Has to be cleared along with the style, or the next setTTFConfig() with this config would
    // turn the outline back on. The width in _style stays, so enableOutline() with size 0 brings
    // it back.
    _ttfConfig.outlineSize = 0;
    _outlineFont = nullptr;
    relayout();
}

void Label::disableEffect(LabelEffect effect) {
    if (effect == LabelEffect::SHADOW) _style.shadow = false;
    if (effect == LabelEffect::OUTLINE) {
        _style.outline = false;
        _ttfConfig.outlineSize = 0;
        _outlineFont = nullptr;
    }
    relayout();
}

LabelEffect Label::getLabelEffectType() const {
    // With both effects on, the outline is the one reported.
    if (_style.outline) return LabelEffect::OUTLINE;
    if (_style.shadow) return LabelEffect::SHADOW;
    return LabelEffect::NORMAL;
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    _hAlignment = h;
    _vAlignment = v;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    _hAlignment = h;
    relayout();
}

void Label::setVerticalAlignment(TextVAlignment v) {
    _vAlignment = v;
    relayout();
}

void Label::setDimensions(float width, float height) {
    _dimensions = Size(width, height);
    relayout();
}

void Label::setMaxLineWidth(float width) {
    _maxLineWidth = width;
    relayout();
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _breakWithoutSpace = breakWithoutSpace;
    relayout();
}

void Label::setLineHeight(float height) {
    _lineHeight = height;
    relayout();
}

float Label::getLineHeight() const {
    // An explicit height wins, then the font's own. Without a font it is estimated and rounded up:
    // size 18 gives 22.5, so 23.
    if (_lineHeight > 0) return _lineHeight;
    if (_bmConfig) return static_cast<float>(_bmConfig->getCommonHeight());
    if (_font) return _font->getLineHeight();
    return std::ceil(getRenderingFontSize() * kEstimatedLineHeight);
}

void Label::setAdditionalKerning(float space) {
    _additionalKerning = space;
    relayout();
}

float Label::getRenderingFontSize() const {
    // A bitmap font has a fixed size, so the sizes set on the label do not count while one is in
    // use.
    if (_bmConfig) return static_cast<float>(_bmConfig->getFontSize());
    return _ttfConfig.fontSize > 0 ? _ttfConfig.fontSize : _systemFontSize;
}

// ---- layout and drawing

void Label::relayout() {
    // The order of steps matters. The layout comes first because the text image is drawn from it,
    // and the image comes before sprites and quads because letterRect() reads the texture's height
    // and origin.
    TextLayoutInput in;
    in.text = _codes;
    in.lineHeight = getLineHeight();
    in.maxLineWidth = _maxLineWidth;
    in.dimensions = _dimensions;
    in.hAlignment = _hAlignment;
    in.vAlignment = _vAlignment;
    in.additionalKerning = _additionalKerning;
    in.breakWithoutSpace = _breakWithoutSpace;
    if (_bmConfig) {
        BMFontConfiguration* config = _bmConfig;
        in.ascender = static_cast<float>(config->getBase());
        in.metrics = [config](char32_t c) {
            GlyphMetrics m;
            const BMFontDef* def = config->getFontDef(c);
            if (!def) return m;
            m.valid = true;
            m.advance = static_cast<float>(def->xAdvance);
            m.offsetX = static_cast<float>(def->xOffset);
            // yOffset runs down from the top of the line while top runs up from the baseline: base
            // 26 and yOffset 6 put the top edge 20 above the baseline.
            m.top = static_cast<float>(config->getBase() - def->yOffset);
            m.width = def->rect.size.width;
            m.height = def->rect.size.height;
            return m;
        };
        in.kerning = [config](char32_t a, char32_t b) { return static_cast<float>(config->getKerning(a, b)); };
    } else if (_font) {
        FontFreeType* font = _font;
        // A custom line height keeps the text centred in the taller or shorter line.
        in.ascender = font->getAscender() + (in.lineHeight - font->getLineHeight()) / 2;
        in.metrics = [font](char32_t c) { return font->getMetrics(c); };
        in.kerning = [font](char32_t a, char32_t b) { return font->getKerning(a, b); };
    } else {
        // Without a font the letters still take up room, so sizes and line breaks work: at size 20
        // each letter advances 10 and is 15 high. A space advances but has no ink.
        const float size = getRenderingFontSize();
        in.ascender = size;
        in.metrics = [size](char32_t c) {
            GlyphMetrics m;
            m.valid = true;
            m.advance = std::ceil(size * kEstimatedAdvance);
            if (c != ' ') {
                m.top = size * 0.75f;
                m.width = m.advance;
                m.height = m.top;
            }
            return m;
        };
    }
    _layout = layoutText(in);
    setContentSize(_layout.contentSize);

    if (_font) {
        // _textureOrigin receives where the label's origin lies inside the image. Outline and
        // shadow can reach past that origin, so the later steps subtract it when they go from
        // image to label coordinates.
        Image* image = rasterizeText(_font, _outlineFont, _layout, _style, &_textureOrigin);
        if (image) {
            if (!_texture || _bmConfig) {
                if (_texture) _texture->release();
                _texture = new Texture2D();
            }
            _texture->initWithImage(image);
            // The flag and the blend mode must agree, otherwise translucent edges come out too
            // dark or too bright.
            _texture->setPremultipliedAlpha(true);
            _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        }
    } else if (!_bmConfig && _texture) {
        // With no font there is nothing to draw from; without a texture buildQuads() makes no
        // quads and draw() returns early.
        _texture->release();
        _texture = nullptr;
    }
    updateLetterSprites();
    buildQuads();
}

// Gives the letter's area in texture pixels, with y running down from the top. False means there
// is nothing to show: the index is past the end, the letter is invisible, the bitmap font lacks
// it, or there is no texture.
bool Label::letterRect(size_t index, Rect& rect) const {
    if (index >= _layout.letters.size() || !_texture) return false;
    const LetterPlace& l = _layout.letters[index];
    if (!l.visible) return false;
    if (_bmConfig) {
        const BMFontDef* def = _bmConfig->getFontDef(l.code);
        if (!def) return false;
        // _imageOffset shifts the glyph's place for a font page that sits inside a larger image.
        rect = Rect(def->rect.origin + _imageOffset, def->rect.size);
        return true;
    }
    // The letter's ink widened by its outline and shadow, in the drawn text's pixels.
    Rect box = l.rect;
    // With ink from x 5 to 15 and an outline of 2 the box runs from 3 to 17. A shadow offset of 3
    // then adds 6 to 20, and the union is 3 to 20.
    if (_style.outline) {
        float o = static_cast<float>(_style.outlineSize);
        box = Rect(box.origin.x - o, box.origin.y - o, box.size.width + 2 * o, box.size.height + 2 * o);
    }
    if (_style.shadow) box = box.unionWithRect(Rect(box.origin + _style.shadowOffset, box.size));
    const float texH = static_cast<float>(_texture->getPixelsHigh());
    // Rounded outwards to whole pixels so that no edge of the ink is cut.
    float x0 = std::floor(box.getMinX() + _textureOrigin.x), x1 = std::ceil(box.getMaxX() + _textureOrigin.x);
    float y0 = std::floor(box.getMinY() + _textureOrigin.y), y1 = std::ceil(box.getMaxY() + _textureOrigin.y);
    // Layout y runs up and texture y runs down: in a texture 64 high, y 10 to 30 becomes a
    // rectangle starting at 34 with height 20.
    rect = Rect(x0, texH - y1, x1 - x0, y1 - y0);
    return true;
}

Sprite* Label::getLetter(int index) {
    if (index < 0) return nullptr;
    const size_t i = static_cast<size_t>(index);
    auto it = _letters.find(i);
    // A letter that already has a sprite returns that same sprite, or null while it is hidden, for
    // example because the text became too short.
    if (it != _letters.end()) return it->second->isVisible() ? it->second : nullptr;
    Rect rect;
    if (!letterRect(i, rect)) return nullptr;
    Sprite* letter = Sprite::createWithTexture(_texture, rect);
    if (!letter) return nullptr;
    // The label's own reference, besides the one its child list holds. It keeps the pointer in
    // _letters good until removeChild() or the destructor drops it.
    letter->retain();
    _letters[i] = letter;
    addChild(letter);
    // Places the new sprite, then rebuilds the quads without this letter so it is not drawn twice.
    // For a FreeType label the first such letter also ends the single quad that covers the whole
    // image.
    updateLetterSprites();
    buildQuads();
    return letter;
}

void Label::removeChild(Node* child, bool cleanup) {
    // The base class lets go first; the reference in _letters still keeps a letter sprite alive
    // for the search below. Once the entry is gone, buildQuads() gives the letter back to the
    // label's own quads.
    Node::removeChild(child, cleanup);
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second != child) continue;
        it->second->release();
        _letters.erase(it);
        buildQuads();
        return;
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    // With no letter sprites the quads are already right and need no rebuild.
    if (_letters.empty()) return;
    for (auto& entry : _letters) entry.second->release();
    _letters.clear();
    buildQuads();
}

// Brings the sprites in line with the current layout and texture. Positions are set anew on each
// run, so a caller's own move of a letter lasts until the next relayout or newly fetched letter.
void Label::updateLetterSprites() {
    for (auto& entry : _letters) {
        Sprite* letter = entry.second;
        Rect rect;
        if (!letterRect(entry.first, rect)) {
            // The sprite is hidden, not removed, so it comes back when the text again has a
            // visible letter at that index.
            letter->setVisible(false);
            continue;
        }
        letter->setVisible(true);
        if (letter->getTexture() != _texture) letter->setTexture(_texture);
        letter->setTextureRect(rect);
        // Place the sprite where its pixels sit in the label.
        Vec2 center;
        if (_bmConfig) {
            center = _layout.letters[entry.first].rect.origin + Vec2(rect.size.width / 2, rect.size.height / 2);
        } else {
            const float texH = static_cast<float>(_texture->getPixelsHigh());
            // Undoes the vertical flip from letterRect(): texture height 64, top 34, height 20 and
            // origin y 4 give a centre of 64 - 34 - 10 - 4 = 16.
            center = Vec2(rect.origin.x + rect.size.width / 2 - _textureOrigin.x,
                          texH - rect.origin.y - rect.size.height / 2 - _textureOrigin.y);
        }
        letter->setPosition(center);
    }
}

void Label::buildQuads() {
    _quads.clear();
    if (!_texture) return;
    const float tw = static_cast<float>(_texture->getPixelsWide()), th = static_cast<float>(_texture->getPixelsHigh());
    auto addQuad = [&](const Rect& place, const Rect& texRect) {
        V3F_C4B_T2F_Quad q;
        // Texture coordinates run from 0 to 1 with the top row at 0, so the lower corners of the
        // quad take the larger value b.
        float l = texRect.getMinX() / tw, r = texRect.getMaxX() / tw;
        float t = texRect.getMinY() / th, b = texRect.getMaxY() / th;
        q.bl = {Vec3(place.getMinX(), place.getMinY(), 0), Color4B::WHITE, Tex2F(l, b)};
        q.br = {Vec3(place.getMaxX(), place.getMinY(), 0), Color4B::WHITE, Tex2F(r, b)};
        q.tl = {Vec3(place.getMinX(), place.getMaxY(), 0), Color4B::WHITE, Tex2F(l, t)};
        q.tr = {Vec3(place.getMaxX(), place.getMaxY(), 0), Color4B::WHITE, Tex2F(r, t)};
        _quads.push_back(q);
    };
    // FreeType text without letter sprites needs one quad for the whole image, moved back by the
    // origin. In other cases the letters get a quad each, so that those with a sprite can be left
    // out.
    if (!_bmConfig && _letters.empty()) {
        addQuad(Rect(-_textureOrigin.x, -_textureOrigin.y, tw, th), Rect(0, 0, tw, th));
    } else {
        for (size_t i = 0; i < _layout.letters.size(); ++i) {
            if (_letters.count(i)) continue;  // drawn by its sprite
            Rect rect;
            if (!letterRect(i, rect)) continue;
            Rect place;
            if (_bmConfig) {
                place = Rect(_layout.letters[i].rect.origin, rect.size);
            } else {
                // The box already includes outline and shadow, so it is turned back into label
                // coordinates here; the layout's plain ink rectangle would be too small.
                place = Rect(rect.origin.x - _textureOrigin.x, th - rect.getMaxY() - _textureOrigin.y,
                             rect.size.width, rect.size.height);
            }
            addQuad(place, rect);
        }
    }
    // New quads are white until this applies the displayed colour and opacity.
    updateColor();
}

void Label::updateColor() {
    Color4B c(_displayedColor, _displayedOpacity);
    // A source factor of GL_ONE means premultiplied blending, where opacity must scale the colour
    // as well as alpha: 200 at opacity 128 becomes 100. Otherwise the blend applies alpha itself.
    if (_blendFunc.src == GL_ONE) {
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    for (auto& q : _quads) q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_quads.empty() || !_texture) return;
    // The command receives a plain pointer into _quads, which as a member outlives this call.
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, _quads.data(), _quads.size(),
                      transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
