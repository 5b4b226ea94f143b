#pragma once
// KQUtils: steps over the pixels of engine images holding RGBA8888 pixels row after row.
// The canvas's pixel tools and the screenshot's un-premultiplied save share them.
// Main thread only (the images are the caller's).
#include <cstdint>

namespace engine {
class Image;
}

namespace KQUtils {

// The pixel buffer when the image holds a whole RGBA8888 picture, else null.
uint8_t* rgbaPixels(engine::Image* image);
// Every colour channel becomes channel / (alpha / 255) (truncated, at most 255); a fully
// transparent pixel keeps its colour. An image without a whole RGBA8888 buffer is left alone.
void unblendAlpha(engine::Image* image);

}  // namespace KQUtils
