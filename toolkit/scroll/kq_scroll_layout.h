#pragma once
// What the layout readers need of the scroll layer (node types 7, 8 and 9: scroll, list
// and page views), as plain functions with the shapes of the readers' scroll hooks, so the
// readers can reach the scroll layer without building on its headers.
class KQLayer;
class KQScrollLayer;
namespace engine {
class Node;
}

namespace KQScrollLayout {

// An auto-released KQHScrollLayer or KQVScrollLayer.
KQLayer* create(bool horizontal);
// The node as a scroll layer, or null.
KQScrollLayer* asScrollLayer(engine::Node* node);
// False for null and for anything but a horizontal scroll layer.
bool isHorizontal(KQLayer* layer);
// Each does nothing for a layer that is not a scroll layer.
void setPageMode(KQLayer* layer, bool paged);
void initWithSubNodes(KQLayer* layer, bool clip);
void lockLayerJsonBackground(KQLayer* layer);

}  // namespace KQScrollLayout
