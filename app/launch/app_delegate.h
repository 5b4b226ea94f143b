#pragma once
// AppDelegate: the library's application object. Launch sets up the view, the language and
// the first scene (the splash), starts the host bridge and the start timer and listens for
// the host's more-games events; background and foreground stop and restart the frame loop
// and the sound, and a return after 60000 ms or more opens a new visit. Main thread only.
#include <cstdint>

#include "engine/base/ref.h"
#include "engine/scene/application.h"

class AppVisitTimer;

// A build without advertisements turns the ads-disabled switch on at launch; this one keeps
// them enabled.
constexpr bool DEBUG_NO_ADS = false;

namespace engine {
class EventListenerCustom;
}

class AppDelegate : public engine::Application {
public:
    static constexpr float kDesignWidth = 1363;
    static constexpr float kDesignHeight = 768;
    // An absence of at least this long makes the return a new visit.
    static constexpr int64_t kNewVisitMs = 60000;
    static constexpr const char* kWindowTitle = "kqplay";

    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    AppVisitTimer* getVisitTimer() const { return _visitTimer.get(); }
    // -1 while the app is in the foreground.
    int64_t getBackgroundTime() const { return _backgroundTime; }

private:
    engine::RefPtr<AppVisitTimer> _visitTimer;
    int64_t _backgroundTime = -1;
    engine::EventListenerCustom* _moreGameListener = nullptr;  // retained
};
