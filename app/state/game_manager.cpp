/*
 * Keeps at most one counted node for the next scene, or a list of names in its place. Setting
 * either goes through releaseReplace(), which drops the node and empties both lists, so opacities
 * have to be set after that call.
 */
#include "app/state/game_manager.h"

#include "engine/base/log.h"

GameManager* GameManager::s_instance = nullptr;

GameManager* GameManager::getInstance() {
    if (!s_instance) s_instance = new GameManager();
    return s_instance;
}

void GameManager::destroy() {
    delete s_instance;
    s_instance = nullptr;
}

GameManager::~GameManager() { releaseReplace(); }

void GameManager::setReplaceNode(engine::Node* node, int tag) {
    // Held first: handing over the node already held must not free it on the way.
    if (node) node->retain();
    releaseReplace();
    if (!node) return;
    _replaceNode = node;
    _replaceNode->setTag(tag);
}

void GameManager::releaseReplace() {
    if (_replaceNode) {
        // Logged before the release, so a count of 1 means the last reference goes here.
        engine::log("!!!!!!!!!!!!!!!!!!!GameSaveData::releaseReplace count = %d",
                    static_cast<int>(_replaceNode->getReferenceCount()));
        _replaceNode->release();
        _replaceNode = nullptr;
    }
    _replaceNodeNames.clear();
    _replaceNodeOpacitys.clear();
}

void GameManager::setReplaceNodeNames(std::vector<std::string> names) {
    releaseReplace();
    _replaceNodeNames = std::move(names);
}
