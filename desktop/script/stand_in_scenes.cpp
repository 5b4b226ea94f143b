#include "desktop/script/stand_in_scenes.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/launch/splash.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "engine/engine.h"

using namespace engine;

namespace kqdesktop {
namespace {

int s_touches = 0;
int s_keys = 0;
bool s_homeInstalled = false;

// Home is the real home scene once it is registered.
int homeNumber() { return PLoader::getLoader(Loading::kHomeGameNumber) ? Loading::kHomeGameNumber : kStandInHomeScene; }

// A colour layer and a small turning node tree that reports the input it receives; a tap
// (a touch that moved less than 10 units) or the back key goes to the scene number given.
Node* makeStandIn(const char* name, const Color4B& color, int tapTarget, bool backGoesHome) {
    Layer* root = Layer::create();
    root->setName(name);
    Size win = Director::getInstance()->getWinSize();
    root->addChild(LayerColor::create(color), -1);
    Node* wheel = Node::create();
    wheel->setPosition(win.width / 2, win.height / 2);
    root->addChild(wheel);
    for (int i = 0; i < 6; ++i) {
        Node* spoke = LayerColor::create(Color4B::WHITE, 40, 40);
        spoke->setIgnoreAnchorPointForPosition(false);
        spoke->setAnchorPoint(Vec2(0.5f, 0.5f));
        spoke->setPosition(Vec2::forAngle(static_cast<float>(i) * kPi / 3) * 150);
        spoke->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.5f, 1.3f), ScaleTo::create(0.5f, 1), nullptr)));
        wheel->addChild(spoke);
    }
    wheel->runAction(RepeatForever::create(RotateBy::create(4, 360)));

    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [name](Touch* t, Event*) {
        ++s_touches;
        std::printf("  %s: touch %d began at (%.1f, %.1f)\n", name, t->getID(), t->getLocation().x, t->getLocation().y);
        return true;
    };
    touch->onTouchEnded = [name, tapTarget](Touch* t, Event*) {
        Vec2 d = t->getLocation() - t->getStartLocation();
        std::printf("  %s: touch %d ended at (%.1f, %.1f), moved (%.1f, %.1f)\n", name, t->getID(), t->getLocation().x,
                    t->getLocation().y, d.x, d.y);
        if (tapTarget > 0 && d.length() < 10) {
            std::printf("  %s: tap, going to scene %d\n", name, tapTarget);
            Loading::gotoScene(tapTarget, nullptr);
        }
    };
    touch->onTouchCancelled = touch->onTouchEnded;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, root);
    auto* key = EventListenerKeyboard::create();
    key->onKeyReleased = [name, backGoesHome](EventKeyboard::KeyCode code, Event*) {
        ++s_keys;
        int c = static_cast<int>(code);
        std::printf("  %s: key %d%s\n", name, c, c == 6 ? " (back)" : c == 18 ? " (menu)" : "");
        if (c == 6 && backGoesHome) {
            const int backTarget = homeNumber();
            std::printf("  %s: back, going to scene %d\n", name, backTarget);
            Loading::gotoScene(backTarget, nullptr);
        }
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(key, root);
    return root;
}

Node* makeHome() { return makeStandIn("home", Color4B(120, 190, 240, 255), kStandInPlayScene, false); }
Node* createHome(void*) { return makeHome(); }
Node* createPlay(void*) { return makeStandIn("play", Color4B(240, 200, 120, 255), 0, true); }

// Records made at run time, after every scene's static record, so a real scene's record
// for a number always wins; they live until the process ends, as the registry expects.
void registerWhereFree(int number, PLoader::CreateSceneSelector create) {
    static std::vector<std::unique_ptr<PLoader>> records;
    if (!PLoader::getLoader(number)) records.push_back(std::make_unique<PLoader>(number, create, nullptr));
}

}  // namespace

void installStandInScenes() {
    registerWhereFree(kStandInPlayScene, createPlay);
    registerWhereFree(kStandInHomeScene, createHome);
    if (!Splash::getHomeSceneBuilder()) {
        Splash::setHomeSceneBuilder(makeHome);
        s_homeInstalled = true;
    }
}

bool standInHomeInstalled() { return s_homeInstalled; }

int standInTouches() { return s_touches; }

int standInKeys() { return s_keys; }

}  // namespace kqdesktop
