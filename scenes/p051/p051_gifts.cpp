// The home scene's gift decorations: what the stored gift level places, and the three kinds
// of object (pictures, skeletons, particle effects) at their placeholders.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/state/game_save_data.h"
#include "engine/io/user_default.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/particle_system_quad_ex.h"
#include "scenes/p051/p051.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

namespace {

using List = std::vector<std::string>;

// Returns null when the config has no such row, and both callers log that and go on without it.
// Gift numbers start at 1, as in "gift01".
GiftTemplate* giftRow(int number) {
    char key[16];
    std::snprintf(key, sizeof key, "gift%02d", number);
    return ConfigDataTemplate<GiftTemplate>::Tem(key);
}

// List fields of a gift row are parallel: piece k of the kinds, objects, placeholders and names
// together describes one object.
List split(const std::string& text) {
    List out;
    GameSaveData::split(text, ":", out);
    return out;
}

// The piece k of a list, or null (logged) when the list is shorter than the kinds list.
const std::string* pieceAt(const List& list, size_t k, const char* function, const std::string& what) {
    // The pointer leads into the caller's list, so that list must outlive its use; the callers
    // keep theirs in local variables.
    if (k < list.size()) return &list[k];
    KQUtils::logWarning(function, what + " lists fewer entries than its kinds");
    return nullptr;
}

}  // namespace

void P051::addGiftByGiftLevel() {
    const int level = engine::UserDefault::getInstance()->getIntegerForKey("giftLevel", 0);
    // A stored level out of range (negative included, as unsigned) places nothing.
    if (static_cast<unsigned>(level) > static_cast<unsigned>(kGiftCount)) return;
    // Rows run in ascending order, so when two place an object of the same name under the same
    // parent, the later one stays.
    for (int i = 1; i <= kGiftCount; ++i) {
        GiftTemplate* row = giftRow(i);
        if (!row) {
            KQUtils::logWarning(__func__, "no gift row " + std::to_string(i));
            continue;
        }
        // A level of 8 means gifts 1 to 8 are earned; gift 9 and above can show only their before
        // objects.
        if (i > level) {
            if (row->beforeImages.empty()) continue;
            const List kinds = split(row->itemTypes), before = split(row->beforeImages),
                       holders = split(row->beforeHolders), names = split(row->itemNames);
            for (size_t k = 0; k < kinds.size(); ++k) {
                // The before objects may stop short of the kinds: the rest of the gift has none.
                if (k >= before.size() && k >= holders.size()) break;
                // Reached when at least one of the two lists still has a piece k. If the other has
                // run out, pieceAt logs it and this object alone is skipped.
                const std::string* object = pieceAt(before, k, __func__, row->key + " before objects");
                const std::string* holder = pieceAt(holders, k, __func__, row->key + " before placeholders");
                const std::string* name = pieceAt(names, k, __func__, row->key + " names");
                if (object && holder && name) placeGiftObject(kinds[k], *object, *holder, *name);
            }
            continue;
        }
        // The last member of the group reached stands in the shared places.
        int latest = i;
        // With members "3:7:12" and a level of 8, gifts 3 and 7 both arrive at latest = 7, so 7 is
        // placed and 3 is not. The last member within the level wins, not the largest, so the list
        // has to be in ascending order.
        for (const std::string& member : split(row->slotGifts)) {
            const int v = std::atoi(member.c_str());
            if (v <= level) latest = v;
        }
        if (latest == i) addNewGiftToScene(i);
    }
}

// Places the gift without looking at the stored level or its group; addGiftByGiftLevel makes that
// choice before calling.
void P051::addNewGiftToScene(int number) {
    GiftTemplate* row = giftRow(number);
    if (!row) {
        KQUtils::logWarning(__func__, "no gift row " + std::to_string(number));
        return;
    }
    const List kinds = split(row->itemTypes), objects = split(row->itemImages), holders = split(row->itemHolders),
               names = split(row->itemNames);
    for (size_t k = 0; k < kinds.size(); ++k) {
        // The three pieces are fetched before the test, so a row short in several lists logs each
        // gap. An incomplete object is skipped and the next one is still tried.
        const std::string* object = pieceAt(objects, k, __func__, row->key + " objects");
        const std::string* holder = pieceAt(holders, k, __func__, row->key + " placeholders");
        const std::string* name = pieceAt(names, k, __func__, row->key + " names");
        if (object && holder && name) placeGiftObject(kinds[k], *object, *holder, *name);
    }
}

void P051::placeGiftObject(const std::string& kind, const std::string& object, const std::string& placeholder,
                           const std::string& name) {
    // The kind is compared as text, exactly as it was split from the row, so "01" or a stray space
    // would match none of these.
    if (kind == "1")
        addSpriteToScene(object, placeholder, name);
    else if (kind == "2")
        addSkeletonToScene(object, placeholder, name);
    else if (kind == "3")
        addParticleToScene(object, placeholder, name);
}

// Run by the three add methods before they load anything. The old object is therefore gone even if
// the new one then fails to load, and the place stays empty; without a placeholder nothing is
// removed.
engine::Node* P051::prepareGiftPlace(const char* function, const std::string& placeholder, const std::string& name) {
    KQLayerJson* layout = getSceneJson();
    engine::Node* holder = layout ? layout->getSubNode(placeholder) : nullptr;
    engine::Node* parent = holder ? holder->getParent() : nullptr;
    if (!parent) {
        KQUtils::logWarning(function, "no placeholder \"" + placeholder + "\" for \"" + name + "\"");
        return nullptr;
    }
    // An earned object replaces its before object, and a gift placed again itself.
    if (engine::Node* old = parent->getChildByName(name)) old->removeFromParentAndCleanup(true);
    return parent;
}

void P051::putAtPlaceholder(engine::Node* object, engine::Node* parent, const std::string& placeholder,
                            const std::string& name) {
    // Precondition: prepareGiftPlace has succeeded for this same placeholder, so the lookup is
    // used untested.
    engine::Node* holder = getSceneJson()->getSubNode(placeholder);
    // The object becomes a sibling of the placeholder, so the placeholder's local position and z
    // order can be copied without conversion.
    object->setPosition(holder->getPosition());
    object->setLocalZOrder(holder->getLocalZOrder());
    object->setName(name);
    parent->addChild(object);
    // Comes last, so the saved properties describe the object where it finally stands.
    if (KQBase* base = KQBase::convertToKQBase(object)) base->saveCurrentProperties();
}

void P051::addSpriteToScene(const std::string& object, const std::string& placeholder, const std::string& name) {
    engine::Node* parent = prepareGiftPlace(__func__, placeholder, name);
    if (!parent) return;
    KQSprite* sprite = KQSprite::create("game/p051_scene/tings/" + object + ".png", true);
    if (!sprite) {
        KQUtils::logWarning(__func__, "no picture \"" + object + "\"");
        return;
    }
    putAtPlaceholder(sprite, parent, placeholder, name);
}

void P051::addSkeletonToScene(const std::string& object, const std::string& placeholder, const std::string& name) {
    engine::Node* parent = prepareGiftPlace(__func__, placeholder, name);
    if (!parent) return;
    KQSkeletonAnimation* sk = KQSkeletonAnimation::createWithFile("game/skeleton/p051_scene/" + object, 1);
    if (!sk) {
        KQUtils::logWarning(__func__, "no skeleton \"" + object + "\"");
        return;
    }
    // The plain idle takes track 0 and the numbered idles tracks 1 to 7, so the parts of one
    // skeleton move independently. Names the skeleton lacks are passed over.
    if (sk->getAnimation("aniIdle")) sk->playAnimation("aniIdle", true, 0);
    for (int n = 1; n <= 7; ++n) {
        const std::string idle = "aniIdle" + std::to_string(n);
        if (sk->getAnimation(idle)) sk->playAnimation(idle, true, n);
    }
    // This tag sends the tap to the decoration branch of onGameIntoTouchEnded, which plays the
    // click animations and leaves the scene where it is.
    sk->setTag(kTagDecoration);
    sk->setTouchSwallowsTouches(false);
    sk->noClickMoveEffect();
    // Disabled before its properties are saved, so a restore never brings the tap back.
    if (!sk->getAnimation("aniClick") && !sk->getAnimation("aniClick1")) sk->setEnabled(false, true);
    putAtPlaceholder(sk, parent, placeholder, name);
    // Decorations use the entries' handlers, so they obey the same input lock, one-press rule and
    // drag-out cancellation.
    sk->setOnTouchAble([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoTouchAble(n, e); });
    sk->setOnWillMoveTo([this](engine::Node* n, KQTouchEvent* e) { return onGameIntoWillMoveTo(n, e); });
    sk->setOnTouchEnded([this](engine::Node* n, KQTouchEvent* e) { onGameIntoTouchEnded(n, e); });
}

void P051::addParticleToScene(const std::string& object, const std::string& placeholder, const std::string& name) {
    engine::Node* parent = prepareGiftPlace(__func__, placeholder, name);
    if (!parent) return;
    ParticleSystemQuadEx* particle = ParticleSystemQuadEx::create("particles/" + object + ".plist", true);
    if (!particle) {
        KQUtils::logWarning(__func__, "no particle effect \"" + object + "\"");
        return;
    }
    particle->setPositionType(engine::ParticleSystemQuad::PositionType::RELATIVE);
    // Unlike the skeletons, an effect gets no tag and no touch handlers here, so it doesn't answer
    // taps.
    putAtPlaceholder(particle, parent, placeholder, name);
}
