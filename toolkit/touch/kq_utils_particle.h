#pragma once
// KQUtils: the one-call particle effect. It centres on a toolkit node's content rectangle,
// so it lives beside the touch mix-in rather than in the plain utilities. Main thread only.
#include <string>

#include "engine/math/vec.h"

namespace engine {
class Node;
class ParticleSystemQuad;
}  // namespace engine

namespace KQUtils {

// Plays the particle file under parent at z (named after the file): at the middle of the
// parent's content rectangle when centre, else at position. Null without a parent or when
// the file does not load.
engine::ParticleSystemQuad* playParticle(const std::string& file, engine::Node* parent, int z, bool autoRemove,
                                         bool centre, const engine::Vec2& position, float scale, float rotation);

}  // namespace KQUtils
