#pragma once
// The view: a frame size in pixels, a design resolution and the policy that fits one in
// the other. Positions of the game are design units.
#include <string>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"

namespace engine {

enum class ResolutionPolicy {
    // Stretches the design over the frame (both scales differ).
    EXACT_FIT,
    // Fills the frame, cutting off what overflows (visible rectangle smaller than the design).
    NO_BORDER,
    // Shows the whole design, with borders.
    SHOW_ALL,
    // Keeps the design height; the design width follows the frame.
    FIXED_HEIGHT,
    // Keeps the design width; the design height follows the frame.
    FIXED_WIDTH,
    UNKNOWN,
};

class GLView : public Ref {
public:
    static GLView* create(const std::string& name);
    // A view whose frame is width x height pixels.
    static GLView* createWithRect(const std::string& name, const Rect& rect);
    bool init(const std::string& name);

    const std::string& getViewName() const { return _name; }
    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size, as adjusted by FIXED_HEIGHT and FIXED_WIDTH.
    const Size& getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    // The part of the design that the frame shows, in design units.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }
    // Pixels per design unit.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design rectangle lands in the frame, in pixels (may exceed the frame).
    const Rect& getViewPortRect() const { return _viewPort; }
    // A design point to frame pixels with y down, and back.
    Vec2 designToView(const Vec2& design) const;
    Vec2 viewToDesign(const Vec2& view) const;

private:
    void updateDesignResolution();

    std::string _name;
    Size _frameSize;
    Size _requestedDesignSize;
    Size _designSize;
    ResolutionPolicy _policy = ResolutionPolicy::UNKNOWN;
    float _scaleX = 1, _scaleY = 1;
    Rect _viewPort;
};

}  // namespace engine
