// The resource descrambler: scrambled files read back plain through the file-utilities
// delegate, every other file reads unchanged, and the engine's own reader comes back when
// the descrambler is turned off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/decrypt/rh_decrypt_file_utils.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "support/test_support.h"

using namespace engine;
using kqtest::LogCapture;
using kqtest::TempDir;

namespace {

// Plainly not a real pass phrase.
const char* const kTestPhrase = "test-phrase-not-a-secret";

std::string markerText() {
    const auto& m = RHDecryptFileUtils::kMarker;
    return std::string(m.begin(), m.end());
}

// The scrambler, written out again from the format's description so that a slip in the
// reader's schedule or mask shows: RC4 key schedule as the table, byte i combined with
// table[(i + table[(i / 256) % 256]) % 256], then the marker.
std::string scramble(const std::string& plain, const std::string& phrase) {
    int table[256];
    for (int i = 0; i < 256; ++i) table[i] = i;
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + table[i] + static_cast<unsigned char>(phrase[i % phrase.size()])) % 256;
        std::swap(table[i], table[j]);
    }
    std::string out = plain;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ table[(i + table[(i / 256) % 256]) % 256]);
    return out + markerText();
}

// Bytes of every value, long enough to cross blocks of 256 and 65536 positions.
std::string samplePlain() {
    std::string s;
    for (size_t i = 0; i < 70000; ++i) s += static_cast<char>((i * 7 + i / 300) & 0xFF);
    return s;
}

Data dataOf(const std::string& s) { return Data(std::vector<uint8_t>(s.begin(), s.end())); }

class Descrambler : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setSearchPaths({dir.path() + "/"});
        kqtest::writeFile(dir.file("plain.txt"), "plain text\n");
        kqtest::writeFile(dir.file("scrambled.bin"), scramble(samplePlain(), kTestPhrase));
    }
    RHDecryptFileUtils* rh = RHDecryptFileUtils::getInstance();
    TempDir dir;
};

}  // namespace

TEST_F(Descrambler, ScrambledFilesReadBackPlainThroughTheDelegate) {
    rh->setDecryptEnabled(true, kTestPhrase);
    ASSERT_TRUE(rh->isDecryptEnabled());
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files, rh->getFileUtilsInstance());
    // The delegate took over the search paths: relative names still resolve.
    EXPECT_EQ(files->getStringFromFile("scrambled.bin"), samplePlain());
    EXPECT_EQ(files->getStringFromFile("plain.txt"), "plain text\n");
    EXPECT_EQ(files->getDataFromFile(dir.file("scrambled.bin")), dataOf(samplePlain()));
}

TEST_F(Descrambler, AStoredScrambledFileReadsAsItsPlainTwin) {
    // Made once by a separate script: pins the format on disk.
    rh->setDecryptEnabled(true, kTestPhrase);
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile(kqtest::fixture("decrypt/hello.json.scrambled")),
              kqtest::readFile(kqtest::fixture("decrypt/hello.json")));
    EXPECT_TRUE(files->getDataFromFile(kqtest::fixture("decrypt/marker-only.bin")).isNull());
    EXPECT_EQ(files->getStringFromFile(kqtest::fixture("decrypt/short.bin")),
              kqtest::readFile(kqtest::fixture("decrypt/short.bin")));
}

TEST_F(Descrambler, ScramblingHidesThePlainBytes) {
    std::string plain = samplePlain();
    std::string scrambled = scramble(plain, kTestPhrase);
    size_t same = 0;
    for (size_t i = 0; i < plain.size(); ++i) same += plain[i] == scrambled[i];
    // About one position in 256 keeps its byte by chance; none does by rule (not even the first).
    EXPECT_LT(same, plain.size() / 100);
    EXPECT_NE(plain[0], scrambled[0]);

    // Another phrase gives other bytes, so it reads the file as garbage.
    rh->setDecryptEnabled(true, "another-test-phrase");
    EXPECT_NE(FileUtils::getInstance()->getStringFromFile("scrambled.bin"), plain);
}

TEST_F(Descrambler, DataWithoutTheMarkerIsLeftAsItIs) {
    rh->setDecryptEnabled(true, kTestPhrase);
    const std::string marker = markerText();
    const std::vector<std::string> cases = {
        "",
        "a",
        "ab",
        marker.substr(0, 2),
        marker.substr(1, 2),
        "plain text",
        marker + "after",                       // the marker, but not at the end
        "text" + marker.substr(0, 2) + "x",     // almost the marker
        std::string("\x89PNG\r\n\x1a\n", 8),
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Data data = dataOf(c);
        rh->decryptData(data);
        EXPECT_EQ(data, dataOf(c));
    }
}

TEST_F(Descrambler, TheMarkerAloneGivesEmptyData) {
    rh->setDecryptEnabled(true, kTestPhrase);
    Data data = dataOf(markerText());
    rh->decryptData(data);
    EXPECT_TRUE(data.isNull());
    // One byte before it: that byte alone, descrambled.
    std::string one = scramble("Z", kTestPhrase);
    data = dataOf(one);
    rh->decryptData(data);
    EXPECT_EQ(data.toString(), "Z");
}

TEST_F(Descrambler, TurnedOffTheEngineReadsFilesDirectly) {
    FileUtils* plainReader = FileUtils::getInstance();
    rh->setDecryptEnabled(true, kTestPhrase);
    FileUtils::getInstance()->addSearchPath(dir.path() + "/sub/");
    rh->setDecryptEnabled(false, nullptr);
    EXPECT_FALSE(rh->isDecryptEnabled());
    FileUtils* files = FileUtils::getInstance();
    EXPECT_EQ(files, plainReader);
    EXPECT_EQ(files->getStringFromFile("scrambled.bin"), scramble(samplePlain(), kTestPhrase));
    // The paths set meanwhile came back with the engine's reader.
    EXPECT_EQ(files->getSearchPaths().size(), 2u);

    // On again: descrambles again.
    rh->setDecryptEnabled(true, kTestPhrase);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("scrambled.bin"), samplePlain());
}

TEST_F(Descrambler, AMissingPhraseIsRefusedAndThePhraseIsNeverLogged) {
    LogCapture log;
    for (const char* phrase : {static_cast<const char*>(nullptr), ""}) {
        rh->setDecryptEnabled(true, phrase);
        EXPECT_FALSE(rh->isDecryptEnabled());
        EXPECT_NE(FileUtils::getInstance(), rh->getFileUtilsInstance());
    }
    EXPECT_TRUE(log.contains("no pass phrase", "KQUtils"));

    rh->setDecryptEnabled(true, kTestPhrase);
    FileUtils::getInstance()->getDataFromFile("scrambled.bin");
    FileUtils::getInstance()->getDataFromFile("missing.bin");
    rh->setDecryptEnabled(false, kTestPhrase);
    for (const LogCapture::Line& line : log.lines()) EXPECT_EQ(line.message.find(kTestPhrase), std::string::npos);
}

TEST_F(Descrambler, NoFixtureOfOursEndsWithTheMarker) {
    // The assets the app reads are of these formats; none must be taken for scrambled.
    const std::string marker = markerText();
    size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kqtest::fixture(""))) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "decrypt") continue;
        std::string bytes = kqtest::readFile(entry.path().string());
        ++checked;
        EXPECT_FALSE(bytes.size() >= marker.size() && bytes.compare(bytes.size() - marker.size(), marker.size(), marker) == 0)
            << entry.path();
    }
    EXPECT_GT(checked, 0u);
}
