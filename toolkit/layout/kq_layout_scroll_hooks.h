#pragma once
// How the layout readers reach the scroll layer (node types 7, 8 and 9: scroll, list and
// page views): through a set of functions, the scroll layer's own by default
// (KQScrollLayout). Tests may put a set of their own in; a set without create makes the
// readers drop scroll entries with a log line.
#include <functional>

class KQLayer;
class KQScrollLayer;
namespace engine {
class Node;
}

struct KQLayoutScrollHooks {
    // An auto-released horizontal or vertical scroll layer, or null.
    std::function<KQLayer*(bool horizontal)> create;
    // The node as a scroll layer, or null for any other node.
    std::function<KQScrollLayer*(engine::Node* node)> asScrollLayer;
    // True for a horizontal layer.
    std::function<bool(KQLayer* layer)> isHorizontal;
    // Paged mode (page views) on or off.
    std::function<void(KQLayer* layer, bool paged)> setPageMode;
    // Turns the layer's children into its items, once they are all read.
    std::function<void(KQLayer* layer, bool clip)> initWithSubNodes;
    // Keeps the background in the layer's protected node still while the content scrolls.
    std::function<void(KQLayer* layer)> lockLayerJsonBackground;

    // The set in use.
    static const KQLayoutScrollHooks& get();
    // Replaces the set in use; reset() brings back the built-in one.
    static void set(const KQLayoutScrollHooks& hooks);
    static void reset();
};
