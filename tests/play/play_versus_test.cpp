// The rules of the two versus games: the result table in both modes (with what is stored
// and sent), the computer's chance and its draw, the clock from "60" to the end one tick
// after "00", and the bouncing arrow before a game against the computer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/state/game_save_data.h"
#include "engine/action/action_interval.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/random.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/scene.h"
#include "play/utils/versus.h"
#include "support/gestures.h"
#include "support/toolkit_support.h"

using engine::Vec2;

namespace {

// Exact in binary, so the engine clock lands on whole seconds.
constexpr float kDt = 0.0625f;
// Has to stay the inverse of the frame time above: 16 frames of 0.0625 s make one second. The loop
// lengths and time margins below are built from both.
constexpr int kPerSecond = 16;

// Each test starts from engine time 0 with an empty sound log, a fixed random seed and a host that
// records what it is sent. Results can then be checked in three places: the returned value, the
// saved game data and the host's calls.
class VersusTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        // Settings stay in memory, so a run neither reads nor changes a stored file. The path is
        // set before the scene and the game code can ask for a value.
        engine::UserDefault::setStorePath(":memory:");
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        host = engine::DesktopHost::install();
        scene = kqtest::runScene();
        engine::seedRandom(3);
        engine::clearSoundLog();
    }
    // Stops sounds still playing, such as those of the clock, before the next test begins.
    void TearDown() override { engine::AudioEngine::stopAll(); }

    static double now() { return static_cast<double>(engine::Clock::microsecond()) / 1e6; }

    engine::DesktopHost* host = nullptr;
    engine::Scene* scene = nullptr;
};

// ---- result ----

TEST_F(VersusTest, AgainstTheComputerTheChildsShareOfThePointsGivesStarsExperienceAndTheEvent) {
    struct Row {
        int child, computer, stars, exp;
        const char* event;
    };
    // A child at 0 gets one star, fewer points than the computer two, a tie or a lead three, and
    // at least twice as many four: 5:3 gives three, 6:3 gives four. Experience is 70 up to two
    // stars, then 75 and 80. The event is "win" from three stars on.
    const Row rows[] = {
        {0, 0, 1, 70, "lose"},  // nobody caught anything
        {5, 0, 4, 80, "win"},   // ahead of a computer at 0
        {1, 0, 4, 80, "win"},
        {0, 3, 1, 70, "lose"},
        {1, 3, 2, 70, "lose"},
        {2, 4, 2, 70, "lose"},
        {3, 3, 3, 75, "win"},   // a tie above 0 is a win
        {5, 3, 3, 75, "win"},
        {6, 3, 4, 80, "win"},   // exactly twice
        {9, 2, 4, 80, "win"},
    };
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.child) + ":" + std::to_string(row.computer);
        // Neighbouring rows can expect the same result, as 5:0 and 1:0 both do with 4 and 80.
        // Clearing the score, experience and host calls first shows that this row's call stored
        // and sent them.
        GameSaveData::getInstance()->setScore(0);
        GameSaveData::getInstance()->setGotExp(0);
        host->clearCalls();
        const Versus::Result r = Versus::storeResult("p007", true, row.child, row.computer);
        EXPECT_EQ(r.stars, row.stars) << what;
        EXPECT_EQ(r.exp, row.exp) << what;
        EXPECT_EQ(GameSaveData::getInstance()->getScore(), row.stars) << what;
        EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), row.exp) << what;
        const auto events = host->callsFor(43);
        ASSERT_EQ(events.size(), 1u) << what;
        EXPECT_EQ(events[0].text, std::string("p007,") + row.event) << what;
    }
    EXPECT_EQ(Versus::storeResult("p009", true, 4, 4).event, "win");
    EXPECT_EQ(host->callsFor(43).back().text, "p009,win");
}

TEST_F(VersusTest, TwoPlayersGetOneStarAtNilAllElseTwoToFourAtRandomAndSendNothing) {
    std::set<int> stars, exps;
    for (int i = 0; i < 200; ++i) {
        // Alternates a tie with a clear win for one side, as the scores should not matter between
        // two players once anyone has a point.
        const auto scores = i % 2 ? std::make_pair(3, 3) : std::make_pair(0, 7);
        GameSaveData::getInstance()->setScore(0);
        const Versus::Result r = Versus::storeResult("p007", false, scores.first, scores.second);
        EXPECT_EQ(GameSaveData::getInstance()->getScore(), r.stars);
        EXPECT_EQ(GameSaveData::getInstance()->getGotExp(), r.exp);
        EXPECT_EQ(r.event, "");
        stars.insert(r.stars);
        exps.insert(r.exp);
    }
    EXPECT_EQ(stars, (std::set<int>{2, 3, 4}));
    // 70 never occurs here, although two stars do. Against the computer two stars are worth 70, so
    // the two modes do not share one table from stars to experience.
    EXPECT_EQ(exps, (std::set<int>{75, 80}));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Versus::result(false, 0, 0).stars, 1);
    EXPECT_TRUE(host->callsFor(43).empty());
}

// ---- the computer ----

TEST_F(VersusTest, TheComputersChanceFallsAsItLeadsAndItsDrawFollowsIt) {
    // Percent of the draws 0 to 99 that succeed.
    const int rows[][3] = {{0, 0, 51}, {0, 8, 11}, {8, 0, 91}, {3, 3, 51}, {0, 1, 34}, {2, 0, 76}, {40, 0, 98}};
    // The child's points come first. All seven rows fit the whole percent of (child + 1) / (child
    // + computer + 2), plus one because draw 0 counts too: 0:1 gives 33.3, so draws 0 to 33
    // succeed, which is 34.
    for (const auto& row : rows) EXPECT_EQ(Versus::computerChance(row[0], row[1]), row[2]) << row[0] << ":" << row[1];

    for (const auto& row : {std::make_pair(0, 8), std::make_pair(8, 0)}) {
        int yes = 0;
        constexpr int kDraws = 20000;
        for (int i = 0; i < kDraws; ++i) yes += Versus::computerSucceeds(row.first, row.second) ? 1 : 0;
        const double expected = Versus::computerChance(row.first, row.second) / 100.0;
        // With 20000 draws the random spread is about 0.002, so 0.015 leaves ample room. It is
        // also wider than one percent, so the exact chance is pinned by the table above and not by
        // this check.
        EXPECT_NEAR(static_cast<double>(yes) / kDraws, expected, 0.015) << row.first << ":" << row.second;
    }
}

// ---- the clock ----

TEST_F(VersusTest, TheClockCountsFromSixtyWarnsFromTenAndEndsOneTickAfterNil) {
    engine::Label* label = engine::Label::create();
    label->setString("60");
    scene->addChild(label);
    VersusClock clock;
    std::vector<double> timeUps, ends, pulses;
    std::vector<std::pair<double, std::string>> shown;
    VersusClock::Hooks hooks;
    hooks.timeUp = [&] { timeUps.push_back(now()); };
    hooks.end = [&] {
        ends.push_back(now());
        // The tag must be the one passed to start(), as the clock's action is found on the scene
        // by it.
        scene->stopActionByTag(20161123);
    };
    hooks.pulse = [&](engine::Node* node) {
        EXPECT_EQ(node, label);
        pulses.push_back(now());
    };
    const double t0 = now();
    clock.start(scene, 20161123, label, hooks);
    std::string last;
    // Runs for 64 s: 60 ticks down to "00", one more to the end, and about three seconds in which
    // a second timeUp or end would be noticed.
    for (int i = 0; i < 64 * kPerSecond; ++i) {
        kqtest::step(1, kDt);
        if (label->getString() != last) {
            last = label->getString();
            shown.emplace_back(now() - t0, last);
            const bool red = label->getColor() == engine::Color3B(255, 0, 0);
            EXPECT_EQ(red, std::stoi(last) <= 10) << "at " << last;
        }
    }
    ASSERT_EQ(shown.size(), 61u);
    for (size_t i = 0; i < shown.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof(text), "%02d", static_cast<int>(60 - i));
        EXPECT_EQ(shown[i].second, text);
        // The label is read only after a step, so even "60" is seen one frame late, at 0.0625 s.
        // The margin of one and a half frames allows for that but not for two.
        EXPECT_NEAR(shown[i].first, static_cast<double>(i), 1.5 / kPerSecond) << text;
    }
    ASSERT_EQ(timeUps.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0] - timeUps[0], 1.0, 1.5 / kPerSecond);
    EXPECT_EQ(pulses.size(), 11u);  // "10" to "00"
    // The count goes one below zero: "00" is still shown for a whole tick, and the end comes with
    // the tick that makes it -1.
    EXPECT_EQ(clock.timeLeft(), -1);

    std::vector<std::string> keys;
    for (const engine::SoundLogEntry& e : engine::soundLog()) keys.push_back(e.key);
    // The log is compared in order. There are ten warnings for eleven pulses, then the time-up
    // sound and one last sound, so pulses and warnings do not pair off one to one.
    std::vector<std::string> expected(10, "Common:003");
    expected.push_back("Common:timeup");
    expected.push_back("Common:002");
    EXPECT_EQ(keys, expected);
}

// ---- the bouncing arrow ----

TEST_F(VersusTest, TheArrowBouncesThriceTwiceOverWithAPauseThenCallsBack) {
    engine::Node* arrow = engine::Node::create();
    arrow->setPosition(Vec2(150, 520));
    arrow->setVisible(false);
    scene->addChild(arrow);
    arrow->runAction(engine::MoveBy::create(5, Vec2(300, 0)));  // stopped by the tip

    int calls = 0;
    double calledAt = -1;
    const double t0 = now();
    Versus::playArrowTip(arrow, [&] {
        ++calls;
        calledAt = now() - t0;
    });
    struct Sample {
        double t;
        bool shown;
        float y;
    };
    // One bounce takes 0.3 s, 8 down and 8 up, so three take 0.9 s. The arrow is then hidden for 1
    // s and the second set starts at 1.9. Its third low point is at 1.9 + 0.75 = 2.65, from which
    // the sample at 2.75 climbs to about 517.3.
    const Sample samples[] = {{0.0625, true, 520 - 8 * 0.0625f / 0.15f}, {0.15, true, 512}, {0.3, true, 520},
                              {0.75, true, 512},  {1.0, false, 520},    {1.8, false, 520},
                              {2.05, true, 512},  {2.75, true, 512 + 8 * (2.75f - 2.65f) / 0.15f},
                              {3.0, false, 520}};
    double t = 0;
    for (const Sample& s : samples) {
        // The small allowance keeps rounding in the sum from adding a step when t has already
        // reached the sample time.
        while (t + 1e-9 < s.t) {
            kqtest::step(1, kDt / 4);
            t += kDt / 4;
        }
        EXPECT_EQ(arrow->isVisible(), s.shown) << "at " << s.t;
        // A step is 1/64 s, so a reading can be that much late. The arrow moves 8 in 0.15 s, which
        // makes at most 0.83 per step, inside the margin of 1.
        EXPECT_NEAR(arrow->getPositionY(), s.y, 1.0f) << "at " << s.t;
        // The earlier MoveBy would carry x on by 60 each second; a steady 150 shows that the tip
        // stopped it.
        EXPECT_FLOAT_EQ(arrow->getPositionX(), 150) << "at " << s.t;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(calledAt, Versus::kArrowTipSeconds, 2 * kDt / 4);

    Versus::playArrowTip(arrow, nullptr);  // no callback: it just ends
    kqtest::step(4 * kPerSecond, kDt);
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_EQ(arrow->getNumberOfRunningActions(), 0u);
    // Without an arrow the callback is not called either, so a caller that waits for it to go on
    // must pass a real node.
    Versus::playArrowTip(nullptr, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

}  // namespace
