// Draw order in recording mode (no GL) and batching on the headless context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nodes/render_texture.h"
#include "engine/nodes/sprite.h"
#include "engine/nodes/sprite_batch_node.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Names of the owners of the recorded commands, in the order they ran.
std::vector<std::string> recordedOwners() {
    std::vector<std::string> names;
    for (const RenderCommand* c : Renderer::getInstance()->recorded())
        names.push_back(c->getOwner() ? c->getOwner()->getName() : std::string("?"));
    return names;
}

Sprite* named(const std::string& name, Node* parent, int localZ = 0, float globalZ = 0) {
    Sprite* s = Sprite::create();
    s->setTextureRect(Rect(0, 0, 4, 4));
    s->setName(name);
    s->setGlobalZOrder(globalZ);
    parent->addChild(s, localZ);
    return s;
}

}  // namespace

TEST(RenderOrder, RecordingSortsStablyByGlobalZAndFlattensGroupsInPlace) {
    Renderer* renderer = Renderer::getInstance();
    renderer->setRecording(true);
    Scene* scene = Scene::create();
    named("a", scene);
    named("front", scene, 0, 5);  // global z beats tree order
    named("b", scene, 2);
    named("back", scene, 1, -1);
    Node* parent = Node::create();
    parent->setName("parent");
    scene->addChild(parent, 1);
    named("child-behind", parent, -1);
    named("child", parent, 3);
    named("c", scene, 1);  // same local z as parent: arrival order
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.0f / 60);
    EXPECT_EQ(recordedOwners(),
              (std::vector<std::string>{"back", "a", "child-behind", "child", "c", "b", "front"}));

    // A render texture's group runs its own queue at the group's place, with the target bound
    // around its contents.
    renderer->clearRecorded();
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->setName("rt");
    rt->getSprite()->setName("rt-sprite");
    Sprite* inside = Sprite::create();
    inside->setName("inside");
    Sprite* before = Sprite::create();
    before->setName("before");
    Sprite* after = Sprite::create();
    after->setName("after");
    before->visit(renderer, Mat4::IDENTITY, 0);
    rt->begin();
    inside->visit(renderer, Mat4::IDENTITY, 0);
    rt->end();
    after->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    // group, begin, inside, end are all owned by the target but for the sprite inside.
    EXPECT_EQ(recordedOwners(), (std::vector<std::string>{"before", "rt", "rt", "inside", "rt", "after"}));
    EXPECT_EQ(renderer->recorded()[1]->getType(), RenderCommand::Type::Group);
    renderer->setRecording(false);
}

TEST(RenderOrder, BatchingKeepsDrawCallsAtTheNumberOfMaterialRuns) {
    ASSERT_NE(kqtest::attachScreen(64, 64, 64, 64), nullptr);
    Texture2D* a = kqtest::solidTexture("a", 2, 2, Color4B::RED);
    Texture2D* b = kqtest::solidTexture("b", 2, 2, Color4B::BLUE);
    Renderer* renderer = Renderer::getInstance();
    Director* director = Director::getInstance();

    struct Case {
        const char* name;
        std::string textures;  // one letter a sprite; '|' a colour layer (another material)
        size_t drawCalls;
    };
    const Case cases[] = {
        {"one texture", "aaaaaaaaaa", 1},
        {"two runs", "aaaaabbbbb", 2},
        {"interleaved", "ababab", 6},
        {"broken by a layer", "aaa|aaa", 3},
    };
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        for (char t : c.textures) {
            if (t == '|') scene->addChild(LayerColor::create(Color4B::GREEN, 4, 4));
            else scene->addChild(Sprite::createWithTexture(t == 'a' ? a : b));
        }
        director->replaceScene(scene);
        director->step(1.0f / 60);
        EXPECT_EQ(renderer->getDrawnBatches(), c.drawCalls) << c.name;
        EXPECT_EQ(renderer->getDrawnVertices(), c.textures.size() * 4) << c.name;
    }

    // A batch node draws its sprites (and their children) as one command.
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(a);
    scene->addChild(batch);
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::createWithTexture(a);
        s->setPosition(static_cast<float>(i), 10);
        batch->addChild(s);
        if (i % 10 == 0) s->addChild(Sprite::createWithTexture(a));
    }
    kqtest::LogCapture logs;
    batch->addChild(Sprite::createWithTexture(b));  // another texture is refused
    EXPECT_TRUE(logs.contains("must use the batch's texture"));
    director->replaceScene(scene);
    director->step(1.0f / 60);
    EXPECT_EQ(batch->getQuadCount(), 55u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_TRUE(kqtest::near(kqtest::readScreen().at(30, 10), Color4B::RED));
}
