#pragma once
// A headless OpenGL ES 2.0 context: EGL on Mesa's surfaceless platform, so no display is
// needed. The screen is a frame-size framebuffer object with a colour and a packed
// depth-stencil renderbuffer; frames, viewports, scissors and captures treat it like a window.
#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class GLContext : public Ref {
public:
    // Creates the context, makes it current and builds a w x h screen. Auto-released;
    // null (with a log line) when EGL or GLES2 is not available.
    static GLContext* create(int width, int height);
    // The context made current last, or null.
    static GLContext* current();

    ~GLContext() override;

    bool makeCurrent();
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // Rebuilds the screen's storage at a new size (contents are lost).
    bool resize(int width, int height);

    GLuint getScreenFramebuffer() const { return _fbo; }
    // Binds the screen framebuffer and sets the viewport to the whole screen.
    void bindScreen();
    // The screen's pixels as RGBA8888, the top row first.
    std::vector<uint8_t> readScreenPixels();
    // Reads a rectangle of the currently bound framebuffer, rows bottom first (GL order).
    static void readPixels(int x, int y, int w, int h, uint8_t* out);

    bool hasExtension(const std::string& name) const;
    const std::string& getRendererName() const { return _rendererName; }

    GLContext() = default;
    bool init(int width, int height);

private:
    bool buildScreen();
    void destroyScreen();

    void* _display = nullptr;
    void* _context = nullptr;
    GLuint _fbo = 0;
    GLuint _colorRb = 0;
    GLuint _depthRb = 0;
    int _width = 0;
    int _height = 0;
    std::string _extensions;
    std::string _rendererName;
};

}  // namespace engine
