// GameUtils: particle effects placed on nodes.
#include <cmath>

#include "engine/scene/node.h"
#include "play/utils/game_utils.h"
#include "play/utils/particle_system_quad_ex.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Vec2;

namespace {

// Null for a missing node, a missing child, or a child of another type.
engine::ParticleSystemQuad* namedSystem(Node* node, const std::string& childName) {
    return node ? dynamic_cast<engine::ParticleSystemQuad*>(node->getChildByName(childName)) : nullptr;
}

std::string effectFile(const std::string& effect) { return "particles/" + effect + ".plist"; }

// Restarted or moved when the node has the named child: true. Otherwise false.
bool reuseNamed(Node* node, const Vec2& position, const std::string& childName, bool restart) {
    Node* child = node->getChildByName(childName);
    if (!child) return false;
    // A child of another type is still moved and counts as found, so no second child is added
    // under the same name.
    auto* system = dynamic_cast<engine::ParticleSystemQuad*>(child);
    // A system that is still emitting is left alone, so repeated calls don't cut its effect short.
    if (restart && system && !system->isActive()) system->resetSystem();
    child->setPosition(position);
    return true;
}

// "particles/<effect>.plist" with its sound, added to node under childName.
ParticleSystemQuadEx* addNamed(Node* node, const std::string& effect, const Vec2& position,
                               const std::string& childName, int z) {
    // Not set to remove itself: a finished system stays under its name, where reuseNamed can
    // restart it.
    ParticleSystemQuadEx* system = ParticleSystemQuadEx::create(effectFile(effect), true);
    if (!system) return nullptr;
    system->setPosition(position);
    node->addChild(system, z, childName);
    return system;
}

}  // namespace

ParticleSystemQuadEx* GameUtils::playParticle(Node* node, const std::string& file, const Vec2& offset, int z,
                                              bool withSound) {
    // The effect becomes a sibling of the node, so it doesn't follow the node's later moves, scale
    // or rotation.
    Node* parent = node ? node->getParent() : nullptr;
    if (!parent) {
        KQUtils::logDebug(__func__, "no node or no parent");
        return nullptr;
    }
    ParticleSystemQuadEx* system = ParticleSystemQuadEx::create(file, withSound);
    if (!system) return nullptr;
    // The offset is in the parent's units, like the node's position.
    system->setPosition(node->getPosition() + offset);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system, z);
    // A parent squashed to nothing has no inverse scale: the system keeps its own.
    const float parentScale = parent->getScaleX();
    // Cancels the parent's horizontal scale: 0.5 gives 2, so the effect keeps its size. Scales
    // further up the tree still apply.
    const float scale = parentScale != 0 ? 1 / parentScale : 1;
    // The inverse of a tiny scale can overflow to infinity; 1 is used then.
    system->setScale(std::isfinite(scale) ? scale : 1);
    return system;
}

ParticleSystemQuadEx* GameUtils::playParticleToNode(Node* node, const std::string& file, const Vec2& worldPoint,
                                                    bool withSound, int z) {
    if (!node) return nullptr;
    ParticleSystemQuadEx* system = ParticleSystemQuadEx::create(file, withSound);
    if (!system) return nullptr;
    system->setAutoRemoveOnFinish(true);
    node->addChild(system, z);
    // The effect is a child here, so it starts at the world point and then moves with the node.
    system->setPosition(node->convertToNodeSpace(worldPoint));
    return system;
}

void GameUtils::onPlayParticle(Node* node, const std::string& effect, const Vec2& position,
                               const std::string& childName, int z) {
    if (!node || reuseNamed(node, position, childName, true)) return;
    addNamed(node, effect, position, childName, z);
}

void GameUtils::onPlayParticle2(Node* node, const std::string& effect, const Vec2& position,
                                const std::string& childName, int z) {
    // A system still present is only moved, not restarted.
    if (!node || reuseNamed(node, position, childName, false)) return;
    ParticleSystemQuadEx* system = addNamed(node, effect, position, childName, z);
    if (!system) return;
    // Once finished, the system leaves the node and frees its name, so a later call builds a new
    // one.
    system->setAutoRemoveOnFinish(true);
    // Offsets the parent's turn: a parent at 30 degrees gives -30. This is set once, at creation,
    // and doesn't follow later turns.
    if (Node* parent = node->getParent()) system->setRotation(-parent->getRotation());
}

void GameUtils::pauseParticle(Node* node, const std::string& childName) {
    // Stops the emission while particles already in the air live out their time. The child stays,
    // so onPlayParticle can start it again.
    if (engine::ParticleSystemQuad* system = namedSystem(node, childName)) system->stopSystem();
}

void GameUtils::updateParticlePostion(Node* node, const Vec2& position, const std::string& childName) {
    if (!node) return;
    // No cast is needed, as a node of any type can be moved.
    if (Node* child = node->getChildByName(childName)) child->setPosition(position);
}

void GameUtils::removeParticle(Node* node, const std::string& childName) {
    if (node) node->removeChildByName(childName);
}
