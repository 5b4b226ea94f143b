/*
 * Draws pen strokes as stamps of one image and turns their colours by a hue kept in degrees on the
 * pen and in radians on each stamp sprite. The first stamp sprite is the template: pool sprites
 * copy its texture, hue and look, so it has to exist before the pool grows. A line clears the
 * stamp counter, stampPlaced counts the stamps inside the canvas, and the count then decides
 * whether the hue drifts before the drawing callback runs.
 */
#include "play/colouring/kq_pen_hue.h"

#include <algorithm>
#include <cmath>

#include "app/common/common.h"
#include "app/sound/sound_template.h"
#include "engine/base/log.h"
#include "play/colouring/sprite_with_hue.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/utils/kq_log.h"

namespace {

constexpr float kPi = 3.1415927f;

// Into [0, 360).
float wrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0) w += 360.0f;
    // A tiny negative angle such as -0.000001 rounds to exactly 360 when 360 is added, so that
    // result is folded to 0 to keep the range half open.
    return w >= 360.0f ? 0.0f : w;
}

// This blend writes no colour and only thins what is already there by the stamp's alpha, so a hue
// would not show.
bool isEraser(const engine::BlendFunc& blend) { return blend.src == GL_ZERO && blend.dst == GL_ONE_MINUS_SRC_ALPHA; }

}  // namespace

KQPenHue* KQPenHue::create(const std::string& file) {
    auto* pen = new KQPenHue();
    if (!pen->initWithFile(file)) {
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    return pen;
}

KQPenSprite* KQPenHue::createStampSprite(const std::string& file) {
    SpriteWithHue* sprite = SpriteWithHue::create(file);
    if (!sprite) return nullptr;
    sprite->setHue(0);
    if (engine::Texture2D* texture = sprite->getTexture()) texture->setAntiAliasTexParameters();
    // createPoolSprite reads this pointer without a null check, so a stamp sprite must have been
    // created first.
    _firstHueSprite = sprite;
    return sprite;
}

KQPenSprite* KQPenHue::createPoolSprite() {
    // The first stamp is the first hue sprite: its texture, hue and look.
    SpriteWithHue* copy = SpriteWithHue::createWithTexture(_firstHueSprite->getTexture(), _firstHueSprite->getHue());
    if (copy) copyStampLook(_firstHueSprite, copy);
    return copy;
}

// ---- hue ----

void KQPenHue::applyHue(float degrees) {
    const float radians = degrees / 180.0f * kPi;
    // The template is one of these sprites, so pool sprites made later start with the new hue too.
    for (KQPenSprite* sprite : _sprites)
        if (auto* hue = dynamic_cast<SpriteWithHue*>(sprite)) hue->setHue(radians);
}

void KQPenHue::setPenHue(float degrees) {
    // NaN goes the way of the out-of-range values.
    if (!(degrees > 0 && degrees < 360)) degrees = 0;
    _hueAngle = degrees;
    applyHue(degrees);
}

// The limits themselves belong to neither band: exactly 70 or 275 is refused by both warm and
// cool.
bool KQPenHue::acceptsHue(int type, float c) {
    if (type == PenColorHueTypeWarm) return c < 70 || c > 275;
    if (type == PenColorHueTypeCool) return c > 70 && c < 275;
    return true;
}

void KQPenHue::addPenHue(float step) {
    if (_hueChangeAble == 0 || isEraser(getPenBlendMode())) return;
    const float s = std::isfinite(step) ? wrapDegrees(step) : 0.0f;
    // One full turn of tries at most, either way round the circle (350 is 10 backwards): a
    // step that never lands in the band must not hang.
    const float turn = std::min(s, 360.0f - s);
    // A step of 100 gives ceil(3.6) = 4 tries, and 350 counts as 10 and gives 36. A zero step gets
    // no tries, which also avoids dividing by zero.
    const int tries = turn > 0 ? static_cast<int>(std::ceil(360.0f / turn)) : 0;
    float hue = _hueAngle;
    for (int i = 0; i < tries; ++i) {
        hue += s;
        // Both the hue and the step are below 360, so one subtraction is enough.
        if (hue >= 360) hue -= 360;
        // The band is tested on start plus hue, not on the hue alone. With start 200, a cool pen,
        // hue 70 and step 10, the angles 280 up to 360 and then 0 to 70 are refused and 80 is
        // accepted, so one call moves the hue from 70 to 240.
        if (acceptsHue(_penHueType, wrapDegrees(_startHueAngle + hue))) {
            _hueAngle = hue;
            applyHue(hue);
            return;
        }
    }
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: no hue of the band reached by step %g; hue kept at %g",
                 __func__, static_cast<double>(step), static_cast<double>(_hueAngle));
}

void KQPenHue::setStartHueAngle(float degrees) {
    _startHueAngle = degrees;
    // This replaces any type set earlier, PenColorHueTypeAny included, so a type of one's own has
    // to be set after the start angle.
    _penHueType = degrees >= 70 && degrees <= 275 ? PenColorHueTypeCool : PenColorHueTypeWarm;
}

// ---- drawing ----

void KQPenHue::drawLine(const engine::Vec2& from, const engine::Vec2& to) {
    _stampsOnCanvas = 0;
    beginDraw();
    _drawLine(from, to);
    endDraw();
    // Stamps drawn at once are done with; only queued ones wait for the canvas's pass end.
    if (!KQCanvas::s_useRenderQueueMode) resetBatchIndex();
    // Runs after endDraw, when the count for the line is complete.
    doEventDrawingCallBack();
}

void KQPenHue::stampPlaced(KQPenSprite* sprite) {
    // A pen whose parent is not a KQLayer counts no stamps, and so neither plays the moving sound
    // nor drifts.
    auto* canvas = dynamic_cast<KQLayer*>(getParent());
    if (!canvas || !canvas->getSelfRectInNode().containsPoint(sprite->getPosition())) return;
    ++_stampsOnCanvas;
    if (_playSoundWhenMoving && hasSoundKey(kMovingSoundKey)) Common::sound.play(kMovingSoundKey);
}

void KQPenHue::nearPointStamped() {
    KQUtils::logDebug("_drawHueLine", "--------draw point near-----------");
}

void KQPenHue::doEventDrawingCallBack() {
    // The click timer is asked last, only for a line of five or more stamps with the drift
    // switched on. addPenHue still does nothing while _hueChangeAble is 0, its initial value.
    if (_stampsOnCanvas > 4 && _autoAddHueEachDraw && KQUtils::canClick(kDriftClickKey, 500)) addPenHue(10);
    if (_drawingCallback) _drawingCallback(this);
}

KQPen* KQPenHue::clone() {
    KQPenHue* pen = KQPenHue::create(_fileName);
    if (!pen) return nullptr;
    // The copy starts at hue 0 with no drift and no callback; a caller that wants those must set
    // them again.
    copySettingsTo(pen);
    pen->setPenIndex(_penIndex);
    pen->setPenRotate(getPenRotation());
    return pen;
}
