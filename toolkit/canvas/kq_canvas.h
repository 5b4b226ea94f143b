#pragma once
// KQCanvas: a framework layer that holds a picture in a render texture and lets a pen paint
// into it, from the finger or from code. Touch strokes can be offset, flipped, confined to a
// rectangle, kept apart from the picture or smoothed when the finger lifts. An undo stack of
// snapshot images with a limit returns to the picture before each stroke. The picture can be
// cleared, copied into another canvas, cloned and read back into images, and keeps itself
// centred when the canvas is resized.
//
// Every pass is finished within the call that draws it, so pixels can be read back at once.
// Main thread only.
#include <functional>
#include <vector>

#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/math/color.h"
#include "engine/nodes/render_texture.h"
#include "toolkit/canvas/kq_pen.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/utils/kq_utils.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine

// The kind of undo change reported to the undo callback.
enum CanvasUndoType {
    CanvasUndoTypeClear = 0,          // the stack was cleared
    CanvasUndoTypePush = 1,           // a snapshot was pushed
    CanvasUndoTypeUndo = 2,           // an undo was done
    CanvasUndoTypePushDropFirst = 3,  // a snapshot was pushed and the oldest one dropped
};

class KQCanvas : public KQLayer {
public:
    using TouchDrawCallback = std::function<void(KQCanvas*, engine::Touch*)>;
    using UndoCallback = std::function<void(KQCanvas*, CanvasUndoType)>;

    // True: render textures queue their drawing and each pass flushes the renderer. False:
    // they draw at once and stamps are drawn with direct GL calls.
    static bool s_useRenderQueueMode;

    KQCanvas();
    ~KQCanvas() override;
    // Null when the set-up fails or the picture's render target cannot be made.
    static KQCanvas* create(float width, float height);
    bool init() override;

    // ---- size ----
    // Keeps the picture, centred; the touch rectangle becomes the whole canvas. Snapshots of
    // the old size no longer fit, so the undo stack is cleared (reported as type 0).
    void setCanvasSize(int width, int height);
    engine::Size getCanvasSize() const;
    engine::RenderTexture* getRender() const { return _render; }
    engine::Sprite* getCanvasSprite() const;

    // ---- the pen ----
    void setPen(KQPen* pen);
    KQPen* getPen() const { return _pen; }
    // Handed to the pen; only between beginDraw and endDraw.
    void drawLine(const engine::Vec2& from, const engine::Vec2& to);
    void drawPoint(const engine::Vec2& point);
    void drawBezier(const engine::Vec2& p0, const engine::Vec2& c1, const engine::Vec2& c2, const engine::Vec2& p3);
    void drawSmoothLine(const KQUtils::CcpArray* points, float tension);

    // ---- passes ----
    void beginDraw();
    void endDraw();
    void beginDrawWithClear(float r, float g, float b, float a);
    // Open and close the picture so the caller can visit other nodes into it.
    void beginRenderVisit();
    void endRenderVisit(bool flag);
    // Places the sprite, visits it into the picture and flushes at once.
    void drawSprite(engine::Sprite* sprite, const engine::Vec2& position);
    // Colour components from 0 to 1.
    void clear(float r, float g, float b, float a);
    void setRandomCanvasColorArray(const std::vector<engine::Color3B>& colors) { _backgroundPalette = colors; }
    void clearWithRandomColor();
    // A stroke: touch-driven ones may be kept apart or smoothed at their end.
    void beginContinuousLine(bool touchDriven);
    void endContinuousLine(bool touchDriven);

    // ---- touch drawing ----
    void setTouchDrawEnabled(bool enabled, bool keepApart, bool smooth, bool ignoreMoves);
    bool isTouchDrawEnabled() const { return _touchDrawEnabled; }
    void setTouchDrawOffset(const engine::Vec2& offset, bool inNodeSpace);
    const engine::Vec2& getTouchDrawOffset() const { return _touchDrawOffset; }
    void setTouchDrawFlipY(bool flip) { _flipY = flip; }
    bool isTouchDrawFlipY() const { return _flipY; }
    void setTouchDrawOutside(bool outside) { _drawOutside = outside; }
    // Strokes may only start inside it (in the canvas's space) unless drawing outside is on.
    void setCustomizeTouchRect(const engine::Rect& rect) { _touchRect = rect; }
    using KQLayer::setCustomizeTouchRect;  // the mix-in's own touch rectangle
    const engine::Rect& getTouchRect() const { return _touchRect; }
    bool isTouchDrawing() const { return _touchDrawing; }
    KQUtils::CcpArray* getTouchDrawPoints() const { return _touchPoints; }
    KQUtils::CcpArray* getTouchDrawSmoothPoints() const { return _keyPoints; }
    void setOnTouchDrawBegan(const TouchDrawCallback& fn) { _onTouchDrawBegan = fn; }
    void setOnTouchDrawBeganAfter(const TouchDrawCallback& fn) { _onTouchDrawBeganAfter = fn; }
    void setOnTouchDrawEnd(const TouchDrawCallback& fn) { _onTouchDrawEnd = fn; }
    void setOnTouchDrawing(const TouchDrawCallback& fn) { _onTouchDrawing = fn; }
    // The steps of one stroke; code that forwards touches from elsewhere calls them directly.
    void doTouchBegan(engine::Touch* touch);
    void doTouchMoved(engine::Touch* touch);
    void doTouchEnded(engine::Touch* touch);
    // The point a touch draws at, in the canvas's space.
    engine::Vec2 getTouchDrawPoint(engine::Touch* touch);

    // ---- undo ----
    // Off drops the stack; on takes images over as the stack, or empties (or makes) one.
    // A limit below 1 keeps the latest snapshot only.
    void setEnableUndo(bool on, int limit, engine::Vector<engine::Image>* images = nullptr);
    bool isEnableUndo() const { return _undo != nullptr; }
    bool isUndoAble() const { return _undo && !_undo->empty(); }
    int getUndoSize() const { return _undo ? static_cast<int>(_undo->size()) : 0; }
    int getUndoLimit() const { return _undoLimit; }
    void clearUndo(bool notify);
    void releaseUndoTextures();
    void pushUndo();
    // Back to the latest snapshot; false when there is none (or it does not fit the picture).
    bool undo();
    void setOnUndoChanged(const UndoCallback& fn) { _onUndoChanged = fn; }

    // ---- images ----
    // A new image of the picture, first row at the top; the caller releases it. Null
    // without a picture.
    engine::Image* getCanvasImageNew();
    // Reads the picture into an image of the same size, rows bottom first.
    bool readCanvasImage(engine::Image* image);

    // ---- copies ----
    void cloneTo(KQCanvas* other);
    KQBase* clone(bool withTouch, bool withPlainNodes) override;

    // ---- virtual slots and engine steps ----
    virtual void doEventUndoChanged(CanvasUndoType type);
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onExit() override;

protected:
    engine::RenderTexture* _createRender();
    void recreateRender(bool flip);
    // A hidden child target of the canvas size at z order, made when missing.
    engine::RenderTexture* ensureTarget(engine::RenderTexture*& target, int z);
    void dropTarget(engine::RenderTexture*& target);
    void clearTarget(engine::RenderTexture* target, float r, float g, float b, float a);
    bool isDoublePenLine() const;
    KQPen* innerPen() const;
    // The finished queue runs now, and the pens' stamp pools start again.
    void finishPass();
    static void computeBezierCurveKeyPoint(const KQUtils::CcpArray* points, KQUtils::CcpArray* keyPoints);

    int _width = 0;
    int _height = 0;
    engine::RenderTexture* _render = nullptr;      // child, z 0
    engine::RenderTexture* _lineRender = nullptr;  // the stroke target: child, z 10, hidden
    engine::RenderTexture* _penRender = nullptr;   // pen targets of a double pen: z 98 and 99
    engine::RenderTexture* _innerPenRender = nullptr;
    engine::RenderTexture* _passTarget = nullptr;  // the target the open pass began
    bool _passComposite = false;                   // the pass lays the pen targets into the stroke target
    KQPen* _pen = nullptr;                          // child, z 100

    bool _touchDrawEnabled = false;
    bool _keepApart = false;
    bool _smooth = false;
    bool _ignoreMoves = false;
    bool _drawOutside = false;
    bool _flipY = false;
    engine::Vec2 _touchDrawOffset;
    bool _offsetInNodeSpace = true;
    engine::Rect _touchRect;
    bool _touchDrawing = false;
    engine::Vec2 _lastTouchPoint;
    KQUtils::CcpArray* _touchPoints = nullptr;
    KQUtils::CcpArray* _keyPoints = nullptr;

    engine::Vector<engine::Image>* _undo = nullptr;
    int _undoLimit = 0;
    std::vector<engine::Color3B> _backgroundPalette;

    TouchDrawCallback _onTouchDrawBegan, _onTouchDrawBeganAfter, _onTouchDrawEnd, _onTouchDrawing;
    UndoCallback _onUndoChanged;
};
