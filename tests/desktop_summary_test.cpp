// The desktop runner's end-of-run summary: the host actions, then the sounds it started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

TEST(DesktopSummary, HostActionsThenTheSoundsStarted) {
    const std::string runner = std::string(KQ_BINARY_DIR) + "/desktop/kqplay-desktop";
    // An empty read is taken as a missing runner, so builds without the desktop target skip rather
    // than fail.
    if (kqtest::readFile(runner).empty()) GTEST_SKIP() << "the runner is not built here";
    kqtest::TempDir dir;
    const std::string out = dir.file("out.txt");
    // Eight seconds at 60 frames a second give the 480 frames looked for below. Both output
    // streams share one file, so a failed assertion can print everything the runner said.
    const std::string command = "EGL_PLATFORM=surfaceless '" + runner + "' --seconds 8 --script '" +
                                std::string(KQ_SOURCE_DIR) + "/desktop/sample_script.txt' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << kqtest::readFile(out);
    const std::string text = kqtest::readFile(out);
    const size_t ran = text.find("kqplay-desktop: ran 480 frames");
    const size_t action = text.find("kqplay-desktop: host action 14 (");
    // The sample road plays no sound yet: the stand-ins are silent.
    const size_t sounds = text.find("kqplay-desktop: 0 sounds started\n");
    // These come before the order checks because npos is the largest size_t and would pass as a
    // later position.
    ASSERT_NE(ran, std::string::npos) << text;
    ASSERT_NE(action, std::string::npos) << text;
    ASSERT_NE(sounds, std::string::npos) << text;
    EXPECT_LT(ran, action);
    EXPECT_LT(action, sounds);
    EXPECT_EQ(text.find("kqplay-desktop: sound at frame"), std::string::npos);
}
