#pragma once
// The root of a node tree that the director runs.
#include "engine/scene/node.h"

namespace engine {

class Scene : public Node {
public:
    Scene();
    static Scene* create();
    // A scene as big as the window.
    bool init() override;

};

}  // namespace engine
