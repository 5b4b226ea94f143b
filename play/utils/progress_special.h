#pragma once
// ProgressSpecial: a doneness bar made from "game/json/progressSpecial.json". One or two
// marks ("youbiao_01", "youbiao_02") creep along the bar "bar_02" from 0 to 100 % over their
// time while they run; each mark's percent tells which of six overlapping areas it is in:
// operate from 50 %, not good below 50, half good 50 to 65, good 65 to 85, good later from
// 65 (the good area's lower bound), burnt 85 to 100; end at 100.
//
// The bool argument "second" picks the second mark when the bar has two, else the first.
// Main thread only.
#include "play/utils/progress_layout.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Node;
}  // namespace engine

class ProgressSpecial : public KQLayer {
public:
    static constexpr const char* kLayoutFile = "game/json/progressSpecial.json";
    // The marks' move of setPercent.
    static constexpr float kMoveDuration = 0.1f;
    static constexpr int kMoveTag = 20170305;  // + 0 or 1 for the mark

    // An area as fractions of the bar, from inclusive, to exclusive unless said otherwise.
    struct Area {
        float from;
        float to;
    };

    // Auto-released, or null (with a log line) when the layout or a node it needs is missing.
    static ProgressSpecial* create(engine::Node* owner, bool twoMarks, float totalTime);

    // Unless a slide runs: "progressIn" or "progressOut", busy until its last frame.
    void showProgress();
    void hideProgress();
    bool isBusy() const { return _busy; }

    // A mark creeps while it runs; the step stops when no mark runs or all are at 100.
    void runMark(bool second);
    void pauseMark(bool second);
    void runAllMark();
    void pauseAllMark();
    bool isMarkRunning(bool second) const { return mark(second).running; }
    bool isStepScheduled() const { return _layout.isStepScheduled(); }

    // Seconds a mark takes from 0 to 100 (0 or less: it is at 100 at its next step).
    void setTime(float time, bool second) { mark(second).time = time; }
    float getTime(bool second) const { return mark(second).time; }
    // The first mark's time.
    float getTotalTime() const { return _marks[0].time; }

    // Clamped to 0..100; the flags follow at once and the mark moves there in 0.1 s.
    void setPercent(float percent, bool second);
    // Adds to every running mark below 100 (at most 100); the marks are not moved and the
    // flags not recomputed until the next step or setPercent. The flag is not used.
    void addPercent(float percent, bool unused);
    float getPercent(bool second) const { return mark(second).percent; }

    bool isInOperateArea(bool second) const { return mark(second).operate; }
    bool isInNotGoodArea(bool second) const { return mark(second).notGood; }
    bool isInHalfGoodArea(bool second) const { return mark(second).halfGood; }
    bool isInGoodArea(bool second) const { return mark(second).good; }
    bool isInGoodLaterArea(bool second) const { return mark(second).goodLater; }
    bool isInBurntArea(bool second) const { return mark(second).burnt; }
    bool isEnd(bool second) const { return mark(second).end; }
    // The good area's lower bound (0.65).
    float getGoogArea() const { return _good.from; }

    bool hasTwoMarks() const { return _double; }
    engine::Node* getMarkSprite(bool second) const { return mark(second).sprite; }
    engine::Node* getOwner() const { return _owner; }
    KQLayerJson* getLayout() const { return _layout.get(); }

    using KQLayer::init;
    bool init(engine::Node* owner, bool twoMarks, float totalTime);

    // The marks' step.
    void update(float dt) override;

protected:
    struct Mark {
        engine::Node* sprite = nullptr;
        float percent = 0;
        float maximum = 100;
        float time = 0;
        bool running = false;
        bool operate = false;
        bool notGood = false;
        bool halfGood = false;
        bool good = false;
        bool goodLater = false;
        bool burnt = false;
        bool end = false;
        float savedX = 0;
    };

    Mark& mark(bool second) { return _marks[second && _double ? 1 : 0]; }
    const Mark& mark(bool second) const { return _marks[second && _double ? 1 : 0]; }
    int markCount() const { return _double ? 2 : 1; }
    // The area flags of both marks from their percents.
    void updateState();
    void updateState(Mark& m) const;
    float markX(const Mark& m, float percent) const;

    engine::Node* _owner = nullptr;  // not retained: usually the bar's parent
    ProgressLayout _layout;  // also the step-scheduled flag
    KQLayer* _progress = nullptr;
    bool _busy = false;
    Area _operate{0.5f, 1.0f};
    Area _notGood{0.0f, 0.5f};
    Area _halfGood{0.5f, 0.65f};
    Area _good{0.65f, 0.85f};
    Area _burnt{0.85f, 1.0f};  // its upper bound included
    bool _double = false;
    float _totalTime = 0;
    Mark _marks[2];
    // The width the marks travel: that of "bar_02".
    float _travel = 0;
};
