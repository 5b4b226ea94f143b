#pragma once
// KQScrollItem: one entry of a scroll layer's strip, a framework node and the slot it
// claims along the scroll axis. The item holds a reference to its node, so a list built
// in code keeps its nodes alive until they are laid out. Main thread only.
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/scene/node.h"

class KQBase;

class KQScrollItem : public engine::Ref {
public:
    // An auto-released item; null for a null content.
    static KQScrollItem* create(KQBase* content, float width, float height);
    // One item per image file: a framework sprite of the file tagged with its index,
    // placed at (x, y) and scaled by scale; its slot is the sprite's scaled size. A file
    // that does not load is left out, with a log line.
    static engine::Vector<KQScrollItem> create(const std::vector<std::string>& files, float x, float y,
                                              float scale);

    KQBase* getContentBase() const { return _base; }
    engine::Node* getContentNode() const { return _node.get(); }
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    void setWidth(float width) { _width = width; }
    void setHeight(float height) { _height = height; }

private:
    KQScrollItem() = default;

    engine::RefPtr<engine::Node> _node;
    KQBase* _base = nullptr;
    float _width = 0;
    float _height = 0;
};
