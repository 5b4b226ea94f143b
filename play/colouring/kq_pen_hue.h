#pragma once
// KQPenHue: a stamp pen whose stamps are hue-turned copies of its image (SpriteWithHue).
// Its hue can be set, or drift by steps that stay inside a warm or a cool band of the
// colour circle counted from a start angle; after a line of more than four stamps on the
// canvas it can drift by itself (at most once per 500 ms). Main thread only.
#include <functional>
#include <string>

#include "toolkit/canvas/kq_pen.h"

class SpriteWithHue;

enum PenColorHueType {
    PenColorHueTypeWarm = 0,  // the angle from the start lies below 70 or above 275 degrees
    PenColorHueTypeCool = 1,  // between 70 and 275 degrees
    PenColorHueTypeAny = 2,
};

class KQPenHue : public KQPen {
public:
    using DrawingCallback = std::function<void(KQPenHue*)>;
    static constexpr const char* kDriftClickKey = "changehue";
    static constexpr const char* kMovingSoundKey = "P008:015";

    // Null (with a log line) when the pen image does not load.
    static KQPenHue* create(const std::string& file);

    // Degrees; values at or below 0 and at or above 360 become 0.
    void setPenHue(float degrees);
    float getPenHue() const { return _hueAngle; }
    // Moves the hue by step degrees (wrapped into 0..360) until the hue type accepts the
    // angle counted from the start angle; at most one full turn of tries, else unchanged.
    void addPenHue(float step);
    // Also makes the pen cool for 70 <= degrees <= 275, warm otherwise.
    void setStartHueAngle(float degrees);
    float getStartHueAngle() const { return _startHueAngle; }
    void setOnDrawingCallBack(const DrawingCallback& callback) { _drawingCallback = callback; }
    // Whether the hue type accepts the angle c (degrees from the start).
    static bool acceptsHue(int type, float c);

    // The stamps of the last line that fell inside the canvas.
    int getStampsOnCanvas() const { return _stampsOnCanvas; }
    SpriteWithHue* getFirstHueSprite() const { return _firstHueSprite; }

    // ---- KQPen ----
    void drawLine(const engine::Vec2& from, const engine::Vec2& to) override;
    // The same image, size, random sizes, pen index, colour, opacity, stamp rotation, blend
    // function and step; not the hue settings or the flags.
    KQPen* clone() override;

    // ---- slots added by the hue pen ----
    virtual int getEachchangeNum() const { return _stampsOnCanvas; }
    virtual void setEachchangeNum(int count) { _stampsOnCanvas = count; }
    virtual bool getAutoAddHueEachDraw() const { return _autoAddHueEachDraw; }
    virtual void setAutoAddHueEachDraw(bool on) { _autoAddHueEachDraw = on; }
    virtual int getPenIndex() const { return _penIndex; }
    virtual void setPenIndex(int index) { _penIndex = index; }
    virtual int getHueChangeAble() const { return _hueChangeAble; }
    virtual void setHueChangeAble(int able) { _hueChangeAble = able; }
    virtual int getPenHueType() const { return _penHueType; }
    virtual void setPenHueType(int type) { _penHueType = type; }
    virtual bool getPlaySoundWhenMoving() const { return _playSoundWhenMoving; }
    virtual void setPlaySoundWhenMoving(bool on) { _playSoundWhenMoving = on; }
    // The drift after a line of more than four stamps on the canvas (with add hue each
    // draw, once per 500 ms), then the drawing callback.
    virtual void doEventDrawingCallBack();

protected:
    KQPenSprite* createStampSprite(const std::string& file) override;
    KQPenSprite* createPoolSprite() override;
    // Hue stamps always come from the pool, whatever the canvas's render mode.
    KQPenSprite* nextStampSprite() override { return nextPoolSprite(); }
    void stampPlaced(KQPenSprite* sprite) override;
    void nearPointStamped() override;

private:
    void applyHue(float degrees);

    float _hueAngle = 0;
    SpriteWithHue* _firstHueSprite = nullptr;  // the first stamp sprite, held by the pool
    DrawingCallback _drawingCallback;
    int _stampsOnCanvas = 0;
    bool _autoAddHueEachDraw = false;
    int _penIndex = 0;
    int _hueChangeAble = 0;
    int _penHueType = PenColorHueTypeAny;
    bool _playSoundWhenMoving = false;
    float _startHueAngle = 0;
};
