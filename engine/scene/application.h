#pragma once
// The application: what the platform runs. The library derives its application object from
// this class and creates it from the start-up hook; the platform (the device's activity, the
// desktop runner, a test) then asks it for the drawing-context attributes, reports that
// launch has finished, and reports each trip to the background and back. Main thread only.
#include <string>

#include "engine/math/geometry.h"

namespace engine {

class GLView;

// The drawing context the application asks for; the platform's default is a plain
// RGB565 colour buffer with a 16-bit depth buffer and no alpha or stencil.
struct GLContextAttrs {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
};

class Application {
public:
    // The new object becomes the instance (the last one made wins).
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Null until an application object exists.
    static Application* getInstance();

    // ---- what the platform calls ----
    // Asked first; sets the attributes with setGLContextAttrs. The default keeps them.
    virtual void initGLContextAttrs();
    // Launch has finished: build the first scene. True when the application runs.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // The platform's launch: initGLContextAttrs, then applicationDidFinishLaunching.
    bool run();
    // The platform's trips to the background and back. Coming back runs the application's
    // foreground step, then posts "event_come_to_foreground" for nodes that rebuild GL objects.
    void enterBackground();
    void enterForeground();

    // ---- the platform's side ----
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
    // The screen in pixels that a platform view fills (default 1363 x 768).
    static void setPlatformFrameSize(const Size& size);
    static Size getPlatformFrameSize();
    // A new auto-released view of the platform frame size, titled.
    static GLView* createPlatformView(const std::string& title);
};

}  // namespace engine
