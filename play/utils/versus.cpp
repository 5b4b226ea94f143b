// Versus: the result, the computer's chance, the arrow tip and the clock of the two
// versus games.
#include "play/utils/versus.h"

#include "app/common/common.h"
#include "app/host/kq_host_text.h"
#include "app/host/kq_utils_host.h"
#include "app/state/game_save_data.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/nodes/label.h"
#include "engine/scene/node.h"
#include "play/utils/preset_actions.h"
#include "toolkit/utils/kq_utils.h"

using engine::Vec2;

// ---- result ----

Versus::Result Versus::result(bool againstComputer, int score1, int score2) {
    Result r;
    if (!againstComputer) {
        // Between two players only 0 to 0 gives the single star, and the experience is drawn
        // without regard to the scores. event keeps its default.
        r.stars = (score1 == 0 && score2 == 0) ? 1 : 2 + KQUtils::randomInt(3);
        r.exp = KQUtils::randomInt(2) == 0 ? 75 : 80;
        return r;
    }
    // A draw counts as a win, except at 0 to 0: 3 to 3 wins.
    r.event = score1 < score2 || (score1 == 0 && score2 == 0) ? "lose" : "win";
    if (score2 == 0) {
        // Nothing to divide by: a child who caught anything beat the computer outright.
        r.stars = score1 > 0 ? 4 : 1;
        r.exp = score1 > 0 ? 80 : 70;
        return r;
    }
    // With score2 at 4, a score1 of 0 gives 1 star, 3 (x = 0.75) gives 2, 4 (x = 1) gives 3 and 8
    // (x = 2) gives 4.
    const float x = static_cast<float>(score1) / static_cast<float>(score2);
    if (x <= 0) {
        r.stars = 1;
        r.exp = 70;
    } else if (x < 1) {
        r.stars = 2;
        r.exp = 70;
    } else if (x < 2) {
        r.stars = 3;
        r.exp = 75;
    } else {
        r.stars = 4;
        r.exp = 80;
    }
    return r;
}

Versus::Result Versus::storeResult(const char* gameName, bool againstComputer, int score1, int score2) {
    // Worked out once and kept, since a second call could draw other stars than the ones stored.
    const Result r = result(againstComputer, score1, score2);
    GameSaveData* state = GameSaveData::getInstance();
    if (againstComputer) {
        state->setGotExp(r.exp);
        state->addScore(r.stars);
        KQUtils::umengEvent1(gameName, r.event.c_str());
    } else {
        state->addScore(r.stars);
        state->setGotExp(r.exp);
    }
    return r;
}

// ---- the computer ----

int Versus::computerThreshold(int score1, int score2) {
    // The added 1 and 2 keep the divisor above 0 for scores of 0 or more. 0 to 0 gives 50, 3 to 1
    // gives 66 and 0 to 4 gives 16, so the chance rises with score1.
    return static_cast<int>(100.0f * static_cast<float>(score1 + 1) / static_cast<float>(score1 + score2 + 2));
}

bool Versus::computerSucceeds(int score1, int score2) {
    return computerThreshold(score1, score2) >= KQUtils::randomInt(100);
}

// ---- the bouncing arrow ----

void Versus::playArrowTip(engine::Node* sprite, const std::function<void()>& callback) {
    if (!sprite) return;
    // This also ends a clock that was started on the same node.
    sprite->stopAllActions();
    // Each call builds a new action, since one action object cannot stand twice in a sequence. A
    // set lasts 3 * 0.3 = 0.9 s, so the callback comes after 0.9 + 1 + 0.9 = 2.8 s.
    auto bounces = [] {
        return engine::Repeat::create(
            presets::sequence({engine::MoveBy::create(0.15f, Vec2(0, -8)), engine::MoveBy::create(0.15f, Vec2(0, 8))}),
            3);
    };
    sprite->runAction(
        presets::sequence({engine::Place::create(sprite->getPosition()), engine::Show::create(), bounces(),
                           engine::Hide::create(), engine::DelayTime::create(1), engine::Show::create(), bounces(),
                           engine::Hide::create(), engine::CallFunc::create([callback] {
                               if (callback) callback();
                           })}));
}

// ---- the clock ----

VersusClock::Tick VersusClock::step() {
    // The value before the countdown decides: from 1, the steps give a tick for 1, TimeUp for 0,
    // then End from there on, as the count stays at -1.
    const int t = _timeLeft;
    if (t < 0) return Tick::End;
    --_timeLeft;
    if (t == 0) return Tick::TimeUp;
    return t <= kWarnFrom ? Tick::Warning : Tick::Count;
}

void VersusClock::start(engine::Node* owner, int tag, engine::Label* label, const Hooks& hooks) {
    if (!owner) return;
    // this and label are captured as plain pointers, so both must live until the action stops. It
    // does not end by itself: once time is over, hooks.end runs every second until the action is
    // stopped, for instance by its tag.
    auto* ticking = engine::RepeatForever::create(presets::sequence(
        {engine::CallFunc::create([this, label, hooks] { tick(label, hooks); }), engine::DelayTime::create(1)}));
    ticking->setTag(tag);
    owner->runAction(ticking);
}

void VersusClock::tick(engine::Label* label, const Hooks& hooks) {
    // Read before step lowers it, so the label shows 00 when time is up.
    const int shown = _timeLeft;
    const Tick kind = step();
    if (kind == Tick::End) {
        if (hooks.end) hooks.end();
        return;
    }
    if (kind == Tick::Warning) Common::sound.play("Common:003");
    if (kind == Tick::TimeUp) {
        if (hooks.timeUp) hooks.timeUp();
        Common::sound.play("Common:timeup");
        Common::sound.play("Common:002");
    }
    if (!label) return;
    if (kind != Tick::Count) {
        label->setColor(engine::Color3B(255, 0, 0));
        if (hooks.pulse) hooks.pulse(label);
    }
    label->setString(KQHostText::format("%02d", shown));
}
