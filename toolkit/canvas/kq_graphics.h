#pragma once
// KQGraphics: pixel tools on engine images holding RGBA8888 pixels row after row: pixel
// get and set, alpha premultiplying and un-premultiplying, colour comparison with a
// tolerance and a flood fill bounded by border colours.
//
// Coordinates are checked: a pixel outside the image (or an image without a whole RGBA8888
// buffer) is logged, reads answer transparent black and writes change nothing.
// Main thread only (the images are the caller's).
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace engine {
class Image;
}

class KQGraphics {
public:
    // True (and out set) when (x, y) lies inside the image; otherwise out is transparent black.
    static bool getPointColor(engine::Image* image, int x, int y, engine::Color4B& out);
    static engine::Color4B getImagePointColor(engine::Image* image, int x, int y);
    static bool getImagePointColor(engine::Image* image, int x, int y, engine::Color4B& out);
    // True when the pixel was inside the image and set.
    static bool setPointColor(engine::Image* image, int x, int y, const engine::Color4B& color);
    static bool setImagePointColor(engine::Image* image, int x, int y, const engine::Color4B& color);

    // Every colour channel becomes channel * alpha / 255 (truncated).
    static void blendAlpha(engine::Image* image);
    // Every colour channel becomes channel / (alpha / 255) (truncated, at most 255); a fully
    // transparent pixel keeps its colour.
    static void unblendAlpha(engine::Image* image);

    // True when the summed absolute difference of R, G, B and A to some colour of borders is
    // at most tolerance.
    static bool ccc4BEqual(const engine::Color4B& color, const std::vector<engine::Color4B>& borders, int tolerance);

    // Flood fill from seed (clamped into the image) with fill, over the pixels connected to
    // it that match no border colour. The outermost rows and columns are never filled.
    static void fillColor(engine::Image* image, const engine::Vec2& seed, const engine::Color4B& fill,
                          const std::vector<engine::Color4B>& borders, int tolerance);
    static void fillColor(engine::Image* image, const engine::Vec2& seed, const engine::Color4B& fill,
                          const engine::Color4B& border, int tolerance);
};
