/*
 * Makes one stroke come out twice: the overridden drawing calls and the size and step settings run
 * on this pen through the KQPen base, then go with the same arguments to the pen held as a child.
 * Each pen keeps its own stamp state, so begin, segments and end have to reach both in the same
 * order. The forwarding methods use the inner pen without a null test and so rely on initWithFiles
 * having succeeded.
 */
#include "toolkit/canvas/kq_pen_double.h"

KQPenDouble* KQPenDouble::create(const std::string& file, uint8_t opacity, const std::string& innerFile) {
    auto* pen = new KQPenDouble();
    if (!pen->initWithFiles(file, opacity, innerFile)) {
        delete pen;
        return nullptr;
    }
    pen->autorelease();
    return pen;
}

bool KQPenDouble::initWithFiles(const std::string& file, uint8_t opacity, const std::string& innerFile) {
    if (!initWithFile(file)) return false;
    // Only the outer stamp takes this opacity; the inner pen keeps its own.
    setPenOpacity(opacity);
    _innerPen = KQPen::create(innerFile);
    if (!_innerPen) return false;
    // The child list holds the reference that keeps the plain _innerPen pointer valid.
    addChild(_innerPen, 1);
    return true;
}

void KQPenDouble::beginDrawContinuousLine() {
    KQPen::beginDrawContinuousLine();
    _innerPen->beginDrawContinuousLine();
}

void KQPenDouble::endDrawContinuousLine() {
    KQPen::endDrawContinuousLine();
    _innerPen->endDrawContinuousLine();
}

void KQPenDouble::drawLine(const engine::Vec2& from, const engine::Vec2& to) {
    KQPen::drawLine(from, to);
    _innerPen->drawLine(from, to);
}

void KQPenDouble::drawBezier(const engine::Vec2& p0, const engine::Vec2& c1, const engine::Vec2& c2,
                             const engine::Vec2& p3) {
    KQPen::drawBezier(p0, c1, c2, p3);
    _innerPen->drawBezier(p0, c1, c2, p3);
}

void KQPenDouble::drawQuadraticBezier(const engine::Vec2& p0, const engine::Vec2& c, const engine::Vec2& p2) {
    KQPen::drawQuadraticBezier(p0, c, p2);
    _innerPen->drawQuadraticBezier(p0, c, p2);
}

void KQPenDouble::setPenSize(float scale) {
    KQPen::setPenSize(scale);
    _innerPen->setPenSize(scale);
}

float KQPenDouble::getPenSize() const { return KQPen::getPenSize(); }

void KQPenDouble::setDrawStep(int step) {
    KQPen::setDrawStep(step);
    _innerPen->setDrawStep(step);
}

void KQPenDouble::setPenRender(engine::RenderTexture* target, engine::RenderTexture* innerTarget) {
    setDrawContinuousLineRender(target);
    _innerPen->setDrawContinuousLineRender(innerTarget);
}
