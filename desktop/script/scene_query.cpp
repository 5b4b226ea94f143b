/*
 * Turns the names used in a script into nodes, and nodes into points to touch. resolveTarget is
 * the way in for a script: it passes a point through, or splits off a slot name, finds the node
 * with findNode and takes the centre of its rectangle or of the slot's box. Lookups begin at the
 * played scene unless a root is given, and at each step the first match in tree order wins. When
 * nothing is found, the failure text lists the names that are there.
 */
#include "desktop/script/scene_query.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

#include "app/loading/loading.h"
#include "desktop/script/runner_options.h"
#include "desktop/script/script.h"
#include "engine/math/transform.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "engine/skeleton/attachment.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_animation.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace kqdesktop {
namespace {

// What one part of a path asks of a node. Name and tag may both be set, and then both must fit.
struct Segment {
    std::string name;  // empty: any name
    bool byTag = false;
    int tag = 0;
};

// "tag:7" asks for tag 7 under any name, "door#3" for the name door with tag 3, and "#3" for the
// tag alone. The prefix is tested first. A hash with no whole number after it is refused.
bool parseSegment(const std::string& text, Segment& s) {
    long long tag = 0;
    if (text.compare(0, 4, "tag:") == 0) {
        if (!readWhole(text.substr(4), INT_MIN, INT_MAX, tag)) return false;
        s.byTag = true;
        s.tag = static_cast<int>(tag);
        return true;
    }
    size_t hash = text.find('#');
    if (hash != std::string::npos) {
        if (!readWhole(text.substr(hash + 1), INT_MIN, INT_MAX, tag)) return false;
        s.byTag = true;
        s.tag = static_cast<int>(tag);
    }
    s.name = text.substr(0, hash);
    // An empty part asks for nothing and would fit any node, so it is refused.
    return !s.name.empty() || s.byTag;
}

bool matches(const Node* node, const Segment& s) {
    return (s.name.empty() || node->getName() == s.name) && (!s.byTag || node->getTag() == s.tag);
}

// Parents before children, siblings in child order; stops when visit answers true.
bool walk(Node* node, const std::function<bool(Node*)>& visit) {
    if (visit(node)) return true;
    for (Node* child : node->getChildren())
        if (walk(child, visit)) return true;
    return false;
}

// The first pass asks the layouts and needs a name, so a segment with only a tag goes straight to
// the tree walk. That first pass also asks root itself, even when includeRoot is false; the flag
// only decides whether root may be the answer of the second pass.
Node* findIn(Node* root, const Segment& s, bool includeRoot) {
    Node* found = nullptr;
    // The layout registries first: they hold what the scene code looks up by name.
    if (!s.name.empty()) {
        walk(root, [&](Node* n) {
            auto* layout = dynamic_cast<KQLayerJson*>(n);
            if (!layout) return false;
            Node* hit = layout->getSubNode(s.name);
            if (hit && matches(hit, s)) found = hit;
            return found != nullptr;
        });
        if (found) return found;
    }
    walk(root, [&](Node* n) {
        if ((includeRoot || n != root) && matches(n, s)) found = n;
        return found != nullptr;
    });
    return found;
}

std::string fmtRect(const Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f x %.1f)", static_cast<double>(r.origin.x),
                  static_cast<double>(r.origin.y), static_cast<double>(r.size.width),
                  static_cast<double>(r.size.height));
    return buf;
}

}  // namespace

engine::Scene* playedScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // While a transition runs, the running scene is the transition itself, which is not where the
    // nodes of interest are looked up. If it has no incoming scene, the transition is returned.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene))
        if (transition->getInScene()) return transition->getInScene();
    return scene;
}

bool sceneStands() {
    engine::Director* director = engine::Director::getInstance();
    return !Loading::isSceneChangeUnderWay() && !dynamic_cast<engine::TransitionScene*>(director->getRunningScene()) &&
           !director->getNextScene();
}

// For "menu/tag:2" the first round finds menu anywhere from root down, root included, and the
// second looks for tag 2 below that menu. A match is final: if the first menu holds no tag 2 the
// answer is null, even when another menu has one.
Node* findNode(const std::string& path, Node* root) {
    if (!root) root = playedScene();
    if (!root || path.empty()) return nullptr;
    Node* at = root;
    size_t start = 0;
    bool first = true;
    // The comparison includes the end of the text, so "menu/" gives one more, empty part, which
    // parseSegment refuses, instead of passing as "menu".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Segment s;
        if (!parseSegment(part, s)) return nullptr;
        at = findIn(at, s, first);
        if (!at) return nullptr;
        first = false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return at;
}

std::string namesPresent(Node* root) {
    if (!root) root = playedScene();
    std::set<std::string> names;
    if (root)
        walk(root, [&](Node* n) {
            if (!n->getName().empty()) names.insert(n->getName());
            if (auto* layout = dynamic_cast<KQLayerJson*>(n))
                for (int i = 0; i < layout->getSubNodeCount(); ++i)
                    if (const char* key = layout->getSubKeyByNode(layout->getSubNodeByIndex(i))) names.insert(key);
            // Answering false at each node keeps the walk going through the whole tree. The set
            // then does the sorting and drops the repeats.
            return false;
        });
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out.empty() ? "(none)" : out;
}

// The fallback reads through node, so a caller must rule out null first, as resolveTarget does.
Rect worldRect(Node* node) {
    if (KQBase* base = KQBase::convertToKQBase(node)) return base->getContentRectInWorld();
    Rect local(Vec2::ZERO, node->getContentSize());
    return engine::RectApplyAffineTransform(local, node->getNodeToWorldAffineTransform());
}

Vec2 touchPoint(Node* node) {
    Rect r = worldRect(node);
    return Vec2(r.getMidX(), r.getMidY());
}

bool slotTouchPoint(Node* node, const std::string& slotName, Vec2& out) {
    auto* skeleton = dynamic_cast<engine::skel::SkeletonAnimation*>(node);
    if (!skeleton || !skeleton->getSkeleton()) return false;
    engine::skel::Skeleton* data = skeleton->getSkeleton();
    engine::skel::Slot* slot = data->findSlot(slotName);
    auto* box = slot ? dynamic_cast<engine::skel::BoundingBoxAttachment*>(slot->getAttachment()) : nullptr;
    // Two floats make one vertex. With fewer there would be no corner to average, and the division
    // below would be by zero.
    if (!box || box->getWorldVerticesLength() < 2) return false;
    // Bones are brought up to date first, because the vertices are computed from their world
    // transforms.
    data->updateWorldTransform();
    std::vector<float> v(static_cast<size_t>(box->getWorldVerticesLength()));
    box->computeWorldVertices(*data, *slot, v.data());
    Vec2 sum;
    // The array holds x and y in turn, so 8 floats are 4 corners. Corners (0,0), (10,0), (10,4)
    // and (0,4) add up to (20,8), and a quarter of that is (5,2). This is the mean of the corners,
    // in the node's own space until convertToWorldSpace moves it.
    for (size_t i = 0; i + 1 < v.size(); i += 2) sum += Vec2(v[i], v[i + 1]);
    out = node->convertToWorldSpace(sum / static_cast<float>(v.size() / 2));
    return true;
}

bool resolveTarget(const ScriptTarget& target, Vec2& out, std::string& why) {
    if (target.isPoint) {
        out = target.point;
        return true;
    }
    // "path@slot": the centre of a skeleton's bounding-box slot.
    std::string path = target.path, slot;
    size_t at = path.rfind('@');
    // The at sign counts only in the last part of the path: "hero@head" is node hero and slot
    // head, while in "a@b/c" it stays part of a name. "hero@" leaves the slot empty and so means
    // the node itself.
    if (at != std::string::npos && path.find('/', at) == std::string::npos) {
        slot = path.substr(at + 1);
        path.erase(at);
    }
    Node* node = findNode(path);
    if (!node) {
        why = "no node '" + path + "'; present: " + namesPresent();
        return false;
    }
    if (slot.empty()) {
        out = touchPoint(node);
        return true;
    }
    if (slotTouchPoint(node, slot, out)) return true;
    why = "node '" + path + "' shows no bounding box in a slot '" + slot + "'";
    return false;
}

std::string describeTree(Node* root) {
    if (!root) root = playedScene();
    if (!root) return "(no running scene)\n";
    std::string out;
    // A std::function rather than a plain lambda, since the body has to call itself for the
    // children. Each level indents by two spaces, and a node without a name shows as "-".
    std::function<void(Node*, int)> line = [&](Node* n, int depth) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += n->getName().empty() ? "-" : n->getName();
        out += " tag " + std::to_string(n->getTag());
        out += n->isVisible() ? " visible" : " hidden";
        if (KQBase* base = KQBase::convertToKQBase(n)) out += base->isEnabled() ? " enabled" : " disabled";
        out += " " + fmtRect(worldRect(n)) + "\n";
        for (Node* child : n->getChildren()) line(child, depth + 1);
    };
    line(root, 0);
    return out;
}

}  // namespace kqdesktop
