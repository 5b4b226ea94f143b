// The intro video: what it asks of the host (the skip button only after the first run),
// and the change to the tea party through the loading screen when the host answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/movie/cg_movie.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "support/shell_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 32;
constexpr int kVideoAction = 90;

// Scene 1 for these tests: the loading screen refuses a number without a record. When the
// tea party's own record is linked in, either may win; the tests look no further than the
// loading screen's target.
Node* createTeaPartyStandIn(void*) { return Node::create(); }
PLoader s_teaPartyStandIn(CGMovie::kNextGameNumber, createTeaPartyStandIn, nullptr);

// The target of the loading screen the running fade leads to; 0 when none is under way.
GameNumber loadingTarget() {
    Director* director = Director::getInstance();
    auto* fade = dynamic_cast<TransitionScene*>(director->getNextScene());
    if (!fade) fade = dynamic_cast<TransitionScene*>(director->getRunningScene());
    if (!fade || !fade->getInScene()) return 0;
    for (Node* child : fade->getInScene()->getChildren())
        if (auto* loading = dynamic_cast<Loading*>(child)) return loading->getGameNumber();
    return 0;
}

class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::setStorePath(":memory:");
        host = DesktopHost::install();
        kqtest::installLoadingStandIns();
        // Scale 2.5: the visible rectangle is 800 x 400 design units of a 2000 x 1000 screen.
        GLView* view = GLView::create("movie-test");
        view->setFrameSize(2000, 1000);
        view->setDesignResolutionSize(1000, 400, ResolutionPolicy::NO_BORDER);
        Director::getInstance()->setOpenGLView(view);
        FileUtils::getInstance()->setSearchPaths({kqtest::fixture("movie/")});
    }
    void setFirstRun(bool first) { UserDefault::getInstance()->setBoolForKey("isFirstRunAfterInstall", first); }
    // Shows the intro and runs the frame in which it asks the host.
    void showIntro() {
        Scene* scene = CGMovie::createScene();
        ASSERT_NE(scene, nullptr);
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(kDt);
    }
    std::vector<HostCall> videoCalls() { return host->callsFor(kVideoAction); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->step(kDt);
    }

    const std::string video = kqtest::fixture("movie/movie/cg.mp4");
    const std::string picture = kqtest::fixture("movie/button/next.png");
    DesktopHost* host = nullptr;
};

}  // namespace

TEST_F(Movie, TheSceneHoldsOneIntroLayerOverOpaqueBlack) {
    Scene* scene = CGMovie::createScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* movie = dynamic_cast<CGMovie*>(scene->getChildren().at(0));
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->getChildrenCount(), 1u);
    auto* black = dynamic_cast<LayerColor*>(movie->getChildren().at(0));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->getColor4B(), Color4B(0, 0, 0, 255));
}

TEST_F(Movie, AfterTheFirstRunTheSkipButtonSitsAtTheBottomRight) {
    setFirstRun(false);
    showIntro();
    std::vector<HostCall> calls = videoCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].channel, HostChannel::Callback);
    // 64 x 32 picture: x = 800 - 64 - 20, y = 20, in screen pixels at scale 2.5.
    EXPECT_EQ(calls[0].text, video + "|" + picture + "|1790,50,160,80|0,0,0,0");
}

TEST_F(Movie, OnTheFirstRunTheVideoHasNoSkipButton) {
    setFirstRun(true);
    showIntro();
    std::vector<HostCall> calls = videoCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, video + "||0,0,0,0|0,0,0,0");
}

TEST_F(Movie, AnUnreadableSkipPictureLeavesTheButtonOut) {
    setFirstRun(false);
    kqtest::TempDir dir;
    FileUtils* files = FileUtils::getInstance();
    files->createDirectory(dir.file("button"));
    kqtest::writeFile(dir.file("button/next.png"), "not a picture");
    files->setSearchPaths({dir.path() + "/", kqtest::fixture("movie/")});
    kqtest::LogCapture log;
    showIntro();
    std::vector<HostCall> calls = videoCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, video + "||0,0,0,0|0,0,0,0");
    EXPECT_TRUE(log.contains("no skip button", "KQUtils"));
}

TEST_F(Movie, TheHostsAnswerLeadsToTheTeaParty) {
    setFirstRun(false);
    showIntro();
    // Without an answer the intro stays, however long the video runs.
    step(200);
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());
    EXPECT_EQ(loadingTarget(), 0);

    host->sendCallback(0, kVideoAction, "");
    EXPECT_TRUE(kqtest::stepUntil([] { return loadingTarget() != 0; }, 4, kDt));
    EXPECT_EQ(loadingTarget(), CGMovie::kNextGameNumber);
}

TEST_F(Movie, AnAnswerAfterTheIntroWasLeftChangesNothing) {
    setFirstRun(true);
    showIntro();
    Director::getInstance()->replaceScene(Scene::create());
    step(2);
    kqtest::LogCapture log;
    host->sendCallback(1, kVideoAction, "done");
    step(4);
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());
    EXPECT_TRUE(log.contains("no longer shown", "KQUtils"));
}

TEST_F(Movie, WithoutTheVideoFileItGoesOnAtOnce) {
    setFirstRun(true);
    FileUtils::getInstance()->setSearchPaths({kqtest::fixture("movie/button/")});
    kqtest::LogCapture log;
    showIntro();
    EXPECT_TRUE(videoCalls().empty());
    EXPECT_TRUE(log.contains("no video file", "KQUtils"));
    EXPECT_TRUE(kqtest::stepUntil([] { return loadingTarget() != 0; }, 3, kDt));
    EXPECT_EQ(loadingTarget(), CGMovie::kNextGameNumber);
}
