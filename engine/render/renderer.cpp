#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/base/log.h"

namespace engine {

void GroupCommand::init(float globalZ) {
    setBasics(globalZ, Mat4());
    if (_queueId < 0) _queueId = Renderer::getInstance()->createRenderQueue();
}

Renderer* Renderer::getInstance() {
    static Renderer renderer;
    return &renderer;
}

void Renderer::addCommand(RenderCommand* command) { addCommand(command, _groupStack.back()); }

void Renderer::addCommand(RenderCommand* command, int queueId) {
    if (!command || queueId < 0 || static_cast<size_t>(queueId) >= _queues.size()) {
        logf(LogLevel::Error, "engine", "Renderer::addCommand: bad queue %d", queueId);
        return;
    }
    _queues[static_cast<size_t>(queueId)].push_back(command);
}

void Renderer::pushGroup(int queueId) { _groupStack.push_back(queueId); }

void Renderer::popGroup() {
    if (_groupStack.size() > 1) _groupStack.pop_back();
}

int Renderer::createRenderQueue() {
    _queues.emplace_back();
    return static_cast<int>(_queues.size() - 1);
}

int Renderer::getCurrentQueue() const { return _groupStack.back(); }

void Renderer::render() {
    runQueue(0);
    clean();
}

void Renderer::runQueue(int queueId) {
    std::vector<RenderCommand*> queue;
    queue.swap(_queues[static_cast<size_t>(queueId)]);
    std::stable_sort(queue.begin(), queue.end(), [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalZOrder() < b->getGlobalZOrder();
    });
    for (RenderCommand* command : queue) {
        if (_recording) _recorded.push_back(command);
        switch (command->getType()) {
            case RenderCommand::Type::Group:
                runQueue(static_cast<GroupCommand*>(command)->getRenderQueueID());
                break;
            case RenderCommand::Type::Custom: {
                auto* custom = static_cast<CustomCommand*>(command);
                if (custom->func) custom->func();
                break;
            }
            default:
                break;
        }
    }
}

void Renderer::clean() {
    for (auto& q : _queues) q.clear();
    _groupStack.assign(1, 0);
}

}  // namespace engine
