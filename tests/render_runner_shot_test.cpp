// The desktop runner's --shot writes a real PNG of the screen: the home scene after the splash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/image/image.h"
#include "support/gl_support.h"
#include "support/test_support.h"

using namespace engine;

TEST(RenderRunnerShot, ShotIsAPngOfTheDrawnScreen) {
    const std::string runner = std::string(KQ_BINARY_DIR) + "/desktop/kqplay-desktop";
    if (kqtest::readFile(runner).empty()) GTEST_SKIP() << "the runner is not built here";
    kqtest::TempDir dir;
    const std::string shot = dir.file("frame.png");
    const std::string command = "EGL_PLATFORM=surfaceless '" + runner + "' --seconds 3.3 --frame 160x90 --shot 3.2:'" +
                                shot + "' --shot 3.2:'" + dir.file("frame.bmp") + "' > '" + dir.file("out.txt") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << kqtest::readFile(dir.file("out.txt"));
    Image image;
    ASSERT_TRUE(image.initWithImageFile(shot, false)) << kqtest::readFile(dir.file("out.txt"));
    EXPECT_EQ(image.getFileType(), Image::Format::PNG);
    EXPECT_EQ(image.getWidth(), 160);
    EXPECT_EQ(image.getHeight(), 90);
    // After the splash's 3 s the home scene's start page shows: the sky of its picture
    // (scaled 1.5 about the centre) near the top, the balloon coming up near the bottom.
    auto at = [&](int x, int y) {
        const uint8_t* p = image.getData() + (y * 160 + x) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(kqtest::near(at(80, 10), Color4B(144, 194, 242, 255), 4));
    EXPECT_TRUE(kqtest::near(at(80, 80), Color4B(230, 80, 80, 255), 4));
    EXPECT_NE(kqtest::readFile(dir.file("out.txt")).find("must end in .png"), std::string::npos);
}
