#pragma once
// SimpleBox2d: one Box2D world with a static ground, bodies for framework nodes, and the
// step that copies each body's position and rotation back to its node. Metres are
// pixels / 32; node rotation is -(body angle in degrees). Main thread only.
//
// A body made here refers back to its node (b2Body user data = the node's KQBase) and the
// node's user data is the body. Nodes are not retained: a node destroyed while its body
// lives is noticed and its body no longer moves anything. Destroying the object resets the
// PhysicsLoader, clears the user data of the live nodes whose bodies it made and deletes
// the world with all its bodies.
#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

namespace engine {
class EventListenerCustom;
class Node;
class Renderer;
}  // namespace engine
class KQBase;

class SimpleBox2d {
public:
    static constexpr float kPixelsPerMetre = 32.0f;

    // World plus a static ground at node's world position with the named shape of the body
    // file (category 1, mask 0xFFFF, group 0); node's user data := the ground. Null for a
    // null node.
    static std::unique_ptr<SimpleBox2d> creatSimpleBox2d(engine::Node* node, const std::string& file,
                                                          const std::string& groundShape);
    // World plus a ring of 16 edges (centre and radius in pixels) as the ground.
    static std::unique_ptr<SimpleBox2d> creatSimpleBox2d(const engine::Vec2& centre, float radius);
    // World; with ground, the rectangle's outline (the visible rectangle for the zero
    // rectangle) turned clockwise by angle degrees about its centre, as four edges.
    static std::unique_ptr<SimpleBox2d> creatSimpleBox2d(const engine::Rect& rect, bool ground, float angle);

    SimpleBox2d(const SimpleBox2d&) = delete;
    SimpleBox2d& operator=(const SimpleBox2d&) = delete;
    ~SimpleBox2d();

    void setBox2dGravity(const b2Vec2& gravity);
    void setWorldAllowSleeping(bool allow);
    b2World* getWorld() const { return _world.get(); }
    b2Body* getBodyGround() const { return _ground; }
    float getGroundAngle() const { return _groundAngle; }

    // A body of type at node's world position turned by angle (radians) with the named
    // shape's fixtures (category 1, mask 0xFFFF, group 0) and one more: a 1 m square
    // (friction 1, restitution 1, density 1). The node takes the shape's anchor point. An
    // unknown shape name still makes the body, with the square only. Null without a
    // framework node.
    b2Body* addBodyByPlist(engine::Node* node, b2BodyType type, const std::string& file, const std::string& shape,
                           float angle);
    // Dynamic box of the node's content size (pixels, unscaled); no fixture for a size of 0.
    b2Body* addBoxBody(engine::Node* node, float angle);
    // Dynamic circle of radius pixels (half the content width for 0 or less) centred at the
    // node's world position plus offset (pixels); no fixture when that radius is not positive.
    b2Body* addCircleBody(engine::Node* node, float radius, const engine::Vec2& offset);
    b2Body* addCircleBody(engine::Node* node, float density, float friction, float restitution, float radius,
                          float linearDamping, float angularDamping, float angle);

    // Steps the world by dt (8 velocity and 1 position iterations), then moves every node
    // whose body is enabled and refers back to it.
    void update(float dt);
    // Draws nothing; a debug drawer (GLESDebugDraw) draws the world when wanted.
    void draw(engine::Renderer* renderer, engine::Node* node);

private:
    struct Link {
        KQBase* base = nullptr;                         // the back reference the body was given
        engine::Node* node = nullptr;                   // not retained
        engine::RefPtr<engine::EventListenerCustom> watch;  // unregistered once node is destroyed
    };

    SimpleBox2d();
    b2Body* createBody(engine::Node* node, b2BodyType type, const b2Vec2& position, float angle);
    void track(b2Body* body, KQBase* base, engine::Node* node);
    bool addEdge(const b2Vec2& a, const b2Vec2& b);

    std::unique_ptr<b2World> _world;
    b2Body* _ground = nullptr;
    float _groundAngle = 0;
    std::unordered_map<b2Body*, Link> _links;
};
