/*
 * Holds the current application object, the drawing-context attributes and the platform frame size
 * in file-level variables, so the platform can read or set the last two before an application
 * object exists.
 */
#include "engine/scene/application.h"

#include "engine/event/app_events.h"
#include "engine/scene/gl_view.h"

namespace engine {
namespace {
Application* s_instance = nullptr;
GLContextAttrs s_attrs;
Size s_platformFrame(1363, 768);
}  // namespace

Application::Application() { s_instance = this; }

Application::~Application() {
    // With two objects alive the newer one is the instance, so destroying the older must leave the
    // pointer alone.
    if (s_instance == this) s_instance = nullptr;
}

Application* Application::getInstance() { return s_instance; }

void Application::initGLContextAttrs() {}

bool Application::run() {
    initGLContextAttrs();
    return applicationDidFinishLaunching();
}

void Application::enterBackground() { applicationDidEnterBackground(); }

void Application::enterForeground() {
    applicationWillEnterForeground();
    postComeToForeground();
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) { s_attrs = attrs; }

GLContextAttrs Application::getGLContextAttrs() { return s_attrs; }

void Application::setPlatformFrameSize(const Size& size) { s_platformFrame = size; }

Size Application::getPlatformFrameSize() { return s_platformFrame; }

GLView* Application::createPlatformView(const std::string& title) {
    GLView* view = GLView::create(title);
    // Only the frame size is set here; the design resolution is left to the caller.
    view->setFrameSize(s_platformFrame.width, s_platformFrame.height);
    return view;
}

}  // namespace engine
