/*
 * Finds the pixel buffer of an image after checking that it is large enough for four bytes per
 * pixel, and turns premultiplied colours back into straight ones in place.
 */
#include "toolkit/utils/kq_utils_pixels.h"

#include <cstddef>

#include "engine/image/image.h"

namespace KQUtils {

uint8_t* rgbaPixels(engine::Image* image) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData()) return nullptr;
    size_t need = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight()) * 4;
    return image->getDataLen() >= need ? image->getData() : nullptr;
}

void unblendAlpha(engine::Image* image) {
    uint8_t* p = rgbaPixels(image);
    if (!p) return;
    const size_t n = static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight());
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 0) continue;  // nothing to divide by
        // Integer arithmetic gives the exact truncation of channel / (alpha / 255).
        for (int c = 0; c < 3; ++c) {
            // With alpha 128, a channel of 64 becomes 16320 / 128 = 127, while 200 gives 398 and
            // is capped, as the cast to eight bits would wrap it.
            unsigned v = p[c] * 255u / a;
            p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

}  // namespace KQUtils
