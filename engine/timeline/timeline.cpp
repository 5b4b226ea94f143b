/*
 * Keeps key frames sorted by index and moves a play head over them. gotoFrame searches for the
 * active key, while stepToFrame walks on from the one last entered; both enter keys through
 * enterKey and normally finish with applySpan. Entering a key can run callbacks that change this
 * same timeline, so the loops compare _generation after each entry and stop once it differs.
 */
#include "engine/timeline/timeline.h"

namespace engine::timeline {

Timeline* Timeline::create() { return createWithInit<Timeline>(); }

Timeline::~Timeline() {
    for (Frame* frame : _frames) frame->setTimeline(nullptr);  // frames held elsewhere outlive us
}

void Timeline::setNode(Node* node) {
    _node = node;
    for (Frame* frame : _frames) frame->setNode(node);
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) return;
    // Searching from the back with a strict comparison puts a frame after those of equal index,
    // and ends at once when frames arrive in order.
    std::size_t at = _frames.size();
    while (at > 0 && _frames.at(at - 1)->getFrameIndex() > frame->getFrameIndex()) --at;
    _frames.insert(at, frame);
    frame->setTimeline(this);
    frame->setNode(_node);
    restart();
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame || !_frames.contains(frame)) return;
    // Unbinding comes first, since dropping the list's reference may destroy the frame.
    frame->setTimeline(nullptr);
    frame->setNode(nullptr);
    _frames.eraseObject(frame);
    restart();
}

void Timeline::removeAllFrames() {
    for (Frame* frame : _frames) {
        frame->setTimeline(nullptr);
        frame->setNode(nullptr);
    }
    _frames.clear();
    restart();
}

Frame* Timeline::nextKeyOf(long key) const {
    return _frames.at(static_cast<std::size_t>(key + 1));
}

void Timeline::enterKey(long key, int currentFrameIndex) {
    _activeKey = key;
    // The reference keeps the frame alive if its own callback removes it. A negative key enters
    // the first frame with no next one, so there is nothing to interpolate towards.
    RefPtr<Frame> frame(_frames.at(static_cast<std::size_t>(key < 0 ? 0 : key)));
    frame->onEnter(key < 0 ? nullptr : nextKeyOf(key), currentFrameIndex);
}

void Timeline::applySpan(int frameIndex) {
    if (_activeKey < 0 || static_cast<std::size_t>(_activeKey) >= _frames.size()) return;
    Frame* key = _frames.at(static_cast<std::size_t>(_activeKey));
    Frame* next = nextKeyOf(_activeKey);
    int span = next ? next->getFrameIndex() - key->getFrameIndex() : 0;
    // Between keys at 10 and 20, frame 15 gives 0.5. A zero span gives 0 and avoids the division.
    float percent = span > 0 ? static_cast<float>(frameIndex - key->getFrameIndex()) / static_cast<float>(span) : 0.0f;
    key->apply(percent < 0 ? 0 : (percent > 1 ? 1 : percent));
}

void Timeline::restart() {
    _entered = false;
    ++_generation;
}

void Timeline::gotoFrame(int frameIndex) {
    // Bumped before the copy is taken, so that an outer loop notices a jump made from inside its
    // callback.
    ++_generation;
    const unsigned generation = _generation;
    _entered = true;
    _lastFrameIndex = frameIndex;
    if (_frames.empty()) return;
    // A callback may drop the last outside reference, and _generation is still read afterwards.
    RefPtr<Timeline> keep(this);
    // The last key at or before the frame, and the first of the keys sharing its index.
    long last = static_cast<long>(_frames.size()) - 1;
    while (last >= 0 && _frames.at(static_cast<std::size_t>(last))->getFrameIndex() > frameIndex) --last;
    if (last < 0) {
        enterKey(-1, frameIndex);  // before the first key its value holds
        return;
    }
    long first = last;
    int keyIndex = _frames.at(static_cast<std::size_t>(last))->getFrameIndex();
    while (first > 0 && _frames.at(static_cast<std::size_t>(first - 1))->getFrameIndex() == keyIndex) --first;
    // With keys at 10, 10 and 20, a jump to 15 enters both tens in order, so the later one stays
    // active.
    for (long key = first; key <= last; ++key) {
        enterKey(key, frameIndex);
        if (generation != _generation) return;  // a callback moved the play head or changed the frames
    }
    applySpan(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    // An equal index is no jump: keys already entered are not entered again.
    if (!_entered || frameIndex < _lastFrameIndex) {
        gotoFrame(frameIndex);
        return;
    }
    _lastFrameIndex = frameIndex;
    if (_frames.empty()) return;
    RefPtr<Timeline> keep(this);
    const unsigned generation = _generation;
    // Going from 5 to 25 over keys at 0, 10, 20 and 30 enters 10 and 20, then applies the latter
    // at 0.5.
    for (long key = _activeKey + 1; static_cast<std::size_t>(key) < _frames.size(); ++key) {
        int keyIndex = _frames.at(static_cast<std::size_t>(key))->getFrameIndex();
        if (keyIndex > frameIndex) break;
        enterKey(key, keyIndex);
        if (generation != _generation) return;  // a callback moved the play head or changed the frames
    }
    applySpan(frameIndex);
}

Timeline* Timeline::clone() const {
    Timeline* copy = create();
    copy->_actionTag = _actionTag;
    for (Frame* frame : _frames) copy->addFrame(frame->clone());
    return copy;
}

}  // namespace engine::timeline
