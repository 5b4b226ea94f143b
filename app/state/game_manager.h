#pragma once
// Carries one node, with a tag, from one scene to the next: the windmill workshop hands
// its finished windmill (tag kWindmillTag) to the windmill flight, which takes it with
// getReplaceNode() and ends the hand-over with releaseReplace(). Main thread only.
#include <string>
#include <vector>

#include "engine/scene/node.h"

class GameManager {
public:
    static constexpr int kWindmillTag = 20161111;

    static GameManager* getInstance();
    static void destroy();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // Drops what is held, then holds node (with a reference) and gives it the tag; a null
    // node leaves the slot empty.
    void setReplaceNode(engine::Node* node, int tag);
    engine::Node* getReplaceNode() const { return _replaceNode; }
    // Drops the held node and empties the name and opacity lists.
    void releaseReplace();

    // Ends any hand-over (the node too), then keeps the names.
    void setReplaceNodeNames(std::vector<std::string> names);
    void setReplaceNodeOpacitys(std::vector<float> opacitys) { _replaceNodeOpacitys = std::move(opacitys); }
    std::vector<std::string> getReplaceNodeNames() const { return _replaceNodeNames; }
    std::vector<float> getReplaceNodeOpacitys() const { return _replaceNodeOpacitys; }

private:
    GameManager() = default;
    ~GameManager();

    engine::Node* _replaceNode = nullptr;
    std::vector<std::string> _replaceNodeNames;
    std::vector<float> _replaceNodeOpacitys;

    static GameManager* s_instance;
};
