// The framework sprites: lazy load and unload with the placeholder, synchronous and
// asynchronous loads (with the sprite's reference count), suffix and whole-file swaps,
// frame mode, clone, and the image view, frame animation, tiled and reporting sprites.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/event/input.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/sprites/kq_sprite_ani.h"
#include "toolkit/sprites/kq_sprite_ex.h"
#include "toolkit/sprites/kq_sprite_image_view.h"
#include "toolkit/sprites/kq_sprite_tile.h"

using namespace engine;
using kqtest::cachedTexture;

namespace {

// Looked up afresh on each call and never kept, because several tests empty the texture cache; a
// pointer held across removeAllTextures could name a texture that is no longer the cached one.
Texture2D* placeholder() { return cachedTexture("base/none.png"); }

// Lets the loader thread decode everything queued, then runs frames until the texture
// cache has handed every answer back.
void deliverAsyncLoads() {
    // Each round first waits for the decoding and only then runs a frame, since the answers are
    // handed over on the main thread. Ten rounds are the limit, so a request that never finishes
    // cannot hang the test; callers that check the pending count afterwards will notice it.
    TextureCache* cache = TextureCache::getInstance();
    for (int i = 0; i < 10 && cache->getPendingAsyncCount() > 0; ++i) {
        cache->waitForLoaderIdle();
        kqtest::step();
    }
}

// The sprite held by the test alone (the auto-release pool let go).
RefPtr<KQSprite> hold(KQSprite* sprite) {
    // The RefPtr has to take its reference before the pool is cleared; the other way round, the
    // pool would release the last reference and destroy the sprite. Clearing empties the whole
    // pool, so other fresh objects that nobody holds go with it.
    RefPtr<KQSprite> held(sprite);
    AutoreleasePool::getInstance()->clear();
    return held;
}

}  // namespace

// ---- lazy load and unload ----

TEST(KQSpriteLoad, LazySpriteShowsThePlaceholderAndKeepsItsLookWhenLoaded) {
    kqtest::useToolkitFixtures();
    KQSprite* s = KQSprite::spriteWithoutLoad("a.png");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isSpriteLoaded());
    EXPECT_EQ(s->getSpriteFileName(), "a.png");
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(s->getTexture(), placeholder());

    // Every property gets a value of its own before the load, so a load that rebuilt the sprite
    // with default settings would fail the checks below.
    s->setAnchorPoint(Vec2(0, 1));
    s->setColor(Color3B(10, 20, 30));
    s->setOpacity(90);
    s->setFlippedX(true);
    s->setFlippedY(true);
    // The false asks for a synchronous load, so the result can be checked without running a frame.
    s->loadSpriteTexture(false);
    EXPECT_TRUE(s->isSpriteLoaded());
    EXPECT_EQ(s->getTexture(), cachedTexture("a.png"));
    EXPECT_EQ(s->getContentSize(), Size(4, 4));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(s->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(s->getOpacity(), 90);
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_TRUE(s->isFlippedY());

    // Unloading drops the image but not the file name, which is what lets the load without a name
    // further down find a.png again.
    s->unloadSpriteTexture();
    EXPECT_FALSE(s->isSpriteLoaded());
    EXPECT_EQ(s->getTexture(), placeholder());
    EXPECT_EQ(s->getSpriteFileName(), "a.png");
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(s->getOpacity(), 90);
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_TRUE(s->isFlippedY());
    // Unloaded already: nothing changes, and a load brings the image back with its flips.
    s->setAnchorPoint(Vec2(1, 1));
    // The anchor was moved just before as a probe: if a second unload swapped the texture again
    // and restored an older look, (0, 1) would come back instead of (1, 1).
    s->unloadSpriteTexture();
    EXPECT_EQ(s->getAnchorPoint(), Vec2(1, 1));
    s->loadSpriteTexture(false);
    EXPECT_EQ(s->getTexture(), cachedTexture("a.png"));
    EXPECT_TRUE(s->isFlippedX());
}

TEST(KQSpriteLoad, FrameModeReloadsFromTheSpriteFrameCache) {
    kqtest::useToolkitFixtures();
    Texture2D* b = TextureCache::getInstance()->addImage("b.png");
    ASSERT_NE(b, nullptr);
    // The frame covers 3 by 2 of a 6 by 2 image, so the size checks can tell the frame's rectangle
    // from the whole texture.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(b, Rect(0, 0, 3, 2)), "leaf");
    // An unknown frame name or a null frame gives no sprite at all, unlike the call without
    // arguments below, which gives an empty sprite to be filled later.
    EXPECT_EQ(KQSprite::createWithSpriteFrameName("none-such"), nullptr);
    EXPECT_EQ(KQSprite::createWithSpriteFrame(nullptr), nullptr);

    KQSprite* s = KQSprite::createWithSpriteFrameName("leaf");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isFrameMode());
    EXPECT_EQ(s->getSpriteFileName(), "leaf");
    EXPECT_EQ(s->getContentSize(), Size(3, 2));
    s->unloadSpriteTexture();
    EXPECT_EQ(s->getTexture(), placeholder());
    s->setAnchorPoint(Vec2(0.25f, 0));
    // The saved name "leaf" is a key in the sprite frame cache, not a file. Getting b.png's
    // texture with size 3 by 2 shows that the reload went through the frame and kept its
    // rectangle.
    s->loadSpriteTexture(false);
    EXPECT_TRUE(s->isSpriteLoaded());
    EXPECT_EQ(s->getTexture(), b);
    EXPECT_EQ(s->getContentSize(), Size(3, 2));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.25f, 0));

    // An empty frame-mode sprite loads a frame name given later.
    KQSprite* later = KQSprite::createWithSpriteFrame();
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->isFrameMode());
    // The sprite's mode decides how the name is read: the same overload that takes file names
    // elsewhere looks up a sprite frame here.
    later->loadSpriteTexture("leaf", false, true);
    EXPECT_EQ(later->getTexture(), b);
}

TEST(KQSpriteLoad, SynchronousLoadOfAMissingFileKeepsWhatIsShown) {
    kqtest::useToolkitFixtures();
    // An immediate load of a missing file yields no sprite, whereas spriteWithoutLoad below
    // accepts the same name, because the file is not needed until the load.
    EXPECT_EQ(KQSprite::create("missing.png", true), nullptr);

    KQSprite* shown = KQSprite::spriteWithFile("a.png");
    ASSERT_NE(shown, nullptr);
    // A failed synchronous load must leave name, texture and loaded flag untouched together. If
    // the name alone changed, a later unload and reload would look for missing.png instead of
    // a.png.
    shown->loadSpriteTexture("missing.png", false, true);
    EXPECT_EQ(shown->getSpriteFileName(), "a.png");
    EXPECT_TRUE(shown->isSpriteLoaded());
    EXPECT_EQ(shown->getTexture(), cachedTexture("a.png"));

    KQSprite* lazy = KQSprite::spriteWithoutLoad("a.png");
    // The same rule from the unloaded state: the sprite stays lazy on a.png and can still be
    // loaded later.
    lazy->loadSpriteTexture("missing.png", false, true);
    EXPECT_EQ(lazy->getSpriteFileName(), "a.png");
    EXPECT_FALSE(lazy->isSpriteLoaded());
    EXPECT_EQ(lazy->getTexture(), placeholder());

    KQSprite* broken = KQSprite::spriteWithoutLoad("missing.png");
    broken->loadSpriteTexture(false);
    EXPECT_FALSE(broken->isSpriteLoaded());
    EXPECT_EQ(broken->getTexture(), placeholder());
}

TEST(KQSpriteLoad, StraightAlphaTravelsWithEachRequest) {
    kqtest::useToolkitFixtures();
    // The last argument chooses premultiplied alpha; false asks for the colours to stay as they
    // are in the file.
    KQSprite* straight = KQSprite::create("half.png", false);
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(straight->getTexture()->hasPremultipliedAlpha());
    // The switch is per request: the next plain load is premultiplied again.
    KQSprite* plain = KQSprite::create("a.png", true);
    EXPECT_TRUE(plain->getTexture()->hasPremultipliedAlpha());

    // Without this the half.png texture decoded above would still be cached and answer at once,
    // and the alpha choice would not be tested on its way through the loader thread.
    TextureCache::getInstance()->removeAllTextures();
    RefPtr<KQSprite> s = hold(KQSprite::spriteWithoutLoad("half.png"));
    s->loadSpriteTexture("half.png", true, false);
    deliverAsyncLoads();
    ASSERT_EQ(s->getTexture(), cachedTexture("half.png"));
    EXPECT_FALSE(s->getTexture()->hasPremultipliedAlpha());
}

// ---- asynchronous loads ----

TEST(KQSpriteLoad, AsynchronousLoadTable) {
    // One row is one scenario: act runs the loads and checks the states in between, and the other
    // fields give the state expected once everything has been delivered.
    struct Row {
        const char* name;
        // Runs the loads; the sprite starts lazy on "b.png" and held by the test alone.
        std::function<void(KQSprite*, Scene*)> act;
        const char* shown;  // file whose texture is shown at the end; "" for the placeholder
        const char* fileName;
        bool loaded;
    };
    // Declared before the table because the first row's lambda captures it by reference and writes
    // into it while the loop runs.
    kqtest::TempDir late;
    const std::vector<Row> rows = {
        {"MissingFailsAtOnceAndLaterTriesAgain",
         [&](KQSprite* s, Scene*) {
             // The file cannot be found, so the request fails inside the call and takes no extra
             // reference. Unlike a failed synchronous load, it still records the new name, which
             // the load without a name below relies on.
             s->loadSpriteTexture("later.png", true, true);
             EXPECT_FALSE(s->isSpriteLoaded());
             EXPECT_EQ(s->getReferenceCount(), 1u);
             kqtest::writeFile(late.file("later.png"), kqtest::readFile(kqtest::fixture("toolkit/a.png")));
             // Forgets path lookups made before later.png existed, so the next load searches the
             // directories again.
             FileUtils::getInstance()->purgeCachedEntries();
             s->loadSpriteTexture(true);
             deliverAsyncLoads();
         },
         "later.png", "later.png", true},
        {"CachedArrivesAtOnce",
         [](KQSprite* s, Scene*) {
             TextureCache::getInstance()->addImage("a.png");
             // A texture already in the cache is shown inside the call, so there is nothing to
             // wait for and the count stays at 1.
             s->loadSpriteTexture("a.png", true, true);
             EXPECT_EQ(s->getTexture(), cachedTexture("a.png"));
             EXPECT_EQ(s->getReferenceCount(), 1u);
         },
         "a.png", "a.png", true},
        {"NewArrivesOnALaterFrame",
         [](KQSprite* s, Scene*) {
             s->loadSpriteTexture(true);
             // The loaded flag goes up as soon as the request is accepted, while the placeholder
             // is still showing. It therefore does not prove that the image has arrived.
             EXPECT_TRUE(s->isSpriteLoaded());
             EXPECT_EQ(s->getTexture(), placeholder());
             // One reference belongs to the test and one to the pending load, which keeps the
             // sprite alive until its answer comes.
             EXPECT_EQ(s->getReferenceCount(), 2u);
             deliverAsyncLoads();
         },
         "b.png", "b.png", true},
        {"CorruptFailsOnTheMainThreadAndIsNotLoaded",
         [](KQSprite* s, Scene*) {
             // The file exists, so the request is accepted and the count rises to 2. The bad
             // content shows only in decoding; delivery then takes the loaded flag back, while the
             // name stays corrupt.png.
             s->loadSpriteTexture("corrupt.png", true, true);
             EXPECT_EQ(s->getReferenceCount(), 2u);
             deliverAsyncLoads();
         },
         "", "corrupt.png", false},
        {"CachedAnswerWinsOverAnOlderRequestStillOnItsWay",
         [](KQSprite* s, Scene*) {
             TextureCache::getInstance()->addImage("a.png");
             s->loadSpriteTexture(true);                     // b.png, decoded later
             s->loadSpriteTexture("a.png", true, true);      // cached: shown at once
             EXPECT_EQ(s->getTexture(), cachedTexture("a.png"));
             deliverAsyncLoads();                            // b.png arrives and is ignored
         },
         "a.png", "a.png", true},
        {"TwoNewRequestsShowTheLastOne",
         [](KQSprite* s, Scene*) {
             s->loadSpriteTexture(true);
             // Both requests are pending now, each due an answer. The one for b.png is out of date
             // when it comes and must change nothing except give its reference back.
             s->loadSpriteTexture("btn.png", true, true);
             deliverAsyncLoads();
         },
         "btn.png", "btn.png", true},
        {"UnloadWhileLoadingKeepsThePlaceholder",
         [](KQSprite* s, Scene*) {
             s->loadSpriteTexture(true);
             // The request cannot put b.png on screen after this, yet its reference must still be
             // dropped when the answer arrives.
             s->unloadSpriteTexture();
             deliverAsyncLoads();
         },
         "", "b.png", false},
        {"SynchronousLoadOverridesAPendingOne",
         [](KQSprite* s, Scene*) {
             s->loadSpriteTexture(true);
             // btn.png is shown at once; the b.png answer that comes during the delivery below
             // must not replace it.
             s->loadSpriteTexture("btn.png", false, true);
             deliverAsyncLoads();
         },
         "btn.png", "btn.png", true},
    };
    kqtest::useToolkitFixtures();
    FileUtils::getInstance()->addSearchPath(late.path() + "/");
    Scene* scene = kqtest::runScene();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A b.png left in the cache by an earlier row would be answered at once, and the rows that
        // need a request on its way would no longer test one.
        TextureCache::getInstance()->removeAllTextures();
        RefPtr<KQSprite> s = hold(KQSprite::spriteWithoutLoad("b.png"));
        ASSERT_EQ(s->getReferenceCount(), 1u);
        row.act(s, scene);
        // deliverAsyncLoads gives up after ten rounds, so this makes sure that the end state below
        // is really final.
        EXPECT_EQ(TextureCache::getInstance()->getPendingAsyncCount(), 0u);
        EXPECT_EQ(s->getReferenceCount(), 1u);  // every extra reference dropped exactly once
        // An empty name in the row stands for the placeholder.
        Texture2D* expected = *row.shown ? cachedTexture(row.shown) : placeholder();
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(s->getTexture(), expected);
        EXPECT_EQ(s->getSpriteFileName(), row.fileName);
        EXPECT_EQ(s->isSpriteLoaded(), row.loaded);
    }
}

TEST(KQSpriteLoad, FailedAsynchronousLoadTriesAgain) {
    kqtest::useToolkitFixtures();
    kqtest::runScene();
    RefPtr<KQSprite> s = hold(KQSprite::spriteWithoutLoad("corrupt.png"));
    s->loadSpriteTexture(true);
    deliverAsyncLoads();
    EXPECT_FALSE(s->isSpriteLoaded());
    s->loadSpriteTexture(true);
    EXPECT_TRUE(s->isSpriteLoaded());
    // One pending request shows that the second try was really queued and not answered from the
    // memory of the first failure.
    EXPECT_EQ(TextureCache::getInstance()->getPendingAsyncCount(), 1u);
    deliverAsyncLoads();
    EXPECT_FALSE(s->isSpriteLoaded());
    EXPECT_EQ(s->getReferenceCount(), 1u);
}

TEST(KQSpriteLoad, SpriteRemovedWhileLoadingLivesUntilTheAnswer) {
    kqtest::useToolkitFixtures();
    Scene* scene = kqtest::runScene();
    // Kept as a plain pointer on purpose: the test must not own the sprite, so that in the end
    // only the pending load does.
    KQSprite* s = KQSprite::spriteWithoutLoad("b.png");
    scene->addChild(s);
    s->loadSpriteTexture(true);
    s->removeFromParent();
    // Counted after the scene has let go but before the pool is cleared; an equal count afterwards
    // means that clearing destroyed no node.
    const int alive = Node::aliveCount();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(Node::aliveCount(), alive);  // only the load's reference holds it now
    EXPECT_EQ(s->getReferenceCount(), 1u);
    deliverAsyncLoads();
    // Delivery drops the last reference and destroys the sprite, so from here s must not be used;
    // only the node count can show what happened.
    EXPECT_EQ(Node::aliveCount(), alive - 1);
}

// ---- suffix swaps ----

TEST(KQSpriteSuffix, PressAndReleaseSwapBySuffixAndByWholeFile) {
    kqtest::useToolkitFixtures();
    Scene* scene = kqtest::runScene();
    KQSprite* s = KQSprite::spriteWithFile("btn.png");
    s->setPosition(200, 200);
    s->setOnClick([](Node*, KQTouchEvent*) {});
    scene->addChild(s);

    // The suffix goes in front of the extension: btn.png becomes btn_sel.png while pressed, and
    // the release takes it off again.
    s->setSelectedSpriteSuffix("_sel", "", false);
    Input::touchBegan(0, Vec2(200, 200));
    kqtest::step();
    EXPECT_EQ(s->getSpriteFileName(), "btn_sel.png");
    EXPECT_EQ(s->getTexture(), cachedTexture("btn_sel.png"));
    // The content size follows the pressed image, so a swap to an image of another size also
    // changes the sprite's size.
    EXPECT_EQ(s->getContentSize(), Size(10, 4));
    Input::touchEnded(0, Vec2(200, 200));
    kqtest::step();
    EXPECT_EQ(s->getSpriteFileName(), "btn.png");
    EXPECT_EQ(s->getTexture(), cachedTexture("btn.png"));

    // "|": a whole other file while pressed, the normal file after.
    s->setSelectedFileName("b.png");
    // With whole file names there is no suffix to take off, and nothing in "b.png" leads back to
    // "btn.png", so the release needs the normal name spelled out.
    s->setNormalFileName("btn.png");
    Input::touchBegan(0, Vec2(200, 200));
    kqtest::step();
    EXPECT_EQ(s->getTexture(), cachedTexture("b.png"));
    Input::touchEnded(0, Vec2(200, 200));
    kqtest::step();
    EXPECT_EQ(s->getSpriteFileName(), "btn.png");
    EXPECT_EQ(s->getTexture(), cachedTexture("btn.png"));

    // Without a normal file name the release loads nothing (rather than an empty name).
    s->setNormalFileName("");
    // The press loads b.png as before, and since the release has no name to load, the pressed
    // image simply stays.
    kqtest::tap(Vec2(200, 200));
    EXPECT_EQ(s->getSpriteFileName(), "b.png");
    EXPECT_TRUE(s->isSpriteLoaded());
    EXPECT_EQ(s->getTexture(), cachedTexture("b.png"));
}

TEST(KQSpriteSuffix, DisabledLookBySuffixAndByWholeFile) {
    kqtest::useToolkitFixtures();
    KQSprite* s = KQSprite::spriteWithFile("btn.png");
    s->setDisabledSpriteSuffix("_dis", "");
    s->setEnabled(false, false);
    EXPECT_EQ(s->getSpriteFileName(), "btn_dis.png");
    EXPECT_EQ(s->getTexture(), cachedTexture("btn_dis.png"));
    // Disabling twice must not add the suffix twice, which would ask for btn_dis_dis.png. Enabling
    // twice below is checked in the same way.
    s->setEnabled(false, false);
    EXPECT_EQ(s->getSpriteFileName(), "btn_dis.png");
    s->setEnabled(true, false);
    EXPECT_EQ(s->getSpriteFileName(), "btn.png");
    EXPECT_EQ(s->getTexture(), cachedTexture("btn.png"));
    s->setEnabled(true, false);
    EXPECT_EQ(s->getSpriteFileName(), "btn.png");

    KQSprite* w = KQSprite::spriteWithFile("btn.png");
    // Needed for the way back, since a.png does not contain the normal name.
    w->setNormalFileName("btn.png");
    w->setDisabledFileName("a.png");
    w->setEnabled(false, false);
    EXPECT_EQ(w->getTexture(), cachedTexture("a.png"));
    w->setEnabled(true, false);
    EXPECT_EQ(w->getTexture(), cachedTexture("btn.png"));
    EXPECT_TRUE(w->isEnabled());
}

// ---- clone ----

TEST(KQSpriteClone, CopiesImageLookAndChildren) {
    kqtest::useToolkitFixtures();
    KQSprite* s = KQSprite::spriteWithFile("a.png");
    s->setFlippedX(true);
    s->setColor(Color3B(1, 2, 3));
    s->setOpacity(77);
    s->setBlendFunc(BlendFunc::ADDITIVE);
    s->setPosition(5, 6);
    s->addChild(KQSprite::spriteWithFile("b.png"), 1, 21);
    // Protected children live apart from the ordinary ones, so the clone has to copy both sets;
    // tags 21 and 22 tell which one is lacking.
    s->getProtectedNode()->addChild(KQSprite::spriteWithFile("btn.png"), 0, 22);

    auto* copy = dynamic_cast<KQSprite*>(s->clone(true, false));
    ASSERT_NE(copy, nullptr);
    // The same pointer is expected: the copy shares the texture.
    EXPECT_EQ(copy->getTexture(), s->getTexture());
    EXPECT_EQ(copy->getContentSize(), Size(4, 4));
    EXPECT_EQ(copy->getSpriteFileName(), "a.png");
    EXPECT_TRUE(copy->isSpriteLoaded());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getOpacity(), 77);
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_TRUE(copy->getBlendFunc() == BlendFunc::ADDITIVE);
    ASSERT_NE(copy->getChildByTag(21), nullptr);
    ASSERT_TRUE(copy->hasProtectedNode());
    EXPECT_NE(copy->getProtectedNode()->getChildByTag(22), nullptr);

    KQSprite* lazy = KQSprite::spriteWithoutLoad("b.png");
    // Cloning does not trigger a load: the copy is lazy too, but carries the file name, as its own
    // load then proves.
    auto* lazyCopy = dynamic_cast<KQSprite*>(lazy->clone(false, false));
    ASSERT_NE(lazyCopy, nullptr);
    EXPECT_FALSE(lazyCopy->isSpriteLoaded());
    lazyCopy->loadSpriteTexture(false);
    EXPECT_EQ(lazyCopy->getTexture(), cachedTexture("b.png"));
}

// ---- image view ----

TEST(KQSpriteImageView, KeepContentSizeHoldsTheFirstSizeAcrossSwaps) {
    kqtest::useToolkitFixtures();
    KQSpriteImageView* kept = KQSpriteImageView::create("a.png", true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getContentSize(), Size(4, 4));
    // From here the size is fixed at a.png's 4 by 4, and neither another image nor setContentSize
    // changes it.
    kept->keepContentSize(true);
    kept->loadSpriteTexture("b.png", false, true);
    EXPECT_EQ(kept->getSpriteFileName(), "b.png");
    EXPECT_EQ(kept->getContentSize(), Size(4, 4));
    ASSERT_NE(kept->getScale9Sprite(), nullptr);
    EXPECT_EQ(kept->getScale9Sprite()->getTexture(), cachedTexture("b.png"));
    // Nine-slicing off: the image stretches over the kept size.
    EXPECT_FLOAT_EQ(kept->getScale9Sprite()->getScaleX(), 4.0f / 6);
    // b.png is 6 by 2, so filling 4 by 4 takes a scale of 4/6 across and 4/2 = 2 down.
    EXPECT_FLOAT_EQ(kept->getScale9Sprite()->getScaleY(), 2);
    kept->setContentSize(Size(50, 50));
    EXPECT_EQ(kept->getContentSize(), Size(4, 4));
    // Unloaded, it keeps the size too; the placeholder's size is never recorded.
    kept->unloadSpriteTexture();
    EXPECT_EQ(kept->getContentSize(), Size(4, 4));
    kept->loadSpriteTexture(false);
    EXPECT_EQ(kept->getContentSize(), Size(4, 4));

    KQSpriteImageView* follows = KQSpriteImageView::create("a.png", true);
    // Without keepContentSize the view takes the size of each new image, here from 4 by 4 to 6 by
    // 2.
    follows->loadSpriteTexture("b.png", false, true);
    EXPECT_EQ(follows->getContentSize(), Size(6, 2));
    follows->loadSpriteTexture("missing.png", false, true);
    EXPECT_EQ(follows->getSpriteFileName(), "b.png");
    EXPECT_EQ(follows->getScale9Sprite()->getTexture(), cachedTexture("b.png"));
    EXPECT_EQ(KQSpriteImageView::create("missing.png", true), nullptr);
}

TEST(KQSpriteImageView, NineSliceScalesByInsetsOrStretchesWhole) {
    kqtest::useToolkitFixtures();
    KQSpriteImageView* v = KQSpriteImageView::create("frame.png", true);
    ASSERT_NE(v, nullptr);
    v->setContentSize(Size(40, 20));
    Scale9Sprite* nine = v->getScale9Sprite();
    EXPECT_EQ(nine->getContentSize(), Size(16, 16));
    // With slicing off the inner sprite keeps the image's own 16 by 16 and is scaled to fill the
    // view: 40/16 = 2.5 and 20/16 = 1.25.
    EXPECT_FLOAT_EQ(nine->getScaleX(), 2.5f);
    EXPECT_FLOAT_EQ(nine->getScaleY(), 1.25f);
    EXPECT_EQ(nine->getAnchorPoint(), Vec2::ZERO);

    // The rectangle is the stretchable middle: 4 + 8 + 4 = 16 leaves a border of 4 on each side of
    // the image.
    v->setCapInsets(Rect(4, 4, 8, 8));
    v->setScale9Enabled(true);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_EQ(nine->getCapInsets(), Rect(4, 4, 8, 8));
    // With slicing on, the inner sprite takes the view's size directly and its scale returns to 1;
    // a scale left over from before would enlarge the borders as well.
    EXPECT_FLOAT_EQ(nine->getScaleX(), 1);
    EXPECT_EQ(nine->getContentSize(), Size(40, 20));
    // Three columns by three rows, one quad for each slice.
    EXPECT_EQ(nine->getQuads().size(), 9u);

    // A swap builds a fresh nine-slice sprite with the same settings, grey state included.
    v->setGrayEnabled(true, false);
    v->loadSpriteTexture("a.png", false, true);
    // Must be fetched again after a swap; the pointer taken earlier no longer names the sprite
    // that the view shows.
    Scale9Sprite* fresh = v->getScale9Sprite();
    EXPECT_NE(fresh, nine);
    EXPECT_TRUE(fresh->isScale9Enabled());
    EXPECT_EQ(fresh->getCapInsets(), Rect(4, 4, 8, 8));
    EXPECT_EQ(fresh->getState(), Scale9Sprite::State::GRAY);
    EXPECT_EQ(fresh->getParent(), v->getProtectedNode());
    // A count of 1 shows that the old inner sprite was removed and not left underneath the new
    // one.
    EXPECT_EQ(v->getProtectedNode()->getChildrenCount(), 1u);

    auto* copy = dynamic_cast<KQSpriteImageView*>(v->clone(false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSpriteFileName(), "a.png");
    EXPECT_EQ(copy->getContentSize(), v->getContentSize());
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(4, 4, 8, 8));
}

// ---- frame animation, tiles, change callbacks ----

TEST(KQSpriteAni, PlaysNumberedFramesUnderItsTagAndRestores) {
    kqtest::useToolkitFixtures();
    kqtest::runScene();
    KQSpriteAni* s = KQSpriteAni::create("ani_01.png");
    ASSERT_NE(s, nullptr);
    Director::getInstance()->getRunningScene()->addChild(s);
    // Three frames numbered from 1 with two digits: ani_01.png, ani_02.png and ani_03.png, each
    // shown for 0.1 s.
    ASSERT_TRUE(s->initAni("ani_", 3, 0.1f, 1, true, 1, 2));
    ASSERT_NE(s->getAnimation(), nullptr);
    EXPECT_EQ(s->getAnimation()->getFrames().size(), 3u);

    s->playAni(false, false, false);
    ASSERT_NE(s->getActionByTag(KQSpriteAni::kAniActionTag), nullptr);
    Director::getInstance()->step(0.01f);  // the first step takes no time
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_01.png"));
    // The animation now stands at 0.15 s, inside the second frame's span from 0.1 to 0.2. The next
    // steps reach 0.25 s, the third frame, and 0.35 s, past the end at 0.3.
    Director::getInstance()->step(0.15f);
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_02.png"));
    EXPECT_EQ(s->getContentSize(), Size(3, 2));
    Director::getInstance()->step(0.1f);
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_03.png"));
    Director::getInstance()->step(0.1f);  // ends: the frame from before comes back
    EXPECT_EQ(s->getActionByTag(KQSpriteAni::kAniActionTag), nullptr);
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_01.png"));

    s->setAnchorPoint(Vec2(0, 0));
    // This run starts with ani_03, so it plays backwards. It is still active after 0.5 s, longer
    // than one pass of 0.3 s, so it also repeats.
    s->playAni(true, false, true);
    Director::getInstance()->step(0.01f);
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_03.png"));
    Director::getInstance()->step(0.5f);
    EXPECT_NE(s->getActionByTag(KQSpriteAni::kAniActionTag), nullptr);
    // Stopping in the middle brings back the image from before the run, and the anchor set above
    // must survive the swap.
    s->stopAni(true);
    EXPECT_EQ(s->getActionByTag(KQSpriteAni::kAniActionTag), nullptr);
    EXPECT_EQ(s->getTexture(), cachedTexture("ani_01.png"));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0, 0));

    // The failed setup is reported as false and leaves the earlier animation of three frames in
    // place.
    EXPECT_FALSE(s->initAni("ani_", 4, 0.1f, 1, false, 1, 2));  // ani_04.png is missing
    EXPECT_EQ(s->getAnimation()->getFrames().size(), 3u);
}

TEST(KQSpriteTile, RepeatsItsImageOverALargerRect) {
    ASSERT_NE(kqtest::attachScreen(16, 4, 16, 4), nullptr);
    kqtest::useToolkitFixtures();
    Scene* scene = Scene::create();
    // The image is two pixels wide, so a width of 8 repeats it four times.
    KQSpriteTile* tile = KQSpriteTile::create("tile.png", Rect(0, 0, 8, 2));  // red column, blue column
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getContentSize(), Size(8, 2));
    // With the anchor at the corner and no position set, the tile starts at the origin, so screen
    // column x is also tile column x. Even columns are then red and odd ones blue.
    tile->setAnchorPoint(Vec2::ZERO);
    scene->addChild(tile);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(kqtest::kFrame);
    kqtest::Pixels px = kqtest::readScreen();
    for (int x = 0; x < 8; ++x) {
        Color4B want = x % 2 == 0 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
        EXPECT_TRUE(kqtest::near(px.at(x, 1), want)) << "x " << x << ": " << kqtest::describe(px.at(x, 1));
    }
    EXPECT_EQ(KQSpriteTile::create("missing.png", Rect(0, 0, 8, 2)), nullptr);
}

TEST(KQSpriteEx, ReportsPositionAndScaleChanges) {
    kqtest::useToolkitFixtures();
    KQSpriteEx* s = KQSpriteEx::create("a.png", true);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> seen;
    s->SetPositionChangeCallBack([&](Node*) { seen.push_back("first"); });
    // A second position callback does not replace the first: the expected list below holds "first"
    // for both moves and no "second".
    s->SetPositionChangeCallBack([&](Node*) { seen.push_back("second"); });
    s->SetScaleChangeCallBack([&](Node*) { seen.push_back("scale"); });
    s->setPosition(1, 2);
    s->setPosition(Vec2(3, 4));
    s->setScale(2);
    s->setScale(1, 3);
    s->setScaleX(1);
    // Reported although the y scale is the only one here that really changes among the last X and
    // Y calls: x was already 1 after setScale(1, 3). The callback follows the call, not a change
    // of value, and setScale(1, 3) counts once although it sets two axes.
    s->setScaleY(1);
    s->setScaleZ(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "scale", "scale", "scale", "scale", "scale"}));
    EXPECT_EQ(s->getPosition(), Vec2(3, 4));
}
