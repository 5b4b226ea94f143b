#pragma once
// CGMovie: the intro video scene. Its one child is an opaque black layer; once shown it asks
// the host to play "movie/cg.mp4" (host action 90), with a skip button "button/next.png" at
// the bottom right except on the first run after installation, and when the host answers
// it goes to the tea party (scene 1) through the loading screen. Main thread only.
#include "engine/math/geometry.h"
#include "engine/scene/layer.h"

namespace engine {
class Scene;
}

class CGMovie : public engine::Layer {
public:
    static constexpr const char* kVideoFile = "movie/cg.mp4";
    static constexpr const char* kSkipButtonFile = "button/next.png";
    // The skip button's distance from the right and bottom edges, design units.
    static constexpr float kSkipButtonMargin = 20;
    static constexpr int kNextGameNumber = 1;

    // A new scene holding one new layer; null when the layer cannot be set up.
    static engine::Scene* createScene();
    static CGMovie* create();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    // Asks the host to play the video.
    void playCGMovie();
    // The tea party, through the loading screen.
    void gotoNextScene();
};
