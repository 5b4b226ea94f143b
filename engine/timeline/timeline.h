#pragma once
// One animated property of one node: key frames ordered on the frame axis.
#include "engine/base/ref.h"
#include "engine/timeline/frame.h"

namespace engine::timeline {

class ActionTimeline;

class Timeline : public Ref {
public:
    static Timeline* create();
    bool init() { return true; }
    ~Timeline() override;

    // The action tag names the node the timeline animates; set it before adding the timeline
    // to an action.
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // Binds every frame to node (not retained; null unbinds).
    void setNode(Node* node);
    Node* getNode() const { return _node; }
    void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // Keeps the frames ordered by frame index; frames of equal index keep the order they came in.
    void addFrame(Frame* frame);
    void removeFrame(Frame* frame);
    void removeAllFrames();
    const Vector<Frame>& getFrames() const { return _frames; }

    // Jumps to frameIndex: enters the key frame whose span holds it and applies it.
    void gotoFrame(int frameIndex);
    // Moves on to frameIndex: enters, in order, every key frame passed since the last frame
    // shown (each with its own index, so that events fire exactly once), then applies.
    // A frame behind the last one shown is a jump.
    void stepToFrame(int frameIndex);

    // An auto-released copy with the same tag and a clone of every frame, not bound to a node.
    Timeline* clone() const;

private:
    Frame* nextKeyOf(long key) const;
    void enterKey(long key, int currentFrameIndex);
    void applySpan(int frameIndex);
    // Forgets the play-head state after the frames changed; the next step jumps.
    void restart();

    Vector<Frame> _frames;
    int _actionTag = 0;
    Node* _node = nullptr;
    ActionTimeline* _actionTimeline = nullptr;
    // Play-head state: the key frame whose span was last entered (-1 before the first key).
    long _activeKey = -1;
    int _lastFrameIndex = 0;
    bool _entered = false;
    // Bumped by every jump and frame change, so a loop can tell that a callback interfered.
    unsigned _generation = 0;
};

}  // namespace engine::timeline
