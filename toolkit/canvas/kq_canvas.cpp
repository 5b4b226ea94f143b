/*
 * Lets a pen draw strokes, by touch or by call, into a render texture of the canvas size. A stroke
 * runs from beginContinuousLine through beginDraw and endDraw passes to endContinuousLine. Its
 * pieces land directly in _render or, when kept apart, smoothed or drawn by a double pen, in
 * _lineRender, which is merged into _render at the end unless a touch stroke is to stay apart.
 * Undo holds images of _render taken before each touch stroke. The renderer is flushed wherever a
 * target, texture or pen stamp is about to be reused.
 */
#include "toolkit/canvas/kq_canvas.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"
#include "toolkit/canvas/kq_pen_double.h"
#include "toolkit/utils/kq_log.h"

using engine::Image;
using engine::Renderer;
using engine::RenderTexture;
using engine::Vec2;

// Shared by all canvases. When it is off, endTarget and clearTarget flush the renderer first, so
// that queued and immediate drawing keep their order.
bool KQCanvas::s_useRenderQueueMode = true;

namespace {

// Moves shorter than this are ignored while smoothing.
constexpr float kSmoothMinMove = 5;

void noteCount(const char* func, const char* message, int count) {
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", func, message, count);
}

// Draws a node as if it had no parent, under the current model-view matrix. The dirty flag makes
// it work out its transform again instead of using one from an earlier visit.
void visitAsRoot(engine::Node* node) {
    Renderer* renderer = Renderer::getInstance();
    node->visit(renderer, renderer->getMatrix(engine::MatrixStack::ModelView), engine::Node::FLAGS_TRANSFORM_DIRTY);
}

void beginTarget(RenderTexture* target) {
    target->setQueueRenderMode(KQCanvas::s_useRenderQueueMode);
    target->begin();
}

void endTarget(RenderTexture* target) {
    // Drawing at once: what nodes queued meanwhile must land before the target closes.
    if (!target->isQueueRenderMode()) Renderer::getInstance()->render();
    target->end();
    // Targets are left in queue mode between passes, whatever mode the pass itself used.
    target->setQueueRenderMode(true);
}

// Point lists are made on first use and belong to the canvas, whose destructor releases them.
KQUtils::CcpArray* ensureList(KQUtils::CcpArray*& list) {
    if (!list) list = new KQUtils::CcpArray();
    return list;
}

}  // namespace

KQCanvas::KQCanvas() { setTouchSwallowsTouches(true); }

KQCanvas::~KQCanvas() {
    releaseUndoTextures();
    KQUtils::releaseCcpArray(_touchPoints);
    KQUtils::releaseCcpArray(_keyPoints);
}

KQCanvas* KQCanvas::create(float width, float height) {
    auto* canvas = new KQCanvas();
    if (!canvas->init()) {
        delete canvas;
        return nullptr;
    }
    canvas->autorelease();
    canvas->setCanvasSize(static_cast<int>(width), static_cast<int>(height));
    // A canvas without a picture is not handed out. It is already in the autorelease pool, so it
    // must not be deleted here.
    return canvas->_render ? canvas : nullptr;
}

bool KQCanvas::init() {
    if (!KQLayer::init()) return false;
    KQUtils::randomize();
    return true;
}

// ---- size and targets ----

void KQCanvas::setCanvasSize(int width, int height) {
    // The same size is skipped only if there is a picture, so a failed attempt can be repeated
    // with the same numbers.
    if (width == _width && height == _height && _render) return;
    _width = width;
    _height = height;
    _touchRect = engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    setContentSize(engine::Size(static_cast<float>(width), static_cast<float>(height)));
    recreateRender(true);
    // undo() refuses snapshots of another size, so the old ones are useless after a resize.
    if (isUndoAble()) clearUndo(true);
}

engine::Size KQCanvas::getCanvasSize() const {
    return engine::Size(static_cast<float>(_width), static_cast<float>(_height));
}

engine::Sprite* KQCanvas::getCanvasSprite() const { return _render ? _render->getSprite() : nullptr; }

void KQCanvas::clearTarget(RenderTexture* target, float r, float g, float b, float a) {
    if (!target) return;
    // An immediate clear would overtake drawing that is still queued, so that goes out first.
    if (!s_useRenderQueueMode) Renderer::getInstance()->render();
    target->setQueueRenderMode(s_useRenderQueueMode);
    target->clear(r, g, b, a);
    target->setQueueRenderMode(true);
}

RenderTexture* KQCanvas::_createRender() {
    RenderTexture* target = RenderTexture::create(_width, _height, engine::Texture2D::PixelFormat::RGBA8888);
    if (!target) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d x %d", "KQCanvas", "cannot make a render target",
                     _width, _height);
        return nullptr;
    }
    target->getTexture()->setAntiAliasTexParameters();
    // Starts transparent, so a merge adds only what was really drawn.
    clearTarget(target, 0, 0, 0, 0);
    target->setIgnoreAnchorPointForPosition(false);
    target->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Integer halves: a width of 101 gives 50.
    target->setPosition(static_cast<float>(_width / 2), static_cast<float>(_height / 2));
    return target;
}

// The target becomes a hidden child, so the node tree owns it and the member only points to it. If
// it cannot be made, the member stays null and the next call tries again.
RenderTexture* KQCanvas::ensureTarget(RenderTexture*& target, int z) {
    if (!target) {
        target = _createRender();
        if (!target) return nullptr;
        target->setVisible(false);
        addChild(target, z);
    }
    return target;
}

void KQCanvas::dropTarget(RenderTexture*& target) {
    if (!target) return;
    // Removing the child can free it, so the caller's pointer is cleared together with it.
    removeChild(target, true);
    target = nullptr;
}

void KQCanvas::recreateRender(bool flip) {
    engine::RefPtr<engine::Texture2D> old;
    if (_render) {
        // Keeps the texture alive after its render target is dropped, because the old picture is
        // still to be copied.
        old = _render->getTexture();
        dropTarget(_render);
    }
    _render = _createRender();
    if (_render) addChild(_render, 0);
    if (old && _render) {
        // Render textures hold their rows upside down: flipped, the old picture lands upright.
        engine::Sprite* copy = engine::Sprite::createWithTexture(old);
        copy->setPosition(static_cast<float>(_width / 2), static_cast<float>(_height / 2));
        if (flip) copy->setScaleY(-1);
        beginTarget(_render);
        visitAsRoot(copy);
        endTarget(_render);
        // Drawn now, while old still holds the texture that the queued commands read.
        Renderer::getInstance()->render();
    }
    // Made again empty and hidden; unlike the picture, its content is not carried over.
    if (_lineRender) {
        dropTarget(_lineRender);
        ensureTarget(_lineRender, 10);
    }
    // The pen targets are made again, at the new size, by the next stroke that needs them.
    if (auto* doublePen = dynamic_cast<KQPenDouble*>(_pen)) doublePen->setPenRender(nullptr, nullptr);
    dropTarget(_penRender);
    dropTarget(_innerPenRender);
}

// ---- the pen ----

void KQCanvas::setPen(KQPen* pen) {
    // Setting the current pen again would otherwise remove it from the canvas, and could free it,
    // before it is added back.
    if (pen == _pen) return;
    if (_pen) removeChild(_pen, true);
    _pen = pen;
    if (_pen) addChild(_pen, 100);
}

void KQCanvas::drawLine(const Vec2& from, const Vec2& to) {
    // The drawing calls do not open a pass; the caller puts beginDraw and endDraw around them, as
    // doTouchMoved does.
    if (_pen) _pen->drawLine(from, to);
}

void KQCanvas::drawPoint(const Vec2& point) { drawLine(point, point); }

void KQCanvas::drawBezier(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3) {
    if (_pen) _pen->drawBezier(p0, c1, c2, p3);
}

void KQCanvas::drawSmoothLine(const KQUtils::CcpArray* points, float tension) {
    if (_pen) _pen->drawSmoothLine(points, tension);
}

bool KQCanvas::isDoublePenLine() const { return _pen && _pen->isDoublePen() && _pen->isDrawContinuousLine(); }

KQPen* KQCanvas::innerPen() const {
    auto* doublePen = dynamic_cast<KQPenDouble*>(_pen);
    return doublePen ? doublePen->getInnerPen() : nullptr;
}

// ---- passes ----

void KQCanvas::finishPass() {
    // The flush comes before the reset: queued commands may still use the pooled stamps that the
    // next pass takes from the start again.
    Renderer::getInstance()->render();
    if (_pen) _pen->resetBatchIndex();
    // The inner pen of a double pen stamps from a pool of its own.
    if (KQPen* inner = innerPen()) inner->resetBatchIndex();
}

void KQCanvas::beginDraw() {
    // An open pass stays as it is: a second beginDraw has no effect, and the first endDraw closes
    // the pass.
    if (!_pen || _passTarget) return;
    // A double pen holds its own two targets, given to it by beginContinuousLine, so none is
    // opened here. _passTarget only marks the pass as open until endDraw puts the two together.
    if (isDoublePenLine() && _penRender && _innerPenRender && _lineRender) {
        _penRender->setVisible(true);
        _innerPenRender->setVisible(true);
        _passTarget = _lineRender;
        _passComposite = true;
        return;
    }
    // Without a running continuous line, drawing goes straight into the picture even when strokes
    // are kept apart or smoothed.
    const bool stroke = (_keepApart || _smooth) && _pen->isDrawContinuousLine() && _lineRender;
    _passTarget = stroke ? _lineRender : _render;
    if (_passTarget) beginTarget(_passTarget);
}

void KQCanvas::endDraw() {
    if (!_passTarget) return;
    if (_passComposite) {
        _lineRender->setQueueRenderMode(s_useRenderQueueMode);
        // Composed from nothing on each pass: the two pen targets hold the whole stroke so far,
        // and drawing the inner one last keeps it on top along the full length.
        _lineRender->beginWithClear(0, 0, 0, 0);
        visitAsRoot(_penRender);
        visitAsRoot(_innerPenRender);
        endTarget(_lineRender);
        // Hidden again, or the normal scene visit would show them on top of the composed stroke.
        _penRender->setVisible(false);
        _innerPenRender->setVisible(false);
    } else {
        endTarget(_passTarget);
    }
    _passTarget = nullptr;
    _passComposite = false;
    // In queue mode endTarget has only recorded the drawing, so it is carried out here before the
    // pen reuses its stamps.
    if (s_useRenderQueueMode) finishPass();
}

void KQCanvas::beginDrawWithClear(float r, float g, float b, float a) {
    clear(r, g, b, a);
    beginDraw();
}

void KQCanvas::beginRenderVisit() {
    // Whatever the caller visits from here to endRenderVisit lands in the picture, independent of
    // the stroke targets.
    if (_render) beginTarget(_render);
}

void KQCanvas::endRenderVisit(bool) {
    if (!_render) return;
    endTarget(_render);
    Renderer::getInstance()->render();
}

void KQCanvas::drawSprite(engine::Sprite* sprite, const Vec2& position) {
    if (!sprite || !_render) return;
    // The sprite keeps this position afterwards. The flush below completes the drawing before the
    // return, so the same sprite can be moved and drawn again.
    sprite->setPosition(position);
    beginTarget(_render);
    visitAsRoot(sprite);
    endTarget(_render);
    Renderer::getInstance()->render();
}

void KQCanvas::clear(float r, float g, float b, float a) { clearTarget(_render, r, g, b, a); }

void KQCanvas::clearWithRandomColor() {
    if (!_backgroundPalette.empty()) {
        const engine::Color3B& c =
            _backgroundPalette[static_cast<size_t>(KQUtils::randomInt(static_cast<int>(_backgroundPalette.size())))];
        clear(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
        return;
    }
    const float unit = 1.0f / 2147483648.0f;  // lrand48 gives 31 bits
    clear(static_cast<float>(lrand48()) * unit, static_cast<float>(lrand48()) * unit, static_cast<float>(lrand48()) * unit, 1);
}

// ---- strokes ----

void KQCanvas::beginContinuousLine(bool touchDriven) {
    if (!_pen) return;
    const bool doublePen = _pen->isDoublePen();
    if (auto* pens = dynamic_cast<KQPenDouble*>(_pen)) {
        ensureTarget(_penRender, 98);
        ensureTarget(_innerPenRender, 99);
        // What the previous stroke left here would otherwise be composed into the new one by
        // endDraw.
        clearTarget(_penRender, 0, 0, 0, 0);
        clearTarget(_innerPenRender, 0, 0, 0, 0);
        pens->setPenRender(_penRender, _innerPenRender);
    }
    // A plain touch stroke needs no layer of its own and goes directly into the picture.
    if (doublePen || !touchDriven || _keepApart || _smooth) {
        if (ensureTarget(_lineRender, 10)) {
            clearTarget(_lineRender, 0, 0, 0, 0);
            // Being visible also marks the stroke as using this target; endContinuousLine reads it
            // back.
            _lineRender->setVisible(true);
        }
    }
    _pen->beginDrawContinuousLine();
}

void KQCanvas::endContinuousLine(bool touchDriven) {
    if (!_pen) return;
    // An auto-rotating pen may put down one last stamp as its line ends.
    auto endPenLine = [this] {
        if (_pen->isPenAutoRotate()) {
            beginDraw();
            _pen->endDrawContinuousLine();
            endDraw();
        } else {
            _pen->endDrawContinuousLine();
        }
    };
    const bool usedStrokeTarget = _lineRender && _lineRender->isVisible();
    if (usedStrokeTarget && touchDriven && _smooth && !_keepApart) {
        // The stroke is drawn again through its key points.
        _pen->restorePenColor();
        KQUtils::clearCcpArray(ensureList(_keyPoints));
        computeBezierCurveKeyPoint(_touchPoints, _keyPoints);
        // The live line is closed and a new one begun, so the pen starts afresh. The targets are
        // cleared only after that, which also wipes any stamp the closing put down.
        endPenLine();
        _pen->beginDrawContinuousLine();
        if (_pen->isDoublePen()) {
            clearTarget(_penRender, 0, 0, 0, 0);
            clearTarget(_innerPenRender, 0, 0, 0, 0);
        }
        clearTarget(_lineRender, 0, 0, 0, 0);
        beginDraw();
        drawSmoothLine(_keyPoints, 0);
        endDraw();
    }
    // Ended before the merge, so a last stamp in the stroke target is merged too.
    endPenLine();
    if (usedStrokeTarget) {
        // A touch stroke that is kept apart is not merged. It remains in the hidden stroke target
        // until a later stroke clears it.
        if (!(touchDriven && _keepApart) && _render) {
            beginTarget(_render);
            visitAsRoot(_lineRender);
            endTarget(_render);
            Renderer::getInstance()->render();
        }
        // Hidden only after the merge, because visiting an invisible node draws nothing.
        _lineRender->setVisible(false);
    }
    // The targets stay for the next stroke, which hands them to the pen again.
    if (auto* pens = dynamic_cast<KQPenDouble*>(_pen)) pens->setPenRender(nullptr, nullptr);
}

// ---- touch drawing ----

void KQCanvas::setTouchDrawEnabled(bool enabled, bool keepApart, bool smooth, bool ignoreMoves) {
    _touchDrawEnabled = enabled;
    _keepApart = keepApart;
    _smooth = smooth;
    _ignoreMoves = ignoreMoves;
}

void KQCanvas::setTouchDrawOffset(const Vec2& offset, bool inNodeSpace) {
    _touchDrawOffset = offset;
    _offsetInNodeSpace = inNodeSpace;
}

Vec2 KQCanvas::getTouchDrawPoint(engine::Touch* touch) {
    // An offset in node space is added after the conversion, otherwise before it. On a canvas
    // scaled by 2, an offset of 20 shifts the point by 20 canvas units in the first case and by 10
    // in the second.
    Vec2 p = _offsetInNodeSpace ? convertTouchToNodeSpace(touch) + _touchDrawOffset
                                : convertToNodeSpace(touch->getLocation() + _touchDrawOffset);
    // Mirrors the point: with a height of 600, y 100 becomes 500.
    if (_flipY) p.y = static_cast<float>(_height) - p.y;
    return p;
}

void KQCanvas::doTouchBegan(engine::Touch* touch) {
    if (!_pen || !touch) return;
    _touchDrawing = true;
    const Vec2 p = getTouchDrawPoint(touch);
    if (_onTouchDrawBegan) _onTouchDrawBegan(this, touch);
    // Taken before the first point is drawn, so undo brings back the picture without this stroke.
    if (_undo) pushUndo();
    _lastTouchPoint = p;
    if (_smooth) {
        KQUtils::clearCcpArray(ensureList(_touchPoints));
        KQUtils::clearCcpArray(ensureList(_keyPoints));
        _touchPoints->push_back(new Vec2(p));
        _pen->backupPenColor();
    }
    beginContinuousLine(true);
    beginDraw();
    // A tap without a move still leaves a dot.
    drawPoint(p);
    endDraw();
    if (_onTouchDrawBeganAfter) _onTouchDrawBeganAfter(this, touch);
}

void KQCanvas::doTouchMoved(engine::Touch* touch) {
    if (!_pen || _ignoreMoves || !touch) return;
    const Vec2 p = getTouchDrawPoint(touch);
    if (_smooth) {
        // A skipped move leaves _lastTouchPoint alone, so slow movement adds up: at 2, 4 and 6
        // units from the last point, only the third draws, and it covers the whole distance.
        // Points that pass are also recorded for the redraw in endContinuousLine.
        if (p.distance(_lastTouchPoint) < kSmoothMinMove) return;
        ensureList(_touchPoints)->push_back(new Vec2(p));
    }
    beginDraw();
    drawLine(_lastTouchPoint, p);
    endDraw();
    _lastTouchPoint = p;
    if (_onTouchDrawing) _onTouchDrawing(this, touch);
}

void KQCanvas::doTouchEnded(engine::Touch* touch) {
    if (_pen && _touchDrawing) {
        endContinuousLine(true);
        if (_onTouchDrawEnd) _onTouchDrawEnd(this, touch);
    }
    // Cleared whatever happened meanwhile, or the canvas would refuse every later touch.
    _touchDrawing = false;
}

bool KQCanvas::touchBegan(engine::Touch* touch, engine::Event* event) {
    // One stroke at a time: a second finger is refused while the first one draws.
    if (!touch || !_touchDrawEnabled || !isEnabled() || _touchDrawing) return false;
    // Tests the point that would be drawn, with offset and flip applied, not the bare finger
    // position.
    if (!_drawOutside && !_touchRect.containsPoint(getTouchDrawPoint(touch))) return false;
    KQLayer::touchBegan(touch, event);
    doTouchBegan(touch);
    return true;
}

void KQCanvas::touchMoved(engine::Touch* touch, engine::Event* event) {
    KQLayer::touchMoved(touch, event);
    if (_touchDrawEnabled) doTouchMoved(touch);
}

void KQCanvas::touchEnded(engine::Touch* touch, engine::Event* event) {
    KQLayer::touchEnded(touch, event);
    // A stroke begun before touch drawing was turned off still ends.
    if (_touchDrawEnabled || _touchDrawing) doTouchEnded(touch);
}

// Thins the recorded points to both ends and one corner for each bend, appending to keyPoints.
// Each point's direction from the anchor is compared with that of the first point in the run; a
// change of more than 5 degrees, after a path longer than 10, closes the run. For (0,0), (10,0),
// (20,0), (20,10), (20,20) the fourth point is about 27 degrees off, the corner (20,0) is found,
// and the result is (0,0), (20,0), (20,20).
void KQCanvas::computeBezierCurveKeyPoint(const KQUtils::CcpArray* points, KQUtils::CcpArray* keyPoints) {
    if (!points || !keyPoints) return;
    const size_t n = points->size();
    auto at = [&](size_t i) { return (*points)[i] ? *(*points)[i] : Vec2::ZERO; };
    if (n <= 2) {
        for (size_t i = 0; i < n; ++i) keyPoints->push_back(new Vec2(at(i)));
        return;
    }
    keyPoints->push_back(new Vec2(at(0)));
    Vec2 anchor = at(0);
    float runLength = 0;
    bool runStarted = false;
    size_t runStart = 0;
    float runDirection = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        runLength += at(i - 1).distance(at(i));
        const float direction = KQUtils::twoPointDegreeNormal(at(i), anchor);
        if (!runStarted) {
            // The first point after an anchor only sets the reference direction.
            runStarted = true;
            runStart = i;
            runDirection = direction;
            continue;
        }
        if (KQUtils::subDegree(direction, runDirection) > 5 && runLength > 10) {
            // The run's key point is its sharpest corner.
            float best = 999;
            // Used as it is when the run has only two points, since the loop below then has no
            // corner to measure.
            size_t key = i;
            for (size_t j = runStart; j + 2 <= i; ++j) {
                // Both directions are measured against point j + 1, so a straight stretch gives
                // opposite directions and a sharp turn gives close ones. The smallest difference
                // wins.
                float angle = KQUtils::subDegree(KQUtils::twoPointDegreeNormal(at(j), at(j + 1)),
                                                 KQUtils::twoPointDegreeNormal(at(j + 2), at(j + 1)));
                if (angle < best) {
                    best = angle;
                    key = j + 1;
                }
            }
            keyPoints->push_back(new Vec2(at(key)));
            // The next run is measured from the point that closed this one, not from the corner
            // just stored.
            anchor = at(i);
            runStarted = false;
            runLength = 0;
        }
    }
    // The end point is kept in any case, so the redrawn line reaches the last recorded point.
    keyPoints->push_back(new Vec2(at(n - 1)));
}

// ---- undo ----

void KQCanvas::setEnableUndo(bool on, int limit, engine::Vector<Image>* images) {
    if (!on) {
        releaseUndoTextures();
    } else if (images) {
        releaseUndoTextures();
        // The images are moved over; the vector object itself stays with the caller.
        _undo = new engine::Vector<Image>(std::move(*images));
    } else if (_undo) {
        // Undo was already on: the snapshots go, but no change event is sent.
        _undo->clear();
    } else {
        _undo = new engine::Vector<Image>();
        // A limit below 1 counts as 1 here; a negative one would turn into a huge size_t.
        _undo->raw().reserve(static_cast<size_t>(std::max(limit, 1)));
    }
    _undoLimit = limit;
}

void KQCanvas::clearUndo(bool notify) {
    if (_undo) _undo->clear();
    if (notify) doEventUndoChanged(CanvasUndoTypeClear);
}

void KQCanvas::releaseUndoTextures() {
    delete _undo;
    _undo = nullptr;
}

void KQCanvas::pushUndo() {
    if (!_undo) return;
    // A limit below 1 still keeps the latest snapshot.
    const size_t limit = static_cast<size_t>(std::max(_undoLimit, 1));
    bool dropped = false;
    // Makes room before adding: with a limit of 3 and 3 stored, the oldest goes and the new one
    // makes 3 again. It loops because a list handed to setEnableUndo may hold more than the limit.
    while (_undo->size() >= limit) {
        _undo->erase(0);
        dropped = true;
        noteCount("pushUndo", "pop first:", getUndoSize());
    }
    Image* image = _render ? _render->newImage(false) : nullptr;
    if (!image) {
        KQUtils::logDebug("pushUndo", "get render image failed.");
        return;
    }
    _undo->pushBack(image);
    // The vector holds its own reference, so the one that came with newImage is given up here.
    image->release();
    doEventUndoChanged(dropped ? CanvasUndoTypePushDropFirst : CanvasUndoTypePush);
    noteCount("pushUndo", "push undo:", getUndoSize());
}

bool KQCanvas::undo() {
    if (!isUndoAble()) return false;
    noteCount("undo", "undo:", getUndoSize());
    Image* top = _undo->back();
    // Four bytes per pixel are needed: a 100 x 50 canvas takes 20000 bytes.
    const bool fits = _render && top->getWidth() == _width && top->getHeight() == _height &&
                      top->getDataLen() >= static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4;
    if (!fits || !_render->getTexture()->kq_replaceTextureFromImage(top)) {
        KQUtils::logDebug("undo", "snapshot does not fit the picture");
        // A snapshot that cannot be used is removed as well, or it would block every later undo.
        _undo->erase(_undo->size() - 1);
        return false;
    }
    _render->getTexture()->setAntiAliasTexParameters();
    _render->kq_renderTextureChanged();
    // top is borrowed from the list, so it is erased only after the texture has taken its pixels.
    _undo->erase(_undo->size() - 1);
    doEventUndoChanged(CanvasUndoTypeUndo);
    return true;
}

void KQCanvas::doEventUndoChanged(CanvasUndoType type) {
    if (_onUndoChanged) _onUndoChanged(this, type);
}

// ---- images ----

Image* KQCanvas::getCanvasImageNew() { return _render ? _render->newImage(true) : nullptr; }

bool KQCanvas::readCanvasImage(Image* image) {
    if (!_render || !image || image->getWidth() != _width || image->getHeight() != _height) {
        KQUtils::logDebug(__func__, "the image must have the canvas size");
        return false;
    }
    return _render->readImage(image);
}

// ---- copies ----

void KQCanvas::cloneTo(KQCanvas* other) {
    if (!other || other == this) return;
    if (_render && other->_render) {
        other->clear(0, 0, 0, 0);
        // Centred at its own size, not stretched: a larger canvas keeps a transparent margin, and
        // a smaller one cuts the edges off.
        engine::Sprite* copy = engine::Sprite::createWithTexture(_render->getTexture());
        copy->setFlippedY(true);
        copy->setPosition(static_cast<float>(other->_width / 2), static_cast<float>(other->_height / 2));
        beginTarget(other->_render);
        visitAsRoot(copy);
        endTarget(other->_render);
        Renderer::getInstance()->render();
    }
    // The other canvas needs a pen of its own, as a node has only one parent. Without a pen here,
    // the other canvas loses the one it had.
    other->setPen(_pen ? _pen->clone() : nullptr);
}

KQBase* KQCanvas::clone(bool withTouch, bool withPlainNodes) {
    auto* copy = new KQCanvas();
    if (!copy->init()) {
        delete copy;
        return nullptr;
    }
    copy->autorelease();
    // Makes the picture that cloneTo draws into, so it has to come first.
    copy->setCanvasSize(_width, _height);
    copy->setIgnoreAnchorPointForPosition(_ignoreAnchorPointForPosition);
    copyProperties(this, copy, withTouch);
    cloneTo(copy);
    copy->setTouchDrawEnabled(_touchDrawEnabled, _keepApart, _smooth, _ignoreMoves);
    copy->setTouchDrawOffset(_touchDrawOffset, true);
    copy->_flipY = _flipY;
    copy->_drawOutside = _drawOutside;
    // Copied after setCanvasSize, which set the area to the whole canvas.
    copy->_touchRect = _touchRect;
    // The history is not copied: the copy starts with an empty list and the same limit.
    copy->setEnableUndo(_undo != nullptr, _undoLimit);
    copy->_undoLimit = _undoLimit;
    if (withTouch) {
        // Each callback is passed the canvas it is called for, so the same ones can serve the
        // copy.
        copy->_onTouchDrawBegan = _onTouchDrawBegan;
        copy->_onTouchDrawBeganAfter = _onTouchDrawBeganAfter;
        copy->_onTouchDrawEnd = _onTouchDrawEnd;
        copy->_onTouchDrawing = _onTouchDrawing;
        copy->_onUndoChanged = _onUndoChanged;
    }
    cloneSubNodes(this, copy, withTouch, withPlainNodes);
    return copy;
}

// ---- engine steps ----

void KQCanvas::onEnter() {
    KQLayer::onEnter();
    // The listener exists only between onEnter and onExit.
    addTouchEventListener(true, false);
}

void KQCanvas::onExit() {
    // The listener goes, so the end of a running stroke would never come.
    if (_touchDrawing) {
        // The stroke is finished and merged as usual, but _onTouchDrawEnd is not called on this
        // path.
        endContinuousLine(true);
        _touchDrawing = false;
    }
    removeTouchEventListener();
    KQLayer::onExit();
}
