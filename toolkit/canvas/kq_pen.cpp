/*
 * Draws lines and curves by stamping a small sprite at even distances. The public draw calls open
 * a pass and hand their shape to _drawBezier or _drawLine, which place stamps through
 * _visitSprite, where each gets its colour, turn and size. The last point outlives a single call
 * inside a pass or a continuous line, so joined pieces keep their spacing. A continuous line is
 * begun before its draws and ended after them; in between, stamps go into the separate line target
 * when one is set. Calls to beginDraw and endDraw nest and must balance.
 */
#include "toolkit/canvas/kq_pen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/nodes/render_texture.h"
#include "engine/render/renderer.h"
#include "toolkit/canvas/kq_canvas.h"
#include "toolkit/utils/kq_log.h"

using engine::Color3B;
using engine::Vec2;

namespace {

// Bounds the stamps of one curve: a control polygon of absurd length (or NaN) must not hang.
constexpr double kMaxCurveSteps = 1 << 20;

// Bernstein form of a cubic curve: the four weights add up to 1, with t = 0 giving p0 and t = 1
// giving p3.
Vec2 cubicAt(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, float t) {
    float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Clamped before the cast, because converting a float outside the byte range is undefined.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

KQPen::KQPen() = default;

KQPen::~KQPen() {
    if (_lineTarget) _lineTarget->release();
}

KQPen* KQPen::create(const std::string& file) {
    auto* pen = new KQPen();
    if (!pen->initWithFile(file)) {
        // Not yet handed to the autorelease pool, so it is deleted directly.
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    return pen;
}

bool KQPen::initWithFile(const std::string& file) {
    if (!Node::init()) return false;
    KQPenSprite* stamp = createStampSprite(file);
    if (!stamp) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", "KQPen", "no pen image", file.c_str());
        return false;
    }
    _sprites.pushBack(stamp);
    _fileName = file;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

KQPenSprite* KQPen::createStampSprite(const std::string& file) { return KQPenSprite::create(file); }

// ---- draw steps and passes ----

void KQPen::beginDrawStep() {
    // Only the outermost step forgets the last point; nested ones go on from it. The far-off value
    // is a placeholder that _drawLine replaces while _firstPoint is set.
    if (_drawStepDepth == 0) {
        _lastPoint = Vec2(-99999, -99999);
        _firstPoint = true;
    }
    ++_drawStepDepth;
}

void KQPen::endDrawStep() {
    if (_drawStepDepth > 0) --_drawStepDepth;
}

// Outside a continuous line the line target stays closed and stamps land in whatever target is
// open. The queue mode is set before begin, and endDraw puts it back to true after end.
void KQPen::beginDraw() {
    // Nested passes share one opening of the target: a render texture cannot be begun twice.
    if (_lineTarget && (_lineTargetDepth > 0 || _continuousLine)) {
        if (_lineTargetDepth++ == 0) {
            _lineTarget->setQueueRenderMode(KQCanvas::s_useRenderQueueMode);
            _lineTarget->begin();
        }
    }
    beginDrawStep();
}

void KQPen::endDraw() {
    // Looks at the depth alone, so an opened target is closed even if the continuous line has
    // ended meanwhile.
    if (_lineTargetDepth > 0 && --_lineTargetDepth == 0) {
        _lineTarget->end();
        _lineTarget->setQueueRenderMode(true);
    }
    endDrawStep();
}

// Holding one draw step for the whole stroke makes each later draw a nested one, so the spacing
// carries over from piece to piece. The depth is zeroed first to force a fresh start even after an
// unbalanced step. An auto-rotating pen holds back its first stamp until a direction is known.
void KQPen::beginDrawContinuousLine() {
    _continuousLine = true;
    _pendingFirstStamp = _autoRotate;
    _drawStepDepth = 0;
    beginDrawStep();
}

void KQPen::endDrawContinuousLine() {
    if (_pendingFirstStamp) {
        // A tap with an auto-rotating pen still leaves a mark.
        beginDraw();
        // No move was long enough to give a direction, so a random nearby point supplies one. This
        // has to happen while _continuousLine is still set, or beginDraw would not open the line
        // target.
        Vec2 towards = _lastPoint + Vec2(static_cast<float>(KQUtils::randomInt(10)), static_cast<float>(KQUtils::randomInt(10)));
        _visitSprite(_lastPoint, _lastPoint, towards);
        endDraw();
        _pendingFirstStamp = false;
    }
    _continuousLine = false;
    endDrawStep();
}

// ---- drawing ----

void KQPen::drawLine(const Vec2& from, const Vec2& to) {
    beginDraw();
    _drawLine(from, to);
    endDraw();
}

void KQPen::drawBezier(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3) {
    beginDraw();
    _drawBezier(p0, c1, c2, p3);
    endDraw();
}

// Raises the quadratic curve to the equal cubic one, so both share one drawing path. With x values
// 0, 3 and 6 for p0, c and p2, the two control points get x = 2 and x = 4.
void KQPen::drawQuadraticBezier(const Vec2& p0, const Vec2& c, const Vec2& p2) {
    const double c1x = p0.x + 2.0 / 3.0 * (static_cast<double>(c.x) - p0.x);
    const double c1y = p0.y + 2.0 / 3.0 * (static_cast<double>(c.y) - p0.y);
    const double c2x = c1x + (static_cast<double>(p2.x) - p0.x) / 3.0;
    const double c2y = c1y + (static_cast<double>(p2.y) - p0.y) / 3.0;
    beginDraw();
    _drawBezier(p0, Vec2(static_cast<float>(c1x), static_cast<float>(c1y)),
                Vec2(static_cast<float>(c2x), static_cast<float>(c2y)), p2);
    endDraw();
}

// Puts both control points on a line through p parallel to the one from prev to next, so the curve
// passes p without a kink. The tension is shared out by distance, which gives the nearer neighbour
// the shorter handle. For x values 0, 3 and 12 with tension 0.4, o is 0.1 and r is 0.3, so before
// lies at 1.8 and after at 6.6. A tension of exactly 0 means that it is chosen from the angle at
// p.
void KQPen::computeControlPoint(const Vec2& prev, const Vec2& p, const Vec2& next, float tension, Vec2& before,
                                Vec2& after) {
    double t = tension;
    if (tension == 0) {
        float angle = KQUtils::subDegree(KQUtils::twoPointDegreeNormal(prev, p), KQUtils::twoPointDegreeNormal(next, p));
        if (angle <= 15)
            t = 0;
        else if (angle >= 135)
            t = 1.0 / 3.0;
        else
            t = (angle - 15) / 90.0 * (1.0 / 3.0);
    }
    const double a = std::hypot(static_cast<double>(p.x) - prev.x, static_cast<double>(p.y) - prev.y);
    const double b = std::hypot(static_cast<double>(next.x) - p.x, static_cast<double>(next.y) - p.y);
    // Points on top of each other have no direction to share out.
    const double o = a + b > 0 ? t * a / (a + b) : 0;
    const double r = t - o;
    const double dx = static_cast<double>(prev.x) - next.x;
    const double dy = static_cast<double>(prev.y) - next.y;
    before = Vec2(static_cast<float>(p.x + o * dx), static_cast<float>(p.y + o * dy));
    after = Vec2(static_cast<float>(p.x - r * dx), static_cast<float>(p.y - r * dy));
}

void KQPen::drawSmoothLine(const KQUtils::CcpArray* points, float tension) {
    if (!points || points->empty()) return;
    std::vector<Vec2> p;
    p.reserve(points->size());
    // A null entry counts as the origin.
    for (const Vec2* q : *points) p.push_back(q ? *q : Vec2::ZERO);
    const size_t n = p.size();
    if (n == 1) {
        drawLine(p[0], p[0]);
        return;
    }
    if (n == 2) {
        drawLine(p[0], p[1]);
        return;
    }
    std::vector<Vec2> before(n), after(n);
    // This outer pass makes the segments below nested ones, so their stamps keep even spacing
    // across the joints.
    beginDraw();
    if (p.front() != p.back()) {
        for (size_t k = 1; k + 1 < n; ++k) computeControlPoint(p[k - 1], p[k], p[k + 1], tension, before[k], after[k]);
        // An end point has one neighbour and gets no control point of its own, so its segment is
        // quadratic. Three points give two quadratic segments and no cubic one.
        drawQuadraticBezier(p[0], before[1], p[1]);
        for (size_t k = 1; k + 2 < n; ++k) drawBezier(p[k], after[k], before[k + 1], p[k + 1]);
        drawQuadraticBezier(p[n - 2], after[n - 2], p[n - 1]);
    } else {
        // Closed: the points before the repeated last one form a ring, each with two neighbours.
        const size_t m = n - 1;
        for (size_t k = 0; k < m; ++k)
            computeControlPoint(p[(k + m - 1) % m], p[k], p[(k + 1) % m], tension, before[k], after[k]);
        // At k = m - 1, p[k + 1] is the repeated last point, which closes the ring.
        for (size_t k = 0; k < m; ++k) drawBezier(p[k], after[k], before[(k + 1) % m], p[k + 1]);
    }
    endDraw();
}

// Stamps at multiples of the step, measured from the last point; from matters for the first piece
// only. With step 4, a first piece from 0 to 10 stamps at 0, 4 and 8, and the 2 left over count
// towards the next piece, whose first stamp falls at 12. False means the move was too short and
// changed nothing.
bool KQPen::_drawLine(const Vec2& from, const Vec2& to) {
    Vec2 start = _lastPoint;
    if (_firstPoint) {
        start = from;
        _lastPoint = from;
    }
    const float d = start.distance(to);
    const float s = static_cast<float>(_drawStep);
    if (d < s) {
        if (!_firstPoint) return false;  // short moves add up until they reach a step
        if (!_autoRotate) {
            _visitSprite(to, _lastPoint, to);
            nearPointStamped();
        }
        _lastPoint = to;
    } else {
        // An auto-rotating pen leaves out the start, as no direction was known there; a held-back
        // first stamp is added below once p is known.
        const float first = _firstPoint && !_autoRotate ? 0 : s;
        for (int i = 0;; ++i) {
            const float k = first + static_cast<float>(i) * s;
            // Written as a negation so that a NaN distance ends the loop. At least one step fits
            // into d here, so k / d does not divide by zero.
            if (!(k <= d)) break;
            Vec2 p = start + (to - start) * (k / d);
            if (_pendingFirstStamp) {
                _visitSprite(start, start, p);
                _pendingFirstStamp = false;
            }
            _visitSprite(p, _lastPoint, p);
            _lastPoint = p;
        }
    }
    _firstPoint = false;
    return true;
}

void KQPen::_drawBezier(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3) {
    // The control polygon is never shorter than the curve, so one sample per 4 units of it is
    // dense enough. A length of 40 yields 10 samples at t = 0, 0.1 and so on to 0.9, and the
    // closing call adds p3.
    double length = static_cast<double>(p0.distance(c1)) + c1.distance(c2) + c2.distance(p3);
    // The negated test also catches NaN. NaN and infinity give no samples, only the closing
    // straight piece, while an overlong finite length is capped.
    if (!(length < kMaxCurveSteps * 4)) length = std::isfinite(length) ? kMaxCurveSteps * 4 : 0;
    const int n = static_cast<int>(length) / 4;
    Vec2 previous = p0;
    for (int i = 0; i < n; ++i) {
        Vec2 b = cubicAt(p0, c1, c2, p3, static_cast<float>(i) / static_cast<float>(n));
        if (_drawLine(previous, b)) previous = b;
    }
    _drawLine(previous, p3);
}

// Takes over the first sprite's look, so settings made before the pool grew also reach the new
// stamp.
KQPenSprite* KQPen::createPoolSprite() {
    KQPenSprite* copy = KQPenSprite::createWithTexture(firstSprite()->getTexture());
    if (copy) copyStampLook(firstSprite(), copy);
    return copy;
}

// The position is left out because _visitSprite sets it for each stamp.
void KQPen::copyStampLook(const KQPenSprite* from, KQPenSprite* to) {
    to->setScaleX(from->getScaleX());
    to->setScaleY(from->getScaleY());
    to->setOpacity(from->getOpacity());
    to->setColor(from->getColor());
    to->setRotation(from->getRotation());
    to->setBlendFunc(from->getBlendFunc());
}

// _batchIndex is the last sprite handed out. The pool grows by one when it runs out, and if no
// sprite can be made the first one serves again.
KQPenSprite* KQPen::nextPoolSprite() {
    const size_t next = static_cast<size_t>(_batchIndex + 1);
    if (next >= _sprites.size()) {
        if (KQPenSprite* copy = createPoolSprite()) _sprites.pushBack(copy);
    }
    if (next >= _sprites.size()) return firstSprite();
    _batchIndex = static_cast<int>(next);
    return _sprites.at(next);
}

KQPenSprite* KQPen::nextStampSprite() {
    // Every queued stamp of a pass needs a sprite of its own: the queue keeps its quad.
    return KQCanvas::s_useRenderQueueMode ? nextPoolSprite() : firstSprite();
}

void KQPen::_visitSprite(const Vec2& position, const Vec2& from, const Vec2& to) {
    KQPenSprite* sprite = nextStampSprite();
    sprite->setPosition(position);
    stampPlaced(sprite);
    // Random colour wins over the gradient, and below, random turning wins over turning along the
    // line.
    if (_randomColorEveryPoint)
        sprite->setColor(getPenRandomColor());
    else if (_smoothColorEveryPoint)
        sprite->setColor(getNextSmoothPenColor());
    if (_randomRotate) {
        const long range = _randomRotateRange;
        // A range of 30 gives turns from -29 to 30. A range of 0 or less gives no turn, which also
        // keeps the modulo from dividing by zero.
        sprite->setRotation(range > 0 ? static_cast<float>(range - lrand48() % (2 * range)) : 0.0f);
    } else if (_autoRotate) {
        sprite->setRotation(-KQUtils::radianToDegree(KQUtils::twoPointRadianNormal(to, from)));
    }
    if (_minScale != _maxScale) sprite->setScale(_minScale + engine::RandomHelper::random_0_1() * (_maxScale - _minScale));
    engine::Renderer* renderer = engine::Renderer::getInstance();
    sprite->visit(renderer, renderer->getMatrix(engine::MatrixStack::ModelView), engine::Node::FLAGS_TRANSFORM_DIRTY);
}

// ---- settings ----

void KQPen::setPenSize(float scale) {
    for (KQPenSprite* s : _sprites) s->setScale(scale);
    // Equal limits switch random sizing off, so this call also ends it.
    _minScale = _maxScale = scale;
}

// With random sizes on, the first sprite may still carry the scale of its latest stamp.
float KQPen::getPenSize() const { return firstSprite()->getScaleX(); }

void KQPen::setRandomPenSize(float minScale, float maxScale) {
    _minScale = minScale;
    _maxScale = maxScale;
    if (minScale == maxScale) setPenSize(minScale);
}

void KQPen::setDrawStep(int step) {
    // A step of 0 would keep the loop in _drawLine from ending, so such values are ignored.
    if (step > 0) _drawStep = step;
}

void KQPen::setPenColor(const Color3B& color) {
    for (KQPenSprite* s : _sprites) s->setColor(color);
}

const Color3B& KQPen::getPenColor() const { return firstSprite()->getColor(); }

void KQPen::setPenOpacity(uint8_t opacity) {
    for (KQPenSprite* s : _sprites) s->setOpacity(opacity);
}

uint8_t KQPen::getPenOpacity() const { return firstSprite()->getOpacity(); }

void KQPen::setPenColorArray(const std::vector<Color3B>& colors) { _palette = colors; }

void KQPen::setSmoothPenColorEveryPoint(bool on, int steps) {
    _smoothColorEveryPoint = on;
    // At least 1, as gradientColor divides by it.
    _smoothSteps = std::max(steps, 1);
    if (on) randomSmoothPenColor();
}

void KQPen::randomSmoothPenColor() {
    _smoothIndex = KQUtils::randomInt(static_cast<int>(_palette.size()));
    _smoothStep = KQUtils::randomInt(_smoothSteps);
}

// A step beyond one stretch moves the index on. With 3 colours and 10 steps, index 1 and step 25
// become index 3 and step 5; the index wraps to 0, giving the colour halfway between the first and
// the second.
void KQPen::setSmoothPenColor(int64_t index, int64_t step) {
    if (_palette.empty()) {
        KQUtils::logDebug(__func__, "no palette");
        return;
    }
    const int64_t count = static_cast<int64_t>(_palette.size());
    const int64_t steps = _smoothSteps;
    if (std::llabs(step) > steps) {
        index += step / steps;
        step %= steps;
        if (step <= 0) step += steps;
    }
    // Always inside the palette, also for an index given out of range.
    index %= count;
    if (index < 0) index += count;
    _smoothIndex = static_cast<int>(index);
    _smoothStep = static_cast<int>(step);
    setPenColor(gradientColor(_smoothIndex, _smoothStep));
}

// Needs a palette with at least one colour, which both callers check. The last colour is followed
// by the first, so the gradient runs in a ring. Red 0 towards red 200 at step 5 of 10 gives 100.
Color3B KQPen::gradientColor(int index, int step) const {
    const int count = static_cast<int>(_palette.size());
    index = ((index % count) + count) % count;
    const Color3B& a = _palette[static_cast<size_t>(index)];
    const Color3B& b = _palette[static_cast<size_t>((index + 1) % count)];
    const float f = static_cast<float>(step) / static_cast<float>(_smoothSteps);
    return Color3B(toByte(a.r + f * (b.r - a.r)), toByte(a.g + f * (b.g - a.g)), toByte(a.b + f * (b.b - a.b)));
}

Color3B KQPen::getPenRandomColor() const {
    if (_palette.empty())
        return Color3B(static_cast<uint8_t>(KQUtils::randomInt(256)), static_cast<uint8_t>(KQUtils::randomInt(256)),
                       static_cast<uint8_t>(KQUtils::randomInt(256)));
    return _palette[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(_palette.size())))];
}

// Steps run from 0 to _smoothSteps inclusive, so a palette colour comes up twice in a row: as the
// end of one stretch and as the start of the next.
Color3B KQPen::getNextSmoothPenColor() {
    if (_palette.empty()) return Color3B::WHITE;
    ++_smoothStep;
    if (_smoothStep > _smoothSteps) {
        _smoothStep = 0;
        _smoothIndex = (_smoothIndex + 1) % static_cast<int>(_palette.size());
    }
    return gradientColor(_smoothIndex, _smoothStep);
}

void KQPen::randomPenColor() {
    // In gradient mode only the place in the gradient is drawn anew; the sprites take their colour
    // at the next stamp.
    if (_smoothColorEveryPoint)
        randomSmoothPenColor();
    else
        setPenColor(getPenRandomColor());
}

void KQPen::setPenRotate(float degrees) {
    for (KQPenSprite* s : _sprites) s->setRotation(degrees);
}

float KQPen::getPenRotation() const { return firstSprite()->getRotation(); }

void KQPen::setRandomPenRotate(bool on, int range) {
    _randomRotate = on;
    _randomRotateRange = range;
}

void KQPen::setPenBlendMode(const engine::BlendFunc& blend) {
    for (KQPenSprite* s : _sprites) s->setBlendFunc(blend);
}

const engine::BlendFunc& KQPen::getPenBlendMode() const { return firstSprite()->getBlendFunc(); }

void KQPen::setPenEraserMode(bool on) {
    // Erasing adds nothing of the stamp and scales what is there by 1 - alpha, so an opaque stamp
    // pixel clears it. Switching it off sets premultiplied blending, not the mode used before.
    setPenBlendMode(on ? engine::BlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA} : engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
}

void KQPen::setAntiAliasTexParameters() {
    if (engine::Texture2D* texture = firstSprite()->getTexture()) texture->setAntiAliasTexParameters();
}

float KQPen::getPenTextureSize() const {
    const engine::Size size = firstSprite()->getContentSize();
    // A 32 by 20 stamp at scale 0.5 measures 16.
    return std::max(size.width, size.height) * firstSprite()->getScaleX();
}

void KQPen::setDrawContinuousLineRender(engine::RenderTexture* target) {
    if (target == _lineTarget) return;
    if (_lineTargetDepth > 0) {
        // Closed before it is let go, so the target is not left bound.
        _lineTarget->end();
        _lineTarget->setQueueRenderMode(true);
    }
    // The pen holds its own reference until the target is replaced or the pen is destroyed.
    if (target) target->retain();
    if (_lineTarget) _lineTarget->release();
    _lineTarget = target;
    // An endDraw still due then finds depth 0 and does not end a target that was never begun.
    _lineTargetDepth = 0;
}

void KQPen::backupPenColor() {
    _backupColor = getPenColor();
    _backupSmoothIndex = _smoothIndex;
    _backupSmoothStep = _smoothStep;
}

void KQPen::restorePenColor() {
    // Reaches the whole pool, although the saved colour was read from the first sprite only.
    setPenColor(_backupColor);
    _smoothIndex = _backupSmoothIndex;
    _smoothStep = _backupSmoothStep;
}

KQPen* KQPen::clone() {
    KQPen* pen = KQPen::create(_fileName);
    if (!pen) return nullptr;
    copySettingsTo(pen);
    pen->setRotation(getPenRotation());
    return pen;
}

// The palette and the colouring and turning modes are not carried over; the copy keeps a new pen's
// own.
void KQPen::copySettingsTo(KQPen* pen) const {
    pen->setPenSize(getPenSize());
    // Set after setPenSize, which makes both limits equal.
    pen->_minScale = _minScale;
    pen->_maxScale = _maxScale;
    pen->setPenColor(getPenColor());
    pen->setPenOpacity(getPenOpacity());
    pen->setPenBlendMode(getPenBlendMode());
    pen->setDrawStep(_drawStep);
}
