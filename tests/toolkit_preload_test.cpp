// The layout and skeleton preloader: events, completion timing, the task count, the skeleton
// pass, the atlas page scan, the walks of both layout formats and nested layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "support/preload_support.h"
#include "support/test_support.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"

using engine::TextureCache;
using Strings = std::set<std::string>;

namespace {

class Preload : public ::testing::Test {
protected:
    void SetUp() override {
        kqtest::usePreloadFixtures();
        // Fresh caches also when the cases share one process.
        TextureCache::getInstance()->removeAllTextures();
        KQSkeletonDataCache::getInstance()->removeAllSkeletonData();
    }

    KQLayerJsonPreload* preload() { return KQLayerJsonPreload::getInstance(); }

    // Lets the workers and the texture loader finish what they hold, then runs one frame, so
    // what a frame sees does not depend on thread timing.
    void frame() {
        preload()->waitForWorkersIdle();
        TextureCache::getInstance()->waitForLoaderIdle();
        ++_frame;
        engine::Director::getInstance()->step(1.0f / 60);
    }
    // Frames until done() holds (checked after each frame); false when it never did.
    bool frameUntil(const std::function<bool()>& done, int maxFrames = 60) {
        for (int i = 0; i < maxFrames; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    // The frame in which the task count went back to 0, with the frame the request completed.
    struct Timing {
        int takenBack = -1;
        int completed = -1;
    };
    Timing timeOne(const std::string& file) {
        Timing timing;
        preload()->asyncPreload(file, nullptr, [&](const std::string&, void*) { timing.completed = _frame; });
        frameUntil([&] {
            if (timing.takenBack < 0 && preload()->getTaskCount() == 0) timing.takenBack = _frame;
            return timing.completed >= 0;
        });
        return timing;
    }

    static std::unique_ptr<PreloadJsonResourceInfo> infoFor(const std::string& file,
                                                            const std::string& atlas = std::string()) {
        auto info = std::make_unique<PreloadJsonResourceInfo>();
        info->request = std::make_unique<PreloadInfo>();
        info->request->fileName = file;
        info->request->atlasName = atlas;
        return info;
    }

    int _frame = 0;
};

}  // namespace

// ---- events ----

TEST_F(Preload, EventsBracketARequestWithItsUserDataAndTheCallbackComesFirst) {
    kqtest::PreloadEventRecorder events(&_frame);
    int token = 0;
    std::vector<std::string> order;
    std::string calledWith;
    void* calledUser = nullptr;
    preload()->asyncPreload("fresh_images.json", &token, [&](const std::string& file, void* user) {
        order.push_back("callback " + std::to_string(events.completeCount()));
        calledWith = file;
        calledUser = user;
    });
    ASSERT_EQ(events.entries().size(), 1u);  // posted before asyncPreload returned
    EXPECT_TRUE(events.entries()[0].start);
    EXPECT_EQ(events.entries()[0].userData, &token);
    EXPECT_EQ(events.entries()[0].frame, 0);

    ASSERT_TRUE(frameUntil([&] { return events.completeCount() == 1; }));
    EXPECT_EQ(order, std::vector<std::string>{"callback 0"});  // the complete event came after it
    EXPECT_EQ(calledWith, "fresh_images.json");
    EXPECT_EQ(calledUser, &token);
    ASSERT_EQ(events.entries().size(), 2u);
    EXPECT_FALSE(events.entries()[1].start);
    EXPECT_EQ(events.entries()[1].userData, &token);
    EXPECT_GT(events.entries()[1].frame, 0);
    // The images were loaded into the texture cache on the way.
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("images/b.png"), nullptr);
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("images/c.png"), nullptr);
}

TEST_F(Preload, ANestedLayoutIsARequestOfItsOwnWithNullUserData) {
    kqtest::PreloadEventRecorder events(&_frame);
    int token = 0;
    int callbacks = 0;
    preload()->asyncPreload("nested_outer.json", &token, [&](const std::string&, void*) { ++callbacks; });
    ASSERT_TRUE(frameUntil([&] { return events.completeCount() == 2; }));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(events.starts(&token), 1);
    EXPECT_EQ(events.completes(&token), 1);
    EXPECT_EQ(events.starts(nullptr), 1);
    EXPECT_EQ(events.completes(nullptr), 1);
    EXPECT_EQ(callbacks, 1);
    // The nested request starts on a frame, when the outer result is taken back.
    for (const auto& e : events.entries())
        if (e.start && !e.userData) {
            EXPECT_GT(e.frame, 0);
        }
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("images/b.png"), nullptr);  // the nested one's
}

TEST_F(Preload, TwoRequestsForOneLayoutAreTwoRequests) {
    kqtest::PreloadEventRecorder events(&_frame);
    int first = 0;
    int second = 0;
    std::vector<void*> called;
    auto callback = [&](const std::string&, void* user) { called.push_back(user); };
    preload()->asyncPreload("one_image.json", &first, callback);
    preload()->asyncPreload("one_image.json", &second, callback);
    EXPECT_EQ(events.startCount(), 2);
    ASSERT_TRUE(frameUntil([&] { return events.completeCount() == 2; }));
    EXPECT_EQ(events.completes(&first), 1);
    EXPECT_EQ(events.completes(&second), 1);
    EXPECT_EQ(called.size(), 2u);
}

TEST_F(Preload, AnUnreadableOrMalformedLayoutStillCompletesWithALogLine) {
    for (const char* file : {"malformed.json", "no_such_layout.json"}) {
        SCOPED_TRACE(file);
        kqtest::PreloadEventRecorder events(&_frame);
        kqtest::LogCapture log;
        int token = 0;
        int callbacks = 0;
        preload()->asyncPreload(file, &token, [&](const std::string&, void*) { ++callbacks; });
        ASSERT_TRUE(frameUntil([&] { return events.completes(&token) == 1; }));
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(log.contains("cannot read layout", "KQUtils"));
    }
}

// ---- timing and the task count ----

TEST_F(Preload, CompletionTiming) {
    struct Case {
        const char* file;
        const char* cached;      // put into the texture cache first
        int framesAfterTakeBack;  // 0: some frames later, once the image loader reported
        const char* loaded;      // in the texture cache at completion, or null
    };
    const Case cases[] = {
        {"no_images.json", nullptr, 1, nullptr},
        {"one_image.json", "images/a.png", 1, "images/a.png"},  // arrivals counted at once
        {"missing_image.json", nullptr, 1, nullptr},            // not listed at all
        {"corrupt_image.json", nullptr, 0, nullptr},            // fails on the loader, counted
        {"fresh_images.json", nullptr, 0, "images/b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.cached) {
            ASSERT_NE(TextureCache::getInstance()->addImage(c.cached), nullptr);
        }
        Timing timing = timeOne(c.file);
        ASSERT_GE(timing.completed, 0);
        ASSERT_GE(timing.takenBack, 0);
        if (c.framesAfterTakeBack)
            EXPECT_EQ(timing.completed - timing.takenBack, c.framesAfterTakeBack);
        else
            EXPECT_GT(timing.completed - timing.takenBack, 1);
        if (c.loaded) {
            EXPECT_NE(TextureCache::getInstance()->getTextureForKey(c.loaded), nullptr);
        }
    }
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("images/corrupt.png"), nullptr);
}

TEST_F(Preload, TaskCountCountsRequestsUntilTakenBackAndTheSkeletonPassRaisesItAgain) {
    EXPECT_EQ(preload()->getTaskCount(), 0);
    int done = 0;
    auto callback = [&](const std::string&, void*) { ++done; };
    preload()->asyncPreload("skeleton.json", nullptr, callback);
    EXPECT_EQ(preload()->getTaskCount(), 1);
    preload()->asyncPreload("no_images.json", nullptr, callback);
    EXPECT_EQ(preload()->getTaskCount(), 2);
    ASSERT_TRUE(frameUntil([&] { return done == 2; }));
    EXPECT_EQ(preload()->getTaskCount(), 0);
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    EXPECT_FALSE(scheduler->isScheduled(KQLayerJsonPreload::kCheckTimerKey, preload()));

    // Alone, a skeleton layout goes to 0 when its result is back, to 1 for its skeleton pass
    // and back to 0 when that is taken back.
    KQSkeletonDataCache::getInstance()->removeAllSkeletonData();
    done = 0;
    preload()->asyncPreload("skeleton.json", nullptr, callback);
    std::vector<int> counts;
    ASSERT_TRUE(frameUntil([&] {
        if (counts.empty() || counts.back() != preload()->getTaskCount()) counts.push_back(preload()->getTaskCount());
        return done == 1;
    }));
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_FALSE(scheduler->isScheduled(KQLayerJsonPreload::kCheckTimerKey, preload()));
}

// ---- skeletons ----

TEST_F(Preload, ASkeletonIsBuiltOnAWorkerAfterItsPagesAreLoadedOnTheMainThread) {
    kqtest::LogCapture log;
    KQSkeletonData* atCallback = nullptr;
    preload()->asyncPreload("skeleton.json", nullptr, [&](const std::string&, void*) {
        atCallback = KQSkeletonDataCache::getInstance()->getSkeletonData("skeleton/kid.json");
    });
    ASSERT_TRUE(frameUntil([&] { return atCallback != nullptr; }));
    engine::Texture2D* page = TextureCache::getInstance()->getTextureForKey("skeleton/kid.png");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(atCallback->getAtlas()->getPages()[0]->texture.get(), page);
    EXPECT_FALSE(log.contains("main thread only"));
}

TEST_F(Preload, TheDataCacheBackgroundLoadGoesThroughThePreloaderFromTheFirstCall) {
    // The first preload call of the process: nothing has asked for the preloader yet.
    kqtest::PreloadEventRecorder events(&_frame);
    int token = 0;
    std::vector<std::string> order;
    KQSkeletonDataCache::getInstance()->addSkeletonDataAsync(
        "skeleton/kid.json", "skeleton/kid.atlas", &token, [&](const std::string& s, const std::string& a, void* user) {
            order.push_back(s + "|" + a);
            EXPECT_EQ(user, &token);
            EXPECT_NE(KQSkeletonDataCache::getInstance()->getSkeletonData(s), nullptr);
            EXPECT_EQ(events.completes(&token), 0);
        });
    EXPECT_EQ(events.starts(&token), 1);
    EXPECT_EQ(preload()->getTaskCount(), 1) << "the loading screen waits for it";
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(frameUntil([&] { return events.completes(&token) == 1; }));
    EXPECT_EQ(order, std::vector<std::string>{"skeleton/kid.json|skeleton/kid.atlas"});
    // Without a callback: the complete event only; after a handler of a test's own is
    // taken out again, the hand-over is back.
    KQSkeletonDataCache::setAsyncHandler([](const std::string&, const std::string&, void*,
                                            const KQSkeletonDataCache::AsyncCallback&) {});
    KQSkeletonDataCache::setAsyncHandler(nullptr);
    KQSkeletonDataCache::getInstance()->addSkeletonDataAsync("skeleton/kid.json", "skeleton/kid.atlas", nullptr,
                                                             nullptr);
    EXPECT_EQ(events.starts(nullptr), 1);
    ASSERT_TRUE(frameUntil([&] { return events.completes(nullptr) == 1; }));
}

TEST_F(Preload, APageThatWasNotPreloadedFailsOnTheWorkerWithoutMakingATexture) {
    kqtest::LogCapture log;
    int callbacks = 0;
    // The page name stands on the atlas's first line, so the page scan does not list it.
    preload()->asyncPreloadSpine("skeleton/kid.json", "skeleton/first_line.atlas", nullptr,
                                 [&](const std::string& file, void*) {
                                     EXPECT_EQ(file, "skeleton/kid.json");
                                     ++callbacks;
                                 });
    ASSERT_TRUE(frameUntil([&] { return callbacks == 1; }));
    EXPECT_EQ(KQSkeletonDataCache::getInstance()->getSkeletonData("skeleton/kid.json"), nullptr);
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);
    EXPECT_TRUE(log.contains("not in the texture cache", "KQUtils"));
    EXPECT_FALSE(log.contains("main thread only"));
    // Nothing was cached, so the main thread's own build later loads the page and succeeds.
    KQSkeletonData* data = KQSkeletonDataCache::getInstance()->addSkeletonData("skeleton/kid.json",
                                                                              "skeleton/first_line.atlas");
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->getAtlas()->getPages()[0]->texture.get(), nullptr);
}

// ---- the atlas page scan ----

TEST_F(Preload, AtlasPageScan) {
    struct Case {
        const char* atlas;
        Strings pages;
    };
    const Case cases[] = {
        {"atlas/leading_blank.atlas", {"atlas/p1.png"}},
        {"atlas/first_line_page.atlas", {}},              // the first line follows no empty line
        {"atlas/crlf.atlas", {"atlas/p1.png"}},           // "\r" dropped before "\n"
        {"atlas/no_final_newline.atlas", {"atlas/p1.png"}},  // the last line, unterminated, is not read
        {"atlas/two_pages.atlas", {"atlas/p1.png", "atlas/p2.png"}},
        {"atlas/missing_page.atlas", {"atlas/p2.png"}},   // a page image that is not there is left out
        {"atlas/no_such.atlas", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atlas);
        auto info = infoFor("x.json");
        EXPECT_TRUE(KQLayerJsonPreload::parseAtlasFile(c.atlas, *info));
        EXPECT_EQ(info->images, c.pages);
    }
    // In memory: only lines ended by "\n" count, and a blank line before a page names it.
    const struct {
        const char* text;
        Strings pages;
    } texts[] = {
        {"\n\np1.png\n", {"atlas/p1.png"}},
        {"\r\np1.png\r\n", {"atlas/p1.png"}},
        {"\np1.png", {}},
        {"\np1.png\nsize: 1,1\n\np2.png\n", {"atlas/p1.png", "atlas/p2.png"}},
        {"", {}},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        auto info = infoFor("x.json");
        KQLayerJsonPreload::parseAtlasText(t.text, std::strlen(t.text), "atlas/", *info);
        EXPECT_EQ(info->images, t.pages);
    }
}

TEST_F(Preload, ASkeletonRequestListsItsPagesAndThePair) {
    auto info = infoFor("skeleton/kid.json", "skeleton/kid.atlas");
    EXPECT_TRUE(KQLayerJsonPreload::parseSpineJson(*info));
    EXPECT_EQ(info->images, Strings{"skeleton/kid.png"});
    EXPECT_EQ(info->skeletons, (std::map<std::string, std::string>{{"skeleton/kid.json", "skeleton/kid.atlas"}}));
    info->addSkeleton("skeleton/kid.json", "other.atlas");  // the first atlas stays
    EXPECT_EQ(info->skeletons.at("skeleton/kid.json"), "skeleton/kid.atlas");
}

// ---- the walks ----

TEST_F(Preload, LayoutWalks) {
    using Skeletons = std::map<std::string, std::string>;
    const Skeletons kid{{"skeleton/kid.json", "skeleton/kid.atlas"}};
    struct Case {
        const char* file;
        Strings images;
        Skeletons skeletons;
        Strings nested;
    };
    const Case cases[] = {
        // 2.x: sprites, panels, image views, buttons, bitmap-font pages, skeleton pages,
        // texture frames of the animation; EditorOnly / LayoutOnly sprites and skeletons are
        // skipped with their subtrees; missing and empty paths are left out.
        {"walk2x.json",
         {"images/a.png", "images/b.png", "images/c.png", "images/d.png", "images/e.png", "images/corrupt.png",
          "fonts/digits.png", "skeleton/kid.png"},
         kid,
         {"nested_inner.json", "no_such_layout.json"}},
        {"nested_outer.json", {"images/a.png"}, {}, {"nested_inner.json"}},
        // 1.x: the widgets' own images, bitmap-font pages and skeletons from customProperty.
        {"json1x/walk1x.json",
         {"images/a.png", "images/b.png", "images/c.png", "images/d.png", "fonts/digits.png", "skeleton/kid.png"},
         kid,
         {}},
        // Packed textures: the sheets' images from the root; widgets add skeletons only.
        {"json1x/packed1x.json", {"json1x/sheet.png", "skeleton/kid.png"}, kid, {}},
        // Arrays of different lengths are not packed textures.
        {"json1x/unequal1x.json", {"images/a.png", "skeleton/kid.png"}, kid, {}},
        {"malformed.json", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto info = infoFor(c.file);
        KQLayerJsonPreload::parseJson(*info);
        EXPECT_EQ(info->images, c.images);
        EXPECT_EQ(info->skeletons, c.skeletons);
        EXPECT_EQ(info->nestedLayouts, c.nested);
        EXPECT_FALSE(info->done);
    }
}

// ---- nesting limits ----

TEST_F(Preload, NestedCyclesAndDeepChainsStop) {
    struct Case {
        const char* file;
        int requests;
    };
    // A layout that repeats one of the layouts nesting it is not requested again.
    for (const Case& c : {Case{"cycle_a.json", 2}, Case{"self_nest.json", 1}}) {
        SCOPED_TRACE(c.file);
        kqtest::PreloadEventRecorder events(&_frame);
        kqtest::LogCapture log;
        preload()->asyncPreload(c.file, nullptr, PreloadCallback());
        for (int i = 0; i < 40; ++i) frame();
        EXPECT_EQ(events.startCount(), c.requests);
        EXPECT_EQ(events.completeCount(), c.requests);
        EXPECT_TRUE(log.contains("includes itself", "KQUtils"));
        EXPECT_EQ(preload()->getTaskCount(), 0);
    }

    // A chain of 20 layouts: the outer one and 16 levels of nesting, as the layout reader reads.
    kqtest::TempDir dir;
    const int kChain = 20;
    for (int i = 0; i < kChain; ++i) {
        const std::string next = dir.file("chain" + std::to_string(i + 1) + ".json");
        kqtest::writeFile(dir.file("chain" + std::to_string(i) + ".json"),
                          R"({"Content": {"Content": {"ObjectData": {"ctype": "SingleNodeObjectData", "Children": [)"
                          R"({"ctype": "ProjectNodeObjectData", "FileData": {"Path": ")" +
                              next + R"("}}]}}}})");
    }
    kqtest::PreloadEventRecorder events(&_frame);
    kqtest::LogCapture log;
    preload()->asyncPreload(dir.file("chain0.json"), nullptr, PreloadCallback());
    for (int i = 0; i < 80; ++i) frame();
    EXPECT_EQ(events.startCount(), 17);
    EXPECT_EQ(events.completeCount(), 17);
    EXPECT_TRUE(log.contains("nested deeper than 16", "KQUtils"));
}

// ---- exit ----

TEST_F(Preload, TheProcessExitsCleanlyWithRequestsInFlight) {
    // Nothing is waited for: the process's exit stops and joins the workers.
    for (int i = 0; i < 20; ++i) preload()->asyncPreload(i % 2 ? "walk2x.json" : "skeleton.json", nullptr, {});
    frame();
    for (int i = 0; i < 20; ++i) preload()->asyncPreload("json1x/walk1x.json", nullptr, {});
    EXPECT_GT(preload()->getTaskCount(), 0);
    EXPECT_EQ(preload()->getWorkerCount(), KQLayerJsonPreload::kWorkerCount);
}
