// The doneness bar: set-up, slides, the marks' step and their areas.
#include "play/utils/progress_special.h"

#include <algorithm>
#include <cmath>

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"

using engine::Node;

ProgressSpecial* ProgressSpecial::create(Node* owner, bool twoMarks, float totalTime) {
    return engine::createWithInit<ProgressSpecial>(owner, twoMarks, totalTime);
}

bool ProgressSpecial::init(Node* owner, bool twoMarks, float totalTime) {
    if (!KQLayer::init()) return false;
    _owner = owner;
    _double = twoMarks;
    _totalTime = totalTime;
    if (!_layout.load(this, kLayoutFile)) return false;
    _progress = _layout.require<KQLayer>("progress");
    Node* bar = _layout.require<Node>("bar_02");
    Node* first = _layout.require<Node>("youbiao_01");
    Node* second = _layout.require<Node>("youbiao_02");
    // Both marks must exist in the layout even for a bar with one mark, which merely hides the
    // second.
    if (!_progress || !bar || !first || !second) return false;

    // Together with each mark's starting x this turns percent into place: a mark starting at 30 on
    // a bar 400 wide stands at 290 for 65 %.
    _travel = bar->getContentSize().width;
    Node* sprites[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        _marks[i].sprite = sprites[i];
        _marks[i].savedX = sprites[i]->getPositionX();
        _marks[i].time = totalTime;
    }
    if (!_double) second->setVisible(false);
    // Sets the flags for 0 %, where a mark is already in the not good area although its fields
    // start as false.
    updateState();
    return true;
}

// ---- slides ----

void ProgressSpecial::showProgress() {
    // A call during a slide is dropped, not queued. The busy flag is this class's own; the slide
    // state in _layout is not used.
    if (_busy) return;
    _busy = true;
    _layout.playSlide(ProgressLayout::kSlideIn, [this] { _busy = false; });
}

void ProgressSpecial::hideProgress() {
    if (_busy) return;
    _busy = true;
    _layout.playSlide(ProgressLayout::kSlideOut, [this] { _busy = false; });
}

// ---- running and pausing ----

void ProgressSpecial::runMark(bool second) {
    // With one mark, second falls back to the first, so runAllMark just repeats the same request
    // and startStep ignores the repeat.
    mark(second).running = true;
    _layout.startStep();
}

void ProgressSpecial::pauseMark(bool second) {
    mark(second).running = false;
    // Both marks share one step, so it may stop only when neither is running.
    for (int i = 0; i < markCount(); ++i)
        if (_marks[i].running) return;
    _layout.stopStep();
}

void ProgressSpecial::runAllMark() {
    runMark(false);
    runMark(true);
}

void ProgressSpecial::pauseAllMark() {
    pauseMark(false);
    pauseMark(true);
}

void ProgressSpecial::update(float dt) {
    KQLayer::update(dt);
    for (int i = 0; i < markCount(); ++i) {
        Mark& m = _marks[i];
        if (m.percent >= 100 || !m.running) continue;
        // No time at all: done at once.
        m.percent = m.time > 0 ? std::min(m.percent + dt * 100 / m.time, 100.0f) : 100.0f;
        stopActionByTag(kMoveTag + i);  // a move of setPercent would add to this placement
        m.sprite->setPositionX(markX(m, m.percent));
    }
    updateState();
    // The running flags stay set here. A mark set back below 100 after this creeps again only once
    // runMark restarts the step.
    if (_marks[0].percent >= 100 && (!_double || _marks[1].percent >= 100)) _layout.stopStep();
}

// ---- percents ----

float ProgressSpecial::markX(const Mark& m, float percent) const { return m.savedX + _travel * percent / 100; }

void ProgressSpecial::setPercent(float percent, bool second) {
    // Clamping would let NaN through, and it would then stay in the percent and the position.
    if (std::isnan(percent)) return;
    Mark& m = mark(second);
    // The index comes from the mark actually chosen, since second may have fallen back to the
    // first; it must match the tag that update stops.
    const int index = &m == &_marks[0] ? 0 : 1;
    m.percent = std::clamp(percent, 0.0f, 100.0f);
    updateState();
    stopActionByTag(kMoveTag + index);
    auto* move = engine::MoveTo::create(kMoveDuration, engine::Vec2(markX(m, m.percent), m.sprite->getPositionY()));
    // Run on this layer, not on the sprite, so that stopActionByTag finds it here. The closing
    // call refreshes the flags for any percent added during the move.
    engine::Action* run = runAction(engine::Sequence::createWithTwoActions(
        engine::TargetedAction::create(m.sprite, move), engine::CallFunc::create([this] { updateState(); })));
    run->setTag(kMoveTag + index);
}

void ProgressSpecial::addPercent(float percent, bool /*unused*/) {
    for (int i = 0; i < markCount(); ++i) {
        Mark& m = _marks[i];
        // Only the upper end is capped: 95 plus 10 gives 100.
        if (m.percent < 100 && m.running) m.percent = std::min(m.percent + percent, 100.0f);
    }
}

// ---- areas ----

void ProgressSpecial::updateState() {
    updateState(_marks[0]);
    updateState(_marks[1]);
}

// Areas are fractions while percent runs to 100, hence the division. Several flags can hold at
// once: 90 % sets operate, good later and burnt, but not good.
void ProgressSpecial::updateState(Mark& m) const {
    const float f = m.percent / 100;
    m.operate = f >= _operate.from;
    m.notGood = f >= _notGood.from && f < _notGood.to;
    m.halfGood = f >= _halfGood.from && f < _halfGood.to;
    m.good = f >= _good.from && f < _good.to;
    // Good later shares the good area's lower bound and has no upper one.
    m.goodLater = f >= _good.from;
    // The upper bound is included so that a mark at exactly 100 % still counts as burnt.
    m.burnt = f >= _burnt.from && f <= _burnt.to;
    m.end = m.percent >= m.maximum;
}
