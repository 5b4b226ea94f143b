// The desktop runner's command line and script: a table over the parser (every number
// finite and in range, each refusal one line), the script file checks, and the runner
// itself playing each registered scene and the road home -> play stand-in -> home by name,
// with its end-of-run summary.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/loading/p_loader.h"
#include "desktop/script/runner_options.h"
#include "desktop/script/script.h"
#include "support/test_support.h"

using kqdesktop::Options;
using kqdesktop::Script;

namespace {

// Feeds the option and script parsers tables of good and bad input, then starts the built runner
// as a child process and judges its exit status and printed output. A table row with an empty
// error expects success; otherwise the reported error must match the row's text. The process tests
// go through runRunner, which redirects the output into a temporary directory and reads it back,
// and they skip when the runner binary reads as empty. The scene tests take their numbers from the
// loader's registry, so a newly registered scene gets a test without a change here.
bool parseArgs(std::vector<std::string> args, Options& o, std::string& error) {
    // The parser gets a normal argv, so the program name has to come first. It is inserted before
    // the pointers are taken, because the insertion may move the strings.
    args.insert(args.begin(), "kqplay-desktop");
    std::vector<char*> argv;
    // The pointers lead into this function's own copy of the strings, which must stay unchanged
    // until the parser returns.
    for (std::string& a : args) argv.push_back(&a[0]);
    return kqdesktop::parseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

std::string runnerPath() { return std::string(KQ_BINARY_DIR) + "/desktop/kqplay-desktop"; }

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the runner through the shell and waits for it. The argument text goes into the command
// unquoted, so a caller has to quote paths inside it. Both output streams land in out.txt, which
// the next run in the same directory overwrites.
RunResult runRunner(const kqtest::TempDir& dir, const std::string& args) {
    const std::string command = "EGL_PLATFORM=surfaceless '" + runnerPath() + "' " + args + " > '" +
                                dir.file("out.txt") + "' 2>&1";
    RunResult run;
    int raw = std::system(command.c_str());
    // The raw value is a wait status, not an exit code. A child that did not exit normally gives
    // -1, which none of the tests expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = kqtest::readFile(dir.file("out.txt"));
    return run;
}

}  // namespace

TEST(RunnerOptions, EveryNumberIsCheckedAndEachRefusalIsOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // "" when accepted
    };
    // The bad numbers are ones a plain conversion would let through: strtod accepts nan, inf and a
    // leading space, and 4294967297 is 2^32 + 1, which cut to 32 bits would pass as a width of 1.
    const Case cases[] = {
        {{"--seconds", "2.5", "--frame", "1024x768", "--scene", "7", "--seed", "-3", "--host-answer", "40=/tmp/x"}, ""},
        {{"--shot", "1.5:a.png", "--shot", "0.5:b.png"}, ""},
        {{"--seconds", "nan"}, "bad --seconds"},
        {{"--seconds", "inf"}, "bad --seconds"},
        {{"--seconds", "1e300"}, "bad --seconds"},
        {{"--seconds", "-1"}, "bad --seconds"},
        {{"--seconds", " 5"}, "bad --seconds"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--shot", "nan:a.png"}, "bad --shot"},
        {{"--shot", "2"}, "bad --shot"},
        {{"--shot", "2:"}, "bad --shot"},
        {{"--frame", "4294967297x768"}, "bad --frame"},
        {{"--frame", "0x768"}, "bad --frame"},
        {{"--frame", "16385x768"}, "bad --frame"},
        {{"--frame", "100.5x768"}, "bad --frame"},
        {{"--scene", "99999999999"}, "bad --scene"},
        {{"--scene", "-2"}, "bad --scene"},
        {{"--seed", "1e3"}, "bad --seed"},
        {{"--host-answer", "40"}, "bad --host-answer"},
        {{"--host-answer", "x=1"}, "bad --host-answer"},
        {{"--script", ""}, "bad --script"},
        {{"--bogus"}, "unknown argument: --bogus"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        const bool ok = parseArgs(c.args, o, error);
        EXPECT_EQ(ok, *c.error == '\0') << joined << "-> " << error;
        if (!ok) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test; the rest of the message is free.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << joined << "-> " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    Options o;
    std::string error;
    // The host answer splits at its first equals sign: 40 is the number and "/a=b", with the
    // second sign, is the answer.
    ASSERT_TRUE(parseArgs({"--frame", "1024x768", "--host-answer", "40=/a=b", "--shot", "1.5:a.png", "--shot",
                           "0.5:b.png", "--scene", "7"},
                          o, error));
    EXPECT_EQ(o.frameWidth, 1024);
    EXPECT_EQ(o.hostAnswers.at(40), "/a=b");
    EXPECT_EQ(o.scene, 7);
    ASSERT_EQ(o.shots.size(), 2u);
    // The shots were given as 1.5 then 0.5 seconds and come out ordered by time, so b.png is
    // first.
    EXPECT_EQ(o.shots[0].file, "b.png");
}

TEST(RunnerScript, LinesTimedAndByName) {
    struct Case {
        const char* text;
        const char* error;  // "" when accepted
    };
    // A line that starts with a time is an event; the others are steps by name. Again some numbers
    // would wrap into valid ones in 32 bits: 4294967302 is 2^32 + 6, the key 6, and 4294967316 is
    // 2^32 + 20, the scene 20. The row with a leading newline shows that blank lines count in the
    // reported line number.
    const Case cases[] = {
        {"1 touch began 0 10 20\n0.5 key 6 # back\n\n# a comment\n", ""},
        {"tap button_a\nhold panel/knob 1.5\ndrag tag:12 to 300,200 8\nkey back\nkey menu\nkey 4\n"
         "wait 0.5\nuntil star#2 visible 3\nuntil kid@box\nshot a.png\nscene 20\n",
         ""},
        {"nan key 6", "script line 1: bad time"},
        {"1e300 key 6", "script line 1: bad time"},
        {"-1 key 6", "script line 1: bad time"},
        {"1 key 4294967302", "script line 1: bad key code"},
        {"1 key -6", "script line 1: bad key code"},
        {"1 touch began 99999999999 1 1", "script line 1: bad touch id"},
        {"1 touch began 0 nan 1", "script line 1: bad touch position"},
        {"1 touch began 0 1e30 1", "script line 1: bad touch position"},
        {"1 touch pressed 0 1 1", "script line 1: unknown touch phase"},
        {"1 touch began 0 1", "script line 1: want 'T touch"},
        {"\nhold knob inf", "script line 2: bad seconds"},
        {"wait nan", "script line 1: bad seconds"},
        {"wait 1e300", "script line 1: bad seconds"},
        {"drag a b", "script line 1: unknown step"},
        {"drag a to b 0", "script line 1: bad frame count"},
        {"drag a to b 99999999999", "script line 1: bad frame count"},
        {"drag a to nan,1", "script line 1: bad target"},
        {"key home", "script line 1: bad key"},
        {"until a visible later", "script line 1: bad seconds"},
        {"until a 1 2", "script line 1: want 'until"},
        {"scene -1", "script line 1: bad scene number"},
        {"scene 4294967316", "script line 1: bad scene number"},
        {"jump a", "script line 1: unknown step"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        const bool ok = kqdesktop::parseScript(c.text, script, error);
        EXPECT_EQ(ok, *c.error == '\0') << c.text << " -> " << error;
        if (!ok) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        }
    }

    Script script;
    std::string error;
    ASSERT_TRUE(kqdesktop::parseScript("2 key 6\n1 touch began 3 10 20\ndrag a to 300,200\nuntil b visible\n", script, error));
    // The four lines split in two: the timed ones become events, the named ones become steps.
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[0].kind, kqdesktop::ScriptEvent::Kind::TouchBegan);  // sorted by time
    EXPECT_EQ(script.events[0].id, 3);
    ASSERT_EQ(script.steps.size(), 2u);
    // No frame count was written, so the default must be filled in.
    EXPECT_EQ(script.steps[0].frames, kqdesktop::kDefaultDragFrames);
    EXPECT_TRUE(script.steps[0].to.isPoint);
    // Two numbers with a comma are read as a point, not as a node's name.
    EXPECT_EQ(script.steps[0].to.point, engine::Vec2(300, 200));
    // A step keeps its line in the text, here 4 although it is the second step, so that a failure
    // can name it.
    EXPECT_EQ(script.steps[1].line, 4);
    EXPECT_TRUE(script.steps[1].visible);
    EXPECT_EQ(script.steps[1].seconds, kqdesktop::kDefaultUntilSeconds);
}

TEST(RunnerScript, AScriptFileIsARegularFileOfAtMostOneMegabyte) {
    kqtest::TempDir dir;
    kqtest::writeFile(dir.file("ok.txt"), "tap a\n");
    kqtest::writeFile(dir.file("big.txt"), std::string(kqdesktop::kMaxScriptBytes + 1, '#'));
    kqtest::writeFile(dir.file("limit.txt"), std::string(kqdesktop::kMaxScriptBytes, '#'));
    struct Case {
        std::string path;
        const char* error;
    };
    // The limit itself is accepted and one byte more is refused. /dev/zero never ends, so its type
    // has to be refused before any attempt to read it whole.
    for (const Case& c : {Case{dir.file("ok.txt"), ""}, Case{dir.file("limit.txt"), ""},
                          Case{dir.file("big.txt"), "is larger than 1 MB"}, Case{dir.path(), "is not a regular file"},
                          Case{"/dev/zero", "is not a regular file"}, Case{dir.file("none.txt"), "cannot read script"}}) {
        std::string text, error;
        const bool ok = kqdesktop::readScriptFile(c.path, text, error);
        EXPECT_EQ(ok, *c.error == '\0') << c.path << " -> " << error;
        if (!ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(RunnerRuns, RefusalsExitWith2AndOneLine) {
    // An empty read of the binary counts as not built, and the test is skipped, not failed.
    if (kqtest::readFile(runnerPath()).empty()) GTEST_SKIP() << "the runner is not built here";
    kqtest::TempDir dir;
    // The plain literals are wrapped in std::string because a braced list in a range loop needs
    // one element type.
    for (const std::string& args : {std::string("--script /dev/zero"), "--script '" + dir.path() + "'",
                                    std::string("--seconds nan"), std::string("--scene 4242")}) {
        RunResult run = runRunner(dir, args);
        EXPECT_EQ(run.status, 2) << args << ": " << run.out;
        // Position 0 means that nothing is printed before the refusal.
        EXPECT_EQ(run.out.find("kqplay-desktop: "), 0u) << run.out;
    }
}

// Each registered scene plays 10 s without an error line; the stand-ins are registered in
// the runner for numbers no scene took, as the shell's test scenes are here. One test per
// scene, so that CTest runs them side by side and a slow scene has a timeout of its own.
static std::vector<int> runnerSceneNumbers() {
    // A set, so that a number that is also in the registry appears once: two parameters with the
    // same number would give two tests the same name. It also keeps the numbers in order.
    std::set<int> numbers = {90, 91};
    for (const auto& entry : *PLoader::s_loaderMap) numbers.insert(entry.first);
    return {numbers.begin(), numbers.end()};
}

// Carries the scene number as the test parameter; it needs no set-up of its own.
class RunnerScene : public ::testing::TestWithParam<int> {};

TEST_P(RunnerScene, RunsTenSecondsWithoutAnError) {
    if (kqtest::readFile(runnerPath()).empty()) GTEST_SKIP() << "the runner is not built here";
    const int n = GetParam();
    kqtest::TempDir dir;
    RunResult run = runRunner(dir, "--scene " + std::to_string(n) + " --seconds 10 --seed 1");
    EXPECT_EQ(run.status, 0) << "scene " << n << ": " << run.out;
    std::istringstream lines(run.out);
    // Warnings count as well as errors: a line starting with either prefix fails the scene even
    // when the exit status is 0.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("E/", 0) != 0 && line.rfind("W/", 0) != 0) << "scene " << n << ": " << line;
}

// The numbers are read when the tests are listed, after every scene's record registered.
INSTANTIATE_TEST_SUITE_P(EachRegistered, RunnerScene, ::testing::ValuesIn(runnerSceneNumbers()),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(RunnerRuns, AScriptByNamePlaysTheRoadHomeToTheStandInAndBack) {
    if (kqtest::readFile(runnerPath()).empty()) GTEST_SKIP() << "the runner is not built here";
    kqtest::TempDir dir;
    // The home scene's start page, its balloon once the children have greeted, the play
    // stand-in and the back key home (the loading screen waits for the home's files).
    kqtest::writeFile(dir.file("road.txt"),
                      "until balloonSke visible 5\nwait 5\ntap balloonSke@box\nwait 6\nscene 90\nuntil play 5\n"
                      "drag play to 400,340 6\nkey back\nuntil headIcon visible 15\n");
    // The script's waits and time limits add up to at most 5 + 5 + 6 + 5 + 15 = 36 s, so 40 s
    // leaves room for the taps and the drag.
    RunResult run = runRunner(dir, "--seconds 40 --script '" + dir.file("road.txt") + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* said : {"play: touch 0 ended at (400.0, 340.0)", "play: back, going to scene 20"})
        EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
    EXPECT_EQ(run.out.find("the run ended before"), std::string::npos) << run.out;
    // The summary: the host actions, then the sounds started, the home scene's among them.
    const size_t action = run.out.find("kqplay-desktop: host action 14 (");
    const size_t sounds = run.out.find(" sounds started\n");
    // Both positions are asserted before they are compared: npos is the largest value, so a
    // missing sounds line would pass the comparison.
    ASSERT_NE(action, std::string::npos) << run.out;
    ASSERT_NE(sounds, std::string::npos) << run.out;
    EXPECT_LT(action, sounds);
    EXPECT_NE(run.out.find("key \"Homepage:004\""), std::string::npos) << run.out;

    kqtest::writeFile(dir.file("lost.txt"), "until balloonSke 5\ntap nowhere\n");
    run = runRunner(dir, "--seconds 12 --script '" + dir.file("lost.txt") + "'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("script line 2: tap nowhere: no node 'nowhere'; present: "), std::string::npos) << run.out;
}
