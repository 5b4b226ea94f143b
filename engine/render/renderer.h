#pragma once
// The renderer: queues of draw commands, sorted stably by global z and run in order.
// Queue 0 is the frame's main queue; groups add queues of their own. Without a GL
// context the renderer only records what it would run (draw-order tests read that).
#include <cstddef>
#include <vector>

#include "engine/render/render_command.h"

namespace engine {

class Renderer {
public:
    static Renderer* getInstance();

    // Queues a command on the current group's queue (or on queue id).
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int queueId);
    void pushGroup(int queueId);
    void popGroup();
    int createRenderQueue();
    int getCurrentQueue() const;

    // Sorts and runs (or records) every queued command, then empties the queues.
    void render();
    // Drops every queued command without running it.
    void clean();

    // Recording: every command run by render() is appended, groups flattened in order.
    void setRecording(bool on) { _recording = on; }
    bool isRecording() const { return _recording; }
    const std::vector<const RenderCommand*>& recorded() const { return _recorded; }
    void clearRecorded() { _recorded.clear(); }

private:
    void runQueue(int queueId);

    std::vector<std::vector<RenderCommand*>> _queues{1};
    std::vector<int> _groupStack{0};
    std::vector<const RenderCommand*> _recorded;
    bool _recording = false;
};

}  // namespace engine
