// The descrambler switched on and off on the main thread while workers read a scrambled
// file, as the preloader's workers do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/decrypt/rh_decrypt_file_utils.h"
#include "engine/io/file_utils.h"
#include "support/test_support.h"

using namespace engine;

TEST(DescramblerThreads, ReadsDuringSwitchesSeeOneWholeTableOrNone) {
    const char* phrase = "test-phrase-not-a-secret";
    const std::string stored = kqtest::readFile(kqtest::fixture("decrypt/hello.json.scrambled"));
    const std::string plain = kqtest::readFile(kqtest::fixture("decrypt/hello.json"));
    // Read through the descrambler while it is off: the marker goes, the bytes stay.
    const std::string unmasked = stored.substr(0, stored.size() - RHDecryptFileUtils::kMarker.size());
    const std::string file = kqtest::fixture("decrypt/hello.json.scrambled");

    RHDecryptFileUtils* rh = RHDecryptFileUtils::getInstance();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                std::string got = FileUtils::getInstance()->getStringFromFile(file);
                if (got != plain && got != stored && got != unmasked) ++bad;
                ++reads;
            }
        });
    }
    // Both workers are reading before the switching starts.
    while (reads.load() < 2) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) rh->setDecryptEnabled(i % 2 == 0, phrase);
    stop = true;
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(bad.load(), 0);
}
