// The catalogue of numbered host actions: the text of every operation, the advertisement
// rules, the device tests, the readers of host answers and the screen conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_records.h"
#include "app/host/kq_host_answer.h"
#include "engine/base/clock.h"
#include "engine/host/desktop_host.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "support/test_support.h"
#include "app/host/kq_utils_host.h"

using namespace engine;

namespace {

// A view whose design rectangle is shown whole: scale 2, viewport origin (0, 100).
void useShowAllView() {
    // SHOW_ALL takes the smaller of the two frame-to-design ratios, min(2000/1000, 1000/400) = 2.
    // The design then covers 2000 x 800 pixels, and the 200 left over in height are split evenly,
    // which gives the 100 of the origin.
    GLView* view = GLView::create("host-test");
    view->setFrameSize(2000, 1000);
    view->setDesignResolutionSize(1000, 400, ResolutionPolicy::SHOW_ALL);
    Director::getInstance()->setOpenGLView(view);
}

// Tests call the static operations of KQUtils and Common, then inspect what reached the recording
// host. The record is emptied by only() and actionsSent(), so each of these sees just the calls
// made since the last reading. Counters and kept values inside the operations are not reset here;
// tests that count from zero rely on a fresh process.
class HostActions : public ::testing::Test {
protected:
    // The store path is chosen before a test touches UserDefault::getInstance(), so the flags for
    // first run and first play start out unset.
    void SetUp() override {
        UserDefault::setStorePath(":memory:");
        host = DesktopHost::install();
    }
    // The one call an operation made (fails when it made another number of calls).
    HostCall only() {
        // The record is copied before it is cleared, so the returned call outlives clearCalls(). A
        // function that returns a value can't use ASSERT, hence EXPECT and the default HostCall on
        // an empty record: the caller's comparisons go on without reading front() of an empty
        // vector.
        std::vector<HostCall> calls = host->calls();
        EXPECT_EQ(calls.size(), 1u);
        host->clearCalls();
        return calls.empty() ? HostCall{} : calls.front();
    }
    // Returns action numbers in sending order, so comparing with a list checks both the order and
    // the number of calls. Channels and texts are dropped; use only() when those matter.
    std::vector<int> actionsSent() {
        std::vector<int> actions;
        for (const HostCall& c : host->calls()) actions.push_back(c.action);
        host->clearCalls();
        return actions;
    }
    // Set anew by SetUp() from install(); the fixture never deletes it.
    DesktopHost* host = nullptr;
};

// Fills the callback parameter in the rows below, which check only what is sent, not what comes
// back.
void noCallback(int, const char*) {}

}  // namespace

// All rows run in order in one process and share the operations' state. No answers are set, so
// getDeviceType and getPlatformStoreName have nothing to keep and really do ask the host.
TEST_F(HostActions, EveryOperationSendsItsChannelActionAndText) {
    // Must come before the rows, because their coordinates go through the view. In showAds, x 10
    // becomes 10 * 2 + 0 = 20 and y 20 becomes 20 * 2 + 100 = 140, while the size 30 x 40 and the
    // offset (3, 4) are only doubled, to 60, 80 and 6, 8. The negative placement codes -1 and -2
    // pass through unconverted.
    useShowAllView();
    using C = HostChannel;
    struct Row {
        const char* name;
        // Wrapped in a function so that the call happens inside the loop, between the trace and
        // the reading of the record, and not while the table is being built.
        std::function<void()> op;
        HostChannel channel;
        int action;
        // In the callback rows this is the number handed in with the callback, such as 4 for
        // showMessageYesNo; showMessage, which takes no callback, sends -1 and playVideo sends 0.
        // The rows of the other channels expect 0.
        int value;
        std::string text;
    };
    // Used by the playVideo row, whose lambda captures them by reference, so they must be declared
    // in this scope ahead of the table. That row expects "20,40,60,80" for the small one:
    // rectangles are scaled by 2 without the viewport origin, unlike the y of showAds.
    const Rect small(10, 20, 30, 40), whole(0, 0, 1000, 400);
    // clang-format off
    const std::vector<Row> rows = {
        {"openURL", [] { KQUtils::openURL("http://a.example"); }, C::Void, 1, 0, "http://a.example"},
        {"openURLOrHomePage", [] { KQUtils::openURLOrHomePage(nullptr); }, C::Void, 1, 0, "https://www.kqplay.com/"},
        {"sendEMail", [] { KQUtils::sendEMail("a@b.example", nullptr, "body", nullptr); }, C::Void, 2, 0, "a@b.example||body|"},
        {"showMessageYesNo", [] { KQUtils::showMessageYesNo("q?", 4, noCallback); }, C::Callback, 3, 4, "q?"},
        {"showMessageYesNo titled", [] { KQUtils::showMessageYesNo("T", "M", 4, noCallback); }, C::Callback, 3, 4, "T|M"},
        {"showMessageYesNo untitled", [] { KQUtils::showMessageYesNo(nullptr, "M", 4, noCallback); }, C::Callback, 3, 4, "M"},
        {"showMessage", [] { KQUtils::showMessage("hi"); }, C::Callback, 7, -1, "hi"},
        {"showMessage titled", [] { KQUtils::showMessage("T", "M"); }, C::Callback, 7, -1, "T|M"},
        {"showMessage untitled", [] { KQUtils::showMessage(nullptr, "M"); }, C::Callback, 7, -1, "M"},
        {"facebookUploadPhoto", [] { KQUtils::facebookUploadPhoto("a", "b", "c"); }, C::Void, 8, 0, "c|a|b"},
        {"sharePhoto", [] { KQUtils::sharePhoto("a", nullptr, nullptr); }, C::Void, 8, 0, "|a|"},
        {"showAds", [] { KQUtils::showAds("ca-id", '5', 10, 20, 30, 40, KQAlignmentDesign, Vec2(3, 4)); }, C::Void, 12, 0, "5,20,140,60,80,ca-id,6,8"},
        {"showAds placement codes", [] { KQUtils::showAds("id", '5', -2, -1, 0, 0, KQAlignmentDesign, Vec2(0, 0)); }, C::Void, 12, 0, "5,-2,-1,0,0,id,0,0"},
        {"hideAds", [] { KQUtils::hideAds(); }, C::Void, 13, 0, ""},
        {"showMoreGameButton", [] { KQUtils::showMoreGameButton(10, -1, 30, 40, "more", "btn", KQAlignmentDesign, 'L'); }, C::Void, 19, 0, "20,-1,60,80,L,more,btn"},
        {"hideMoreGameButton", [] { KQUtils::hideMoreGameButton(); }, C::Void, 20, 0, ""},
        {"updateMoreGameData", [] { KQUtils::updateMoreGameData("f", true, "app1"); }, C::Void, 21, 0, "f,1,app1"},
        {"checkRatingOnStartup", [] { KQUtils::checkRatingOnStartup(nullptr, "", "url", false); }, C::Void, 22, 0, ",,url,0"},
        {"promptForRating", [] { KQUtils::promptForRating("a", "b", "u", true); }, C::Void, 23, 0, "a,b,u,1"},
        {"setMoreGameFolder", [] { KQUtils::setMoreGameFolder("dir"); }, C::Void, 24, 0, "dir"},
        {"showMoreGameDialog", [] { KQUtils::showMoreGameDialog("a", "b"); }, C::Void, 25, 0, "a,b"},
        {"showMessage3Button", [] { KQUtils::showMessage3Button("txt", 2, noCallback); }, C::Callback, 27, 2, "txt"},
        {"showMessage3Button one button", [] { KQUtils::showMessage3Button(nullptr, "m", "b1", nullptr, nullptr, 2, noCallback); }, C::Callback, 27, 2, "|m|b1"},
        {"showMessage3Button three buttons", [] { KQUtils::showMessage3Button("t", "m", "b1", "b2", "b3", 2, noCallback); }, C::Callback, 27, 2, "t|m|b1|b2|b3"},
        {"showAwardDialog", [] { KQUtils::showAwardDialog("a", "b"); }, C::Void, 29, 0, "a|b"},
        {"showARCamera", [] { KQUtils::showARCamera(1, "n", true, false, true, false, noCallback, true, nullptr); }, C::Callback, 30, 1, "n|1|0|1|0|1|"},
        {"selectPhotoFromDeviceAlbum", [] { KQUtils::selectPhotoFromDeviceAlbum(5, noCallback, true); }, C::Callback, 30, 5, "|0|0|0|0|0|OPEN_ALBUM,1"},
        {"selectPhotoFromDeviceCamera", [] { KQUtils::selectPhotoFromDeviceCamera(5, noCallback, false); }, C::Callback, 30, 5, "|0|0|0|0|0|OPEN_CAMERA,0"},
        {"showChartboost", [] { KQUtils::showChartboost(2); }, C::Void, 31, 0, "2"},
        {"backPressed", [] { KQUtils::backPressed(); }, C::String, 32, 0, ""},
        {"getDeviceType", [] { KQUtils::getDeviceType(); }, C::String, 33, 0, ""},
        {"isAdsVisible", [] { KQUtils::isAdsVisible(); }, C::String, 36, 0, ""},
        {"getTemporaryFolderPath", [] { KQUtils::getTemporaryFolderPath(); }, C::String, 40, 0, ""},
        {"prepareAdsFullScreen", [] { KQUtils::prepareAdsFullScreen("full"); }, C::Void, 41, 0, "full"},
        {"showAdsFullScreen", [] { KQUtils::showAdsFullScreen(); }, C::Void, 42, 0, ""},
        {"umengEvent", [] { KQUtils::umengEvent("gameIn_free", "P001", std::string("3")); }, C::Void, 43, 0, "gameIn_free,P001,3"},
        {"umengEvent0", [] { KQUtils::umengEvent0("gameDay"); }, C::Void, 43, 0, "gameDay"},
        {"umengEvent1", [] { KQUtils::umengEvent1("level", "5"); }, C::Void, 43, 0, "level,5"},
        {"talkingStartRecord", [] { KQUtils::talkingStartRecord(1.5f, 2, 0.25f, true, 3, 6, noCallback); }, C::Callback, 45, 6, "1.500000,2.000000,0.250000,1,3.000000"},
        {"talkingStopRecord", [] { KQUtils::talkingStopRecord(); }, C::Void, 46, 0, ""},
        {"talkingStartPlayLast", [] { KQUtils::talkingStartPlayLast(0.5f, 9, noCallback); }, C::Callback, 47, 9, "0.500000"},
        {"talkingStopPlaying", [] { KQUtils::talkingStopPlaying(true); }, C::Void, 48, 0, "1"},
        {"clearAllLocalNotifications", [] { KQUtils::clearAllLocalNotifications(); }, C::Void, 49, 0, ""},
        {"addLocalNotification", [] { KQUtils::addLocalNotification("msg", 60, false, nullptr); }, C::Void, 50, 0, "msg|60.000000|0|"},
        {"isAdsReallyVisible", [] { KQUtils::isAdsReallyVisible(); }, C::String, 57, 0, ""},
        {"showForParentDialog", [] { KQUtils::showForParentDialog("a", "b"); }, C::Void, 63, 0, "a|b"},
        {"isNetworkAvailable", [] { KQUtils::isNetworkAvailable(); }, C::String, 64, 0, ""},
        {"getPlatformStoreName", [] { KQUtils::getPlatformStoreName(); }, C::String, 78, 0, ""},
        {"isMoreGameEnabled", [] { KQUtils::isMoreGameEnabled(); }, C::String, 79, 0, ""},
        {"getSystemUptime", [] { KQUtils::getSystemUptime(); }, C::String, 80, 0, ""},
        {"setMoreGameDialogClickCallbackEnabled", [] { KQUtils::setMoreGameDialogClickCallbackEnabled(true); }, C::Void, 83, 0, "1"},
        {"setRateClickCallbackEnabled", [] { KQUtils::setRateClickCallbackEnabled(false); }, C::Void, 86, 0, "0"},
        {"setMoreGameEventCallbackEnabled", [] { KQUtils::setMoreGameEventCallbackEnabled(); }, C::Void, 89, 0, ""},
        {"playVideo", [&] { KQUtils::playVideo("intro.mp4", noCallback, "x", small, whole); }, C::Callback, 90, 0, "intro.mp4|x|20,40,60,80|0,0,2000,800"},
        {"showOfferwall", [] { KQUtils::showOfferwall(); }, C::Void, 92, 0, ""},
        {"isOfferwallReady", [] { KQUtils::isOfferwallReady(); }, C::String, 93, 0, ""},
        {"checkOfferwallRewardOnStartup", [] { KQUtils::checkOfferwallRewardOnStartup(); }, C::Void, 96, 0, ""},
        {"setChartboostParentControlEnabled", [] { KQUtils::setChartboostParentControlEnabled(); }, C::Void, 97, 0, ""},
        {"getAdsSize", [] { KQUtils::getAdsSize('5'); }, C::String, 102, 0, "5"},
        {"Common::getAdsSize", [] { Common::getAdsSize(); }, C::String, 102, 0, "5"},
        {"isWifiNetworkAvailable", [] { KQUtils::isWifiNetworkAvailable(); }, C::String, 104, 0, ""},
        {"showVerificationDialog", [] { KQUtils::showVerificationDialog(1234); }, C::Void, 108, 0, "1234"},
        {"Common::showChartBoost", [] { Common::showChartBoost(3, false, false); }, C::Void, 31, 0, "3"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Names the row in every failure of this pass, including a wrong call count reported
        // inside only().
        SCOPED_TRACE(row.name);
        row.op();
        // Also empties the record, so a row that sends too much or too little fails alone and
        // doesn't disturb the next one.
        HostCall call = only();
        EXPECT_EQ(call.channel, row.channel);
        EXPECT_EQ(call.action, row.action);
        EXPECT_EQ(call.value, row.value);
        EXPECT_EQ(call.text, row.text);
    }
}

// Common::showAds(true) sends y code -1 for the top and false sends -2 for the bottom; without an
// argument it repeats the last placement.
TEST_F(HostActions, TheBannerOfCommonAndItsLastPlacement) {
    // The expected id is read from the same table as the operation uses, so a changed id in the
    // data doesn't break the test. The two assertions stop it before a null row is dereferenced or
    // an empty id makes the text comparison meaningless.
    CommonTemplate* row = ConfigDataTemplate<CommonTemplate>::Tem("Google:GOOGLE_ADS_ID");
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->value.empty());
    Common::showAds(true);
    HostCall top = only();
    EXPECT_EQ(top.action, 12);
    // Type 5, x -2, y -1, no size, the ad id from the common table, no offset.
    EXPECT_EQ(top.text, "5,-2,-1,0,0," + row->value + ",0,0");
    // The remembered y is the raw placement code, not a pixel position.
    EXPECT_EQ(KQUtils::getAdsLastPosY(), -1);
    Common::showAds();  // again at the top
    EXPECT_EQ(only().text, top.text);
    Common::showAds(false);
    HostCall bottom = only();
    EXPECT_EQ(bottom.text, "5,-2,-2,0,0," + row->value + ",0,0");
    Common::showAds();  // stays at the bottom
    EXPECT_EQ(only().text, bottom.text);
}

TEST_F(HostActions, UnsetAppIdWarnsAndStillSendsTheData) {
    // The cast is needed: a bare nullptr has its own type, and the element type of the braced list
    // could not be deduced beside the string literals.
    for (const char* id : {"debug_appid", "", static_cast<const char*>(nullptr)}) {
        KQUtils::updateMoreGameData("f", false, id);
        // Two calls are expected, the message box (action 7) followed by the data (action 21), so
        // only() would not do. The ASSERT on the size guards the indexing below.
        std::vector<HostCall> calls = host->calls();
        host->clearCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].action, 7);
        EXPECT_EQ(calls[0].text, "ERROR|please set APPID");
        EXPECT_EQ(calls[1].action, 21);
    }
}

// Disabling is checked at the KQUtils level and through Common, which ends in the same operations.
// The switch outlives a single call, so the test also turns it back and shows that sending
// resumes.
TEST_F(HostActions, AdsDisabledSendNoAdvertisementButKeepTheBannerY) {
    KQUtils::setAdsDisabled(true);
    EXPECT_TRUE(KQUtils::isAdsDisabled());
    KQUtils::showAds("id", '5', 10, 250, 0, 0, KQAlignmentDesign, Vec2(0, 0));
    KQUtils::prepareAdsFullScreen("id");
    KQUtils::showAdsFullScreen();
    KQUtils::showChartboost(1);
    // The third argument is the forced flag, which beats the request counter but not the disabled
    // switch.
    KQUtils::showChartboost(1, true, true, 2);
    Common::showAds(false);
    Common::showChartBoost(3, true, false);
    EXPECT_TRUE(host->calls().empty());
    // The y is recorded even though nothing is sent. The value is -2 from Common::showAds(false),
    // the later of the two banner requests, and not the 250 of the first.
    EXPECT_EQ(KQUtils::getAdsLastPosY(), -2);
    // Hiding, and everything that is not an advertisement, still goes out.
    KQUtils::hideAds();
    KQUtils::umengEvent0("x");
    EXPECT_EQ(actionsSent(), (std::vector<int>{13, 43}));
    KQUtils::setAdsDisabled(false);
    KQUtils::showChartboost(1);
    EXPECT_EQ(actionsSent(), (std::vector<int>{31}));
}

// The counting needs a request counter that starts at zero, so no earlier interstitial may have
// been counted in this process.
TEST_F(HostActions, InterstitialCounterAndStartupRules) {
    // Every third request is shown; a forced one is shown at once and restarts the count.
    for (int i = 0; i < 7; ++i) KQUtils::showChartboost(3, false, false, KQChartboostLocationHomeReturn);
    // Of seven requests the 3rd and the 6th are sent; the 7th leaves the count at 1.
    EXPECT_EQ(actionsSent(), (std::vector<int>{31, 31}));
    KQUtils::showChartboost(3, false, true, KQChartboostLocationHomeReturn);  // the 8th, forced
    KQUtils::showChartboost(3, false, false, KQChartboostLocationHomeReturn);
    KQUtils::showChartboost(3, false, false, KQChartboostLocationHomeReturn);
    // Only the forced request went out. Had it left the count at 1, the two requests after it
    // would have made 2 and 3 and the second would have been sent as well.
    EXPECT_EQ(actionsSent(), (std::vector<int>{31}));
    KQUtils::showChartboost(3, false, false, KQChartboostLocationHomeReturn);
    // The third request after the forced one, so the count has reached three again.
    EXPECT_EQ(actionsSent(), (std::vector<int>{31}));

    // Start-up: never when skipped, never in the first run after installation.
    KQUtils::showChartboostOnAppStartup(false, true, false, 1);
    EXPECT_TRUE(actionsSent().empty());
    // With the first-run flag cleared, the next refusal can only come from the skip argument,
    // which is the first one.
    UserDefault::getInstance()->setBoolForKey("isFirstRunAfterInstall", false);
    KQUtils::showChartboostOnAppStartup(true, true, false, 1);
    EXPECT_TRUE(actionsSent().empty());
    KQUtils::showChartboostOnAppStartup(false, false, false, 1);
    EXPECT_EQ(only().text, "1");
    KQUtils::showChartboostOnAppResume(true, false, 1);
    // Both calls end with the argument 1, yet resuming sends "2" and starting sends "1", so the
    // text on resume is not a copy of that argument.
    EXPECT_EQ(only().text, "2");
}

// The clock is moved by hand, which makes the edge of the 3000 ms interval exact. The order of
// presses matters, since each one depends on the last accepted press.
TEST_F(HostActions, PlayButtonInterstitialOverTheClock) {
    Clock::reset(100000);
    // First press after installation: only remembers that the first play happened.
    Common::showChartBoostOnPlayButton();
    EXPECT_TRUE(host->calls().empty());
    // The default passed here is true, so false proves that the press stored the flag.
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("isFirstPlay", true));
    // Within 3000 ms of the last accepted press: refused, and the refusal moves nothing.
    Clock::advance(2.0);
    Common::showChartBoostOnPlayButton();
    // The interval itself is still refused: more than 3000 ms must have passed.
    Clock::advance(1.0);  // exactly 3000 ms after the first press
    Common::showChartBoostOnPlayButton();
    EXPECT_TRUE(host->calls().empty());
    // Now 3001 ms after the first press. If either refused press had restarted the interval, only
    // 1001 ms or 1 ms would have passed and this one would be refused too.
    Clock::advance(0.001);
    Common::showChartBoostOnPlayButton();
    HostCall shown = only();
    EXPECT_EQ(shown.action, 31);
    EXPECT_EQ(shown.text, "1");
    // Once per process.
    Clock::advance(10.0);
    // Ten seconds are well beyond the interval, so this refusal comes from the once-per-process
    // rule alone.
    Common::showChartBoostOnPlayButton();
    EXPECT_TRUE(host->calls().empty());
}

// The questions read their answers by different rules: backPressed needs a leading '1', the Y
// questions need exactly "Y" (so "y" and "Y " are false), and isMoreGameEnabled is false only for
// "0".
TEST_F(HostActions, AnswersAreReadAndMissingMethodsGiveTheDefaults) {
    host->setAnswer(32, "1-yes");
    host->setAnswer(36, "Y");
    host->setAnswer(57, "y");
    host->setAnswer(64, "Y ");
    host->setAnswer(79, "0");
    // Digits are read up to the first other character, so the trailing x is ignored.
    host->setAnswer(80, "98765x");
    host->setAnswer(93, "1");
    host->setAnswer(104, "");
    host->setAnswer(40, "/data/tmp/");
    EXPECT_TRUE(KQUtils::backPressed());
    EXPECT_TRUE(KQUtils::isAdsVisible());
    EXPECT_FALSE(KQUtils::isAdsReallyVisible());
    EXPECT_FALSE(KQUtils::isNetworkAvailable());
    EXPECT_FALSE(KQUtils::isMoreGameEnabled());
    EXPECT_EQ(KQUtils::getSystemUptime(), 98765);
    EXPECT_TRUE(KQUtils::isOfferwallReady());
    EXPECT_FALSE(KQUtils::isWifiNetworkAvailable());
    EXPECT_EQ(KQUtils::getTemporaryFolderPath(), "/data/tmp/");

    // The answers set above stay in place, but the missing method hides them and each reader falls
    // back as if the answer were empty. That makes isMoreGameEnabled true, as an empty text is not
    // "0", while the other yes-or-no questions give false.
    host->setMethodMissing(HostChannel::String, true);
    EXPECT_FALSE(KQUtils::backPressed());
    EXPECT_FALSE(KQUtils::isAdsVisible());
    EXPECT_TRUE(KQUtils::isMoreGameEnabled());
    EXPECT_EQ(KQUtils::getSystemUptime(), 0);
    EXPECT_FALSE(KQUtils::isOfferwallReady());
    EXPECT_EQ(KQUtils::getTemporaryFolderPath(), "");
    EXPECT_EQ(KQUtils::getAdsSize('5'), Size(0, 0));
}

TEST(HostAnswer, MalformedAnswersGiveTheDefaults) {
    // ok is the reader's return value; w and h are what it must leave in the size, which is 0, 0
    // whenever ok is false.
    struct PairRow {
        const char* answer;
        bool ok;
        float w, h;
    };
    // The rows fit one rule: the first and last characters are dropped whatever they are, and a
    // comma must remain between them. So ",,," is accepted and ",," is not. Each part that is no
    // usable number, including nan, inf and the too large 1e30, becomes 0 on its own without
    // failing the pair; a third part is ignored.
    const std::vector<PairRow> pairs = {
        {"{320,50}", true, 320, 50},   {"{320.5,-3}", true, 320.5f, -3}, {"(8,9)", true, 8, 9},
        {"{,}", true, 0, 0},           {"{a,b}", true, 0, 0},            {"{nan,inf}", true, 0, 0},
        {"{1e30,5}", true, 0, 5},      {"{320}", false, 0, 0},           {"{320", false, 0, 0},
        {"", false, 0, 0},             {"{", false, 0, 0},               {",}", false, 0, 0},
        {",,", false, 0, 0},           {",,,", true, 0, 0},            {"{7,8,9}", true, 7, 8},
    };
    for (const PairRow& r : pairs) {
        SCOPED_TRACE(r.answer);
        // Starts from a value that no row expects, so a reader that left the size untouched on
        // failure would be caught.
        Size size(99, 99);
        EXPECT_EQ(KQHostAnswer::readBracedPair(r.answer, size), r.ok);
        EXPECT_EQ(size, Size(r.w, r.h));
    }
    struct IntRow {
        const char* answer;
        int64_t value;
    };
    // Leading blanks are skipped and reading stops at the first character that isn't a digit, so
    // "12.9" gives 12. Text without a number gives 0, and values out of range are clamped to the
    // 64-bit limits instead of wrapping.
    const std::vector<IntRow> ints = {
        {"", 0}, {"x", 0}, {"42", 42}, {" 42", 42}, {"-7s", -7}, {"12.9", 12},
        {"123456789012345678901234567890", INT64_MAX}, {"-123456789012345678901234567890", INT64_MIN},
    };
    for (const IntRow& r : ints) EXPECT_EQ(KQHostAnswer::readInteger(r.answer), r.value) << r.answer;
    EXPECT_TRUE(KQHostAnswer::beginsWithOne("1"));
    EXPECT_FALSE(KQHostAnswer::beginsWithOne(""));
    // Only the exact text "0" counts as zero; an empty answer and "00" do not. This is what leaves
    // isMoreGameEnabled true when the host doesn't answer.
    EXPECT_TRUE(KQHostAnswer::isNotZero(""));
    EXPECT_FALSE(KQHostAnswer::isNotZero("0"));
    EXPECT_TRUE(KQHostAnswer::isNotZero("00"));
}

// The host answers in pixels and the size is divided by the scale: 640 / 2 = 320 and 100 / 2 = 50.
// The viewport origin plays no part in a size.
TEST_F(HostActions, AdsSizeComesBackInDesignUnits) {
    useShowAllView();  // 2 pixels a design unit
    host->setAnswer(102, "{640,100}");
    EXPECT_EQ(KQUtils::getAdsSize('5'), Size(320, 50));
    EXPECT_EQ(Common::getAdsSize(), Size(320, 50));
    // Without a comma the pair can't be read, so the result is the zero size and not a partial
    // one.
    host->setAnswer(102, "640x100");
    EXPECT_EQ(KQUtils::getAdsSize('5'), Size(0, 0));
}

TEST(HostScreen, ConversionsWithAViewportOrigin) {
    struct Row {
        float frameW, frameH;
        ResolutionPolicy policy;
        // NO_BORDER takes the larger ratio, max(2000/1000, 1000/400) = 2.5; the design becomes
        // 2500 wide and the origin (2000 - 2500) / 2 = -250. SHOW_ALL takes the smaller, min(1,
        // 2.5) = 1; the design is 400 high in a frame of 1000 and the origin is (1000 - 400) / 2 =
        // 300.
        float scale, originX, originY;
    };
    // Design 1000 x 400. No border on a wide frame crops x; show-all on a square one bands y.
    const std::vector<Row> rows = {
        {2000, 1000, ResolutionPolicy::NO_BORDER, 2.5f, -250, 0},
        {1000, 1000, ResolutionPolicy::SHOW_ALL, 1, 0, 300},
    };
    for (const Row& r : rows) {
        GLView* view = GLView::create("host-test");
        view->setFrameSize(r.frameW, r.frameH);
        view->setDesignResolutionSize(1000, 400, r.policy);
        Director::getInstance()->setOpenGLView(view);
        // The alignment decides how often the origin is added: once for design, not at all for
        // left-bottom, twice for right-top. In the first row x = 100 gives 0, 250 and -250.
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeX(100, KQAlignmentDesign), 100 * r.scale + r.originX);
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeX(100, KQAlignmentLeftBottom), 100 * r.scale);
        // Twice the origin moves the design's right edge onto that of the frame: 1000 * 2.5 - 500
        // = 2000. A point at 950 lands on 1875, which is 125 pixels, or 50 design units, from the
        // edge.
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeX(100, KQAlignmentRightTop), 100 * r.scale + 2 * r.originX);
        // The same rule for y, visible in the second row: 40 gives 340, 40 and 640.
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeY(40, KQAlignmentDesign), 40 * r.scale + r.originY);
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeY(40, KQAlignmentLeftBottom), 40 * r.scale);
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeY(40, KQAlignmentRightTop), 40 * r.scale + 2 * r.originY);
        // Widths and heights are only scaled, and the runtime2Design pair undoes exactly that.
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeW(10), 10 * r.scale);
        EXPECT_FLOAT_EQ(KQUtils::design2RuntimeH(10), 10 * r.scale);
        EXPECT_FLOAT_EQ(KQUtils::runtime2DesignW(10 * r.scale), 10);
        EXPECT_FLOAT_EQ(KQUtils::runtime2DesignH(10 * r.scale), 10);
        // The right-edge alignment keeps a point's distance from the right screen edge.
        EXPECT_FLOAT_EQ(r.frameW - KQUtils::design2RuntimeX(1000 - 50, KQAlignmentRightTop), 50 * r.scale);
        Director::getInstance()->step(0);  // drains the pool, which holds the replaced view
    }
}

namespace {

// One device type with the expected result of each test, in the order in which the test body
// checks them.
struct DeviceRow {
    const char* type;
    // The last three are nested: a device that is true for iosLow is also true for the two after
    // it. The general low flag is separate, since iPad1 is low by the iOS tests but not by that
    // one.
    bool iPhone5, small, low, iosLow, iosLowIPad2, iosLowMini1;
};

// Doesn't build on HostActions, so the test body installs its own host and no store is set up.
class HostDeviceTypes : public ::testing::TestWithParam<DeviceRow> {};

}  // namespace

// Each row runs in a process of its own: the tests keep their first answer.
TEST_P(HostDeviceTypes, TestsOverTheDeviceType) {
    const DeviceRow& r = GetParam();
    DesktopHost* host = DesktopHost::install();
    // Must be set before the first device test, because the first answer that isn't empty is the
    // one that stays.
    host->setAnswer(33, r.type);
    EXPECT_EQ(KQUtils::isIPhone5(), r.iPhone5);
    EXPECT_EQ(KQUtils::isSmallScreen(), r.small);
    EXPECT_EQ(KQUtils::isLowPerformanceDevice(), r.low);
    EXPECT_EQ(KQUtils::isIosLowPerformanceDevice(), r.iosLow);
    EXPECT_EQ(KQUtils::isIosLowPerformanceDeviceIPad2(), r.iosLowIPad2);
    EXPECT_EQ(KQUtils::isIosLowPerformanceDeviceIPad2Mini1(), r.iosLowMini1);
    // The device type is asked once it is known, then kept, and so are the kept tests.
    size_t asked = host->callsFor(33).size();
    // A different answer that would change the results of most rows if it were read. For the
    // iPhone5 row it is the same text, so there the unchanged number of questions is the real
    // proof.
    host->setAnswer(33, "iPhone5");
    EXPECT_EQ(KQUtils::getDeviceType(), r.type);
    EXPECT_EQ(KQUtils::isIPhone5(), r.iPhone5);
    EXPECT_EQ(KQUtils::isLowPerformanceDevice(), r.low);
    EXPECT_EQ(host->callsFor(33).size(), asked);
}

// The rows pin near misses: "iPhone" is a low performance device while "iPhone5" and "iPhone6" are
// not, so a match on the beginning of the name would be wrong. The lower-case "android" is not
// low, unlike "Android-SM-T580".
INSTANTIATE_TEST_SUITE_P(Rows, HostDeviceTypes,
                         ::testing::Values(DeviceRow{"iPhone5", true, true, false, false, false, false},
                                           DeviceRow{"iPhone", false, true, true, true, true, true},
                                           DeviceRow{"iPhone6", false, true, false, false, false, false},
                                           DeviceRow{"iPad1", false, false, false, true, true, true},
                                           DeviceRow{"iPad2", false, false, false, false, true, true},
                                           DeviceRow{"iPadMini1", false, false, false, false, false, true},
                                           DeviceRow{"Android-SM-T580", false, false, true, false, false, false},
                                           DeviceRow{"android", false, false, false, false, false, false}));

// Like the rows above, this needs a process in which no device type or store name has been kept
// yet.
TEST(HostDeviceTypesEmpty, AnEmptyAnswerIsAskedAgainAndKeepsNothing) {
    DesktopHost* host = DesktopHost::install();
    // No answer is set, so the host gives an empty one. The false result must not be kept, or the
    // check after the answer arrives would still see it.
    EXPECT_FALSE(KQUtils::isLowPerformanceDevice());
    EXPECT_EQ(KQUtils::getPlatformStoreName(), "");
    host->setAnswer(33, "Android-9");
    host->setAnswer(78, "GooglePlay");
    EXPECT_TRUE(KQUtils::isLowPerformanceDevice());
    EXPECT_EQ(KQUtils::getPlatformStoreName(), "GooglePlay");
    host->setAnswer(78, "Other");
    // Once a store name that isn't empty has been read it is kept, so the new answer goes
    // unnoticed.
    EXPECT_EQ(KQUtils::getPlatformStoreName(), "GooglePlay");
    // Fixed answers of this platform.
    EXPECT_EQ(KQUtils::getDeviceOSVersion(), 0);
    EXPECT_EQ(KQUtils::getDeviceOSFullname(), "");
    EXPECT_EQ(KQUtils::getDeviceOrientation(), "0");
    EXPECT_EQ(KQUtils::getStatusBarOrientation(), "0");
    EXPECT_TRUE(KQUtils::isIosRetina());
    EXPECT_EQ(KQUtils::getIOSDisplayScaleTimes(), 1);
    // Stays empty although the device type is known to be "Android-9" by now, so it doesn't follow
    // getDeviceType().
    EXPECT_EQ(KQUtils::getDeviceTypeForAnalytics(), "");
}
