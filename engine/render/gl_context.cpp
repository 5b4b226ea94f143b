/*
 * Brings up an OpenGL ES 2 context through EGL and gives it an offscreen framebuffer that stands
 * in for a window. Setup runs in a fixed order: display, context, making it current, reading the
 * extension string, then building the framebuffer, whose formats depend on those extensions.
 * Resizing throws the framebuffer away and builds another in the same context. One file-wide
 * pointer records the context made current last, and a switch of context also invalidates the
 * cached GL state.
 */
#include "engine/render/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <new>

#include "engine/base/log.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"

namespace engine {

namespace {

// Not an owning pointer: makeCurrent() sets it and the destructor clears it, so it does not
// outlive its object.
GLContext* s_current = nullptr;

EGLDisplay openDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Covers both a missing entry point and a platform call that returned no display.
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display;
}

}  // namespace

GLContext* GLContext::create(int width, int height) { return createWithInit<GLContext>(width, height); }

GLContext* GLContext::current() { return s_current; }

bool GLContext::init(int width, int height) {
    if (width <= 0 || height <= 0) {
        logf(LogLevel::Error, "engine", "GLContext: bad screen size %d x %d", width, height);
        return false;
    }
    EGLDisplay display = openDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        logf(LogLevel::Error, "engine", "GLContext: no EGL display (error 0x%x)", eglGetError());
        return false;
    }
    _display = display;
    // eglCreateContext makes a context for the API bound on this thread, so the binding has to
    // come first.
    eglBindAPI(EGL_OPENGL_ES_API);
    // The surfaceless platform offers no configs; a configless context renders into FBOs only.
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    // eglChooseConfig can succeed and still match nothing, which is why the count is tested as
    // well as the result.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        logf(LogLevel::Error, "engine", "GLContext: eglCreateContext failed (error 0x%x)", eglGetError());
        return false;
    }
    // Stored before the remaining steps, because the destructor cleans up only when _context is
    // set.
    _context = context;
    if (!makeCurrent()) return false;
    // glGetString needs a current context and may return null, which must not reach a std::string.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    _extensions = ext ? ext : "";
    _rendererName = name ? name : "";
    // The size and _extensions must both be set before buildScreen(), which reads them for its
    // storage.
    _width = width;
    _height = height;
    if (!buildScreen()) return false;
    bindScreen();
    GLProgramCache::contextCreated();
    return true;
}

GLContext::~GLContext() {
    if (_context) {
        // GL names can only be deleted in their own context, so it is made current first, then
        // released before it is destroyed.
        makeCurrent();
        destroyScreen();
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    if (s_current == this) s_current = nullptr;
}

bool GLContext::makeCurrent() {
    if (!eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context)) {
        logf(LogLevel::Error, "engine", "GLContext: eglMakeCurrent failed (error 0x%x)", eglGetError());
        return false;
    }
    // The cached state describes the context that was current until now. Making the same context
    // current again keeps the cache.
    if (s_current != this) GL::invalidateStateCache();
    s_current = this;
    return true;
}

// Matches whole space-separated words. A name found only as the start of a longer one is passed
// over and the search goes on behind it.
bool GLContext::hasExtension(const std::string& name) const {
    size_t pos = 0;
    while ((pos = _extensions.find(name, pos)) != std::string::npos) {
        size_t end = pos + name.size();
        if ((pos == 0 || _extensions[pos - 1] == ' ') && (end == _extensions.size() || _extensions[end] == ' '))
            return true;
        pos = end;
    }
    return false;
}

bool GLContext::buildScreen() {
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glGenRenderbuffers(1, &_colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRb);
    // Without the extension the fallback has only 4 bits per channel, so captured colours are
    // coarser.
    glRenderbufferStorage(GL_RENDERBUFFER, hasExtension("GL_OES_rgb8_rgba8") ? GL_RGBA8_OES : GL_RGBA4, _width, _height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorRb);
    glGenRenderbuffers(1, &_depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthRb);
    if (hasExtension("GL_OES_packed_depth_stencil")) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, _width, _height);
        // One packed renderbuffer serves both attachment points. The other branch attaches a
        // stencil buffer alone, so there is no depth buffer to test against.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRb);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logf(LogLevel::Error, "engine", "GLContext: screen framebuffer incomplete (0x%x)", status);
        return false;
    }
    // New renderbuffer storage has undefined contents. The clear makes the first frame start from
    // opaque black, and the clear colour stays set afterwards.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void GLContext::destroyScreen() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_colorRb) glDeleteRenderbuffers(1, &_colorRb);
    if (_depthRb) glDeleteRenderbuffers(1, &_depthRb);
    // Zeroed names make a second call harmless, for instance when the destructor follows a resize.
    _fbo = _colorRb = _depthRb = 0;
}

bool GLContext::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // An unchanged size keeps the storage and its contents.
    if (width == _width && height == _height) return true;
    makeCurrent();
    // The old objects go first, since buildScreen() overwrites the three names and they could no
    // longer be deleted.
    destroyScreen();
    _width = width;
    _height = height;
    bool ok = buildScreen();
    // buildScreen() does not touch the viewport, which would otherwise keep the old size.
    bindScreen();
    return ok;
}

void GLContext::bindScreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glViewport(0, 0, _width, _height);
}

void GLContext::readPixels(int x, int y, int w, int h, uint8_t* out) {
    // Keeps rows tightly packed whatever alignment was set before, so out needs exactly w * h * 4
    // bytes. An alignment of 8 would pad rows of odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

// Expects this context to be current already. The framebuffer bound by the caller is put back
// after the read, so a capture can happen in the middle of other rendering.
std::vector<uint8_t> GLContext::readScreenPixels() {
    std::vector<uint8_t> bottomFirst(static_cast<size_t>(_width) * _height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    readPixels(0, 0, _width, _height, bottomFirst.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    std::vector<uint8_t> topFirst(bottomFirst.size());
    size_t row = static_cast<size_t>(_width) * 4;
    // GL delivers the bottom row first, so rows are copied in reverse: with a height of 3, output
    // row 0 comes from row 2 and row 2 from row 0.
    for (int y = 0; y < _height; ++y)
        std::memcpy(&topFirst[static_cast<size_t>(y) * row], &bottomFirst[static_cast<size_t>(_height - 1 - y) * row], row);
    return topFirst;
}

}  // namespace engine
