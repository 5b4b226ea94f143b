/*
 * Builds WAV bytes in memory to check the header readers, then plays small files through the
 * static AudioEngine on a simulated clock. The byte helpers nest: fmt and chunk make the pieces,
 * riff wraps them, and wav gives a clip of a chosen length. The fixture writes such clips to a
 * temporary directory, makes it the search path and resets the engine before a test body runs. A
 * test then starts sounds, moves the clock by hand or through Director steps, and reads back
 * state, time, volume or log lines. Finish callbacks arrive with an update, not with the clock,
 * and the sound log survives an engine reset, so tests that read it clear it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/audio_file.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "support/test_support.h"

using namespace engine;
using State = AudioEngine::AudioState;

namespace {

// Low byte first, as RIFF stores its numbers: 44100 (0xAC44) becomes 44 AC. Bits above the
// sixteenth are dropped.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 8000 (0x1F40) becomes 40 1F 00 00.
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// Takes exactly four bytes of id, so shorter names need their trailing space, as in "fmt ". A
// claimed size goes into the header in place of the true one, which lets a case lie about its
// length; 0xFFFFFFFF stands for no claim and so cannot be claimed itself.
std::string chunk(const char* id, const std::string& body, uint32_t claimed = 0xFFFFFFFF) {
    std::string s(id, 4);
    put32(s, claimed == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : claimed);
    s += body;
    // Chunks start at even offsets. The pad byte is left out of the size field: "abc" is stored
    // with size 3 but takes four bytes.
    if (body.size() & 1) s += '\0';
    return s;
}
// Gives the 16-byte body of a format chunk. The frame size is in whole bytes: 2 channels of 16
// bits give 4, and at 44100 Hz a byte rate of 176400. With 4-bit mono the division gives 0, so
// frame size and byte rate are both 0 and no length can be worked out from them.
std::string fmt(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
    std::string f;
    unsigned align = channels * bits / 8;
    put16(f, tag);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * align);
    put16(f, align);
    put16(f, bits);
    return f;
}
// The size field covers "WAVE" and the chunks but not the eight bytes before it, hence the 4.
std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// 8 kHz mono 8-bit PCM of the given length.
std::string wav(double seconds) {
    // One byte per sample makes 8000 bytes a second, so 0.5 s is 4000 bytes. Unsigned 8-bit
    // samples rest at 0x80, which makes the clip silent.
    return riff(chunk("fmt ", fmt(1, 1, 8000, 8)) +
                chunk("data", std::string(static_cast<size_t>(seconds * 8000), '\x80')));
}

// Turns a rejected file into -1, so that the case table can hold lengths and rejections in one
// field.
double wavSeconds(const std::string& bytes) {
    AudioFileInfo info;
    if (!readWavInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &info)) return -1;
    return info.duration;
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time starts from zero in each test, which is what lets the sound log test expect exact
        // milliseconds.
        Clock::reset(0);
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        kqtest::writeFile(dir.file("half.wav"), wav(0.5));
        kqtest::writeFile(dir.file("two.wav"), wav(2.0));
        // Has the extension of a sound but no readable header, so it exists and plays while its
        // length has to come from elsewhere.
        kqtest::writeFile(dir.file("song.mp3"), "ID3 not a format the engine reads");
        // The engine is static, so sounds, the default length and per-file lengths from an earlier
        // test would otherwise carry over. Ids start again too: the first play after this is
        // expected to return 1.
        AudioEngine::end();
    }
    kqtest::TempDir dir;
};

}  // namespace

TEST(AudioFile, WavHeaders) {
    std::string pcm16 = fmt(1, 2, 44100, 16);
    // The lengths follow from the bytes. The LIST chunk holds 3 bytes and a pad, so a reader that
    // skipped just 3 would miss the data header. The overclaiming chunk counts for the 2000 bytes
    // present, 2000 / 8000 = 0.25 s. The fact chunk holds 0x1F40 = 8000 samples, 1 s at 8000 Hz,
    // whatever the 100 data bytes suggest. The cut at 30 bytes leaves 10 of the 16 format bytes
    // after 12 of RIFF header and 8 of chunk header.
    struct Case {
        const char* name;
        // Bodies that contain zero bytes are built with an explicit length, since a plain literal
        // would end at the first zero.
        std::string bytes;
        double seconds;  // -1: rejected
    } cases[] = {
        {"8-bit mono", wav(0.25), 0.25},
        {"16-bit stereo", riff(chunk("fmt ", pcm16) + chunk("data", std::string(44100 * 4, '\0'))), 1.0},
        {"odd chunk before data is padded",
         riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("LIST", "abc") + chunk("data", std::string(4000, 'x'))), 0.5},
        {"data claims more than the file holds",
         riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("data", std::string(2000, 'x'), 0x7FFFFFF0)), 0.25},
        {"compressed data counted by its fact chunk",
         riff(chunk("fmt ", fmt(0x11, 1, 8000, 4)) + chunk("fact", std::string("\x40\x1f\0\0", 4)) +
              chunk("data", std::string(100, 'x'))),
         1.0},
        {"no fmt chunk", riff(chunk("data", std::string(800, 'x'))), -1},
        {"no data chunk", riff(chunk("fmt ", fmt(1, 1, 8000, 8))), -1},
        {"zero sample rate", riff(chunk("fmt ", fmt(1, 1, 0, 8)) + chunk("data", "xx")), -1},
        {"short fmt chunk", riff(chunk("fmt ", std::string("\x01\x00\x01\x00", 4)) + chunk("data", "xx")), -1},
        {"cut inside the fmt chunk", riff(chunk("fmt ", fmt(1, 1, 8000, 8))).substr(0, 30), -1},
        {"not RIFF", "RIFX----WAVEfmt ", -1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(wavSeconds(c.bytes), c.seconds) << c.name;
}

TEST(AudioFile, OggAndSniffing) {
    std::string ogg = kqtest::readFile(kqtest::fixture("audio/tone_750ms.ogg"));
    // The pointer looks into the string passed in, so that string has to be a named variable that
    // outlives the read.
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    AudioFileInfo info = readAudioInfo(bytes(ogg), ogg.size());
    EXPECT_EQ(info.format, AudioFormat::OggVorbis);
    EXPECT_NEAR(info.duration, 0.75, 1e-6);
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.channels, 1);

    // The first 200 bytes are not enough to tell a length, and a negative duration is how the
    // reader reports that.
    std::string broken = ogg.substr(0, 200);
    EXPECT_LT(readAudioInfo(bytes(broken), broken.size()).duration, 0);
    // The right four opening letters alone must not pass for a stream with a length.
    std::string junk = "OggS and then nothing of the kind";
    EXPECT_LT(readAudioInfo(bytes(junk), junk.size()).duration, 0);
    EXPECT_EQ(readAudioInfo(nullptr, 0).format, AudioFormat::Unknown);
    std::string mp3 = "ID3\x03";
    EXPECT_EQ(readAudioInfo(bytes(mp3), mp3.size()).format, AudioFormat::Unknown);
}

TEST_F(AudioEngineTest, SoundFollowsTheClockAndEndsAfterItsDuration) {
    int a = AudioEngine::play2d("half.wav");
    int b = AudioEngine::play2d("two.wav", false, 0.5f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(b), 2.0f);

    int finishedId = 0;
    std::string finishedFile;
    // The callback writes to the two locals above through references, so it must not run after the
    // test returns.
    AudioEngine::setFinishCallback(a, [&](int id, const std::string& file) {
        finishedId = id;
        finishedFile = file;
    });
    Clock::advance(0.3);
    EXPECT_NEAR(AudioEngine::getCurrentTime(a), 0.3, 1e-6);
    // Paused time does not count: the clock moves a full second, twice the length of the clip, and
    // the position stays at 0.3.
    AudioEngine::pause(a);
    Clock::advance(1.0);
    EXPECT_EQ(AudioEngine::getState(a), State::PAUSED);
    EXPECT_NEAR(AudioEngine::getCurrentTime(a), 0.3, 1e-6);
    AudioEngine::resume(a);
    // 0.3 + 0.19 = 0.49 s is still inside the 0.5 s clip; the next 0.01 reaches the end exactly,
    // and reaching it is enough to finish.
    Clock::advance(0.19);
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    Clock::advance(0.01);
    // ERROR is also what an id reports once its sound is over, so here it means finished, not
    // failed.
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(finishedId, 0) << "finish callbacks wait for update";
    // An update of zero delivers what is pending without moving time.
    AudioEngine::update(0);
    EXPECT_EQ(finishedId, a);
    EXPECT_EQ(finishedFile, "half.wav");
    // Cleared so that a second delivery of the same ending would show.
    finishedId = 0;
    AudioEngine::update(0);
    EXPECT_EQ(finishedId, 0);

    // b has had 1.5 s; a stopped sound never calls back.
    EXPECT_NEAR(AudioEngine::getCurrentTime(b), 1.5, 1e-6);
    bool called = false;
    AudioEngine::setFinishCallback(b, [&](int, const std::string&) { called = true; });
    AudioEngine::stop(b);
    // This takes b past its 2 s (1.5 + 1.0), so a callback that had survived the stop would fire
    // in the update below.
    Clock::advance(1.0);
    AudioEngine::update(0);
    EXPECT_FALSE(called);
    EXPECT_EQ(AudioEngine::play2d("half.wav"), 3) << "ids are never reused";
}

TEST_F(AudioEngineTest, LoopingSoundWrapsAndSetLoopEndsIt) {
    int id = AudioEngine::play2d("half.wav", true);
    // Two full rounds of 0.5 s take 1.0 of the 1.2 s, which leaves the position at 0.2 in the
    // third.
    Clock::advance(1.2);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.2, 1e-6);
    EXPECT_TRUE(AudioEngine::isLoop(id));
    // The sound keeps its place and ends with the round it is in: 0.2 + 0.3 = 0.5.
    AudioEngine::setLoop(id, false);
    Clock::advance(0.3);
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
}

TEST_F(AudioEngineTest, MissingFilesAndDurationSources) {
    kqtest::LogCapture log;
    EXPECT_EQ(AudioEngine::play2d("nope.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("nope.wav", "engine"));
    EXPECT_EQ(AudioEngine::play2d(""), AudioEngine::INVALID_AUDIO_ID);
    // Starts as the opposite of the expected answer, so a callback that did not run would fail the
    // check. Reading it on the next line also requires preload to answer before it returns.
    bool ok = true;
    AudioEngine::preload("nope.wav", [&](bool success) { ok = success; });
    EXPECT_FALSE(ok);
    AudioEngine::preload("half.wav", [&](bool success) { ok = success; });
    EXPECT_TRUE(ok);

    // A file whose content tells no length takes the default in force when it plays.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(AudioEngine::play2d("song.mp3")), 1.0f);
    // Applies to later plays; the same file that just got 1 s now gets 3.
    AudioEngine::setDefaultDuration(3.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(AudioEngine::play2d("song.mp3")), 3.0f);
    // A per-file length wins over the header, by name or by full path.
    AudioEngine::setDurationForFile("half.wav", 4.0f);
    // Set by full path but played by bare name below, so both spellings must lead to the same
    // file.
    AudioEngine::setDurationForFile(dir.file("two.wav"), 0.25f);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(AudioEngine::play2d("half.wav")), 4.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(AudioEngine::play2d("two.wav")), 0.25f);
    // An id that was never handed out has no duration to report.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(99), AudioEngine::TIME_UNKNOWN);
}

// A sound file that cannot be played as it is gets one warning per name, however often it
// is played or preloaded; those that exist play for the default length.
TEST_F(AudioEngineTest, BrokenSoundFilesWarnOncePerName) {
    // The cut.wav row points into this string, so it must outlive the table.
    const std::string whole = wav(0.5);
    struct Case {
        const char* name;
        const char* bytes;  // null: no such file
        size_t size;
        const char* says;
    };
    const Case cases[] = {
        {"gone.wav", nullptr, 0, "sound file not found: gone.wav"},
        {"empty.wav", "", 0, "empty.wav is empty or cannot be read"},
        {"cut.wav", whole.data(), 20, "cut.wav is not WAV or Ogg Vorbis"},
        {"noise.ogg", "OggS\x01\x7f\x00\x13garbage", 16, "noise.ogg is not WAV or Ogg Vorbis"},
        {"song.mp3", nullptr, 0, "song.mp3 is not WAV or Ogg Vorbis"},  // written by SetUp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit size keeps the zero byte inside noise.ogg and cuts cut.wav to 20 bytes,
        // which ends it right after the header of its format chunk.
        if (c.bytes) kqtest::writeFile(dir.file(c.name), std::string(c.bytes, c.size));
        // A null pointer alone does not mean a missing file, since song.mp3 is already on disk.
        const bool exists = c.bytes || std::string(c.name) == "song.mp3";
        // A fresh capture for each row keeps the warnings of one name out of the count of the
        // next.
        kqtest::LogCapture log;
        for (int i = 0; i < 3; ++i) {
            const int id = AudioEngine::play2d(c.name);
            if (exists) {
                EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 1.0f);
            } else {
                EXPECT_EQ(id, AudioEngine::INVALID_AUDIO_ID);
            }
            // Emptying the cache makes the engine meet the file afresh, so the record of names
            // already warned about has to outlive the cache. Three plays and three preloads may
            // give one warning between them.
            AudioEngine::uncacheAll();
            AudioEngine::preload(c.name);
        }
        int warnings = 0;
        for (const auto& line : log.lines()) {
            if (line.level != LogLevel::Warn) continue;
            ++warnings;
            EXPECT_NE(line.message.find(c.says), std::string::npos) << line.message;
            EXPECT_EQ(line.tag, "engine");
        }
        EXPECT_EQ(warnings, 1);
    }
    // A sound that reads well says nothing.
    kqtest::LogCapture log;
    AudioEngine::play2d("half.wav");
    // Stricter than the loop above: a line of any level fails here, not just a warning.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioEngineTest, UncacheLeavesPlayingSoundsAlone) {
    int id = AudioEngine::play2d("two.wav");
    AudioEngine::uncache("two.wav");
    AudioEngine::uncacheAll();
    // Halfway through the 2 s clip, so it can have stopped only if dropping the cache stopped it.
    Clock::advance(1.0);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    // The next play reads the file again.
    kqtest::writeFile(dir.file("two.wav"), wav(0.5));
    // The new length differs from the old 2 s, so a stale cached value would show.
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(AudioEngine::play2d("two.wav")), 0.5f);
}

TEST_F(AudioEngineTest, GlobalFactorRawFlagAndExceptForms) {
    // The last argument marks the volume as raw, which keeps the global factor from scaling it.
    int music = AudioEngine::play2d("two.wav", true, 0.8f, nullptr, true);
    int a = AudioEngine::play2d("two.wav", false, 0.5f);
    // Sets the factor and applies it to playing sounds other than the one named: a goes to 0.5 *
    // 0.5 = 0.25.
    AudioEngine::setAllVolume(0.5f, music);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(music), 0.8f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(a), 0.25f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(a), 0.5f) << "own volume is before the factor";

    int b = AudioEngine::play2d("two.wav", false, 2.0f);  // clamped, then scaled
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(b), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(b), 0.5f);
    // Raw again, so 0.6 stays 0.6 where the factor would have made it 0.3.
    AudioEngine::setVolume(b, 0.6f, true);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(b), 0.6f);
    AudioEngine::setVolume(b, -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(b), 0.0f);

    AudioEngine::setAllVolumeValue(0.0f);  // only the factor: nothing playing changes
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(a), 0.25f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(AudioEngine::play2d("two.wav", false, 1.0f)), 0.0f);
    // The factor is clamped to 1 like a single volume, and the invalid id excludes no sound.
    AudioEngine::setAllVolume(7.0f, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_FLOAT_EQ(AudioEngine::getAllVolume(), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getEffectiveVolume(music), 0.8f);

    AudioEngine::pauseAllExcept(music);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(a), State::PAUSED);
    // Paused by hand first, so that being left out of the resume can be told from being resumed.
    AudioEngine::pause(music);
    AudioEngine::resumeAllExcept(music);
    EXPECT_EQ(AudioEngine::getState(music), State::PAUSED);
    EXPECT_EQ(AudioEngine::getState(a), State::PLAYING);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);

    AudioEngine::stopAllExcept(std::vector<int>{music, b});
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    // Music and b remain; the unnamed sound started under the zero factor went together with a.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);
    AudioEngine::stopAllExcept(music);
    EXPECT_EQ(AudioEngine::getState(b), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    // An empty list of exceptions spares nothing, and the invalid id further down means the same.
    AudioEngine::stopAllExcept(std::vector<int>{});
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
    AudioEngine::play2d("two.wav");
    AudioEngine::stopAllExcept(AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioEngineTest, DirectorStepsDeliverFinishCallbacks) {
    int calls = 0;
    int id = AudioEngine::play2d("half.wav");
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    // A step moves the clock and delivers callbacks in one go, so no separate update is needed:
    // 0.4 s is short of the 0.5 s clip, and the next 0.1 reaches its end.
    Director::getInstance()->step(0.4f);
    EXPECT_EQ(calls, 0);
    Director::getInstance()->step(0.1f);
    EXPECT_EQ(calls, 1) << "the frame that reaches the end delivers it";
    Director::getInstance()->step(0.1f);
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, SoundLogRecordsEveryStartOnTheClock) {
    clearSoundLog();
    Director* director = Director::getInstance();
    director->step(0.25f);
    // Read rather than assumed, since the frame total may include steps taken by earlier tests.
    const unsigned frame = director->getTotalFrames();
    // The log is expected to hold the clamped volume, 1.0, not the 1.5 asked for.
    int a = AudioEngine::play2d("half.wav", false, 1.5f);
    AudioEngine::play2d("missing.wav");  // nothing starts, nothing is logged
    director->step(0.5f);
    int b = -1;
    {
        SoundLogTag outer("Voice:hello");
        // Nested tags combine: the entry keeps the key of the outer one, while the music flag set
        // by the inner one still counts.
        SoundLogTag inner("hello", true);
        b = AudioEngine::play2d("two.wav", true, 0.4f);
    }
    int c = AudioEngine::play2d("song.mp3");  // the tags are gone with their scope
    std::vector<SoundLogEntry> log = soundLog();
    // Stops the test on a mismatch, because the loop below indexes want by the size of the log.
    ASSERT_EQ(log.size(), 3u);
    // Times are clock milliseconds at the start of the sound: 250 after the first step, 750 after
    // the further 0.5 s.
    struct Want {
        unsigned frame;
        int64_t ms;
        int id;
        const char* file;
        const char* key;
        bool loop;
        float volume;
        bool music;
    } want[] = {
        {frame, 250, a, "half.wav", "", false, 1.0f, false},
        {frame + 1, 750, b, "two.wav", "Voice:hello", true, 0.4f, true},
        {frame + 1, 750, c, "song.mp3", "", false, 1.0f, false},
    };
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].frame, want[i].frame) << i;
        EXPECT_EQ(log[i].ms, want[i].ms) << i;
        EXPECT_EQ(log[i].id, want[i].id) << i;
        EXPECT_EQ(log[i].file, want[i].file) << i;
        EXPECT_EQ(log[i].key, want[i].key) << i;
        EXPECT_EQ(log[i].loop, want[i].loop) << i;
        EXPECT_FLOAT_EQ(log[i].volume, want[i].volume) << i;
        EXPECT_EQ(log[i].music, want[i].music) << i;
    }
    AudioEngine::end();
    EXPECT_EQ(soundLog().size(), 3u) << "only clearSoundLog empties the log";
    clearSoundLog();
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(AudioEngineTest, SoundLogKeepsTheNewestEntries) {
    clearSoundLog();
    int last = -1;
    for (size_t i = 0; i < kSoundLogCapacity + 10; ++i) {
        last = AudioEngine::play2d("half.wav");
        // Stopped at once so that playing sounds do not pile up; a log entry records the start and
        // stays.
        AudioEngine::stop(last);
    }
    std::vector<SoundLogEntry> log = soundLog();
    ASSERT_EQ(log.size(), kSoundLogCapacity);
    EXPECT_EQ(log.back().id, last);
    // Ids run without gaps, so the ten oldest entries are the ones gone. Counting from 1, ids 1 to
    // 10 are dropped and 11 is in front.
    EXPECT_EQ(log.front().id, last - static_cast<int>(kSoundLogCapacity) + 1);
}
