#pragma once
// The loading screen's links to the layout loader and the background preloader's task
// count. They default to the toolkit's own; tests install stand-ins. An empty link does
// nothing and answers its default.
#include <string>

namespace engine {
class Node;
}

struct LoadingLinks {
    // Builds a loading layout file: an auto-released node, or null.
    engine::Node* (*createLayout)(const std::string& file) = nullptr;
    // Background preload requests not yet completed; 0 without a preloader.
    int (*preloadTaskCount)() = nullptr;

    static LoadingLinks& get();
};
