// The player survey on the sample pack's layouts and the desktop host: shown once per
// stored key, the gender events by language (crossed as the collected events read them),
// the age keypad (no leading zero, two digits, delete, OK on nothing), the stored answers,
// wrong types, and layouts that lack a named node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/clock.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_player_survey.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layout/kq_layer_json.h"

using engine::Node;
using engine::Vec2;

namespace {

// The id of the host calls that carry the collected events. Each one's text is the event name and
// the answer joined by a comma, as in "ageEN,7".
constexpr int kEvent = 43;
constexpr int kMessage = 7;

// A node's position is in its parent's space, so the parent does the conversion; the node must
// have one.
Vec2 worldOf(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

class PlayerSurveyTest : public ::testing::Test {
protected:
    // The tests need a store without answers: a kGenderKey left from another test would make
    // showGenderDialog return null. The English locale makes the events read genderEN and ageEN
    // unless a test sets another one.
    void SetUp() override {
        engine::Clock::reset(0);
        engine::UserDefault::setStorePath(":memory:");
        setenv("LC_ALL", "en_GB.UTF-8", 1);
        useSearchPaths(false);
        host = engine::DesktopHost::install();
        scene = kqtest::runScene();
    }
    // The environment belongs to the whole process, so a locale left set would reach the tests
    // that run after this one.
    void TearDown() override { unsetenv("LC_ALL"); }
    // Paths are searched in order. With brokenFirst a layout found in play/pieces is taken before
    // the sample pack's, and whatever that folder lacks still comes from the pack.
    static void useSearchPaths(bool brokenFirst) {
        std::vector<std::string> paths;
        if (brokenFirst) paths.push_back(kqtest::fixture("play/pieces") + "/");
        paths.push_back(std::string(KQ_ASSETS) + "/");
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }
    // Taps the layout node of that name once the dialog has grown in.
    void press(RHPlayerSurvey* survey, const std::string& name) {
        // A failed ASSERT leaves only this helper, not the test that called it; the name in the
        // message tells which key was missing.
        Node* node = survey->getLayout()->getSubNode(name);
        ASSERT_NE(node, nullptr) << name;
        kqtest::tap(worldOf(node));
    }
    // The texts of the event calls, in the order the host lists them.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const engine::HostCall& call : host->callsFor(kEvent)) out.push_back(call.text);
        return out;
    }
    // The default of false makes a key that was never written count as not answered.
    static bool stored(const char* key) { return engine::UserDefault::getInstance()->getBoolForKey(key, false); }

    engine::DesktopHost* host = nullptr;
    engine::Scene* scene = nullptr;
};

TEST_F(PlayerSurveyTest, EachSurveyShowsUntilItsKeyIsStoredThenOnlyRunsDone) {
    int done = 0;
    // With no parent given the survey goes to the running scene, which the getParent check below
    // confirms.
    RHPlayerSurvey* survey = RHPlayerSurvey::showGenderDialog([&] { ++done; }, nullptr, 5);
    ASSERT_NE(survey, nullptr);
    // Holds a reference so that the dialog can still be asked for its parent after it has closed
    // and left the scene.
    engine::RefPtr<RHModalDialog> dialog(survey->getDialog());
    EXPECT_EQ(survey->getParent(), scene);
    EXPECT_EQ(survey->getLocalZOrder(), 5);
    EXPECT_EQ(dialog->getShowKind(), 2);
    EXPECT_EQ(dialog->getMaskOpacity(), RHPlayerSurvey::kMaskOpacity);
    kqtest::step(60);
    // No step is run before the checks that follow: done is called and the key is stored within
    // the tap, before the closing animation plays.
    press(survey, "girl_button");
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(stored(RHPlayerSurvey::kGenderKey));
    EXPECT_FALSE(stored(RHPlayerSurvey::kAgeKey));
    kqtest::step(60);
    EXPECT_EQ(dialog->getParent(), nullptr);

    // Answered: nothing shows and done runs at once; an empty done is fine too.
    EXPECT_EQ(RHPlayerSurvey::showGenderDialog([&] { ++done; }, scene, 0), nullptr);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(RHPlayerSurvey::showGenderDialog(nullptr, scene, 0), nullptr);

    // Both age layouts share one key.
    engine::UserDefault::getInstance()->setBoolForKey(RHPlayerSurvey::kAgeKey, true);
    // The count stood at 2, as the call with an empty done added nothing; the kids' and the girls'
    // survey add one each and make 4.
    EXPECT_EQ(RHPlayerSurvey::showAgeDialogKids([&] { ++done; }, scene, 0), nullptr);
    EXPECT_EQ(RHPlayerSurvey::showAgeDialogGirls([&] { ++done; }, scene, 0), nullptr);
    EXPECT_EQ(done, 4);
    // Only the tap on girl_button sent an event; the surveys that were skipped sent none.
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(PlayerSurveyTest, GenderEventsAreNamedByLanguageAndCrossedAsCollected) {
    struct Row {
        const char* locale;
        const char* button;
        const char* event;
    };
    // Both zh_CN.UTF-8 and the bare zh_TW give genderCN, and French falls back to genderEN. The
    // value is the opposite of the button: boy_button sends girl.
    const Row rows[] = {
        {"en_GB.UTF-8", "boy_button", "genderEN,girl"},
        {"en_GB.UTF-8", "girl_button", "genderEN,boy"},
        {"zh_CN.UTF-8", "boy_button", "genderCN,girl"},
        {"zh_TW", "girl_button", "genderCN,boy"},
        {"fr_FR", "girl_button", "genderEN,boy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.button);
        setenv("LC_ALL", row.locale, 1);
        // Drops the previous row's event, so that the list compared below holds this row's alone.
        host->clearCalls();
        // showDialog puts the survey up on each pass although earlier rows have answered it; the
        // check of the stored key belongs to showGenderDialog and the age calls.
        RHPlayerSurvey* survey = RHPlayerSurvey::showDialog(RHPlayerSurvey::kGender, nullptr, scene, 0);
        ASSERT_NE(survey, nullptr);
        kqtest::step(60);
        press(survey, row.button);
        EXPECT_EQ(events(), std::vector<std::string>{row.event});
        kqtest::step(60);
    }
}

TEST_F(PlayerSurveyTest, TheAgeKeypadTypesAtMostTwoDigitsWithoutALeadingZero) {
    // The keys are tapped in order on a fresh survey; input and deleteShown are what must be seen
    // after the last one.
    struct Row {
        const char* name;
        std::vector<const char*> keys;
        const char* input;
        bool deleteShown;
    };
    // In the last row 4 gives "4", delete empties it, the 0 is refused as a leading zero and 9
    // gives "9". The delete button shows only while there is something to delete.
    const std::vector<Row> rows = {
        {"nothing", {}, "", false},
        {"0 first does nothing", {"number_0"}, "", false},
        {"1, 2, 3 keeps 12", {"number_1", "number_2", "number_3"}, "12", true},
        {"0 after a digit", {"number_1", "number_0"}, "10", true},
        {"delete clears and hides", {"number_4", "number_2", "delete_button"}, "", false},
        {"0 first after a delete", {"number_4", "delete_button", "number_0", "number_9"}, "9", true},
    };
    // The two age layouts differ in their files but must follow the same typing rules.
    for (int type : {RHPlayerSurvey::kAgeGirls, RHPlayerSurvey::kAgeKids}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(type) + ": " + row.name);
            RHPlayerSurvey* survey = RHPlayerSurvey::showDialog(type, nullptr, scene, 0);
            ASSERT_NE(survey, nullptr);
            engine::Label* label = survey->getLayout()->getSubLabel("age_input_label");
            ASSERT_NE(label, nullptr);
            EXPECT_FLOAT_EQ(label->getSystemFontSize(), RHPlayerSurvey::kAgeFontSize);
            kqtest::step(60);
            for (const char* key : row.keys) press(survey, key);
            EXPECT_EQ(label->getString(), row.input);
            EXPECT_EQ(survey->getLayout()->getSubNode("delete_button")->isVisible(), row.deleteShown);
            // Taken away without OK, so no row sends an event, and the next survey does not lie
            // over this one.
            survey->removeFromParent();
        }
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(PlayerSurveyTest, OkWantsAnAgeAboveZeroThenSendsAndStoresIt) {
    int done = 0;
    RHPlayerSurvey* survey = RHPlayerSurvey::showAgeDialogKids([&] { ++done; }, nullptr, 0);
    ASSERT_NE(survey, nullptr);
    engine::RefPtr<RHModalDialog> dialog(survey->getDialog());
    kqtest::step(60);

    // Empty, then a 0 that only code could put there: the message, and the survey stays.
    press(survey, "ok_button");
    survey->getLayout()->getSubLabel("age_input_label")->setString("0");
    press(survey, "ok_button");
    // One message for each refused OK. The size is asserted first because the next line reads the
    // first entry.
    const auto messages = host->callsFor(kMessage);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, RHPlayerSurvey::kAgeMessage);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(stored(RHPlayerSurvey::kAgeKey));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(dialog->isShowing());

    // Removes the 0 planted above, so that the 7 is typed into an empty field and the event reads
    // "ageEN,7".
    survey->getLayout()->getSubLabel("age_input_label")->setString("");
    press(survey, "number_7");
    press(survey, "ok_button");
    EXPECT_EQ(events(), std::vector<std::string>{"ageEN,7"});
    EXPECT_TRUE(stored(RHPlayerSurvey::kAgeKey));
    EXPECT_FALSE(stored(RHPlayerSurvey::kGenderKey));
    EXPECT_EQ(done, 1);
    kqtest::step(60);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(PlayerSurveyTest, AWrongTypeShowsNothingAndAMissingNodeIsSkipped) {
    kqtest::LogCapture log;
    // The types on either side of the valid ones and a negative one: each gives null, and the log
    // names the number.
    for (int type : {0, 4, -1}) EXPECT_EQ(RHPlayerSurvey::showDialog(type, nullptr, scene, 0), nullptr) << type;
    EXPECT_TRUE(log.contains("no survey of type 4"));

    // Affects only layouts loaded from here on. The age layout found now has no number_5 and no
    // age_input_label.
    useSearchPaths(true);
    RHPlayerSurvey* survey = RHPlayerSurvey::showDialog(RHPlayerSurvey::kAgeKids, nullptr, scene, 0);
    ASSERT_NE(survey, nullptr);
    EXPECT_TRUE(log.contains("number_5"));
    EXPECT_TRUE(log.contains("age_input_label"));
    kqtest::step(60);
    // Without its label the survey still counts the digits.
    press(survey, "number_3");
    // The input goes "3", "33" and stays "33": the limit of two digits holds without a label to
    // read it from.
    press(survey, "number_3");
    press(survey, "number_3");
    EXPECT_EQ(survey->getAgeInput(), "33");
    press(survey, "ok_button");
    EXPECT_EQ(events(), std::vector<std::string>{"ageEN,33"});

    // This layout lacks girl_button, yet the other button must still answer. The age event is
    // still in the list, hence back() below.
    RHPlayerSurvey* gender = RHPlayerSurvey::showDialog(RHPlayerSurvey::kGender, nullptr, scene, 0);
    ASSERT_NE(gender, nullptr);
    EXPECT_TRUE(log.contains("girl_button"));
    kqtest::step(60);
    press(gender, "boy_button");
    EXPECT_EQ(events().back(), "genderEN,girl");
}

}  // namespace
