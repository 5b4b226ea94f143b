/*
 * Puts FileUtils and UserDefault under load from four worker threads at once. Workers count wrong
 * answers in an atomic instead of asserting, and the main thread checks the count after joining
 * them. In the first test the workers read while the main thread keeps changing the set-up; in the
 * second they both write and read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// Adds nothing, so swapping it in changes the instance but not the expected answers.
class PlainDelegate : public FileUtils {};

}  // namespace

// Workers look files up and read them while the main thread changes the search paths,
// purges the cache and swaps the delegate: every answer is one of the valid ones.
TEST(FileUtilsThreads, LookupsDuringSearchPathChanges) {
    kqtest::TempDir dir;
    const std::string a = dir.file("a") + "/", b = dir.file("b") + "/";
    FileUtils::getInstance()->createDirectory(a);
    FileUtils::getInstance()->createDirectory(b);
    kqtest::writeFile(a + "x.txt", "a");
    kqtest::writeFile(b + "x.txt", "b");
    kqtest::writeFile(b + "y.txt", "only b");
    FileUtils::getInstance()->setSearchPaths({a, b});

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                // Fetched anew each round, yet the main thread may replace the delegate while this
                // pointer is still in use, so replaced instances must stay alive.
                FileUtils* fu = FileUtils::getInstance();
                std::string x = fu->fullPathForFilename("x.txt");
                if (x != a + "x.txt" && x != b + "x.txt") ++bad;
                // Both search orders include b, so this answer never depends on the timing.
                if (fu->getStringFromFile("y.txt") != "only b") ++bad;
                std::string s = fu->getStringFromFile("x.txt");
                if (s != "a" && s != "b") ++bad;
                if (!fu->isDirectoryExist(dir.path())) ++bad;
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        FileUtils* fu = FileUtils::getInstance();
        // Each case runs 60 times in the 300 rounds. The last round has i = 299, case 4, so no
        // delegate is left installed.
        switch (i % 5) {
            case 0: fu->setSearchPaths({b, a}); break;
            case 1: fu->setSearchPaths({a, b}); break;
            case 2: fu->purgeCachedEntries(); break;
            case 3: FileUtils::setDelegate(new PlainDelegate()); break;
            case 4: FileUtils::setDelegate(nullptr); break;
        }
    }
    stop = true;
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(UserDefaultThreads, ConcurrentSetsAndGetsKeepEachValue) {
    UserDefault::setStorePath(":memory:");
    UserDefault* ud = UserDefault::getInstance();
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            const std::string key = "key" + std::to_string(t);
            for (int i = 0; i < 500; ++i) {
                ud->setIntegerForKey(key.c_str(), i);
                // No other thread writes this key, so the value just set must come back.
                if (ud->getIntegerForKey(key.c_str(), -1) != i) ++bad;
                ud->setStringForKey("shared", key);
                // Any thread may have written last, but a whole value starts with "key".
                if (ud->getStringForKey("shared").compare(0, 3, "key") != 0) ++bad;
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(ud->getIntegerForKey("key3"), 499);
}
