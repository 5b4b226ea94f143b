// GameUtils: the timed motions (hint finger, count-down, panel slides, board change, zoom,
// item push-out) and the two readers of Bezier path files.
#include <cmath>

#include "app/common/common.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "play/utils/game_utils.h"
#include "play/utils/interaction.h"
#include "play/utils/preset_actions.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

using engine::CallFunc;
using engine::FiniteTimeAction;
using engine::Node;
using engine::Vec2;

namespace {

// Both coordinates have to be real numbers. Callers test with this before a point reaches a move
// or an anchor, where NaN would spread into the node's transform.
bool finite(const Vec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A zero or negative wait is no wait; NaN is none either.
float seconds(float value) { return value > 0 ? value : 0; }

// ---- hint finger ----

void runFinger(const char* function, Node* finger, const Vec2& from, const Vec2& to, float delay, float interval,
               bool forever, int count, float speed, bool round) {
    if (!finger) return;
    // Ends a slide or a pending delay from an earlier call first, so that two runs never move the
    // same finger at once.
    GameUtils::stopFingerTip(finger);
    finger->setVisible(true);
    // The finger stays unseen through the delay; the fade-in of each cycle brings it out.
    finger->setOpacity(0);
    // Written as !(speed > 0) so that NaN is refused too. After a refusal the finger is stopped
    // and fully transparent.
    if (!(speed > 0) || !std::isfinite(speed) || !finite(from) || !finite(to)) {
        KQUtils::logDebug(function, "needs a positive speed and finite points; no slide");
        return;
    }
    // Speed is distance per second, so long and short slides look equally fast: 300 units at speed
    // 150 take 2 seconds.
    const float duration = from.distance(to) / speed;
    // Builds a new action on each call, because the way there and the way back each need their own
    // target and their own running state.
    auto move = [duration](const Vec2& target) {
        return engine::EaseQuadraticActionOut::create(engine::MoveTo::create(duration, target));
    };
    // Place puts the finger back at the start for every repeat. Without round the entry for the
    // way back is null, so presets::sequence has to accept null entries.
    engine::Sequence* cycle = presets::sequence({engine::Place::create(from), engine::FadeIn::create(0.1f), move(to),
                                                 round ? move(from) : nullptr, engine::FadeOut::create(0.1f)});
    // A count below 1 means 3 cycles.
    engine::ActionInterval* slide = engine::Repeat::create(cycle, static_cast<unsigned>(count < 1 ? 3 : count));
    // The pause comes after the whole group of repeats, not after each cycle: count 2 and interval
    // 1 give two slides, one second of rest, then the same again without end.
    if (forever)
        slide = engine::RepeatForever::create(
            presets::sequence({slide, engine::DelayTime::create(seconds(interval))}));
    // The slide and the delay have separate tags because the slide is not running yet while the
    // delay lasts; stopFingerTip looks for both.
    slide->setTag(GameUtils::kTagFingerSlide);
    if (delay > 0)
        presets::runDelayed(finger, delay, slide, GameUtils::kTagFingerDelay);
    else
        finger->runAction(slide);
}

// ---- count-down ----

constexpr const char* kBeginNumFolder = "game/k01_ui/count/";

// The picture, or an empty framework sprite when it does not load, so that the timing and
// the end callback still come.
KQSprite* countSprite(const std::string& file) {
    if (KQSprite* sprite = KQSprite::create(file, true)) return sprite;
    KQUtils::logDebug("playBeginNum", "cannot load " + file + "; counting without it");
    return KQSprite::create();
}

// ---- zoom ----

// The anchor a zoom-in moved, kept in the node's user object; whatever user object the node
// had before is held and put back when the anchor is read back.
class ZoomAnchor : public engine::Ref {
public:
    // The RefPtr holds a reference to the earlier user object; without it, replacing that object
    // on the node could destroy it.
    explicit ZoomAnchor(const Vec2& anchor, engine::Ref* previous) : anchor(anchor), previous(previous) {}
    Vec2 anchor;
    engine::RefPtr<engine::Ref> previous;
};

void keepAnchor(Node* node) {
    // A second zoom-in before any zoom-out updates the existing holder. Wrapping it in another
    // would leave the node's own user object one level too deep for takeAnchor to put back.
    if (auto* kept = dynamic_cast<ZoomAnchor*>(node->getUserObject())) {
        kept->anchor = node->getAnchorPoint();
        return;
    }
    auto* kept = new ZoomAnchor(node->getAnchorPoint(), node->getUserObject());
    node->setUserObject(kept);
    // The node holds its own reference after setUserObject, so the one from new is given up here;
    // the holder then lives as long as the node keeps it.
    kept->release();
}

Vec2 takeAnchor(Node* node) {
    auto* kept = dynamic_cast<ZoomAnchor*>(node->getUserObject());
    // Without a holder there was no zoom-in to undo, and the centre is the answer.
    if (!kept) return Vec2(0.5f, 0.5f);
    const Vec2 anchor = kept->anchor;
    // Copied out first: setUserObject may destroy the holder, and its own reference to the earlier
    // object would go with it.
    engine::RefPtr<engine::Ref> previous = kept->previous;
    node->setUserObject(previous.get());
    return anchor;
}

// Takes half a second either way; with ease the change is quick at first and slows towards the
// end.
engine::ActionInterval* scaleTo(float sx, float sy, bool ease) {
    engine::ActionInterval* scale = engine::ScaleTo::create(0.5f, sx, sy);
    return ease ? engine::EaseQuadraticActionOut::create(scale) : scale;
}

// ---- Bezier files ----

struct BezierEntry {
    // The point on the path, the control point of the curve arriving at it and that of the curve
    // leaving it, all as full coordinates and not as offsets from the point.
    Vec2 anchor, in, out;
};

// "{x,y}|{x,y}|{x,y}" split at its first two bars; a missing or malformed piece reads as
// (0, 0), as does a number that is not finite.
bool parseEntry(const std::string& text, BezierEntry& entry) {
    // For "{1,2}|{3,4}|{5,6}" the bars are at 5 and 11, so the middle piece starts at 6 and has 11
    // - 5 - 1 = 5 characters. Further bars stay in the third piece.
    const size_t first = text.find('|');
    const size_t second = first == std::string::npos ? std::string::npos : text.find('|', first + 1);
    std::string pieces[3];
    pieces[0] = text.substr(0, first);
    if (first != std::string::npos)
        pieces[1] = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    if (second != std::string::npos) pieces[2] = text.substr(second + 1);
    Vec2* targets[3] = {&entry.anchor, &entry.in, &entry.out};
    bool clean = true;
    for (int i = 0; i < 3; ++i) {
        float x = 0, y = 0;
        KQUtils::parsePositionCString(pieces[i].c_str(), x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            // One bad coordinate clears both, so no point mixes a read value with a replaced one.
            x = y = 0;
            clean = false;
        }
        *targets[i] = Vec2(x, y);
    }
    return clean;
}

// Every entry of "points" in order; an entry that is no string keeps its place as zeros.
std::vector<BezierEntry> readEntries(const engine::ValueMap& map, const std::string& file, const char* function) {
    std::vector<BezierEntry> entries;
    auto points = map.find("points");
    // The type is tested before asValueVector; a missing or differently typed "points" gives an
    // empty list, which both callers handle.
    if (points == map.end() || points->second.getType() != engine::Value::Type::VECTOR) {
        KQUtils::logDebug(function, "no array points in " + file);
        return entries;
    }
    bool clean = true;
    for (const engine::Value& value : points->second.asValueVector()) {
        BezierEntry entry;
        // parseEntry stands on the left of && so that it still runs after an earlier bad entry;
        // the other way round, all later entries would stay unread.
        if (value.getType() == engine::Value::Type::STRING)
            clean = parseEntry(value.asString(), entry) && clean;
        else
            clean = false;
        // Pushed even when unreadable, because the curves of a path file name their points by
        // index and a dropped entry would shift all later ones.
        entries.push_back(entry);
    }
    if (!clean) KQUtils::logDebug(function, "points that do not read as numbers count as (0, 0) in " + file);
    return entries;
}

}  // namespace

// ---- hint finger ----

void GameUtils::playFingerTip(Node* finger, const Vec2& from, const Vec2& to, float delay, float interval,
                              bool forever, int count, float speed) {
    runFinger(__func__, finger, from, to, delay, interval, forever, count, speed, false);
}

// After reaching the end the finger glides back to the start before it fades, so each cycle spends
// twice the travel time moving.
void GameUtils::playFingerTipRound(Node* finger, const Vec2& from, const Vec2& to, float delay, float interval,
                                   bool forever, int count, float speed) {
    runFinger(__func__, finger, from, to, delay, interval, forever, count, speed, true);
}

void GameUtils::stopFingerTip(Node* finger) {
    if (!finger) return;
    // During the delay the finger is already transparent, so only a running slide needs the
    // opacity reset below.
    if (finger->getActionByTag(kTagFingerDelay)) finger->stopActionByTag(kTagFingerDelay);
    if (finger->getActionByTag(kTagFingerSlide)) {
        finger->stopActionByTag(kTagFingerSlide);
        finger->setOpacity(0);
    }
}

// ---- count-down ----

void GameUtils::playBeginNum(Node* node, CallFunc* end) {
    if (!node) return;
    KQSprite* sprite = countSprite(std::string(kBeginNumFolder) + "num3.png");
    if (!sprite) return;
    const engine::Director* director = engine::Director::getInstance();
    // This is the middle of the visible area in world coordinates, but the sprite reads it in the
    // node's space; it is centred on screen when the two agree.
    sprite->setPosition(director->getVisibleOrigin() +
                        Vec2(director->getVisibleSize().width / 2, director->getVisibleSize().height / 2));
    node->addChild(sprite, 999);
    // Nearly nothing at first, so the 3 does not show at full size before its pop starts a second
    // later.
    sprite->setScale(0.01f);
    auto show = [](KQSprite* s) { Interaction::show(s, RHAniTypeShowPop, 0, 1, 0.3f, nullptr, nullptr); };
    // The callbacks hold the bare sprite pointer. That works because they run as actions of this
    // same sprite and stop with it.
    auto step = [sprite, show](const char* sound, const char* image) {
        return CallFunc::create([sprite, show, sound, image] {
            Common::sound.play(sound);
            // The first step passes no image since num3.png is loaded already. The others shrink
            // the sprite before the swap, so the new picture does not flash at full size.
            if (image) {
                sprite->setScale(0.01f);
                sprite->loadSpriteTexture(std::string(kBeginNumFolder) + image, false, true);
            }
            show(sprite);
        });
    };
    auto second = [] { return engine::DelayTime::create(1); };
    // The 3 pops at 1 second, the 2 at 2, the 1 at 3 and the go picture at 4. At 5 seconds end
    // runs, and only then is the sprite removed.
    sprite->runAction(presets::sequence({second(), step("Common:020", nullptr), second(),
                                         step("Common:019", "num2.png"), second(), step("Common:018", "num1.png"),
                                         second(), step("Common:021", "go.png"), second(), presets::call(end),
                                         engine::RemoveSelf::create()}));
}

// ---- panel slides and the board change ----

void GameUtils::moveInSlaverLayer(Node* node, const Vec2& target, float delay, float duration, CallFunc* end,
                                  const std::string& soundKey) {
    if (!node) return;
    // The sound waits for the delay and starts together with the movement. The key is captured by
    // value because the caller's string may be gone by then. The easing runs a little past the
    // target and settles back.
    node->runAction(presets::sequence(
        {engine::DelayTime::create(seconds(delay)), CallFunc::create([soundKey] { Common::sound.play(soundKey); }),
         engine::EaseBackOut::create(engine::MoveTo::create(seconds(duration), target)), presets::call(end)}));
}

void GameUtils::moveOutSlaverLayer(Node* node, const Vec2& target, float delay, float duration, CallFunc* end) {
    if (!node) return;
    // The counterpart of the slide in: this easing first draws back a little, then leaves. A
    // negative or NaN time counts as 0, and end runs on arrival.
    node->runAction(presets::sequence({engine::DelayTime::create(seconds(delay)), CallFunc::create(nullptr),
                                       engine::EaseBackIn::create(engine::MoveTo::create(seconds(duration), target)),
                                       presets::call(end)}));
}

void GameUtils::changeBoardKind(Node* node, const Vec2& pointIn, const Vec2& pointOut, CallFunc* middle,
                                CallFunc* end) {
    if (!node) return;
    // Makes a fresh action for each of its two places in the sequence below.
    auto itemIn = [] {
        return CallFunc::create([] { Common::sound.play("Common:itemIn", 0, 0.3f, false, nullptr, 1); });
    };
    // Half a second out to pointOut, then middle, half a second of rest, and half a second in to
    // pointIn: end runs after about 1.5 seconds. Since middle runs while the node is at pointOut,
    // changes made there do not show at pointIn.
    node->runAction(presets::sequence({itemIn(), engine::EaseBackIn::create(engine::MoveTo::create(0.5f, pointOut)),
                                       presets::call(middle), engine::DelayTime::create(0.5f), itemIn(),
                                       engine::EaseBackOut::create(engine::MoveTo::create(0.5f, pointIn)),
                                       presets::call(end)}));
}

// ---- zoom ----

void GameUtils::nodeZoomIn(Node* node, Node* focus, CallFunc* end, const Vec2& factor, bool ease) {
    KQBase* base = KQBase::convertToKQBase(node);
    if (!base || !focus) {
        KQUtils::logDebug(__func__, "needs a framework node and a focus");
        return;
    }
    Common::sound.play("P007:001");
    // The properties and the anchor are stored before anything below moves them; nodeZoomOut
    // returns to these values.
    base->saveCurrentProperties();
    keepAnchor(node);
    Node* focusParent = focus->getParent();
    // A position is relative to the parent, so the parent converts it; a focus without a parent is
    // taken to be in world coordinates already.
    const Vec2 world = focusParent ? focusParent->convertToWorldSpace(focus->getPosition()) : focus->getPosition();
    const Vec2 inNode = node->convertToNodeSpace(world);
    const Vec2 inParent = node->getParent() ? node->getParent()->convertToNodeSpace(world) : world;
    const engine::Size size = node->getContentSize();
    // A side without extent has no point to put under the focus: it stays as it is.
    Vec2 anchor = node->getAnchorPoint();
    Vec2 position = node->getPosition();
    // The anchor goes to the focus and the position to the same spot in the parent, so nothing
    // jumps and the scaling grows around the focus. In a node of 400 by 200 a focus at (100, 150)
    // gives the anchor (0.25, 0.75).
    if (size.width != 0) {
        anchor.x = inNode.x / size.width;
        position.x = inParent.x;
    }
    if (size.height != 0) {
        anchor.y = inNode.y / size.height;
        position.y = inParent.y;
    }
    // Both are set or neither, as one without the other would shift the node. If refused, the zoom
    // still runs around the old anchor.
    if (finite(anchor) && finite(position)) {
        node->setAnchorPoint(anchor);
        node->setPosition(position);
    }
    // Running moves or scalings would compete with the zoom. This also ends a zoom-out under way,
    // whose end callback then does not come.
    node->stopAllActions();
    // The factor multiplies the scale saved above, so it is relative: a node at 0.8 with a factor
    // of 2 grows to 1.6.
    node->runAction(presets::sequence(
        {scaleTo(factor.x * base->getSavedScaleX(), factor.y * base->getSavedScaleY(), ease), presets::call(end)}));
}

void GameUtils::nodeZoomOut(Node* node, CallFunc* end, bool ease) {
    KQBase* base = KQBase::convertToKQBase(node);
    if (!base) {
        KQUtils::logDebug(__func__, "needs a framework node");
        return;
    }
    // Tested before stopAllActions, which would otherwise cut off the running zoom-out and lose
    // its end callback. The repeated call is dropped together with its own end.
    if (node->getActionByTag(kTagZoomOut)) return;
    Common::sound.play("P007:001");
    node->stopAllActions();
    // Runs once the saved scale is reached. At that scale the old anchor and old position describe
    // the same placement as the zoomed pair, so the exchange is not seen; done earlier, it would
    // make the node jump.
    auto back = engine::CallFuncN::create([](Node* target) {
        KQBase* kq = KQBase::convertToKQBase(target);
        if (!kq) return;
        target->setAnchorPoint(takeAnchor(target));
        target->setPosition(kq->getSavedPosition());
    });
    engine::Action* zoom =
        presets::sequence({scaleTo(base->getSavedScaleX(), base->getSavedScaleY(), ease), back, presets::call(end)});
    // The tag by which the test at the top recognises a zoom-out in progress.
    zoom->setTag(kTagZoomOut);
    node->runAction(zoom);
}

// ---- the selected item ----

void GameUtils::moveOutSelectItem(int index, const std::vector<KQSprite*>& items) {
    // All items head back to their saved positions first, so the one pushed out before returns
    // without the caller having to name it.
    for (KQSprite* item : items) {
        if (!item) continue;
        item->stopAllActions();
        item->restoreSavedPosition(0.3f);
    }
    // An index outside the list, such as -1, or one of a null item just leaves everything going
    // back.
    if (index < 0 || static_cast<size_t>(index) >= items.size() || !items[static_cast<size_t>(index)]) return;
    KQSprite* item = items[static_cast<size_t>(index)];
    // Ends the return that the loop has just started for this item, so it gets one movement only.
    item->stopAllActions();
    // Counted from the saved position and not the present one, so repeated choices do not drift:
    // an item saved at (200, 80) always goes to (250, 80).
    item->runAction(engine::EaseQuadraticActionOut::create(
        engine::MoveTo::create(0.3f, item->getSavedPosition() + Vec2(50, 0))));
}

// ---- Bezier path files ----

engine::ccBezierConfig GameUtils::GetOneBezierConfig(const std::string& file) {
    engine::ccBezierConfig config;
    const std::vector<BezierEntry> entries =
        readEntries(engine::FileUtils::getInstance()->getValueMapFromFile(file), file, __func__);
    // With fewer than two entries the config is returned as constructed; the log is the only sign
    // of the failure.
    if (entries.size() < 2) {
        KQUtils::logDebug(__func__, "needs two entries in points; none in " + file);
        return config;
    }
    // One curve from the first entry to the second, leaving by the first's out and arriving by the
    // second's in. The starting point has no field here, so the node should already stand at the
    // first anchor. Later entries are ignored.
    config.endPosition = entries[1].anchor;
    config.controlPoint_1 = entries[0].out;
    config.controlPoint_2 = entries[1].in;
    return config;
}

std::vector<engine::Vector<FiniteTimeAction>> GameUtils::readBezierAction(Node* node, const std::string& file,
                                                                         float duration, bool close) {
    std::vector<engine::Vector<FiniteTimeAction>> result;
    if (!node) {
        KQUtils::logDebug(__func__, "no node");
        return result;
    }
    const engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(file);
    std::vector<BezierEntry> entries = readEntries(map, file, __func__);
    auto curves = map.find("curves");
    // Without entries there would be no entries[0] to align the path by, so this test has to come
    // first.
    if (entries.empty() || curves == map.end() || curves->second.getType() != engine::Value::Type::VECTOR) {
        KQUtils::logDebug(__func__, "needs points and curves in " + file);
        return result;
    }
    Vec2 parentAnchor;
    if (Node* parent = node->getParent())
        parentAnchor = Vec2(parent->getContentSize().width * parent->getAnchorPoint().x,
                            parent->getContentSize().height * parent->getAnchorPoint().y);
    // The shift that brings entry 0 to the parent's anchor in points plus the node's position.
    // With entry 0 at (300, 200), parent anchor (50, 50) and node at (10, 20), the offset is (240,
    // 130) and entry 0 becomes (60, 70).
    const Vec2 offset = entries[0].anchor - parentAnchor - node->getPosition();
    // The control points are full coordinates too, so they take the same shift; moving only the
    // anchors would bend the curves.
    for (BezierEntry& e : entries) {
        e.anchor -= offset;
        e.in -= offset;
        e.out -= offset;
    }
    // This is the time of one segment, not of the whole path: four indices make three segments and
    // take three times as long.
    const float time = seconds(duration);
    bool skipped = false;
    for (const engine::Value& value : curves->second.asValueVector()) {
        std::vector<int> listed, indices;
        // A value that is no string leaves the list empty, and so leads to an empty set of actions
        // below.
        if (value.getType() == engine::Value::Type::STRING) KQUtils::parseIntString(value.asString(), listed);
        for (int i : listed) {
            // Filtered before any action is built, so the lookups below stay in range and the
            // first and last tests count usable indices only.
            if (i >= 0 && static_cast<size_t>(i) < entries.size())
                indices.push_back(i);
            else
                skipped = true;
        }
        engine::Vector<FiniteTimeAction> actions;
        for (size_t j = 0; j < indices.size(); ++j) {
            const size_t i = static_cast<size_t>(indices[j]);
            // The first index sets the start without any time, so n usable indices give one Place
            // and n - 1 curves.
            if (j == 0) {
                actions.pushBack(engine::Place::create(entries[i].anchor));
                continue;
            }
            engine::ccBezierConfig move;
            // With close the last segment ends at entry 0 whatever index is listed last: "0,1,2,0"
            // starts at 0, curves to 1 and 2, then returns to 0 by the out of the last entry. A
            // list of one index has no segment to close.
            if (close && j + 1 == indices.size()) {
                move.endPosition = entries[0].anchor;
                move.controlPoint_1 = entries.back().out;
                move.controlPoint_2 = entries[0].in;
            } else {
                // Entry 0 has none stored before it: the path wraps to the last one, as the
                // closing segment does.
                const BezierEntry& before = i > 0 ? entries[i - 1] : entries.back();
                move.endPosition = entries[i].anchor;
                // The leaving control point comes from the entry stored before this one in points,
                // not from the index listed before it, so the indices of a curve are expected to
                // follow the stored order.
                move.controlPoint_1 = before.out;
                move.controlPoint_2 = entries[i].in;
            }
            actions.pushBack(engine::BezierTo::create(time, move));
        }
        // Added even when empty, so that the sets in the result keep the same positions as the
        // curves in the file.
        result.push_back(std::move(actions));
    }
    if (skipped) KQUtils::logDebug(__func__, "curve indices outside points skipped in " + file);
    return result;
}
