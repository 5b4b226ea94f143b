#pragma once
// Finds nodes of the running scene the way scripts and scene tests name them, says where a
// finger should touch them, and describes the scene tree when something is not found.
#include <string>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace kqdesktop {

struct ScriptTarget;

// The scene being played: the running scene, or the one a running transition leads to.
engine::Scene* playedScene();
// True when no scene change is under way and no transition runs or waits to run: the
// played scene stands and takes input. (A change may already be asked for while the scene
// of the last one fades in, but input is off until the fade ends.)
bool sceneStands();

// One segment of a path: "name", "tag:N" or "name#N". The first segment is looked up in
// the layout registries of the scene (layouts in tree order, first match), then in the
// whole scene tree (parents before children); each later one among the descendants of the
// node before it (its layout registry first when it is a layout). Null when missing.
engine::Node* findNode(const std::string& path, engine::Node* root = nullptr);
// Every name in the scene tree and its layout registries, sorted, without repeats, joined
// by ", ": what a failed lookup lists.
std::string namesPresent(engine::Node* root = nullptr);

// The node's content rectangle in world space: the mix-in's hit rectangle for framework
// nodes, else the content size under the node's transform.
engine::Rect worldRect(engine::Node* node);
// The centre of the node's content rectangle in world space.
engine::Vec2 touchPoint(engine::Node* node);
// The centre of a bounding-box slot of a skeleton node, in world space; false when the
// node is no skeleton or the slot shows no bounding box.
bool slotTouchPoint(engine::Node* node, const std::string& slot, engine::Vec2& out);

// Where a target lies (a point as it stands, a node at its touch point); false with a line
// naming what is missing and what is present.
bool resolveTarget(const ScriptTarget& target, engine::Vec2& out, std::string& why);

// The scene tree, one node a line, indented: name, tag, visible, enabled (framework nodes)
// and world rectangle.
std::string describeTree(engine::Node* root = nullptr);

}  // namespace kqdesktop
