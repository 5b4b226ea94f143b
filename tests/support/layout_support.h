#pragma once
// A stand-in for the scroll layer that the layout readers build through their scroll hooks:
// it records what a reader asks of it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"

namespace kqtest {

class FakeScroll : public KQLayer {
public:
    bool horizontal = true;
    bool paged = false;
    int initCalls = 0;
    bool initClip = false;
    size_t childrenAtInit = 0;
    engine::Vec2 positionAtInit;
    float firstChildYAtInit = 0;
    int lockCalls = 0;
};

KQLayoutScrollHooks fakeScrollHooks();

// A test that reads layouts from one fixture folder with the scroll stand-in installed.
class LayoutFixture : public ::testing::Test {
protected:
    explicit LayoutFixture(std::string folder) : _folder(std::move(folder)) {}
    void SetUp() override;
    void TearDown() override;
    // Loads a layout through the loader's entry and keeps it alive for the test.
    KQLayerJson* loadLayout(const std::string& file);

    std::vector<engine::RefPtr<engine::Node>> _held;

private:
    std::string _folder;
};

}  // namespace kqtest
