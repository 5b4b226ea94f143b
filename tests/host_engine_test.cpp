// The host bridge's engine side: the host registry and native entry, the UTF-16
// conversion of the JNI binding, and the scriptable desktop host on the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/host/desktop_host.h"
#include "engine/host/host.h"
#include "engine/host/utf16.h"
#include "engine/scene/director.h"
#include "support/test_support.h"

using namespace engine;

namespace {

using Callback = std::tuple<unsigned, int, std::string, int>;  // frame, value, text, action

// Records every callback with the frame in which it arrived.
class HostFrames : public ::testing::Test {
protected:
    // Installs the host before the receiver, so each test starts with a known host and with
    // callbacks going to this fixture. The lambda holds this, so it must not be called once the
    // fixture is gone.
    void SetUp() override {
        host = DesktopHost::install();
        Host::setReceiver([this](int value, const char* text, int action) {
            received.emplace_back(Director::getInstance()->getTotalFrames(), value, text, action);
        });
    }
    // Steps one frame at a time, because the reply delays in these tests are counted in frames; a
    // single step with a larger time would still be one frame.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->step(1.0f / 60);
    }
    unsigned frame() const { return Director::getInstance()->getTotalFrames(); }

    // Borrowed from install(); the fixture never deletes it.
    DesktopHost* host = nullptr;
    // Kept in order of arrival, which can differ from the order of sending.
    std::vector<Callback> received;
};

}  // namespace

TEST(HostRegistry, ChannelNamesSignaturesAndReceiver) {
    EXPECT_STREQ(hostMethodName(HostChannel::Void), "cpp_actionvoid");
    EXPECT_STREQ(hostMethodName(HostChannel::Callback), "cpp_actionvoid_callback");
    EXPECT_STREQ(hostMethodName(HostChannel::String), "cpp_action_retstring");
    // JNI looks a method up by name and descriptor together, so a change to either must be matched
    // on the Java side. Callback has one int more than Void: the value that travels beside the
    // action.
    EXPECT_STREQ(hostMethodSignature(HostChannel::Void), "(ILjava/lang/String;)V");
    EXPECT_STREQ(hostMethodSignature(HostChannel::Callback), "(IILjava/lang/String;)V");
    EXPECT_STREQ(hostMethodSignature(HostChannel::String), "(ILjava/lang/String;)Ljava/lang/String;");

    Host::uninstall();
    EXPECT_EQ(Host::current(), nullptr);
    DesktopHost* host = DesktopHost::install();
    EXPECT_EQ(Host::current(), host);

    // A null text reaches the receiver as ""; with no receiver a callback is only logged.
    std::vector<std::string> texts;
    Host::setReceiver([&](int, const char* text, int) { texts.push_back(text); });
    Host::nativeCallback(1, nullptr, 2);
    Host::nativeCallback(1, "x", 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "x"}));
    // Also drops the lambda that refers to the local texts, so no later callback can reach it
    // after the test ends.
    Host::setReceiver(nullptr);
    kqtest::LogCapture log;
    Host::nativeCallback(3, "lost", 4);
    EXPECT_TRUE(log.contains("no receiver", "engine"));
}

TEST(HostUtf16, RoundTripsAndMalformedInput) {
    struct Row {
        std::string utf8;
        std::u16string utf16;
    };
    // The row with the embedded NUL passes its length of 3; built from the bare literal, both
    // strings would end after "a" and the row would no longer test the NUL.
    const std::vector<Row> rows = {
        {"", u""},
        {"abc", u"abc"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"中文", u"中文"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(utf8ToUtf16(r.utf8), r.utf16) << r.utf8;
        EXPECT_EQ(utf16ToUtf8(r.utf16), r.utf8) << r.utf8;
    }
    // Each bad byte or lone surrogate becomes U+FFFD; what follows it survives.
    EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // E4 opens a three-byte sequence and B8 is a valid continuation, but the third byte is absent.
    // Each of the two bytes gets its own replacement, not one for the pair.
    EXPECT_EQ(utf8ToUtf16("\xE4\xB8"), u"\uFFFD\uFFFD");         // cut short
    // C0 AF would decode to 0x2F, a slash, which must be written as one byte.
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");         // overlong
    // These bytes would decode to U+D800, half of a surrogate pair and no character by itself.
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
    // The bits add up to 0x110000, one past the last code point.
    EXPECT_EQ(utf8ToUtf16("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"x\xD800y")), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    // A null pointer gives an empty string even with a non-zero length, so the length is not
    // trusted alone.
    EXPECT_EQ(utf8ToUtf16(nullptr, 5), u"");
}

TEST_F(HostFrames, RecordsEveryCallWithItsFrame) {
    step(3);
    unsigned f = frame();
    EXPECT_TRUE(host->callVoid(12, "banner"));
    host->setAnswer(33, "Android-x");
    EXPECT_EQ(host->callString(33, ""), std::optional<std::string>("Android-x"));
    // An action without an answer gives an empty string inside a filled optional. That differs
    // from std::nullopt, which the end of this test expects when the method itself is missing.
    EXPECT_EQ(host->callString(40, "q"), std::optional<std::string>(""));  // no answer set
    step();
    EXPECT_TRUE(host->callWithCallback(3, 9, "yes?"));

    std::vector<HostCall> calls = host->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].channel, HostChannel::Void);
    EXPECT_EQ(calls[0].text, "banner");
    EXPECT_EQ(calls[0].frame, f);
    EXPECT_EQ(calls[1].channel, HostChannel::String);
    EXPECT_EQ(calls[2].text, "q");
    EXPECT_EQ(calls[3].channel, HostChannel::Callback);
    EXPECT_EQ(calls[3].value, 9);
    // One step lies between this call and the first three, so its frame is one higher than f.
    EXPECT_EQ(calls[3].frame, f + 1);
    EXPECT_EQ(host->callsFor(33).size(), 1u);
    EXPECT_EQ(host->lastCall()->action, 3);
    host->clearCalls();
    EXPECT_TRUE(host->calls().empty());
    EXPECT_FALSE(host->lastCall().has_value());

    // A missing method sends nothing and leaves no record.
    host->setMethodMissing(HostChannel::String, true);
    host->setMethodMissing(HostChannel::Void, true);
    EXPECT_EQ(host->callString(33, ""), std::nullopt);
    EXPECT_FALSE(host->callVoid(1, "u"));
    EXPECT_TRUE(host->calls().empty());
}

// Four calls go out and two replies are queued: the script declines the negative value, and action
// 45 has neither reply nor script. Action 30 waits one frame and action 3 waits two, so the later
// call is answered first.
TEST_F(HostFrames, ScriptedCallbacksArriveBetweenFrames) {
    host->setCallbackReply(3, 1, "yes", 2);
    // The script sees the recorded call and builds the reply from it: value 5 with text "cam"
    // becomes 6 and "pic:cam", due after one frame. An empty optional means no reply at all.
    host->setCallbackScript(30, [](const HostCall& call) {
        if (call.value < 0) return std::optional<HostReply>();
        return std::optional<HostReply>(HostReply{call.value + 1, "pic:" + call.text, 1});
    });
    unsigned f = frame();
    host->callWithCallback(3, 0, "q");
    host->callWithCallback(30, 5, "cam");
    host->callWithCallback(30, -1, "declined");
    host->callWithCallback(45, 0, "unscripted");
    EXPECT_TRUE(received.empty());  // never inside the call
    EXPECT_EQ(host->pendingCallbacks(), 2u);
    step();
    step();
    // Delivered at the start of the step, before its frame is counted.
    std::vector<Callback> expected{{f, 6, "pic:cam", 30}, {f + 1, 1, "yes", 3}};
    // The first step delivers while the count is still f, the second while it is f + 1, although
    // two frames have been counted by now.
    EXPECT_EQ(received, expected);
    EXPECT_EQ(host->pendingCallbacks(), 0u);
}

// The delays are 1, 3 and 0 frames. With 0 the receiver runs inside sendCallback itself, so the
// callback sent last arrives first; the three steps then cover the other two.
TEST_F(HostFrames, UnpromptedCallbacksAndImmediateOnes) {
    host->sendCallback(0, 68, "", 1);
    host->sendCallback(7, 91, "", 3);
    host->sendCallback(15, 0, "", 0);  // at once
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::get<1>(received[0]), 15);
    step(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(std::get<3>(received[1]), 68);
    EXPECT_EQ(std::get<3>(received[2]), 91);

    // A receiver that calls the host again gets its scripted answer a frame later.
    received.clear();
    host->setCallbackReply(3, 2, "again", 1);
    Host::setReceiver([this](int value, const char* text, int action) {
        received.emplace_back(frame(), value, text, action);
        // Only action 91 asks again. The answer for action 3 comes through this same receiver, and
        // without the condition it would send a new request each time.
        if (action == 91) host->callWithCallback(3, 0, "from receiver");
    });
    host->sendCallback(1, 91, "", 1);
    step();
    // The reply requested during delivery is not handed out in the same step, even though its
    // delay is only one frame; it takes the next step.
    ASSERT_EQ(received.size(), 1u);
    step();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(std::get<2>(received[1]), "again");
}

// The receiver stays set and two steps run past the one-frame delay, so nothing arrives because
// the host that queued the callback is no longer installed.
TEST_F(HostFrames, ADroppedHostDeliversNothing) {
    host->sendCallback(1, 2, "late", 1);
    Host::uninstall();
    step(2);
    EXPECT_TRUE(received.empty());
}
