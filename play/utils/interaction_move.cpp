// Interaction: move and score, the two presets that act on any engine node.
#include <cstdio>

#include "app/common/common.h"
#include "app/sound/sound_template.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "play/utils/interaction.h"
#include "play/utils/preset_actions.h"
#include "toolkit/utils/kq_log.h"

using engine::CallFunc;
using engine::EaseInOut;
using engine::FiniteTimeAction;
using engine::MoveBy;
using engine::MoveTo;
using engine::Node;
using engine::Vec2;
using presets::call;
using presets::sequence;

namespace {

// Heard only with a delayed linear move, and only if hasSoundKey finds the key; a linear move
// without a delay is silent.
constexpr const char* kMoveSound = "Common:sfx_02";

// The move's own time: the duration given, else the kind's default.
float moveTime(float duration, float fallback) { return duration > 0 ? duration : fallback; }

FiniteTimeAction* easedMoveTo(float time, const Vec2& to) { return EaseInOut::create(MoveTo::create(time, to), 1); }
FiniteTimeAction* easedMoveBy(float time, const Vec2& by) { return EaseInOut::create(MoveBy::create(time, by), 1); }

// Only a positive value needs its sign added: 5 gives "+5", 0 gives "0" and -3 gives "-3". The
// buffer has ample room for a sign, the ten digits of a 32-bit int and the closing zero.
std::string scoreText(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", value > 0 ? "+" : "", value);
    return text;
}

}  // namespace

// ---- move ----

float Interaction::move(Node* node, int kind, const Vec2& target, float delay, float duration, const Vec2& offset,
                        float factor, CallFunc* start, CallFunc* end) {
    // The range test relies on the move kinds being consecutive enumerators. It comes before the
    // stop, so a call with a wrong kind leaves a running move alone.
    if (!node || kind < RHAniTypeMoveEased || kind > RHAniTypeMoveDropIn) return 0;
    // A delayed start carries the same tag as the motion, so this also drops a move that is still
    // waiting; otherwise two moves would pull at one node.
    node->stopAllActionsByTag(kTagMove);
    const Vec2 to = target + offset;
    FiniteTimeAction* motion = nullptr;
    // A duration of 0 or less picks the kind's own time, and factor scales whichever was picked:
    // the eased kind with duration 0 and factor 2 takes 0.2 * 2 = 0.4 s.
    switch (kind) {
        case RHAniTypeMoveEased:
            motion = easedMoveTo(moveTime(duration, 0.2f) * factor, to);
            break;
        case RHAniTypeMoveSlow:
            motion = easedMoveTo(moveTime(duration, 0.5f) * factor, to);
            break;
        case RHAniTypeMoveLinear:
            motion = MoveTo::create(moveTime(duration, 0.1f) * factor, to);
            break;
        case RHAniTypeMoveQuick:
            motion = easedMoveTo(moveTime(duration, 0.3f) * factor, to);
            break;
        default: {  // RHAniTypeMoveDropIn: from above the window, a little below the target, then settle
            const float c = moveTime(duration, 1) * factor;
            // A node 100 high in a window 640 high starts at y = 50 + 640 + 10 = 700, in the
            // parent's coordinates. With a centred anchor and no scaling its lower edge is then at
            // 650.
            const float above = node->getContentSize().height / 2 + engine::Director::getInstance()->getWinSize().height + 10;
            // The offsets cancel out, -20 + 30 - 10 = 0, so the node comes to rest on the target:
            // for y = 300 it passes 280 and 310 and ends at 300. The steps take 0.24 + 0.18 + 0.13
            // = 0.55 of c.
            motion = sequence({engine::Place::create(Vec2(to.x, above)), easedMoveTo(0.24f * c, to + Vec2(0, -20)),
                               easedMoveBy(0.18f * c, Vec2(0, 30)), easedMoveBy(0.13f * c, Vec2(0, -10))});
            break;
        }
    }
    // The drop-in's placing belongs to its motion, so it waits for the delay too.
    engine::FiniteTimeAction* action = sequence({call(start), motion, call(end)});
    action->setTag(kTagMove);
    if (delay <= 0) {
        node->runAction(action);
        return action->getDuration();
    }
    const bool withSound = kind == RHAniTypeMoveLinear;
    presets::runDelayed(node, delay, action, kTagMove, [withSound](Node*) {
        if (withSound && hasSoundKey(kMoveSound)) Common::sound.play(kMoveSound);
    });
    return delay + action->getDuration();
}

float Interaction::moveDefault(Node* node, int kind, const Vec2& target, UnionData* delay, UnionData* duration,
                               UnionData* offset, UnionData* factor, UnionData* start, UnionData* end) {
    // A missing duration is passed as 0, which move turns into the kind's own time, so those times
    // are kept in one place.
    return move(node, kind, target, presets::floatOr(delay, 0), presets::floatOr(duration, 0),
                presets::vec2Or(offset, Vec2::ZERO), presets::floatOr(factor, 1), presets::callbackOf(start),
                presets::callbackOf(end));
}

float Interaction::moveWithStartFunc(Node* node, int kind, const Vec2& target, CallFunc* start) {
    return move(node, kind, target, 0, 0, Vec2::ZERO, 1, start, nullptr);
}

float Interaction::moveWithEndFunc(Node* node, int kind, const Vec2& target, CallFunc* end) {
    return move(node, kind, target, 0, 0, Vec2::ZERO, 1, nullptr, end);
}

float Interaction::moveDelayWithEndFunc(Node* node, int kind, const Vec2& target, float delay, CallFunc* end) {
    return move(node, kind, target, delay, 0, Vec2::ZERO, 1, nullptr, end);
}

// True during the delay as well, since the waiting start has the same tag.
bool Interaction::isMove(Node* node) { return node && node->getActionByTag(kTagMove) != nullptr; }

// ---- score ----

void Interaction::score(Node* node, int kind, const Vec2& offset, const std::string& font, int value, int count,
                        CallFunc* end) {
    if (!node || (kind != RHAniTypeScorePop && kind != RHAniTypeScoreFloat)) return;
    Node* parent = node->getParent();
    if (!parent) {
        KQUtils::logDebug("Interaction::score", "the node has no parent");
        return;
    }
    const bool pop = kind == RHAniTypeScorePop;
    const float size = pop ? 30.0f : 36.0f;
    const std::string text = scoreText(value);
    // A count of 0 or less makes no label, and the end callback then never runs.
    for (int i = 0; i < count; ++i) {
        // Our labels fall back to a default face; a score keeps to the font it was given.
        if (!engine::FontFreeType::create(font, size)) {
            KQUtils::logDebug("Interaction::score", "cannot read the font " + font + " as TrueType");
            continue;
        }
        engine::Label* label = engine::Label::createWithTTF(text, font, size);
        if (!label) continue;
        // Labels that appear later are placed now too, so they show up where the node stood at the
        // call even if it has moved since.
        label->setPosition(node->getPosition() + offset);
        label->setScale(0.8f);
        label->setVisible(false);
        FiniteTimeAction* action = nullptr;
        if (pop) {
            label->setTextColor(engine::Color4B(255, 255, 0, 255));
            label->enableOutline(engine::Color4B(255, 125, 74, 255), 2);
            parent->addChild(label, 99999999);
            // Label i appears after i * 0.35 s, so three labels come at 0, 0.35 and 0.7 s. The end
            // callback runs as its label appears, not when the label goes.
            action = sequence({engine::DelayTime::create(0.35f * static_cast<float>(i)), engine::Show::create(),
                               call(end),
                               engine::Spawn::createWithTwoActions(MoveBy::create(0.5f, Vec2(0, 50)),
                                                                   engine::FadeTo::create(0.5f, 30)),
                               engine::RemoveSelf::create(true)});
        } else {
            parent->addChild(label, 10000);
            // Labels come 1.5 s apart but last 2 s, so neighbours overlap for half a second. The
            // rise is 60 in two steps of 30, with the fade in the second.
            action = sequence({engine::DelayTime::create(1.5f * static_cast<float>(i)), engine::Show::create(),
                               call(end), MoveBy::create(1, Vec2(0, 30)),
                               engine::Spawn::createWithTwoActions(MoveBy::create(1, Vec2(0, 30)),
                                                                   engine::FadeTo::create(1, 30)),
                               engine::RemoveSelf::create(true)});
        }
        label->runAction(action);
    }
}

void Interaction::scoreDefault(Node* node, int kind, UnionData* offset, UnionData* font, UnionData* value,
                               UnionData* count, UnionData* end) {
    score(node, kind, presets::vec2Or(offset, Vec2::ZERO), presets::stringOr(font, kScoreFont),
          presets::intOr(value, 1), presets::intOr(count, 1), presets::callbackOf(end));
}
