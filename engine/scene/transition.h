#pragma once
// Transition scenes: shown between the outgoing and the incoming scene; when done they
// hand over to the incoming scene. Input is off while a transition runs.
#include "engine/scene/scene.h"

namespace engine {

class LayerColor;

class TransitionScene : public Scene {
public:
    TransitionScene();
    bool initWithDuration(float duration, Scene* inScene);
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    // Asks the director to run the incoming scene (from the next scene switch).
    void finish();

    // Draws the two scenes (the incoming one on top), then this scene's own children.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    ~TransitionScene() override;

    RefPtr<Scene> _inScene;
    RefPtr<Scene> _outScene;
    float _duration = 0;
    bool _inSceneOnTop = true;
};

// Fades the outgoing scene to a colour, then the incoming scene in from it.
class TransitionFade : public TransitionScene {
public:
    TransitionFade();
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);
    void onEnter() override;
    void onExit() override;
    LayerColor* getColorLayer() const { return _layer; }

private:
    Color3B _color;
    RefPtr<LayerColor> _layer;
};

}  // namespace engine
