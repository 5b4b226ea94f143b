// KQUtils: the one-call particle effect.
#include "toolkit/touch/kq_utils_particle.h"

#include "engine/nodes/particle_system.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace KQUtils {

engine::ParticleSystemQuad* playParticle(const std::string& file, engine::Node* parent, int z, bool autoRemove,
                                         bool centre, const Vec2& position, float scale, float rotation) {
    if (!parent) {
        KQUtils::logDebug(__func__, "no parent");
        return nullptr;
    }
    // Loading comes before anything is attached, so a failure leaves parent unchanged.
    engine::ParticleSystemQuad* particle = engine::ParticleSystemQuad::create(file);
    if (!particle) return nullptr;
    particle->setAutoRemoveOnFinish(autoRemove);
    if (centre) {
        if (KQBase* base = KQBase::convertToKQBase(parent)) {
            // The content rectangle need not start at the node's origin, so its midpoint is used:
            // origin (10, 20) and size 100 by 50 give (60, 45).
            Rect r = base->getContentRectInNode();
            particle->setPosition(r.getMidX(), r.getMidY());
        } else {
            // A plain node's content starts at (0, 0), so half its size is the middle.
            const engine::Size& s = parent->getContentSize();
            particle->setPosition(s.width / 2, s.height / 2);
        }
    } else {
        particle->setPosition(position);
    }
    particle->setScale(scale);
    particle->setRotation(rotation);
    // Several effects from the same file under one parent share a name.
    parent->addChild(particle, z, file);
    return particle;
}

}  // namespace KQUtils
