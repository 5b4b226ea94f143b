/*
 * Builds Box2D worlds in metres, fills them with bodies for nodes measured in pixels, and copies
 * the simulated motion back. Each factory creates the world and its ground body; the add methods
 * go through createBody, which ties node and body together and has track attach a listener to the
 * node. That listener later shows whether the raw node pointer may still be used, so update and
 * the destructor ask it before they touch a linked node. Bodies can also be made or destroyed
 * through the world itself, hence the checks on the entries of _links.
 */
#include "play/physics/simple_box2d.h"

#include <cmath>
#include <unordered_set>

#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "play/physics/physics_loader.h"
#include "play/utils/game_utils.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr float kMetresPerPixel = 1.0f / SimpleBox2d::kPixelsPerMetre;
constexpr float kDegreesPerRadian = 57.29578f;
// Never dispatched: a listener on it only tells whether its node still exists.
const char* const kWatchEvent = "kq_physics_node_watch";

b2Vec2 toMetres(const Vec2& pixels) { return b2Vec2(pixels.x * kMetresPerPixel, pixels.y * kMetresPerPixel); }

// The definition only borrows shape, which the callers keep on the stack; this works because
// CreateFixture clones the shape.
b2FixtureDef defaultFixture(const b2Shape* shape, float friction, float restitution, float density) {
    b2FixtureDef def;
    def.shape = shape;
    def.friction = friction;
    def.restitution = restitution;
    def.density = density;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
    return def;
}

}  // namespace

SimpleBox2d::SimpleBox2d() : _world(std::make_unique<b2World>(b2Vec2(0, -100))) {
    _world->SetAllowSleeping(true);
    _world->SetContinuousPhysics(true);
}

// The links are undone while the world still exists, because its body list shows which keys of
// _links are still alive. A key missing from that list is only compared, never dereferenced.
SimpleBox2d::~SimpleBox2d() {
    PhysicsLoader::getInstance()->reset();
    std::unordered_set<b2Body*> live;
    for (b2Body* b = _world->GetBodyList(); b; b = b->GetNext()) live.insert(b);
    for (auto& [body, link] : _links) {
        if (!link.watch->isRegistered()) continue;
        // Cleared only if it still names this body: a later body for the same node may have taken
        // its place.
        if (live.count(body) && link.node->getUserData() == body) link.node->setUserData(nullptr);
        link.node->getEventDispatcher()->removeEventListener(link.watch.get());
    }
    _links.clear();
    _world.reset();
}

std::unique_ptr<SimpleBox2d> SimpleBox2d::creatSimpleBox2d(Node* node, const std::string& file,
                                                            const std::string& groundShape) {
    if (!node) {
        KQUtils::logDebug(__func__, "no node");
        return nullptr;
    }
    std::unique_ptr<SimpleBox2d> box(new SimpleBox2d());
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = toMetres(GameUtils::worldPositionOf(node));
    box->_ground = box->_world->CreateBody(&def);
    node->setUserData(box->_ground);
    // With a null base here and no user data on the body, update never moves this node, yet the
    // destructor can still clear the node's pointer to the ground.
    box->track(box->_ground, nullptr, node);
    PhysicsLoader* loader = PhysicsLoader::getInstance();
    loader->addShapesWithFile(file);
    loader->addFixturesToBody(box->_ground, groundShape, 1, 0xFFFF, 0);
    return box;
}

std::unique_ptr<SimpleBox2d> SimpleBox2d::creatSimpleBox2d(const Vec2& centre, float radius) {
    std::unique_ptr<SimpleBox2d> box(new SimpleBox2d());
    b2BodyDef def;
    // A default b2BodyDef is a static body at the origin without rotation, so edge points in world
    // metres serve unchanged as its local points.
    box->_ground = box->_world->CreateBody(&def);
    // NaN fails the first test too. The world is still returned, with a ground that has no edges.
    if (!(radius > 0) || !std::isfinite(radius)) {
        KQUtils::logDebug(__func__, "a ring needs a positive radius");
        return box;
    }
    auto point = [&](int k) {
        // The step is 2 pi / 16, or 22.5 degrees: k = 4 gives the top of the ring. The modulo
        // makes k = 16 repeat the exact point of k = 0, so the last edge closes the ring without a
        // rounding gap.
        const float a = static_cast<float>(k % 16) * 0.3926991f;
        return toMetres(Vec2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
    };
    for (int k = 0; k < 16; ++k) box->addEdge(point(k), point(k + 1));
    return box;
}

std::unique_ptr<SimpleBox2d> SimpleBox2d::creatSimpleBox2d(const engine::Rect& rect, bool ground, float angle) {
    std::unique_ptr<SimpleBox2d> box(new SimpleBox2d());
    b2BodyDef def;
    box->_ground = box->_world->CreateBody(&def);
    box->_groundAngle = angle;
    if (!ground) return box;
    const engine::Rect r = rect.equals(engine::Rect::ZERO) ? engine::Director::getInstance()->getVisibleRect() : rect;
    const Vec2 centre(r.getMidX(), r.getMidY());
    const Vec2 corners[4] = {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()),
                             Vec2(r.getMaxX(), r.getMaxY()), Vec2(r.getMinX(), r.getMaxY())};
    b2Vec2 turned[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 out;
        // GetRotatePos turns counter-clockwise, so the angle is negated. At 90 degrees about (0,
        // 0), the corner (100, 50) goes to (50, -100).
        GameUtils::GetRotatePos(corners[i], centre, -angle, out);
        turned[i] = toMetres(out);
    }
    for (int i = 0; i < 4; ++i) box->addEdge(turned[i], turned[(i + 1) % 4]);
    return box;
}

bool SimpleBox2d::addEdge(const b2Vec2& a, const b2Vec2& b) {
    // A point-sized edge gives Box2D no normal to collide along.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
        b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) {
        KQUtils::logDebug(__func__, "edge of no length skipped");
        return false;
    }
    b2EdgeShape edge;
    edge.SetTwoSided(a, b);
    b2FixtureDef def = defaultFixture(&edge, 0.2f, 0, 0);
    _ground->CreateFixture(&def);
    return true;
}

void SimpleBox2d::setBox2dGravity(const b2Vec2& gravity) {
    if (_world) _world->SetGravity(gravity);
}

void SimpleBox2d::setWorldAllowSleeping(bool allow) {
    if (_world) _world->SetAllowSleeping(allow);
}

// Records which node belongs to body. An entry may already exist when Box2D reuses the address of
// a destroyed body; its listener is taken off the old node before the entry is overwritten, or it
// would stay registered there.
void SimpleBox2d::track(b2Body* body, KQBase* base, Node* node) {
    Link link;
    link.base = base;
    link.node = node;
    link.watch = engine::EventListenerCustom::create(kWatchEvent, [](engine::EventCustom*) {});
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(link.watch.get(), node);
    auto old = _links.find(body);
    if (old != _links.end() && old->second.watch->isRegistered())
        old->second.node->getEventDispatcher()->removeEventListener(old->second.watch.get());
    _links[body] = std::move(link);
}

// The shared first step of the add methods, which rely on it to turn down a null node. It sets
// both directions of the link, body to base and node to body, and adds no fixture. An angle that
// is not finite becomes 0; position is passed on unchecked.
b2Body* SimpleBox2d::createBody(Node* node, b2BodyType type, const b2Vec2& position, float angle) {
    KQBase* base = KQBase::convertToKQBase(node);
    if (!base) {
        KQUtils::logDebug(__func__, node ? "the node has no touch mix-in" : "no node");
        return nullptr;
    }
    b2BodyDef def;
    def.type = type;
    def.position = position;
    def.angle = std::isfinite(angle) ? angle : 0.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(base);
    b2Body* body = _world->CreateBody(&def);
    node->setUserData(body);
    track(body, base, node);
    return body;
}

b2Body* SimpleBox2d::addBodyByPlist(Node* node, b2BodyType type, const std::string& file, const std::string& shape,
                                    float angle) {
    b2Body* body = createBody(node, type, node ? toMetres(GameUtils::worldPositionOf(node)) : b2Vec2_zero, angle);
    if (!body) return nullptr;
    PhysicsLoader* loader = PhysicsLoader::getInstance();
    loader->addShapesWithFile(file);
    loader->addFixturesToBody(body, shape, 1, 0xFFFF, 0);
    // Set after the file is loaded, since the anchor comes from the stored definition; an unknown
    // shape gives (0, 0).
    node->setAnchorPoint(loader->getAnchorPointForShape(shape));
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    b2FixtureDef def = defaultFixture(&square, 1, 1, 1);
    body->CreateFixture(&def);
    return body;
}

b2Body* SimpleBox2d::addBoxBody(Node* node, float angle) {
    b2Body* body = createBody(node, b2_dynamicBody, node ? toMetres(GameUtils::worldPositionOf(node)) : b2Vec2_zero, angle);
    if (!body) return nullptr;
    const engine::Size size = node->getContentSize();
    // SetAsBox takes half sides: 64 x 32 pixels give hx = 1 and hy = 0.5, a box of 2 x 1 metres.
    const float hx = size.width * 0.5f * kMetresPerPixel, hy = size.height * 0.5f * kMetresPerPixel;
    // A box without area has no mass centre (Box2D divides by the area).
    if (!(hx > b2_linearSlop) || !(hy > b2_linearSlop) || !std::isfinite(hx * hy)) {
        KQUtils::logDebug(__func__, "a box needs a positive size: no fixture");
        return body;
    }
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef def = defaultFixture(&box, 0.3f, 0, 1);
    body->CreateFixture(&def);
    return body;
}

namespace {

// The circle of a circle body: radius in pixels, half the content width for 0 or less.
void addCircle(b2Body* body, Node* node, float radius, float density, float friction, float restitution) {
    // Written as a negated test so that NaN also falls back to the width: 48 pixels wide gives
    // radius 24, or 0.75 m.
    if (!(radius > 0)) radius = node->getContentSize().width * 0.5f;
    b2CircleShape circle;
    circle.m_radius = radius * kMetresPerPixel;
    if (!(circle.m_radius > b2_linearSlop) || !std::isfinite(circle.m_radius)) {
        KQUtils::logDebug(__func__, "a circle needs a positive radius: no fixture");
        return;
    }
    b2FixtureDef def = defaultFixture(&circle, friction, restitution, density);
    body->CreateFixture(&def);
}

}  // namespace

b2Body* SimpleBox2d::addCircleBody(Node* node, float radius, const Vec2& offset) {
    b2Body* body = createBody(node, b2_dynamicBody, node ? toMetres(GameUtils::worldPositionOf(node) + offset) : b2Vec2_zero, 0);
    if (body) addCircle(body, node, radius, 1, 1, 0);
    return body;
}

b2Body* SimpleBox2d::addCircleBody(Node* node, float density, float friction, float restitution, float radius,
                                   float linearDamping, float angularDamping, float angle) {
    // The angle is in radians but negated, unlike in the other add methods: a positive value turns
    // the body clockwise and gives the node a positive rotation.
    b2Body* body = createBody(node, b2_dynamicBody, node ? toMetres(GameUtils::worldPositionOf(node)) : b2Vec2_zero, -angle);
    if (!body) return nullptr;
    body->SetLinearDamping(linearDamping);
    body->SetAngularDamping(angularDamping);
    addCircle(body, node, radius, density, friction, restitution);
    return body;
}

void SimpleBox2d::update(float dt) {
    // A negative or non-finite dt skips only the step; nodes are still placed from the current
    // body states.
    if (std::isfinite(dt) && dt >= 0) _world->Step(dt, 8, 1);
    for (b2Body* body = _world->GetBodyList(); body; body = body->GetNext()) {
        // Nonzero user data is taken to be a KQBase pointer, so any body made directly in this
        // world must keep to that or leave it 0. Such bodies have no link and are moved without
        // the listener check.
        auto* base = reinterpret_cast<KQBase*>(body->GetUserData().pointer);
        if (!base || !body->IsEnabled()) continue;
        auto link = _links.find(body);
        if (link != _links.end()) {
            if (link->second.base != base) {
                // The body was destroyed and its memory reused by a body made elsewhere.
                if (link->second.watch->isRegistered())
                    link->second.node->getEventDispatcher()->removeEventListener(link->second.watch.get());
                _links.erase(link);
            } else if (!link->second.watch->isRegistered()) {
                continue;  // its node is gone
            }
        }
        // Reached only after the link check, because base would dangle once its linked node is
        // destroyed.
        Node* node = base->nodeInstance();
        if (!node) continue;
        const b2Vec2 p = body->GetPosition();
        const Vec2 world(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
        Node* parent = node->getParent();
        // Body positions are world positions while a node's position is relative to its parent:
        // (2, 3) metres is (64, 96) in world pixels, then converted.
        node->setPosition(parent ? parent->convertToNodeSpace(world) : world);
        node->setRotation(-(body->GetAngle() * kDegreesPerRadian));
    }
}

void SimpleBox2d::draw(engine::Renderer*, Node*) {}
