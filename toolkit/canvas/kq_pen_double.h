#pragma once
// KQPenDouble: a pen with a second pen inside (a child at z order 1); every stroke is drawn
// by both, each into its own continuous-line target, which the canvas lays over each other.
// Main thread only.
#include <string>

#include "toolkit/canvas/kq_pen.h"

class KQPenDouble : public KQPen {
public:
    // A pen of file with the stamp opacity, around an inner pen of innerFile; null when
    // either image does not load.
    static KQPenDouble* create(const std::string& file, uint8_t opacity, const std::string& innerFile);
    bool initWithFiles(const std::string& file, uint8_t opacity, const std::string& innerFile);

    void beginDrawContinuousLine() override;
    void endDrawContinuousLine() override;
    void drawLine(const engine::Vec2& from, const engine::Vec2& to) override;
    void drawBezier(const engine::Vec2& p0, const engine::Vec2& c1, const engine::Vec2& c2,
                    const engine::Vec2& p3) override;
    void drawQuadraticBezier(const engine::Vec2& p0, const engine::Vec2& c, const engine::Vec2& p2) override;
    void setPenSize(float scale) override;
    float getPenSize() const override;
    void setDrawStep(int step) override;
    bool isDoublePen() const override { return true; }

    KQPen* getInnerPen() const { return _innerPen; }
    // The continuous-line targets of this pen and of the inner one.
    void setPenRender(engine::RenderTexture* target, engine::RenderTexture* innerTarget);

private:
    KQPen* _innerPen = nullptr;  // a child
};
