#pragma once
// Splash: the first scene's one layer. One frame after it is shown it builds the home scene,
// and it shows that scene, without a transition, no earlier than 3000 ms after the splash
// was set up; then it tells the host that start-up is finished (action 14).
#include <cstdint>

#include "engine/scene/layer.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

class Splash : public engine::Layer {
public:
    // The home scene shown after the splash for at least this long.
    static constexpr int64_t kMinimumShowMs = 3000;

    // Builds the home scene's node the way the splash does: constructed directly (not
    // through the scene registry), null opaque data, auto-released, set up. Null: nothing
    // to build (the splash then shows an empty scene).
    using HomeSceneBuilder = engine::Node* (*)();
    // The home scene's source installs its builder here.
    static void setHomeSceneBuilder(HomeSceneBuilder builder);
    static HomeSceneBuilder getHomeSceneBuilder();

    // A new scene holding one new splash layer; null when the layer cannot be set up.
    static engine::Scene* createScene();
    static Splash* create();

    ~Splash() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;

    // Builds the home scene and keeps it, then shows it now or when 3000 ms have passed.
    void onCreateNextScene(float dt);
    // Shows the kept scene and tells the host.
    void onGotoNextScene(float dt);

    int64_t getStartTime() const { return _startTime; }
    engine::Scene* getNextScene() const { return _nextScene; }

private:
    int64_t _startTime = 0;
    engine::Scene* _nextScene = nullptr;  // retained from built to shown
};
