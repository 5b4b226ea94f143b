// The timing bar: set-up with its area bars, slides, and the pointer's step with its checks.
#include "play/utils/progress_pointer.h"

#include <algorithm>

#include "engine/nodes/sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

// A new sprite showing the same image as from (a plain empty sprite when that fails).
Sprite* copyImage(Sprite* from) {
    // The rectangle and the rotated flag go along because the image may be one frame of a larger
    // texture.
    Sprite* copy = Sprite::createWithTexture(from->getTexture(), from->getTextureRect(), from->isTextureRectRotated());
    return copy ? copy : Sprite::create();
}

// Scales an area bar to width design units of its parent; a bar whose image has no width
// cannot be scaled and stays as it is.
void scaleToWidth(Sprite* bar, float width, const char* which) {
    const float imageWidth = bar->getContentSize().width;
    if (imageWidth <= 0) {
        KQUtils::logDebug("ProgressPointer::init",
                          std::string("the image of the ") + which + " area bar has no width; left unscaled");
        return;
    }
    // The content size does not include the scale, so the factor is absolute: a 40 unit image
    // wanted 120 wide gets 3.
    bar->setScaleX(width / imageWidth);
}

// The centre of a sprite anchored at its bottom right corner.
Vec2 centreOf(const Sprite* bar) {
    // The size is unscaled, hence the factors below. A bar at (300, 20) with a 40 x 10 image,
    // scaled 3 in x and 1 in y, has its centre at (240, 25).
    const engine::Size& size = bar->getContentSize();
    return Vec2(bar->getPositionX() - size.width * bar->getScaleX() * 0.5f,
                bar->getPositionY() + size.height * bar->getScaleY() * 0.5f);
}

}  // namespace

ProgressPointer* ProgressPointer::create(Node* owner, const std::string& name, float totalTime, float greatFrom,
                                         float goodFrom) {
    return engine::createWithInit<ProgressPointer>(owner, name, totalTime, greatFrom, goodFrom);
}

bool ProgressPointer::init(Node* owner, const std::string& name, float totalTime, float greatFrom, float goodFrom) {
    if (!KQLayer::init()) return false;
    _owner = owner;
    _name = name;
    _totalTime = totalTime;
    _greatFrom = greatFrom;
    _goodFrom = goodFrom;
    if (!_layout.load(this, kLayoutFile)) return false;
    // All six nodes are looked up before the test, so one failed load logs every missing node.
    _pointer = _layout.require<Node>("pointer");
    KQLayer* progress = _layout.require<KQLayer>("progress");
    Node* endPos = _layout.require<Node>("endPos");
    Sprite* part = _layout.require<Sprite>("partSprite");
    Sprite* no = _layout.require<Sprite>("noSprite");
    Sprite* yes = _layout.require<Sprite>("yesSprite");
    if (!_pointer || !progress || !endPos || !part || !no || !yes) return false;

    // Taken before any step moves the pointer: the step works out each place from these two
    // points, not from the pointer's last place.
    _startPoint = _pointer->getPosition();
    _endPoint = endPos->getPosition();
    buildAreaBars(progress, endPos, part, no, yes);
    return true;
}

// Lays the areas from right to left: the good bar ends at endPos and the great bar ends at the
// good bar's left edge. With a length of 400, B 60 and A 80, both are 80 wide: great covers 240 to
// 320 and good 320 to 400. The widths come out positive only when B < A < 100 and the end lies
// right of the start.
void ProgressPointer::buildAreaBars(KQLayer* progress, Node* endPos, Sprite* part, Sprite* no, Sprite* yes) {
    // The three are image templates only.
    part->setVisible(false);
    no->setVisible(false);
    yes->setVisible(false);
    const float length = _endPoint.x - _startPoint.x;
    const Node* endParent = endPos->getParent();
    // The end node may have another parent than the progress layer, so its position goes through
    // world space.
    const Vec2 endWorld = endParent ? endParent->convertToWorldSpace(endPos->getPosition()) : endPos->getPosition();

    _areaGood = copyImage(part);
    _areaGood->setAnchorPoint(Vec2(1, 0));
    _areaGood->setPosition(progress->convertToNodeSpace(endWorld));
    progress->addChild(_areaGood, kZAreaGood);
    // The scale has to be set before the great bar and the good mark are placed, since both read
    // it.
    scaleToWidth(_areaGood, length * (100 - _goodFrom) / 100, "good");
    // Fully transparent, but still needed: the great bar and the good mark take their places from
    // it.
    _areaGood->setOpacity(0);

    _areaGreat = copyImage(part);
    _areaGreat->setAnchorPoint(Vec2(1, 0));
    _areaGreat->setPosition(Vec2(_areaGood->getPositionX() - _areaGood->getContentSize().width * _areaGood->getScaleX(),
                                 _areaGood->getPositionY()));
    progress->addChild(_areaGreat, kZAreaGreat);
    scaleToWidth(_areaGreat, length * (_goodFrom - _greatFrom) / 100, "great");
    _areaGreat->setOpacity(255);

    _markGood = copyImage(no);
    _markGood->setPosition(centreOf(_areaGood));
    progress->addChild(_markGood, kZAreaMark);
    _markGreat = copyImage(yes);
    _markGreat->setPosition(centreOf(_areaGreat));
    progress->addChild(_markGreat, kZAreaMark);
}

// ---- slides ----

void ProgressPointer::showProgress() {
    // The flag changes as the slide starts, not when it ends, so hideProgress works during a
    // slide-in and replaces it.
    if (_shown) return;
    _shown = true;
    _layout.playSlideInSound();
    _layout.playSlide(ProgressLayout::kSlideIn, nullptr);
}

void ProgressPointer::hideProgress() {
    if (!_shown) return;
    _shown = false;
    _layout.playSlide(ProgressLayout::kSlideOut, nullptr);
}

// ---- the run ----

void ProgressPointer::startUpdate() { _layout.startStep(); }

void ProgressPointer::endUpdate() { _layout.stopStep(); }

// The elapsed time is kept, so a later startUpdate goes on from the same place.
void ProgressPointer::stopProgress(bool hide) {
    endUpdate();
    if (hide) hideProgress();
}

void ProgressPointer::call(const Callback& callback) {
    if (!callback) return;
    // The callback may drop the last other reference to the bar. The step makes this call as the
    // last act of each branch, so no member is used after it.
    engine::RefPtr<ProgressPointer> hold(this);
    Callback copy = callback;  // the callback may replace itself
    copy();
}

void ProgressPointer::update(float dt) {
    KQLayer::update(dt);
    _elapsed += dt;
    // No time at all: the run is over at once.
    _curPercent = _totalTime > 0 ? _elapsed / _totalTime * 100 : 100;
    const float d = std::min(_curPercent, 100.0f);
    if (_pointer) _pointer->setPositionX(_startPoint.x + (_endPoint.x - _startPoint.x) * d / 100);

    // The checks run from the highest threshold down, as a percent past A is also past B. With B
    // 60 and A 80, 85 must be caught as good before the great test sees it.
    if (d >= 100) {
        _state = kStateEnd;
        endUpdate();
        call(_onComplete);
    } else if (d >= _goodFrom) {
        _state = kStateGood;
    } else if (d >= _greatFrom) {
        // The state test limits the callback to the first frame in the area; later frames there do
        // nothing.
        if (_state != kStateGreat) {
            _state = kStateGreat;
            call(_onHaveScore);
        }
    } else if (d >= _needPausePercent && _needPause) {
        // Cleared before the call, so the callback can ask for another pause. The step itself goes
        // on unless the callback ends it.
        _needPause = false;
        call(_onPause);
    } else if (d >= _xPointPercent && _onXPoint) {
        // The x-point is emptied before the call, so a new one set by the callback is not wiped
        // afterwards. The percent moves to 1000, out of reach of d, which stops at 100.
        _xPointPercent = kXPointDone;
        Callback once = std::move(_onXPoint);
        _onXPoint = nullptr;
        call(once);
    }
}
