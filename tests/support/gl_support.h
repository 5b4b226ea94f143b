#pragma once
// Helpers for tests that draw on the headless GL context.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/base/ref.h"
#include "engine/image/texture2d.h"
#include "engine/render/gl_context.h"

namespace kqtest {

// Makes a w x h surfaceless context current, with a pixel projection (0..w, 0..h) and a
// full viewport. Sets EGL_PLATFORM=surfaceless first, so no display is needed.
engine::GLContext* makeGLContext(int w, int h);

// A context attached to the director, with a view of frameW x frameH pixels showing a
// designW x designH design (exact fit), so each step renders the running scene.
engine::GLContext* attachScreen(int frameW, int frameH, float designW, float designH);

// A texture of one colour (straight colour; cached under key).
engine::Texture2D* solidTexture(const std::string& key, int w, int h, const engine::Color4B& color);

// The screen's pixels, the top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // (x, y) with y counted from the bottom, as GL and the scene do.
    engine::Color4B at(int x, int y) const;
};
Pixels readScreen();

// Within tolerance (2/255 unless said) on every channel.
bool near(const engine::Color4B& a, const engine::Color4B& b, int tolerance = 2);
std::string describe(const engine::Color4B& c);

}  // namespace kqtest
