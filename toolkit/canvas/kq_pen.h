#pragma once
// KQPen: a pen that stamps one small image again and again along a path (straight
// segments, cubic and quadratic Bezier curves, smoothed polylines) into whatever render
// target is open, normally the drawing canvas. Stamps may take their colour from a palette
// (at random, or as a smooth gradient through it), turn along the stroke or at random, vary
// their size at random, and erase instead of paint.
//
// Between beginDrawContinuousLine and endDrawContinuousLine every segment continues from the
// last stamp, so one stroke is stamped evenly whatever its pieces. The pen node itself draws
// nothing. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/render/types.h"
#include "engine/scene/node.h"
#include "toolkit/canvas/kq_pen_sprite.h"
#include "toolkit/utils/kq_utils.h"

namespace engine {
class RenderTexture;
}

class KQPen : public engine::Node {
public:
    KQPen();
    ~KQPen() override;
    // Null (with a log line) when the pen image does not load.
    static KQPen* create(const std::string& file);
    virtual bool initWithFile(const std::string& file);

    // ---- drawing (virtual slots 1-6) ----
    virtual void beginDrawContinuousLine();
    virtual void endDrawContinuousLine();
    virtual void drawLine(const engine::Vec2& from, const engine::Vec2& to);
    virtual void drawBezier(const engine::Vec2& p0, const engine::Vec2& c1, const engine::Vec2& c2,
                            const engine::Vec2& p3);
    virtual void drawQuadraticBezier(const engine::Vec2& p0, const engine::Vec2& c, const engine::Vec2& p2);
    // Through the points with curves whose control points come from the neighbours; tension 0
    // takes it from the angle at each point. A list whose first point equals its last is closed.
    virtual void drawSmoothLine(const KQUtils::CcpArray* points, float tension);

    // ---- settings (virtual slots 7-14) ----
    // Every stamp's scale, and both the smallest and largest random scale.
    virtual void setPenSize(float scale);
    virtual float getPenSize() const;
    // With smooth colour a random place in the gradient, otherwise a random palette colour.
    virtual void randomPenColor();
    // Units between two stamps; ignored unless above 0.
    virtual void setDrawStep(int step);
    virtual bool isDoublePen() const { return false; }
    // A new auto-released pen of the same image, size, scales, colour, opacity, blend
    // function and step (not the palette, the colour and rotation modes or the target).
    virtual KQPen* clone();
    // Saves the pen colour and the gradient's place; restorePenColor puts them back.
    virtual void backupPenColor();
    virtual void restorePenColor();

    // ---- more settings ----
    void setRandomPenSize(float minScale, float maxScale);
    float getMinPenSize() const { return _minScale; }
    float getMaxPenSize() const { return _maxScale; }
    int getDrawStep() const { return _drawStep; }
    void setPenColor(const engine::Color3B& color);
    const engine::Color3B& getPenColor() const;
    void setPenOpacity(uint8_t opacity);
    uint8_t getPenOpacity() const;
    void setPenColorArray(const std::vector<engine::Color3B>& colors);
    const std::vector<engine::Color3B>& getPenColorArray() const { return _palette; }
    void setRandomPenColorEveryPoint(bool on) { _randomColorEveryPoint = on; }
    bool isRandomPenColorEveryPoint() const { return _randomColorEveryPoint; }
    // steps below 1 count as 1. When on, starts at a random place of the gradient.
    void setSmoothPenColorEveryPoint(bool on, int steps);
    bool isSmoothPenColorEveryPoint() const { return _smoothColorEveryPoint; }
    // Moves the gradient to palette entry index, step steps on (wrapped into the palette),
    // and takes its colour. Ignored with an empty palette.
    void setSmoothPenColor(int64_t index, int64_t step);
    int getSmoothPenColorIndex() const { return _smoothIndex; }
    int getSmoothPenColorStep() const { return _smoothStep; }
    // A palette colour chosen uniformly; a random colour without a palette.
    engine::Color3B getPenRandomColor() const;
    // The gradient's next colour (white without a palette).
    engine::Color3B getNextSmoothPenColor();
    void setPenRotate(float degrees);
    float getPenRotation() const;
    // Stamps turn by a random whole angle from -(range - 1) to range degrees.
    void setRandomPenRotate(bool on, int range);
    bool isRandomPenRotate() const { return _randomRotate; }
    // Stamps turn with the stroke's direction.
    void setPenAutoRotate(bool on) { _autoRotate = on; }
    bool isPenAutoRotate() const { return _autoRotate; }
    void setPenBlendMode(const engine::BlendFunc& blend);
    const engine::BlendFunc& getPenBlendMode() const;
    // On: stamps remove paint where they land; off: they paint (premultiplied).
    void setPenEraserMode(bool on);
    void setAntiAliasTexParameters();
    // The larger side of the stamp times its scale.
    float getPenTextureSize() const;
    const std::string& getPenImageFileName() const { return _fileName; }
    // The target each stroke of this pen is drawn into while it is a continuous line.
    void setDrawContinuousLineRender(engine::RenderTexture* target);
    engine::RenderTexture* getDrawContinuousLineRender() const { return _lineTarget; }
    bool isDrawContinuousLine() const { return _continuousLine; }
    // The canvas calls it after each pass: queued stamps are re-used from the pool's start.
    void resetBatchIndex() { _batchIndex = -1; }

    // Opens the continuous-line target (when set and drawing a line) and a draw step.
    void beginDraw();
    void endDraw();

    // The control points before and after p on a smoothed polyline through prev, p, next.
    static void computeControlPoint(const engine::Vec2& prev, const engine::Vec2& p, const engine::Vec2& next,
                                    float tension, engine::Vec2& before, engine::Vec2& after);
    // The stamp sprites: the pen's own first, then the queued-mode pool.
    const engine::Vector<KQPenSprite>& getStampSprites() const { return _sprites; }

protected:
    // ---- what a pen of another stamp kind changes ----
    // The pen's own stamp sprite, made from its image; null when the image does not load.
    virtual KQPenSprite* createStampSprite(const std::string& file);
    // A new pool sprite over the first stamp's texture with its look; null when it cannot be made.
    virtual KQPenSprite* createPoolSprite();
    // The sprite the next stamp is drawn with: the pool's next one while stamps queue.
    virtual KQPenSprite* nextStampSprite();
    // A stamp was placed, before its colour, turn and size are set.
    virtual void stampPlaced(KQPenSprite*) {}
    // A segment shorter than the step put down its one stamp.
    virtual void nearPointStamped() {}
    // The next sprite of the pool (grown by one when it runs out), or the first stamp.
    KQPenSprite* nextPoolSprite();
    // Scale, opacity, colour, rotation and blend function of one stamp onto another.
    static void copyStampLook(const KQPenSprite* from, KQPenSprite* to);
    // Size, random scales, colour, opacity, blend function and step onto another pen.
    void copySettingsTo(KQPen* pen) const;

    void beginDrawStep();
    void endDrawStep();
    // One segment from the last stamp (or from from, at a stroke's start); true when it stamped.
    bool _drawLine(const engine::Vec2& from, const engine::Vec2& to);
    void _drawBezier(const engine::Vec2& p0, const engine::Vec2& c1, const engine::Vec2& c2, const engine::Vec2& p3);
    // One stamp at position, turned along from -> to when auto-rotating.
    void _visitSprite(const engine::Vec2& position, const engine::Vec2& from, const engine::Vec2& to);
    void randomSmoothPenColor();
    engine::Color3B gradientColor(int index, int step) const;
    KQPenSprite* firstSprite() const { return _sprites.front(); }

    std::string _fileName;
    engine::Vector<KQPenSprite> _sprites;
    int _batchIndex = -1;
    engine::Vec2 _lastPoint;
    bool _firstPoint = true;
    int _drawStep = 1;
    int _drawStepDepth = 0;
    bool _randomColorEveryPoint = false;
    std::vector<engine::Color3B> _palette;
    bool _smoothColorEveryPoint = false;
    int _smoothSteps = 1;
    int _smoothIndex = 0;
    int _smoothStep = 0;
    engine::Color3B _backupColor = engine::Color3B::WHITE;
    int _backupSmoothIndex = 0;
    int _backupSmoothStep = 0;
    bool _continuousLine = false;
    engine::RenderTexture* _lineTarget = nullptr;  // held by a reference
    int _lineTargetDepth = 0;                      // nested beginDraw calls inside the open target
    bool _randomRotate = false;
    int _randomRotateRange = 0;
    bool _autoRotate = false;
    bool _pendingFirstStamp = false;
    float _minScale = 1.0f;
    float _maxScale = 1.0f;
};
