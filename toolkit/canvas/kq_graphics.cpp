/*
 * Reads, writes, premultiplies and flood-fills the pixels of an RGBA image in place. The
 * single-pixel calls share one bounds-checked lookup, so a bad coordinate ends as a log line and a
 * failure result, while the premultiply and the fill fetch the buffer once and return quietly
 * without one. The fill works row by row from a stack of seed points and uses the colour
 * comparison to find where a run ends. No state is kept between calls.
 */
#include "toolkit/canvas/kq_graphics.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/base/log.h"
#include "engine/image/image.h"
#include "toolkit/utils/kq_utils_pixels.h"

using engine::Color4B;
using engine::Image;

namespace {

// The buffer is tested first, so the size is read only once there are pixels. The offset is worked
// out in size_t because it can exceed an int. In an image 10 wide, (3, 2) lies at byte (2 * 10 +
// 3) * 4 = 92.
uint8_t* pixelAt(Image* image, int x, int y, const char* caller) {
    uint8_t* data = KQUtils::rgbaPixels(image);
    if (!data || x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s (%d, %d)", caller, "pixel outside the image", x, y);
        return nullptr;
    }
    return data + (static_cast<size_t>(y) * static_cast<size_t>(image->getWidth()) + static_cast<size_t>(x)) * 4;
}

Color4B colorOf(const uint8_t* p) { return Color4B(p[0], p[1], p[2], p[3]); }

void store(uint8_t* p, const Color4B& c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// The seed coordinate moved into [lo, hi] and truncated; a non-finite one counts as lo.
int clampSeed(float v, int lo, int hi) {
    // The range is checked on the float, since converting a value that an int cannot hold is
    // undefined.
    if (!std::isfinite(v) || v < static_cast<float>(lo)) return lo;
    if (v > static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

}  // namespace

bool KQGraphics::getPointColor(Image* image, int x, int y, Color4B& out) {
    const uint8_t* p = pixelAt(image, x, y, __func__);
    out = p ? colorOf(p) : Color4B(0, 0, 0, 0);
    return p != nullptr;
}

Color4B KQGraphics::getImagePointColor(Image* image, int x, int y) {
    Color4B c;
    getPointColor(image, x, y, c);
    return c;
}

bool KQGraphics::getImagePointColor(Image* image, int x, int y, Color4B& out) { return getPointColor(image, x, y, out); }

bool KQGraphics::setPointColor(Image* image, int x, int y, const Color4B& color) {
    uint8_t* p = pixelAt(image, x, y, __func__);
    if (p) store(p, color);
    return p != nullptr;
}

bool KQGraphics::setImagePointColor(Image* image, int x, int y, const Color4B& color) {
    return setPointColor(image, x, y, color);
}

void KQGraphics::blendAlpha(Image* image) {
    uint8_t* p = KQUtils::rgbaPixels(image);
    if (!p) return;
    const size_t n = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        // 200 at alpha 128 becomes 200 * 128 / 255 = 100. A second call would darken a translucent
        // pixel again.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * a / 255);
    }
}

void KQGraphics::unblendAlpha(Image* image) { KQUtils::unblendAlpha(image); }

bool KQGraphics::ccc4BEqual(const Color4B& color, const std::vector<Color4B>& borders, int tolerance) {
    for (const Color4B& b : borders) {
        // The channels widen to int before the subtraction, so differences may be negative. (10,
        // 10, 10, 255) against opaque black gives 30, a match from tolerance 30 up.
        int diff = std::abs(color.r - b.r) + std::abs(color.g - b.g) + std::abs(color.b - b.b) + std::abs(color.a - b.a);
        if (diff <= tolerance) return true;
    }
    return false;
}

void KQGraphics::fillColor(Image* image, const engine::Vec2& seed, const Color4B& fill,
                           const std::vector<Color4B>& borders, int tolerance) {
    uint8_t* data = KQUtils::rgbaPixels(image);
    if (!data) return;
    const int w = image->getWidth();
    const int h = image->getHeight();
    // Only the interior is filled: without one there is nothing to do.
    if (w < 3 || h < 3) return;
    auto at = [&](int x, int y) { return data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4; };
    auto isBorder = [&](int x, int y) { return ccc4BEqual(colorOf(at(x, y)), borders, tolerance); };
    // A pixel already in the fill colour starts no run in a neighbouring row, though a run may
    // pass over it.
    auto fillable = [&](int x, int y) { return colorOf(at(x, y)) != fill && !isBorder(x, y); };
    // Pixels this fill has set: a seed on one of them has nothing left to do, which bounds
    // the work even when the fill colour itself counts as a border.
    std::vector<bool> done(static_cast<size_t>(w) * static_cast<size_t>(h), false);
    auto mark = [&](int x, int y) {
        store(at(x, y), fill);
        done[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = true;
    };

    std::vector<std::pair<int, int>> seeds;
    seeds.emplace_back(clampSeed(seed.x, 1, w - 2), clampSeed(seed.y, 1, h - 2));
    while (!seeds.empty()) {
        // Copied out, because the pop and the later pushes would invalidate a reference into the
        // stack.
        auto [x, y] = seeds.back();
        seeds.pop_back();
        if (done[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]) continue;
        int xr = x;
        while (xr < w - 1 && !isBorder(xr, y)) mark(xr++, y);
        --xr;
        int xl = x - 1;
        while (xl > 0 && !isBorder(xl, y)) mark(xl--, y);
        ++xl;
        if (xr < xl) continue;  // the seed itself was a border
        for (int row : {y - 1, y + 1}) {
            if (row <= 0 || row >= h - 1) continue;
            bool inRun = false;
            // Each stretch of fillable pixels gets a single seed at its right end, as the run
            // grown from there covers the rest. With xl = 1, xr = 6 and pixels 2, 3, 5 and 6
            // fillable, the seeds are 3 and 6.
            for (int i = xl; i <= xr; ++i) {
                bool can = fillable(i, row);
                if (!can && inRun) seeds.emplace_back(i - 1, row);
                inRun = can;
            }
            if (inRun) seeds.emplace_back(xr, row);
        }
    }
}

void KQGraphics::fillColor(Image* image, const engine::Vec2& seed, const Color4B& fill, const Color4B& border,
                           int tolerance) {
    fillColor(image, seed, fill, std::vector<Color4B>{border}, tolerance);
}
