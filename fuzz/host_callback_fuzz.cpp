// Feeds the host bridge's native entry and every reader of host answers arbitrary
// (value, action, text) triples, written "value|action|text" (see tests/fixtures/host/).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/common/common.h"
#include "app/host/kq_host_answer.h"
#include "engine/base/log.h"
#include "engine/host/desktop_host.h"
#include "engine/host/utf16.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "app/host/kq_utils_host.h"

namespace {

struct Triple {
    int value = 0;
    int action = 0;
    std::string text;
};

// "value|action|text"; without the bars the whole input is the text.
Triple parse(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    Triple t;
    size_t first = input.find('|');
    size_t second = first == std::string::npos ? std::string::npos : input.find('|', first + 1);
    if (second == std::string::npos) {
        t.text = input;
        return t;
    }
    t.value = static_cast<int>(std::strtol(input.substr(0, first).c_str(), nullptr, 10));
    t.action = static_cast<int>(std::strtol(input.substr(first + 1, second - first - 1).c_str(), nullptr, 10));
    t.text = input.substr(second + 1);
    return t;
}

engine::DesktopHost* setUp() {
    engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
    engine::UserDefault::setStorePath(":memory:");
    return engine::DesktopHost::install();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::DesktopHost* host = setUp();
    Triple t = parse(data, size);
    // Ending the engine is the host's right, but it would end the run here.
    if (t.action == 16) t.action = 17;

    // Every string answer the library reads, given the fuzzed text.
    for (int action : {32, 33, 36, 40, 57, 64, 78, 79, 80, 93, 102, 104}) host->setAnswer(action, t.text);
    engine::Size size2 = KQUtils::getAdsSize('5');
    engine::Size common = Common::getAdsSize();
    volatile bool sink = size2.width == common.width;
    sink = KQUtils::backPressed() || KQUtils::isMoreGameEnabled() || KQUtils::isAdsVisible() ||
           KQUtils::isAdsReallyVisible() || KQUtils::isNetworkAvailable() || KQUtils::isWifiNetworkAvailable() ||
           KQUtils::isOfferwallReady() || KQUtils::isLowPerformanceDevice() || KQUtils::isSmallScreen();
    volatile int64_t uptime = KQUtils::getSystemUptime() + KQHostAnswer::readInteger(t.text);
    engine::Size pair;
    sink = KQHostAnswer::readBracedPair(t.text, pair);
    (void)sink;
    (void)uptime;

    // The native entry, with a pending callback waiting for this action, then a frame so
    // the delivery and the delayed events run.
    KQUtils::callaction_void_callback(t.action, t.value, t.text.c_str(), [](int, const char* text) {
        volatile size_t n = std::strlen(text);
        (void)n;
    });
    KQUtils::onNativeCallback(t.value, t.text.c_str(), t.action);
    KQUtils::onNativeCallback(t.value, nullptr, t.action);
    engine::Director::getInstance()->step(0.2f);

    // The JNI binding's conversions.
    std::string back = engine::utf16ToUtf8(engine::utf8ToUtf16(t.text));
    if (back.size() > t.text.size() * 3) std::abort();

    host->clearCalls();
    return 0;
}
