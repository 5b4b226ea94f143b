// The lizard hunt's bugs: the spawner with its kind and interval tables, the flight from one
// screen edge to another, and the computer's lizard, which shoots at bugs passing at its
// reach with a chance that lets a child who is behind catch up.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/common/common.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/base/log.h"
#include "play/utils/game_utils.h"
#include "scenes/p007/p007.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation_ex.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

namespace {

// The number is the kind plus one, so kinds 0 to 3 load bug01 to bug04.
constexpr const char* kBugFiles = "game/skeleton/p007_anolehunt/bug/bug%02d";
constexpr int kBugZ = 99999;

// Time left (from, to) and the chance of each kind in percent.
struct KindRow {
    int from, to;
    int chances[4];
};
// Each row adds up to 100 and the ranges meet without gaps from 1 to 60. As time runs out, kind 0
// gives way to the kinds that score 2.
const KindRow kKindRows[] = {
    {50, 60, {80, 7, 7, 6}},    {40, 49, {76, 8, 8, 8}},    {31, 39, {72, 10, 9, 9}},
    {21, 30, {68, 11, 11, 10}}, {11, 20, {64, 12, 12, 12}}, {1, 10, {60, 14, 13, 13}},
};

// Time left (from, to) and the base of the interval to the next spawn.
struct IntervalRow {
    int from, to;
    float base;
};
// With a draw of 0 to 9 added in steps, the waits run from 0.4 to 0.535 s early on and from 0.3 to
// 0.435 s in the last 20 seconds.
const IntervalRow kIntervalRows[] = {{40, 60, 0.4f}, {21, 39, 0.35f}, {1, 20, 0.3f}};
constexpr float kIntervalStep = 0.015f;
constexpr float kIntervalOther = 1.5f;

// The band around the computer's reach in which it tries a bug.
constexpr float kComputerBand = 30;

}  // namespace

// ---- tables ----

const int* P007::kindChances(int timeLeft) {
    // No row covers a time outside 1 to 60: the nearest row holds.
    const int t = std::min(60, std::max(1, timeLeft));
    for (const KindRow& row : kKindRows)
        if (t >= row.from && t <= row.to) return row.chances;
    // Reached only if an edit of the rows leaves a gap inside 1 to 60.
    return kKindRows[0].chances;
}

// Walks the row as running sums. At 35 s left the row is 72, 10, 9, 9: draws 0 to 71 give kind 0,
// 72 to 81 kind 1, 82 to 90 kind 2. Kind 3 takes whatever remains, so a row that does not add up
// to 100 shifts its share silently.
int P007::kindForDraw(int timeLeft, int draw) {
    const int* p = kindChances(timeLeft);
    if (draw < p[0]) return 0;
    if (draw < p[0] + p[1]) return 1;
    if (draw < p[0] + p[1] + p[2]) return 2;
    return 3;
}

// At 25 s left a draw of 4 gives 0.35 + 4 * 0.015 = 0.41 s. Outside 1 to 60 the draw is ignored.
float P007::intervalFor(int timeLeft, int draw) {
    for (const IntervalRow& row : kIntervalRows)
        if (timeLeft >= row.from && timeLeft <= row.to) return row.base + kIntervalStep * static_cast<float>(draw);
    return kIntervalOther;
}

int P007::getRandomAddBugIndex() { return kindForDraw(getTimeLeft(), KQUtils::randomInt(100)); }

float P007::getRandomAddBugTime() {
    const int t = getTimeLeft();
    const bool tabled = t >= 1 && t <= 60;
    return intervalFor(t, tabled ? KQUtils::randomInt(10) : 0);
}

// A lead of 4 gives 1.2, cut to 1, plus 2: one bug in 3 starts as "ok". Level scores or a child in
// front give one in 2, the most generous the computer gets.
int P007::computerMarkSpread(int childScore, int computerScore) {
    return static_cast<int>(0.3f * static_cast<float>(std::max(0, computerScore - childScore))) + 2;
}

// Half a second when level or behind; a lead of 5 makes it 2 s, so a leading computer gets its
// next try later.
float P007::computerFlipDelay(int childScore, int computerScore) {
    return 0.5f + 0.3f * static_cast<float>(std::max(0, computerScore - childScore));
}

// ---- the spawner ----

void P007::startAddBug() {
    // Each round spawns, waits and then starts the next round, so the chain feeds itself. The wait
    // is drawn when the round is built, from the time left before its spawn.
    auto* spawning = engine::Sequence::create(engine::CallFunc::create([this] { randomAddBugToScreen(); }),
                                              engine::DelayTime::create(getRandomAddBugTime()),
                                              engine::CallFunc::create([this] { startAddBug(); }), nullptr);
    // The tag is the handle by which the chain is stopped; a round without it would go on
    // restarting.
    spawning->setTag(kTagBugSpawner);
    runAction(spawning);
}

KQSkeletonAnimationEx* P007::createBug(int kind) {
    char file[64];
    std::snprintf(file, sizeof(file), kBugFiles, kind + 1);
    KQSkeletonAnimationEx* bug = KQSkeletonAnimationEx::create(file, 1);
    if (!bug) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: cannot build %s", __func__, file);
        return nullptr;
    }
    getSceneJson()->addChild(bug, kBugZ);
    bug->playAnimation("aniFly", true, 0);
    // The kind travels with the bug as its tag.
    bug->setTag(kind);
    return bug;
}

void P007::randomAddBugToScreen() {
    if (!Common::sound.isPlaying(kBugBuzz)) {
        Common::sound.stop(kBugBuzz);
        Common::sound.play(kBugBuzz);
    }
    // Stopping the running round here keeps its last step from starting another, which ends the
    // spawning.
    if (getTimeLeft() < 1) {
        stopActionByTag(kTagBugSpawner);
        return;
    }
    KQSkeletonAnimationEx* bug = createBug(getRandomAddBugIndex());
    if (!bug) return;
    const int spread = computerMarkSpread(_lizard1.score, _lizard2.score);
    // The user string is the computer's mark: only an "ok" bug may be tried. It is set before the
    // position callback, so no position change is handled without a mark.
    bug->setUserString(KQUtils::randomInt(spread) == 0 ? "ok" : "no");
    bug->SetPositionChangeCallBack([this](engine::Node* node) { CheckBugHitMosue(node); });
    // 8 to 11.9 s.
    const float flight = 8 + 0.1f * static_cast<float>(KQUtils::randomInt(40));

    // Shuffles the edges in place and takes the first two, so start and end are always different
    // entries. The list must hold at least two edges.
    for (size_t i = 1; i < _edges.size(); ++i) std::swap(_edges[i], _edges[static_cast<size_t>(lrand48()) % (i + 1)]);
    KQLayer* start = _edges[0];
    KQLayer* end = _edges[1];
    auto pointIn = [](const engine::Rect& r) {
        const float x = r.getMinX() + static_cast<float>(KQUtils::randomInt(static_cast<int>(r.size.width)));
        const float y = r.getMinY() + static_cast<float>(KQUtils::randomInt(static_cast<int>(r.size.height)));
        return Vec2(x, y);
    };
    // These world points are used directly as positions under the scene layout, which relies on
    // that layout being unscaled and at the world origin.
    const engine::Rect startRect = start->getSelfRectInWorld();
    const Vec2 from = pointIn(startRect);
    const Vec2 to = pointIn(end->getSelfRectInWorld());
    const int r1 = KQUtils::randomInt(600);
    const int r2 = KQUtils::randomInt(600);
    const BugPath path =
        bugPath(start->getUserString(), end->getUserString(), from, to, startRect, getVisibleRect(), r1, r2, flight);
    if (!path.flies) {
        // Bottom to top or back makes no path: the bug stays, hidden and still.
        bug->setVisible(false);
        return;
    }
    bug->setPosition(from);
    bug->setScale(path.scale.x, path.scale.y);
    // Off the screen at the end, so it goes: it would only be drawn and animated hidden.
    bug->runAction(engine::Sequence::create(createBezierAction(path.control1, path.control2, to, path.duration),
                                            engine::Hide::create(), engine::RemoveSelf::create(true), nullptr));
}

// BezierTo takes absolute points, so the controls and the end must be in the same space as the
// bug's position.
engine::ActionInterval* P007::createBezierAction(const Vec2& control1, const Vec2& control2, const Vec2& end,
                                                 float duration) {
    engine::ccBezierConfig config;
    config.controlPoint_1 = control1;
    config.controlPoint_2 = control2;
    config.endPosition = end;
    return engine::BezierTo::create(duration, config);
}

P007::BugPath P007::bugPath(const std::string& start, const std::string& end, const Vec2& from, const Vec2& to,
                            const engine::Rect& a, const engine::Rect& v, int r1, int r2, float flight) {
    const float x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    const float m = (x0 + x1) / 2;
    // Small shifts of -30 to 29.9 units; a draw of 300 gives 0. The raw draws below push control
    // points up to 599 units past the screen instead.
    const float q1 = 0.1f * static_cast<float>(r1) - 30, q2 = 0.1f * static_cast<float>(r2) - 30;
    const float f1 = static_cast<float>(r1), f2 = static_cast<float>(r2);
    // The negative x scale mirrors the bug, so that it faces the way it flies.
    const Vec2 right(0.5f, 0.5f), left(-0.5f, 0.5f);
    BugPath p;
    p.flies = true;
    p.duration = flight;
    if (start == "left") {
        p.scale = right;
        if (end == "up" && y0 < a.getMidY()) {
            p.control1 = Vec2(x0 + (x1 - x0) / 4, (y0 + y1) / 2 + q1);
            p.control2 = Vec2(x0 + 3 * (x1 - x0) / 4, (y0 + y1) / 2 + q2);
        } else if (end == "bottom" && y0 > a.getMidY()) {
            p.control1 = Vec2(x0 + (x1 - x0) / 4, v.getMaxY() + q1);
            p.control2 = Vec2(x1, y0 + q2);
        } else {
            // The remaining flights from the left, such as left to right, swing up first and then
            // down, with one control point above the screen and one below.
            p.control1 = Vec2((x0 + m) / 2, v.getMaxY() + f1);
            p.control2 = Vec2((m + x1) / 2, v.getMinY() - f2);
        }
    } else if (start == "right") {
        p.scale = left;
        if (end == "bottom" && y0 > a.getMidY()) {
            p.control1 = Vec2(x0 - (x0 - x1) / 4, a.getMidY() + q1);
            p.control2 = Vec2(a.getMidX() - 200, a.getMidY() + q2);
        } else if (end == "up" && y0 > a.getMidY()) {
            p.control1 = Vec2(x0 - (x0 - x1) / 4, a.getMinY() + q1);
            p.control2 = Vec2(a.getMidX() - 200, a.getMidY() + q2);
        } else {
            p.control1 = Vec2((x0 + m) / 2, v.getMinY() - f1);
            p.control2 = Vec2((m + x1) / 2, v.getMaxY() + f2);
            // The mirror sweep from the right dips first, then rises, and takes twice the drawn
            // time: 16 to 23.8 s.
            p.duration = 2 * flight;
        }
    } else if (start == "bottom" && (end == "left" || end == "right")) {
        p.scale = end == "left" ? left : right;
        p.control1 = Vec2(x0 + (x1 - x0) / 4, v.getMaxY() + q1);
        p.control2 = Vec2(x0 + 3 * (x1 - x0) / 4, v.getMaxY() + q2);
    } else if (start == "up" && (end == "left" || end == "right")) {
        p.scale = end == "left" ? left : right;
        p.control1 = Vec2(x0 + (x1 - x0) / 4, v.getMidY() - 150 + q1);
        p.control2 = Vec2(x1 + (x0 - x1) / 4, v.getMidY() - 200 + q2);
    } else {
        // Starting afresh also clears the flies flag set above.
        p = BugPath();
    }
    return p;
}

// Counts by type among the layout's direct children, so another child of this type would be
// counted as a bug too.
int P007::getBugCount() const {
    int count = 0;
    if (!getSceneJson()) return 0;
    for (engine::Node* child : getSceneJson()->getChildren())
        if (dynamic_cast<KQSkeletonAnimationEx*>(child)) ++count;
    return count;
}

// ---- the computer ----

bool P007::isAIEatBug() { return Versus::computerSucceeds(_lizard1.score, _lizard2.score); }

void P007::computerStep(engine::Node* bug) {
    if (_mode != kModePve || _lizard2.active || _gameOver) return;
    auto* base = KQBase::convertToKQBase(bug);
    if (!base) return;
    const float d = _lizard2.front->getBoneWorldPosition("bone2").distance(GameUtils::worldPositionOf(bug));
    // With a reach of 480 the bug must be 450 to 510 from the bone. A bug that carries user data
    // is passed over.
    if (std::fabs(d - _lizard2.reach) > kComputerBand || !bug->isVisible() || bug->getUserData()) return;
    // One flip at a time: the tag keeps further steps from stacking timers. Once it has run, the
    // next step inside the band starts a new one, so the mark alternates while the bug lingers.
    if (!bug->getActionByTag(kTagComputerFlip)) {
        engine::Action* flip = base->runActionDelay(computerFlipDelay(_lizard1.score, _lizard2.score), [base] {
            if (base->getUserString() == "ok") {
                engine::log("------------------------------------------>no");
                base->setUserString("no");
            } else {
                engine::log("------------------------------------------>ok");
                base->setUserString("ok");
            }
        });
        if (flip) flip->setTag(kTagComputerFlip);
    }
    if (base->getUserString() != "ok") return;
    if (isAIEatBug()) {
        machineEatBug(bug);
    } else {
        // A failed roll takes the mark away. Otherwise every further step in the band would roll
        // again and the computer would hit almost surely; now it waits for a flip back to "ok".
        base->setUserString("no");
        engine::log("------------------------------------------>ok->no");
    }
}

// Aims at where the bug is now and does not set the reach: the caller has already chosen a bug
// passing at about that distance.
void P007::machineEatBug(engine::Node* bug) {
    if (!bug->isVisible() || _lizard2.active) return;
    const Vec2 base = mouthWorld(_lizard2);
    const float a = KQUtils::twoPointDegreeNormal(GameUtils::worldPositionOf(bug), base) + _lizard2.back->getParent()->getRotation();
    // Outside the angles the lizard can aim at, nothing is shot and the mark stays, so a later
    // step may try again.
    if (a < 135 || a > 255) return;
    // The head and the tongue turn by opposite amounts: at 200 degrees the bone gets -20 and the
    // tongue 20, at 180 both get 0.
    turnHead(_lizard2, 180 - a, -(180 - a));
    // From here until the flag is cleared, the computer starts no second shot.
    _lizard2.active = true;
    for (KQSkeletonAnimation* s : {_lizard2.front, _lizard2.back}) s->playAnimation("aniOpen", true, 0);
}
