// The animals: chosen at set-up with their places on the tray, hiding and showing
// themselves, reacting while they idle in the spot, picked, dragged and dropped on their
// shadows.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/sound/kq_audio.h"
#include "engine/action/action_composite.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_property.h"
#include "engine/base/log.h"
#include "engine/event/touch.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/particle_system_quad_ex.h"
#include "engine/skeleton/animation.h"
#include "play/utils/game_utils.h"
#include "scenes/p006/p006.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ex.h"
#include "toolkit/touch/kq_touch_event.h"
#include "toolkit/utils/kq_log.h"

using namespace engine;

namespace {

// Deals a random set of animals to the tray's places, lets them come out and hide by turns, and
// turns a touch on a lit animal into a pick, a drag and a drop. A skeleton's tag is its animal
// number, which selects its routine, sounds and pictures; its user data points to its record.
// UpdateCheckAniShining sets lit and reacting in the record, PlayAniByState acts on them, and
// finished animations start the next turn. A pick takes the animal off _waiting and sets _picked,
// which bars other picks until the tray has gone out again.
constexpr const char* kLightName = "brotherSp";
constexpr float kTrayRise = 320;

// The lit routine by animal number: its sound and the animations it plays in turn ("*"
// loops the last); rows 9 and 10 go on after a pause (see playLitRoutine). Numbers above
// the table's last row play its routine.
struct LitRoutine {
    // Compared with the skeleton's tag, which InitSomeTouchThings sets from the number in the
    // node's name.
    int number;
    // Null where the routine brings no sound of its own; playLitRoutine tests for it.
    const char* sound;
    // Names stand exactly one space apart: two spaces in a row would make playSteps play an empty
    // name.
    const char* steps;
};
// clang-format off
const LitRoutine kLitRoutines[] = {
    {1,  nullptr,    "aniLook aniLook aniOut"},
    {2,  "P006:017", "aniLook aniOut aniIdle*"},
    {3,  nullptr,    "aniLook aniIdle aniIdle aniOut"},
    {4,  nullptr,    "aniLook aniIdle aniIdle aniOut"},
    {5,  nullptr,    "aniLook aniIdle aniIdle aniOut"},
    {6,  "P006:008", "aniLook aniOut aniIdle*"},
    {7,  nullptr,    "aniLook aniIdle aniIdle aniLook aniOut"},
    {8,  "P006:018", "aniLook aniIdle aniOut"},
    {9,  "P006:019", "aniLook"},
    {10, "P006:020", "aniLook"},
    {11, "P006:006", "aniLook aniIdle*"},
    {12, "P006:005", "aniLook aniIdle*"},
    {13, "P006:007", "aniLook aniIdle*"},
    {14, "P006:006", "aniLook aniIdle*"},
    {15, "P006:021", "aniLook aniIdle*"},
    {16, nullptr,    "aniLook aniIdle*"},
};
// clang-format on

const LitRoutine& litRoutineOf(int number) {
    for (const LitRoutine& row : kLitRoutines)
        if (row.number == number) return row;
    // Reached by any number without a row, not just the high ones: 17 gets row 16, and so would 0.
    return kLitRoutines[sizeof kLitRoutines / sizeof kLitRoutines[0] - 1];
}

// Plays the steps on track 0: the first replaces what plays, the others queue.
void playSteps(KQSkeletonAnimation* skeleton, const char* steps) {
    // A null skeleton is accepted because callers pass data->partner untested, and only animal 1
    // is given one.
    if (!skeleton) return;
    std::string all(steps);
    bool first = true;
    size_t at = 0;
    while (at < all.size()) {
        // For "aniLook aniIdle*" the first space is at 7, which gives aniLook, played once; the
        // search goes on at 8 and stops at the end, 16, which gives aniIdle with its star cut off,
        // queued as a loop.
        size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        std::string name = all.substr(at, end - at);
        const bool loop = !name.empty() && name.back() == '*';
        if (loop) name.pop_back();
        if (first)
            skeleton->playAnimation(name, loop, 0);
        else
            skeleton->addAnimation(name, loop, 0);
        first = false;
        at = end + 1;
    }
}

// An empty string stands for a null skeleton or nothing on track 0, so callers can compare names
// without testing pointers first.
std::string currentName(KQSkeletonAnimation* skeleton) {
    skel::TrackEntry* entry = skeleton ? skeleton->getCurrent(0) : nullptr;
    return entry && entry->getAnimation() ? entry->getAnimation()->getName() : std::string();
}

// Poses the skeleton at the start (or the end) of an animation, held there when asked.
void poseAt(KQSkeletonAnimation* skeleton, const char* name, bool atEnd, bool hold) {
    // The caller must pass a real skeleton: unlike playSteps, nothing here tests for null.
    skel::TrackEntry* entry = skeleton->playAnimation(name, false, 0);
    if (!entry) return;
    entry->setTime(atEnd ? GameUtils::getAnimationDuration(skeleton, name) : 0);
    // A step of zero applies the time just set to the pose without moving the animation on.
    skeleton->update(0);
    if (hold) skeleton->pauseAnimation(entry);
}

// Clamps the centre into the rectangle to get its nearest point, then compares squared distances.
// With a rectangle from 0 to 10 on both axes, centre (13, 4) and radius 3, the nearest point is
// (10, 4) and 9 <= 9 holds, so mere contact counts.
bool rectMeetsCircle(const Rect& r, const Vec2& c, float radius) {
    const float x = std::fmax(r.getMinX(), std::fmin(c.x, r.getMaxX()));
    const float y = std::fmax(r.getMinY(), std::fmin(c.y, r.getMaxY()));
    return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= radius * radius;
}

// Called just before a sound is played again, so that a run still sounding is cut and not doubled.
void stopKey(const char* key) {
    if (Common::sound.isPlaying(key)) Common::sound.stop(key);
}

}  // namespace

// The cast is unchecked, so nothing but a pointer into _records may be stored as an animal's user
// data. A null animal gives null, which lets the touch handlers pass on a failed dynamic_cast.
P006::SAnimalData* P006::dataOf(Node* animal) {
    return animal ? static_cast<SAnimalData*>(animal->getUserData()) : nullptr;
}

// True for 1, 3, 4, 5, 7 and 8. These share the _hiding list and come out by turns, whereas the
// others run on their own. A tag of 0 would also pass, so numbering has to start at 1.
bool P006::IsFlyingAnimal(int number) { return number <= 8 && number != 2 && number != 6; }

bool P006::IsFlyingAnimal(KQSkeletonAnimation* animal) { return animal && IsFlyingAnimal(animal->getTag()); }

// ---- set-up ----

void P006::InitSomeTouchThings() {
    // The order below matters: the animals are chosen before records are handed out, and the
    // partner and its backgrounds are hidden before prepareAnimal shows them again for the animals
    // that use them.
    _clickGoodPos = _sceneJson->getSubNode("pos_clickgood");
    std::vector<int> itemIndex;
    char name[32];
    // The first missing name ends the search, so the numbering must have no gaps: with goods1,
    // goods2 and goods4 in the layout, two places are found.
    for (int i = 1;; ++i) {
        std::snprintf(name, sizeof name, "goods%d", i);
        KQSprite* item = _sceneJson->getSubSprite(name);
        if (!item) break;
        itemIndex.push_back(static_cast<int>(_items.size()));
        _items.push_back(item);
    }
    std::vector<KQSkeletonAnimation*> pool;
    for (int i = 1;; ++i) {
        std::snprintf(name, sizeof name, "ani%d", i);
        KQSkeletonAnimation* animal = _sceneJson->getSubSkeleton(name);
        if (!animal) break;
        animal->setVisible(false);
        animal->setTag(i);
        pool.push_back(animal);
    }
    // Shuffling the indices leaves _items in layout order while the places are dealt at random.
    // With {2, 0, 1} and two animals, the first takes place 2, the second place 0, and place 1 is
    // hidden.
    GameUtils::MakeRandomVector(itemIndex);
    size_t wanted = _items.size();
    // Each chosen animal needs a record of its own, so the count must not pass the number of
    // records.
    if (wanted > static_cast<size_t>(kRecordCount)) {
        KQUtils::logDebug("P006::InitSomeTouchThings", "more places than animal records; the rest stay empty");
        wanted = kRecordCount;
    }
    _chosen = chooseAnimals(pool, wanted);
    // A place without an animal would wait for ever: it leaves the tray.
    for (size_t i = _chosen.size(); i < itemIndex.size(); ++i) _items[itemIndex[i]]->setVisible(false);

    _partner1 = _sceneJson->getSubSkeleton("ani1W");
    if (_partner1) {
        if (Node* parent = _partner1->getParent()) {
            for (const char* back : {"bg23", "bg23_back"})
                if (Node* n = parent->getChildByName(back)) n->setVisible(false);
        }
        _partner1->setVisible(false);
    }
    // The animals keep raw pointers into this vector, so it has its full size before the first is
    // handed out; growing or reassigning it later would leave their user data dangling.
    _records.assign(kRecordCount, SAnimalData());
    for (size_t i = 0; i < _chosen.size(); ++i) {
        _chosen[i]->setUserData(&_records[i]);
        prepareAnimal(_chosen[i], _items[itemIndex[i]]);
    }
}

// Draws without putting back until count animals are found or none of those left may join, so the
// result can be shorter than asked. The pool is taken by value, and the caller's list stays whole.
std::vector<KQSkeletonAnimation*> P006::chooseAnimals(std::vector<KQSkeletonAnimation*> pool, size_t count) {
    std::vector<KQSkeletonAnimation*> chosen;
    auto admissible = [&chosen](KQSkeletonAnimation* candidate) {
        // Only the candidate's own row is read, so two animals that exclude each other need an
        // entry in both rows to be kept apart whichever is drawn first. An animal without a row
        // goes with any other.
        const treeholemutex* row = ConfigDataTemplate<treeholemutex>::Tem(std::to_string(candidate->getTag()));
        if (!row) return true;
        for (KQSkeletonAnimation* c : chosen)
            if (c->getTag() == row->excluded1 || c->getTag() == row->excluded2) return false;
        return true;
    };
    while (chosen.size() < count) {
        // Drawing only among the animals that may join keeps the choice finite.
        std::vector<size_t> open;
        for (size_t i = 0; i < pool.size(); ++i)
            if (admissible(pool[i])) open.push_back(i);
        if (open.empty()) {
            KQUtils::logDebug("P006::InitSomeTouchThings", "too few animals may go together; places stay empty");
            break;
        }
        // open holds positions in pool, not animals. With open {0, 3, 4} and a remainder of 1, h
        // is 3, and that same index then serves to erase the animal from the pool.
        const size_t h = open[static_cast<size_t>(lrand48()) % open.size()];
        chosen.push_back(pool[h]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(h));
    }
    return chosen;
}

// Ties one animal to its place and sets it going. Its user data must already point to its record.
// The non-flying animals start at once, while the flying ones are held at the start of aniIn and
// take turns.
void P006::prepareAnimal(KQSkeletonAnimation* animal, KQSprite* item) {
    SAnimalData* data = dataOf(animal);
    const int n = animal->getTag();
    animal->setVisible(true);
    data->chosen = true;
    data->item = item;
    char file[96];
    // The number is padded to two digits: animal 7 loads shadow07.png and light07.png.
    std::snprintf(file, sizeof file, "game/p006_treehole/shadow/shadow%02d.png", n);
    item->loadSpriteTexture(file, false, true);
    std::snprintf(file, sizeof file, "game/p006_treehole/light/light%02d.png", n);
    if (KQSprite* light = KQSprite::create(file, true)) {
        // The lit picture lies exactly over the shadow under the same parent; showItemsUnder shows
        // one and hides the other.
        light->setPosition(item->getPosition());
        light->setVisible(false);
        light->setName(kLightName);
        item->getParent()->addChild(light, item->getLocalZOrder());
        data->lightSprite = light;
    }
    if (n == 10 && _partner1 && _partner1->getParent()) {
        for (const char* back : {"bg23", "bg23_back"})
            if (Node* b = _partner1->getParent()->getChildByName(back)) b->setVisible(true);
    }
    _waiting.push_back(animal);
    if (auto* area = dynamic_cast<KQLayer*>(animal->getChildByName("area"))) {
        area->setTouchSwallowsTouches(false);
        area->setInvisibleTouchAble(true);
        // The area stays out of sight but has to take the finger, which is why touches on an
        // invisible layer are switched on above.
        area->setVisible(false);
        area->noClickMoveEffect();
        area->setOnTouchAble([this](Node* node, KQTouchEvent* e) { return onMatchGoodsAble(node, e); });
        area->setOnWillMoveTo([this](Node* node, KQTouchEvent* e) { return onMatchGoodsMove(node, e); });
        area->setOnTouchEnded([this](Node* node, KQTouchEvent* e) { onMatchGoodsEnd(node, e); });
    }
    animal->setCompleteListener(
        [this, animal](int track, int loopCount) { onAnimalAniComplete(track, loopCount, animal); });
    animal->setStartListener([](int) {});
    if (n == 1 && _partner1) {
        data->partner = _partner1;
        poseAt(_partner1, "aniClick", false, true);
        _partner1->setVisible(true);
    }
    // Comes before the starting pose, because it puts the skeleton into aniIdle for the binding
    // and would overwrite a pose set earlier.
    SetBindBoneOffset(animal);
    if (!IsFlyingAnimal(n)) {
        PlayAniByState(animal);
        return;
    }
    poseAt(animal, "aniIn", false, true);
    _hiding.push_back(animal);
    // Only the first flying animal starts itself. The later ones wait until onAnimalAniComplete or
    // onTrayOut gives them a turn.
    if (_hiding.size() == 1) PlayAniByState(animal);
}

void P006::SetBindBoneOffset(KQSkeletonAnimation* animal) {
    SAnimalData* data = dataOf(animal);
    // A bound area marks the work as done, so a second call changes nothing.
    if (!data || data->area) return;
    poseAt(animal, "aniIdle", false, false);
    data->bone = animal->findBone("guadian");
    if (auto* area = dynamic_cast<KQLayer*>(animal->getChildByName("area"))) {
        const Size size = area->getContentSize();
        // The offset is minus half the size: an area of 120 by 80 gets (-60, -40), which puts the
        // middle of a box measured from its lower left corner on the bone.
        animal->bindNodeToBone(area, "guadian", Vec2(-size.width / 2, -size.height / 2), false, 0, false, 1.0f);
        data->area = area;
    }
    // Animal 10 starts from the end of aniOut, as if it had just left, and its hiding routine
    // brings it in after a delay.
    if (animal->getTag() == 10) poseAt(animal, "aniOut", true, true);
}

// ---- hiding, showing and reacting ----

void P006::PlayAniByState(KQSkeletonAnimation* animal) {
    // Callers set reacting first and then call this; the flag alone decides between the two
    // routines.
    SAnimalData* data = dataOf(animal);
    if (!data) return;
    if (data->reacting)
        playLitRoutine(animal, data);
    else
        playHidingRoutine(animal, data);
}

// One round of coming out and going back. For the flying animals and for 10 the round ends with
// aniOut, whose completion starts the next round in onAnimalAniComplete; the rest simply idle in a
// loop.
void P006::playHidingRoutine(KQSkeletonAnimation* animal, SAnimalData* data) {
    const int n = animal->getTag();
    if (IsFlyingAnimal(n)) {
        poseAt(animal, "aniIn", false, true);
        // The remainder runs from 0 to 4, so the animal waits 2 to 6 whole seconds before it comes
        // out.
        const float wait = static_cast<float>(lrand48() % 5 + 2);
        animal->runActionDelay(wait, [animal, data] {
            // The held entry, unless something else took the track meanwhile.
            if (currentName(animal) == "aniIn") animal->resumeAnimation(animal->getCurrent(0), 1.0f);
            for (int i = 0; i < 3; ++i) animal->addAnimation("aniIdle", false, 0);
            animal->addAnimation("aniOut", false, 0);
            playSteps(data->partner, "aniIn aniIdle aniIdle aniIdle aniOut");
        });
        return;
    }
    if (n == 10) {
        engine::log("out 10");
        animal->runActionDelay(2.0f, [animal, data] {
            engine::log("in 10");
            animal->playAnimation("aniIn", false, 0);
            // Animal 10 can be picked only once it is partly in: with an aniIn of 1 second,
            // present turns true after 0.3 seconds.
            animal->runActionDelay(0.3f * GameUtils::getAnimationDuration(animal, "aniIn"),
                                   [data] { data->present = true; });
            for (int i = 0; i < 3; ++i) animal->addAnimation("aniIdle", false, 0);
            animal->addAnimation("aniOut", false, 0);
        });
        return;
    }
    animal->playAnimation("aniIdle", true, 0);
}

// Starts the reaction with reacting already set. Most routines run by themselves from here; 9 and
// 10 need the delayed second half below.
void P006::playLitRoutine(KQSkeletonAnimation* animal, SAnimalData* data) {
    const int n = animal->getTag();
    const LitRoutine& routine = litRoutineOf(n);
    if (routine.sound) Common::sound.play(routine.sound);
    playSteps(animal, routine.steps);
    if (n == 1) playSteps(data->partner, routine.steps);
    if (n != 9 && n != 10) return;
    // Three to five seconds on top of aniLook's own length, so the look has ended before the
    // second half starts. With a look of 1.2 seconds and a remainder of 1, the pause is 5.2
    // seconds.
    const float pause = static_cast<float>(lrand48() % 3 + 3) + GameUtils::getAnimationDuration(animal, "aniLook");
    animal->runActionDelay(pause, [this, animal, data, n] {
        if (n == 9) {
            playSteps(animal, "aniIn aniIdle*");
            return;
        }
        // Must be cleared before the call, or PlayAniByState would choose the lit routine again.
        // Animal 9 keeps the flag until the light leaves it.
        data->reacting = false;
        PlayAniByState(animal);
    });
}

void P006::UpdateCheckAniShining(float) {
    if (!_light) return;
    const Vec2 spot = GameUtils::worldPositionOf(_light);
    // The loop runs over a copy, so a change to _waiting during the calls cannot invalidate it.
    const std::vector<KQSkeletonAnimation*> waiting = _waiting;
    for (KQSkeletonAnimation* animal : waiting) {
        SAnimalData* data = dataOf(animal);
        if (!data || !data->area) continue;
        // The centre of the light has to be inside the area; an area touched just by the rim of
        // the circle is not lit.
        data->lit = data->area->getContentRectInWorld().containsPoint(spot);
        // Comes before the animation test, so that the sounds follow the light during looking,
        // coming and going too.
        PlayShingThingsSound(animal);
        // Reactions start and end only from aniIdle, so an entrance, a look or an exit is not cut
        // short. Once the flag is cleared, a new light on the idling animal starts the routine
        // again.
        if (currentName(animal) != "aniIdle") continue;
        if (!data->reacting && data->lit) {
            data->reacting = true;
            PlayAniByState(animal);
        } else if (data->reacting && !data->lit) {
            data->reacting = false;
        }
    }
}

// Works from data->lit, so the caller must bring that up to date first. Numbers 4, 5 and 7 share
// one sound, 3 has its own, and 1 sounds once per entrance and once per exit.
void P006::PlayShingThingsSound(KQSkeletonAnimation* animal) {
    SAnimalData* data = dataOf(animal);
    if (!data) return;
    const int n = animal->getTag();
    if (n == 4 || n == 5 || n == 7) {
        if (!data->lit) {
            // A negative soundId means this animal has started no sound, so going dark does not
            // stop one begun by another.
            if (data->soundId >= 0) KQUtils::stopEffect(data->soundId);
            data->soundId = -1;
        } else if (!Common::sound.isPlaying("P006:002")) {
            data->soundId = Common::sound.play("P006:002");
            engine::log("Animal:%d, be shining.", n);
        }
    } else if (n == 1) {
        if (!data->area || !_light) return;
        // Animal 1 is tested against the whole circle of the light, not just its centre, so the
        // rim is enough.
        const bool hit = rectMeetsCircle(data->area->getContentRectInWorld(), GameUtils::worldPositionOf(_light), _rL);
        if (!hit) return;
        const std::string cur = currentName(animal);
        if (cur == "aniIn") {
            const float d = GameUtils::getAnimationDuration(animal, "aniIn");
            const float t = animal->getCurrent(0)->getTime();
            // The sound may start between a tenth and seven tenths of aniIn: for 2 seconds,
            // between 0.2 and 1.4. The flag keeps later checks in that span from starting it
            // again, until aniOut completes.
            if (t > 0.1f * d && t < 0.7f * d && !data->inSoundPlayed) {
                data->inSoundPlayed = true;
                stopKey("P006:016");
                Common::sound.play("P006:016");
            }
        } else if (cur == "aniOut" && !data->outSoundPlayed) {
            data->outSoundPlayed = true;
            stopKey("P006:016");
            Common::sound.play("P006:016");
        }
    } else if (n == 3) {
        if (data->lit) {
            if (!Common::sound.isPlaying("P006:003")) Common::sound.play("P006:003");
        } else {
            Common::sound.stop("P006:003");
        }
    }
}

// Keeps the routines going: each finished animation resets what belongs to it and, after aniOut,
// decides who comes out next.
void P006::onAnimalAniComplete(int track, int, KQSkeletonAnimation* animal) {
    SAnimalData* data = dataOf(animal);
    if (!data) return;
    // The track's last started animation: the queued one starts only after this call.
    const std::string name = animal->getAnimationName(track);
    const int n = animal->getTag();
    if (name == "aniOut") {
        if (n == 4 || n == 5 || n == 7) Common::sound.stop("P006:002");
        if (n == 3) Common::sound.stop("P006:003");
    }
    // Animal 10 has left once its look is over, so a touch on it is refused from here on.
    if (name == "aniLook" && n == 10) data->present = false;
    if (name == "aniOut") {
        if (n == 1) data->inSoundPlayed = data->outSoundPlayed = false;
        if (n == 10) data->present = false;
        if (IsFlyingAnimal(n)) {
            data->reacting = false;
            // The copy is shuffled and its first animal plays, so the same one may come out twice
            // running, while _hiding keeps its order.
            std::vector<KQSkeletonAnimation*> next = _hiding;
            if (next.size() >= 2) GameUtils::MakeRandomVector(next);
            if (!next.empty()) PlayAniByState(next.front());
        } else if (n == 10 && !data->reacting) {
            PlayAniByState(animal);
        }
    }
    // After the pick animation the animal loops aniClick2 while it waits to be dragged.
    if (name == "aniClick") animal->playAnimation("aniClick2", true, 0);
}

void P006::ClearScreenItemStateNone() {
    for (KQSkeletonAnimation* animal : _waiting)
        if (SAnimalData* data = dataOf(animal)) data->state = kStateWaiting;
}

// ---- the pick ----

bool P006::onMatchGoodsAble(Node* node, KQTouchEvent* event) {
    // Sounds for each touch, before it is known whether the touch will be accepted.
    Common::sound.play("P001:003");
    // The handlers are set on the area, so the animal is the parent of the node they receive.
    auto* animal = dynamic_cast<KQSkeletonAnimation*>(node->getParent());
    SAnimalData* data = dataOf(animal);
    if (!data) return false;
    if (_picked && _picked != animal) return false;
    if (data->state == kStateWaiting) {
        // A touch in the dark is accepted but picks nothing.
        if (!data->lit) return true;
        if (animal->getTag() == 10 && !data->present) return false;
        pickAnimal(animal, data, event);
        return true;
    }
    // A later touch on the picked animal begins the drag: it slides to the finger in 0.1 seconds,
    // under a tag that lets the first move stop the slide.
    if (data->state == kStatePicked) {
        animal->playAnimation("aniClick3", false, 0);
        const Vec2 to = animal->getParent()->convertToNodeSpace(event->touch->getLocation()) + data->offset;
        Action* move = MoveTo::create(0.1f, to);
        move->setTag(kTagMove);
        animal->runAction(move);
        return true;
    }
    return false;
}

// Takes the animal out of the hiding game and brings it up for dragging. Its state becomes
// kStatePicked only when the flight ends, and until then its area is off.
void P006::pickAnimal(KQSkeletonAnimation* animal, SAnimalData* data, KQTouchEvent* event) {
    schedule([this](float dt) { eyeMoveBack(dt); }, kEyeBackInterval, kEyeBack);
    Common::sound.play("P006:004");
    Common::sound.play("P006:014");
    _picked = animal;
    if (data->area) data->area->setEnabled(false, true);
    // Cleared before PlayShingThingsSound runs below, which then stops the sound of being lit.
    data->lit = false;
    // The animal leaves the list before ClearScreenItemStateNone, which therefore resets the
    // others and not this one.
    removeWaiting(animal);
    ClearScreenItemStateNone();
    ScaleTheLight(false);
    animal->endThisTouch(event->touch);
    PlayShingThingsSound(animal);

    // Delays and queued animations left from the hiding or lit routine would otherwise break into
    // aniClick.
    animal->stopAllActions();
    animal->stopAllAnimation();
    const float d = GameUtils::getAnimationDuration(animal, "aniClick");
    animal->playAnimation("aniClick", false, 0);
    if (data->partner) data->partner->playAnimation("aniClick", false, 0);
    // The change of parent has to come before the target is worked out, because convertToNodeSpace
    // below uses the new parent.
    GameUtils::layerChange(animal, _sceneJson, 0);
    animal->setLocalZOrder(kPickedZ);
    // The way from the bone to the animal's origin; adding it to a point puts the bone there. With
    // the origin at (400, 300) and the bone at (430, 380) it is (-30, -80), so a finger at (600,
    // 500) puts the origin at (570, 420).
    data->offset = GameUtils::worldPositionOf(animal) - animal->getBoneWorldPosition("guadian");
    if (animal->getTag() == 8 && data->bone) data->bone->rotation = 0;
    const Vec2 to = animal->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(_clickGoodPos)) + data->offset;
    // The wait and the flight together last as long as aniClick: for 1.5 seconds, 0.5 of waiting
    // and 1 of moving.
    animal->runAction(Sequence::create(DelayTime::create(d / 3), MoveTo::create(2 * d / 3, to),
                                       CallFunc::create([data] {
                                           data->state = kStatePicked;
                                           if (data->area) data->area->setEnabled(true, true);
                                       }),
                                       nullptr));
    if (_shadowLayer)
        GameUtils::moveInSlaverLayer(_shadowLayer, _shadowLayer->getSavedPosition() + Vec2(0, kTrayRise), 0, 0.5f,
                                     nullptr, "Common:itemIn");
}

void P006::removeWaiting(KQSkeletonAnimation* animal) {
    for (auto it = _waiting.begin(); it != _waiting.end(); ++it) {
        if (*it == animal) {
            _waiting.erase(it);
            return;
        }
    }
}

// ---- the drag and the drop ----

bool P006::onMatchGoodsMove(Node* node, KQTouchEvent* event) {
    auto* animal = dynamic_cast<KQSkeletonAnimation*>(node->getParent());
    SAnimalData* data = dataOf(animal);
    // No path returns true: the handler moves the animal itself.
    if (!data || data->state != kStatePicked) return false;
    const Vec2 touch = event->touch->getLocation();
    // The drag ends before the animal gets into the advert strip: with a strip of 90 and a place
    // 120 high, a touch below 150 ends it.
    if (GetAdsH() > 0 && data->item && touch.y < GetAdsH() + data->item->getContentSize().height / 2) {
        if (data->area) data->area->endThisTouch(event->touch);
        return false;
    }
    // The slide begun at touch-down would pull against the position set here.
    if (animal->getActionByTag(kTagMove)) animal->stopActionByTag(kTagMove);
    animal->setPosition(animal->getParent()->convertToNodeSpace(touch) + data->offset);
    showItemsUnder(touch, animal, false);
    return false;
}

void P006::showItemsUnder(const Vec2& point, KQSkeletonAnimation* animal, bool nowhere) {
    std::vector<KQSkeletonAnimation*> owners = _waiting;
    // The dragged animal has left _waiting, so it is added by hand. Animals already placed are
    // left out, or their shadows would appear again.
    owners.push_back(animal);
    for (KQSkeletonAnimation* owner : owners) {
        SAnimalData* data = dataOf(owner);
        if (!data || !data->item) continue;
        const bool under = !nowhere && data->item->getContentRectInWorld().containsPoint(point);
        if (data->lightSprite) data->lightSprite->setVisible(under);
        data->item->setVisible(!under);
    }
}

void P006::onMatchGoodsEnd(Node* node, KQTouchEvent* event) {
    auto* animal = dynamic_cast<KQSkeletonAnimation*>(node->getParent());
    SAnimalData* data = dataOf(animal);
    if (!data || data->state != kStatePicked || !data->item) return;
    const Vec2 touch = event->touch->getLocation();
    animal->setPosition(animal->getParent()->convertToNodeSpace(touch) + data->offset);
    // Only the animal's own place counts; letting go over another shadow is a miss.
    if (!data->item->getContentRectInWorld().containsPoint(touch)) {
        // Far from any shadow: every place shows its shadow again.
        showItemsUnder(touch, animal, true);
        Common::sound.play("Common:008");
        // After a miss it returns to the waiting point with its state unchanged, so it can be
        // dragged again.
        const Vec2 to = animal->getParent()->convertToNodeSpace(GameUtils::worldPositionOf(_clickGoodPos)) + data->offset;
        animal->runAction(Sequence::create(MoveTo::create(0.1f, to), CallFunc::create([animal] {
                                               animal->playAnimation("aniClick2", true, 0);
                                           }),
                                           nullptr));
        return;
    }
    // The state stays kStatePicked, so switching the area off is what keeps a placed animal from
    // being dragged away.
    if (data->area) data->area->setEnabled(false, true);
    Node* place = data->item->getParent();
    // Under the place's parent the animal shares its coordinates, which the move to the item's
    // position below relies on.
    GameUtils::layerChange(animal, place, 0);
    animal->setLocalZOrder(data->item->getLocalZOrder() + 10);
    // Picks empty _waiting, so an empty list means that this was the last animal.
    if (_waiting.empty() && _scoreNode) showScore(GameUtils::worldPositionOf(_scoreNode), nullptr, 1.0f);
    if (data->lightSprite) data->lightSprite->runActionFadeOut(0.5f, 0, false, 0, false);
    animal->runAction(Sequence::create(MoveTo::create(0.5f, data->item->getPosition() + data->offset),
                                       CallFunc::create([this, animal] { onAnimalPlaced(animal); }), nullptr));
}

void P006::onAnimalPlaced(KQSkeletonAnimation* animal) {
    SAnimalData* data = dataOf(animal);
    ParticleSystemQuadEx* sparkles =
        GameUtils::playParticleToNode(_sceneJson, "particles/correct05.plist", GameUtils::worldPositionOf(data->item), false, kParticleZ);
    // The tray stays half a second longer than the sparkles: 1.5 seconds for sparkles of 1 second,
    // 0.5 if there are none.
    const float wait = (sparkles ? sparkles->getDuration() : 0) + 0.5f;
    if (_shadowLayer)
        GameUtils::moveOutSlaverLayer(_shadowLayer, _shadowLayer->getSavedPosition(), wait, 0.5f,
                                      CallFunc::create([this] { onTrayOut(); }));
    else
        onTrayOut();
}

void P006::onTrayOut() {
    if (!_waiting.empty()) {
        // A picked flying animal never finishes its aniOut, which breaks the chain of turns, so
        // the first of those left is started here. Other animals are not in _hiding, and the chain
        // has gone on without them.
        for (auto it = _hiding.begin(); it != _hiding.end(); ++it) {
            if (*it == _picked) {
                _hiding.erase(it);
                if (!_hiding.empty()) PlayAniByState(_hiding.front());
                // The erase has invalidated the iterator, so the loop must end here.
                break;
            }
        }
        _picked = nullptr;
    }
    if (!_npc) return;
    Common::sound.play(isGirl() ? "P006:011" : "P006:012");
    _npc->playAnimation("aniSmile02", false, 0);
    _npc->addAnimation("aniIdle", true, 0);
}
