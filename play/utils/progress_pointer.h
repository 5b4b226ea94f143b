#pragma once
// ProgressPointer: a timing bar made from "game/json/progressPointer.json". Its pointer runs
// from where it stands to the node "endPos" over a total time; two area bars mark where a
// stop scores: from B % ("great", state 1) and from A % ("good", state 2); state 3 is the
// end. Each frame the first check that holds acts (end, good, great, pause, x-point), so
// the pause and x-point callbacks wait while an earlier one holds. Main thread only.
#include <functional>
#include <string>

#include "engine/math/vec.h"
#include "play/utils/progress_layout.h"
#include "toolkit/layers/kq_layer.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

class ProgressPointer : public KQLayer {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayoutFile = "game/json/progressPointer.json";
    enum State { kStateNone = 0, kStateGreat = 1, kStateGood = 2, kStateEnd = 3 };
    // Z orders of the area bars and their marks in the "progress" layer.
    static constexpr int kZAreaGood = 10;
    static constexpr int kZAreaGreat = 20;
    static constexpr int kZAreaMark = 30;
    // The x-point percent once its callback has run.
    static constexpr float kXPointDone = 1000.0f;

    // totalTime in seconds (0 or less: the pointer reaches the end at its first step);
    // greatFrom B and goodFrom A in percent. Auto-released, or null (with a log line) when the
    // layout or a node it needs is missing.
    static ProgressPointer* create(engine::Node* owner, const std::string& name, float totalTime, float greatFrom,
                                   float goodFrom);

    // Unless shown: "Common:toolIn" 0.2 s in, "progressIn". hideProgress: if shown, "progressOut".
    void showProgress();
    void hideProgress();
    bool isShown() const { return _shown; }

    // Starts the per-frame step (once). endUpdate stops it; stopProgress also slides out.
    void runProgress() { startUpdate(); }
    void startUpdate();
    void endUpdate();
    void stopProgress(bool hide);
    bool isRunning() const { return _layout.isStepScheduled(); }

    int getProgressState() const { return _state; }
    bool isInGreatArea() const { return _state == kStateGreat; }
    bool isInGoodArea() const { return _state == kStateGood; }
    bool isInCloseArea() const { return _state == kStateEnd; }
    // Elapsed over total time in percent; it may pass 100 in the frame that ends the run.
    float getCurPercent() const { return _curPercent; }

    void setOnProgressPause(const Callback& callback) { _onPause = callback; }
    void setOnProgressComplete(const Callback& callback) { _onComplete = callback; }
    void setOnProgressHaveScore(const Callback& callback) { _onHaveScore = callback; }
    // Called once, when the pointer first passes percent (and no earlier check holds).
    void setOnProgressXPointFunc(const Callback& callback, float percent) {
        _onXPoint = callback;
        _xPointPercent = percent;
    }

    const std::string& getName() const { return _name; }
    engine::Node* getOwner() const { return _owner; }
    KQLayerJson* getLayout() const { return _layout.get(); }
    engine::Node* getPointer() const { return _pointer; }
    const engine::Vec2& getStartPoint() const { return _startPoint; }
    const engine::Vec2& getEndPoint() const { return _endPoint; }
    // The good area bar (from A to the end), the great one (from B to A), and their marks.
    engine::Sprite* getGoodAreaBar() const { return _areaGood; }
    engine::Sprite* getGreatAreaBar() const { return _areaGreat; }
    engine::Sprite* getGoodMark() const { return _markGood; }
    engine::Sprite* getGreatMark() const { return _markGreat; }

    using KQLayer::init;
    // Run by create: the layout, the end points, the area bars and their marks.
    virtual bool init(engine::Node* owner, const std::string& name, float totalTime, float greatFrom, float goodFrom);
    virtual bool getNeedPause() const { return _needPause; }
    virtual void setNeedPause(bool need) { _needPause = need; }
    virtual float getNeedPausePercent() const { return _needPausePercent; }
    virtual void setNeedPausePercent(float percent) { _needPausePercent = percent; }

    // The pointer's step.
    void update(float dt) override;

protected:
    void buildAreaBars(KQLayer* progress, engine::Node* endPos, engine::Sprite* part, engine::Sprite* no,
                       engine::Sprite* yes);
    // Calls a callback with the bar held (the callback may let it go).
    void call(const Callback& callback);

    bool _needPause = false;
    float _needPausePercent = 0;
    engine::Node* _owner = nullptr;  // not retained: usually the bar's parent
    ProgressLayout _layout;  // also the step-scheduled flag
    Callback _onPause;
    Callback _onComplete;
    Callback _onHaveScore;
    Callback _onXPoint;
    bool _shown = false;
    std::string _name;
    float _greatFrom = 0;  // B
    float _goodFrom = 0;   // A
    float _xPointPercent = 0;
    float _elapsed = 0;
    float _totalTime = 0;
    int _state = kStateNone;
    engine::Node* _pointer = nullptr;
    engine::Vec2 _startPoint;
    engine::Vec2 _endPoint;
    float _curPercent = 0;
    engine::Sprite* _areaGood = nullptr;
    engine::Sprite* _areaGreat = nullptr;
    engine::Sprite* _markGood = nullptr;
    engine::Sprite* _markGreat = nullptr;
};
