#pragma once
// The home scene played through the harness, as its scene tests share it: the home scene
// and the loading screen found in the played scene, sound counts, and a test base whose
// harness tells where a scene change leads.
#include <gtest/gtest.h>

#include <string>

#include "app/loading/loading.h"
#include "desktop/script/scene_query.h"
#include "scenes/p051/p051.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"

namespace p051test {

using kqtest::loadingScreen;

inline P051* home() { return kqtest::findIn<P051>(kqdesktop::playedScene()); }

inline int sounds(const std::string& key) { return kqtest::soundCount(key); }

class HomeTest : public ::testing::Test {
protected:
    // Steps until a scene change shows the loading screen; its target, or -1.
    int loadingTarget(double bound = 2) {
        Loading* loading = nullptr;
        harness.runUntil([&] { return (loading = loadingScreen()) != nullptr; }, bound, "the loading screen");
        return loading ? loading->getGameNumber() : -1;
    }

    kqtest::SceneHarness harness;
};

}  // namespace p051test
