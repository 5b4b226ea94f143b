/*
 * Exercises file lookup, reading and writing, then the Value type, property lists and the JSON
 * helpers. The file tests build a small folder tree on disk, point the shared FileUtils instance
 * at it and compare resolved paths and contents. The property list tests feed text or fixture
 * files through the same instance and compare the resulting Value trees, including a round trip
 * through a written file. Bad input is expected to give an empty or default result, in several
 * cases with a log line that a LogCapture must already be in place to see.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "engine/io/plist.h"
#include "support/test_support.h"

using namespace engine;
using kqtest::LogCapture;
using kqtest::TempDir;

namespace {

// The fatal assertion needs a function that returns void, so it can't stand in the SearchTree
// constructor. A failure leaves just this helper, and the caller goes on.
void makeDir(const std::string& path) { ASSERT_TRUE(FileUtils::getInstance()->createDirectory(path)) << path; }

// A folder tree with the same file name in several search folders.
struct SearchTree {
    TempDir dir;
    // Each ends with a slash, so tests can append a file name directly and compare the result with
    // what FileUtils returns.
    std::string a, b, c;
    SearchTree() {
        a = dir.file("a") + "/";
        b = dir.file("b") + "/";
        c = dir.file("c") + "/";
        // The folders must exist before the files below are written into them; b comes before
        // b/sub in the list.
        for (const std::string& d : {a, b, c, b + "sub/"}) makeDir(d);
        kqtest::writeFile(a + "x.txt", "from a");
        kqtest::writeFile(b + "x.txt", "from b");
        kqtest::writeFile(b + "y.txt", "only b");
        kqtest::writeFile(b + "sub/z.txt", "deep");
        kqtest::writeFile(c + "x.txt", "from c");
    }
};

}  // namespace

// --- File utilities --------------------------------------------------------------

TEST(FileUtils, SearchPathsAreTriedInOrder) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    // x.txt exists in both folders, so the first one wins; y.txt and sub/z.txt exist in b alone,
    // so the lookup has to fall through to the second folder.
    fu->setSearchPaths({t.a, t.b});
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), t.a + "x.txt");
    EXPECT_EQ(fu->fullPathForFilename("y.txt"), t.b + "y.txt");
    EXPECT_EQ(fu->fullPathForFilename("sub/z.txt"), t.b + "sub/z.txt");
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "from a");

    // A folder put in front wins at once: changing the search paths drops the cache.
    fu->addSearchPath(t.c, true);
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "from c");
    // Replacing the list also drops c, so x.txt now comes from b, the new first entry.
    fu->setSearchPaths({t.b, t.a});
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "from b");
    std::vector<std::string> expected{t.b, t.a};
    EXPECT_EQ(fu->getSearchPaths(), expected);
}

TEST(FileUtils, RelativeSearchPathsFollowTheResourceRoot) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    // Needs the shared instance in its start state: search paths left over from another test would
    // make this fail at once.
    ASSERT_EQ(fu->getSearchPaths().size(), 1u);  // the root alone at start
    fu->setDefaultResourceRootPath(t.dir.path());
    EXPECT_EQ(fu->getSearchPaths()[0], t.dir.path() + "/");
    // The name may contain folders: the root joined with a/x.txt gives the file in a.
    EXPECT_EQ(fu->fullPathForFilename("a/x.txt"), t.a + "x.txt");
    fu->addSearchPath("b", true);  // like a language folder put in front
    // The relative "b" is stored as a full path under the root, with a slash added.
    EXPECT_EQ(fu->getSearchPaths()[0], t.b);
    EXPECT_EQ(fu->getStringFromFile("x.txt"), "from b");
    // The root is still in the list behind b: b has no a/x.txt, so the lookup goes on to the root
    // and finds it.
    EXPECT_EQ(fu->getStringFromFile("a/x.txt"), "from a");
}

TEST(FileUtils, CachedLookupHoldsUntilPurged) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    fu->setSearchPaths({t.a, t.b});
    EXPECT_EQ(fu->fullPathForFilename("y.txt"), t.b + "y.txt");
    // By search order a should now win, but the earlier answer for y.txt is cached and the new
    // file was written without going through FileUtils.
    kqtest::writeFile(t.a + "y.txt", "now in a");
    EXPECT_EQ(fu->fullPathForFilename("y.txt"), t.b + "y.txt");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("y.txt"), t.a + "y.txt");
    // A file removed through the utilities leaves the cache with it.
    ASSERT_TRUE(fu->removeFile(t.a + "y.txt"));
    // No purge is needed this time. If the stale entry stayed, the lookup would still name the
    // deleted file in a.
    EXPECT_EQ(fu->fullPathForFilename("y.txt"), t.b + "y.txt");
}

TEST(FileUtils, MissingAndOddNamesGiveNothing) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    fu->setSearchPaths({t.a, t.b});
    // The third name holds a zero byte: cut there like a C string, it would wrongly match the
    // existing x.txt. Others are folders, a file name with a trailing slash, a climb out of the
    // tree, a 5000-character name and bytes that are not valid UTF-8.
    const std::string names[] = {
        "missing.txt", "", std::string("x.txt\0y", 7), "../../../../../../no/such/file", std::string(5000, 'n'),
        "/", "sub", t.b + "sub", "sub/", "x.txt/", "\xff\xfe", "/no/such/absolute/file",
    };
    for (const std::string& name : names) {
        // Cut to 40 characters so that the very long name doesn't flood a failure message.
        SCOPED_TRACE(name.substr(0, 40));
        EXPECT_EQ(fu->fullPathForFilename(name), "");
        EXPECT_FALSE(fu->isFileExist(name));
        EXPECT_TRUE(fu->getDataFromFile(name).isNull());
        EXPECT_EQ(fu->getStringFromFile(name), "");
        EXPECT_TRUE(fu->getValueMapFromFile(name).empty());
    }
    // "sub" was refused as a file above, yet the directory lookup finds it through the search
    // paths and returns it with a trailing slash.
    EXPECT_TRUE(fu->isDirectoryExist("sub"));
    EXPECT_EQ(fu->fullPathForDirectory("sub"), t.b + "sub/");
    EXPECT_FALSE(fu->isDirectoryExist("x.txt"));
    EXPECT_FALSE(fu->isDirectoryExist(""));
}

TEST(FileUtils, AbsolutePathsAreUsedAsTheyStand) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    // With no search folders a relative name has nowhere to resolve, while an absolute path
    // doesn't depend on the list.
    fu->setSearchPaths({});
    EXPECT_EQ(fu->fullPathForFilename("x.txt"), "");
    EXPECT_EQ(fu->fullPathForFilename(t.c + "x.txt"), t.c + "x.txt");
    EXPECT_EQ(fu->getStringFromFile(t.c + "x.txt"), "from c");
    EXPECT_TRUE(fu->isDirectoryExist(t.dir.path()));
}

TEST(FileUtils, WholeFileReadKeepsEveryByte) {
    TempDir dir;
    FileUtils* fu = FileUtils::getInstance();
    std::vector<uint8_t> bytes;
    // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, the sequence
    // runs through all 256 byte values, zero and line ends included, which a text-mode read or a C
    // string would damage.
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    ASSERT_TRUE(fu->writeDataToFile(Data(bytes), dir.file("blob.bin")));
    Data d = fu->getDataFromFile(dir.file("blob.bin"));
    EXPECT_EQ(d.bytes(), bytes);
    EXPECT_EQ(d.toString().size(), bytes.size());
    kqtest::writeFile(dir.file("empty.txt"), "");
    EXPECT_TRUE(fu->isFileExist(dir.file("empty.txt")));
    // An empty file reads as null data, just like a missing one, so isFileExist is what tells the
    // two apart.
    EXPECT_TRUE(fu->getDataFromFile(dir.file("empty.txt")).isNull());
}

TEST(FileUtils, WritableFolderWritesAndRemoves) {
    TempDir dir;
    FileUtils* fu = FileUtils::getInstance();
    // Neither save nor deeper exists yet; both must have been created by the time the path has
    // been set and read back.
    fu->setWritablePath(dir.file("save/deeper"));
    std::string w = fu->getWritablePath();
    EXPECT_EQ(w, dir.path() + "/save/deeper/");
    EXPECT_TRUE(fu->isDirectoryExist(w));

    EXPECT_TRUE(fu->writeStringToFile("first", w + "f.txt"));
    // The length 7 is passed because the literal holds a zero byte that would otherwise end the
    // string after "se". This second write must replace the first content, not append to it.
    EXPECT_TRUE(fu->writeStringToFile(std::string("se\0cond", 7), w + "f.txt"));
    EXPECT_EQ(fu->getStringFromFile(w + "f.txt"), std::string("se\0cond", 7));
    // Null data is a valid thing to write and leaves an empty file.
    EXPECT_TRUE(fu->writeDataToFile(Data(), w + "null.bin"));
    EXPECT_TRUE(fu->isFileExist(w + "null.bin"));
    // Only the written files are left: the temporary ones were renamed into place.
    std::vector<std::string> expected{w + "f.txt", w + "null.bin"};
    EXPECT_EQ(fu->listFiles(w), expected);

    // A write doesn't create missing parent folders, and it refuses a folder or an empty path as
    // its target.
    EXPECT_FALSE(fu->writeStringToFile("x", w + "no/such/folder/f.txt"));
    EXPECT_FALSE(fu->writeStringToFile("x", w));
    EXPECT_FALSE(fu->writeStringToFile("x", ""));
    EXPECT_TRUE(fu->removeFile(w + "f.txt"));
    // The second removal reports false because the file is already gone.
    EXPECT_FALSE(fu->removeFile(w + "f.txt"));
    EXPECT_FALSE(fu->isFileExist(w + "f.txt"));

    // Missing levels are created in one call, and asking for a folder that already exists, with or
    // without the slash, also counts as success.
    EXPECT_TRUE(fu->createDirectory(w + "pics/2017"));
    EXPECT_TRUE(fu->createDirectory(w + "pics/2017/"));
    EXPECT_TRUE(fu->isDirectoryExist(w + "pics/2017"));
    // null.bin is a regular file, so no folder can be made below it.
    EXPECT_FALSE(fu->createDirectory(w + "null.bin/inside"));
}

TEST(FileUtils, DefaultWritableFolderFollowsXdgThenHome) {
    TempDir dir;
    // The new FileUtils objects below are made after each change of the environment, so no path
    // settled earlier by another instance can hide the effect. XDG_DATA_HOME is used while set;
    // once it is unset, the path falls back to .local/share under HOME.
    setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
    EXPECT_EQ(FileUtils().getWritablePath(), dir.path() + "/xdg/kqplay/");
    EXPECT_TRUE(FileUtils().isDirectoryExist(dir.path() + "/xdg/kqplay"));
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(FileUtils().getWritablePath(), dir.path() + "/.local/share/kqplay/");
}

TEST(FileUtils, ListsFoldersSortedWithSlashes) {
    SearchTree t;
    FileUtils* fu = FileUtils::getInstance();
    fu->setSearchPaths({t.a, t.b});
    // Entries are full paths in name order, and the slash marks the folder. The listing stays at
    // one level, so sub/z.txt isn't in it.
    std::vector<std::string> expected{t.b + "sub/", t.b + "x.txt", t.b + "y.txt"};
    EXPECT_EQ(fu->listFiles(t.b), expected);
    std::vector<std::string> sub{t.b + "sub/z.txt"};
    // A relative folder is resolved through the search paths, here to the one in b.
    EXPECT_EQ(fu->listFiles("sub"), sub);
    EXPECT_TRUE(fu->listFiles("nowhere").empty());
    // A file given as the folder yields an empty list, the same as a folder that doesn't exist.
    EXPECT_TRUE(fu->listFiles(t.b + "x.txt").empty());
}

namespace {

// A delegate that undoes a byte-wise exclusive or, like a descrambling reader.
class XorFileUtils : public FileUtils {
public:
    // Overriding this one read is meant to be enough: the test below also expects
    // getStringFromFile and getValueMapFromFile to return data that has passed through here.
    Data getDataFromFile(const std::string& file) const override {
        Data d = FileUtils::getDataFromFile(file);
        for (uint8_t& b : d.bytes()) b ^= 0x5a;
        return d;
    }
};

// Exclusive or is its own inverse, so the same function produces scrambled text and predicts what
// the delegate returns for a plain file: 'k' is 0x6b, becomes 0x31, and 0x31 ^ 0x5a is 0x6b again.
std::string scrambled(const std::string& s) {
    std::string out = s;
    for (char& ch : out) ch = static_cast<char>(ch ^ 0x5a);
    return out;
}

}  // namespace

TEST(FileUtils, DelegateReplacesReadsAndKeepsTheSetUp) {
    SearchTree t;
    FileUtils* plain = FileUtils::getInstance();
    plain->setSearchPaths({t.a, t.b});
    plain->setWritablePath(t.dir.file("w"));
    // On disk this is not XML, so it parses only if the plist reader takes its bytes from the
    // delegate's override.
    kqtest::writeFile(t.b + "s.plist",
                      scrambled("<plist><dict><key>k</key><integer>5</integer></dict></plist>"));

    // Not deleted here: the test still reads through this pointer after the delegate has been
    // replaced.
    auto* delegate = new XorFileUtils();
    FileUtils::setDelegate(delegate);
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_EQ(fu, delegate);
    EXPECT_EQ(fu->getSearchPaths(), plain->getSearchPaths());
    EXPECT_EQ(fu->getWritablePath(), t.dir.path() + "/w/");
    // y.txt is stored plain, so the delegate's exclusive or turns it into the scrambled form.
    EXPECT_EQ(fu->getStringFromFile("y.txt"), scrambled("only b"));
    EXPECT_EQ(fu->getValueMapFromFile("s.plist").at("k").asInt(), 5);

    // Added through the delegate but checked on the plain instance below: the set-up must carry
    // over in both directions, or x.txt would come from a.
    fu->addSearchPath(t.c, true);
    FileUtils::setDelegate(nullptr);
    ASSERT_EQ(FileUtils::getInstance(), plain);
    EXPECT_EQ(plain->getStringFromFile("x.txt"), "from c");
    // The replaced delegate is kept alive for readers that still hold it.
    EXPECT_EQ(delegate->getStringFromFile("y.txt"), scrambled("only b"));
}

// --- Values and property lists ---------------------------------------------------

TEST(Value, ConversionTable) {
    // One value with the result expected from each of its four conversions.
    struct Row {
        Value v;
        int i;
        float f;
        bool b;
        std::string s;
    };
    // Numbers are cut towards zero (2.75 gives 2, -2.75 gives -2) and clamped when too large, so
    // 1e300 gives INT_MAX as an int and infinity as a float. Text is read for a leading number, so
    // "42abc" gives 42. As a bool, text is false when empty or for "0", "FALSE" and "no", while
    // "abc" is true although its int is 0. Lists and maps convert to zero, false and empty text.
    const Row rows[] = {
        {Value(), 0, 0.0f, false, ""},
        {Value(true), 1, 1.0f, true, "true"},
        {Value(false), 0, 0.0f, false, "false"},
        {Value(-7), -7, -7.0f, true, "-7"},
        {Value(2.75f), 2, 2.75f, true, "2.75"},
        {Value(-2.75), -2, -2.75f, true, "-2.75"},
        {Value(0.1), 0, 0.1f, true, "0.1"},
        {Value(1e300), INT_MAX, INFINITY, true, "1e+300"},
        {Value(std::nan("")), 0, NAN, true, "nan"},
        {Value("42abc"), 42, 42.0f, true, "42abc"},
        {Value("3.5"), 3, 3.5f, true, "3.5"},
        {Value("99999999999"), INT_MAX, 99999999999.0f, true, "99999999999"},
        {Value("abc"), 0, 0.0f, true, "abc"},
        {Value(""), 0, 0.0f, false, ""},
        {Value("0"), 0, 0.0f, false, "0"},
        {Value("FALSE"), 0, 0.0f, false, "FALSE"},
        {Value("no"), 0, 0.0f, false, "no"},
        {Value(ValueVector{Value(1)}), 0, 0.0f, false, ""},
        {Value(ValueMap{{"k", Value(1)}}), 0, 0.0f, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.s);
        EXPECT_EQ(r.v.asInt(), r.i);
        // NaN is unequal even to itself, so an equality check would fail on a correct result.
        if (std::isnan(r.f))
            EXPECT_TRUE(std::isnan(r.v.asFloat()));
        else
            EXPECT_EQ(r.v.asFloat(), r.f);
        EXPECT_EQ(r.v.asBool(), r.b);
        EXPECT_EQ(r.v.asString(), r.s);
    }
}

TEST(Value, CopiesAreDeepAndSelfAssignmentIsSafe) {
    Value tree(ValueMap{{"list", Value(ValueVector{Value(1), Value("two")})}});
    Value copy = tree;
    // Changes a list two levels down, so a copy that shared its inner containers would also grow
    // the list in tree.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    EXPECT_EQ(tree.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 3u);
    // Assigning a part of a value to the value itself.
    copy = copy.asValueMap().at("list");
    // The source lived inside the destination, so the assignment has to secure it before the old
    // map is destroyed.
    ASSERT_EQ(copy.getType(), Value::Type::VECTOR);
    EXPECT_EQ(copy.asValueVector()[1].asString(), "two");
    // The same overlap with a move: the element belongs to the very list that the assignment
    // replaces.
    copy = std::move(copy.asValueVector()[1]);
    EXPECT_EQ(copy.asString(), "two");
    // Asking a number for a map gives an empty map instead of failing.
    EXPECT_TRUE(Value(7).asValueMap().empty());
}

TEST(Plist, ReadsEveryValueType) {
    ValueMap m = FileUtils::getInstance()->getValueMapFromFile(kqtest::fixture("plist/types.plist"));
    struct Row {
        const char* key;
        Value expected;
    };
    // 4294967296 is 2^32, too large for a 32-bit int, so an integer element of that size is
    // expected as a double. Dates and data keep their text and are not converted.
    const Row rows[] = {
        {"string", Value(" two  spaces & an <entity> ")},
        {"empty", Value("")},
        {"integer", Value(7)},  // a repeated key: the later one wins
        {"big", Value(4294967296.0)},
        {"real", Value(2.5e-3)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"date", Value("2017-01-16T08:30:00Z")},
        {"data", Value("SGVsbG8sIHdvcmxk")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        ASSERT_EQ(m.count(r.key), 1u);
        EXPECT_EQ(m.at(r.key), r.expected);
    }
    const ValueVector& list = m.at("nested").asValueMap().at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Value(1));
    EXPECT_EQ(list[1].asValueMap().at("deep").asValueVector().at(0).asString(), "x");
    EXPECT_EQ(list[2], Value(ValueVector()));
    // The nine rows above plus "nested"; the repeated "integer" key counts once.
    EXPECT_EQ(m.size(), 10u);
}

TEST(Plist, ReadsParticleAndSpriteSheetFiles) {
    FileUtils* fu = FileUtils::getInstance();
    fu->setSearchPaths({kqtest::fixture("plist")});
    ValueMap p = fu->getValueMapFromFile("particle.plist");
    EXPECT_EQ(p.at("maxParticles").asInt(), 64);
    // A number is converted to float on request, so it is compared with a tolerance of a few units
    // in the last place.
    EXPECT_FLOAT_EQ(p.at("gravityy").asFloat(), -240.5f);
    EXPECT_EQ(p.at("duration").asFloat(), -1.0f);
    EXPECT_EQ(p.at("textureFileName").asString(), "star.png");
    EXPECT_EQ(p.at("blendFuncDestination").asInt(), 771);

    ValueMap s = fu->getValueMapFromFile("spritesheet.plist");
    const ValueMap& frames = s.at("frames").asValueMap();
    ASSERT_EQ(frames.size(), 2u);
    // The reader leaves the rectangle as text; splitting it into numbers is up to whoever uses the
    // frame.
    EXPECT_EQ(frames.at("hero_01.png").asValueMap().at("frame").asString(), "{{2,2},{64,48}}");
    EXPECT_FALSE(frames.at("hero_01.png").asValueMap().at("rotated").asBool());
    EXPECT_TRUE(frames.at("hero_02.png").asValueMap().at("rotated").asBool());
    EXPECT_EQ(s.at("metadata").asValueMap().at("format").asInt(), 2);

    // This file has an array at its root, which needs the vector call; a map call on an array root
    // gives an empty map.
    ValueVector path = fu->getValueVectorFromFile("path.plist");
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].asString(), "{50,60}|{70,80}|{90,100}");
    EXPECT_EQ(path[2].asDouble(), 1.5);
}

TEST(Plist, NonPlistsGiveEmptyResultsAndALogLine) {
    const std::string broken = kqtest::readFile(kqtest::fixture("plist/broken.plist"));
    // An unreadable fixture would turn this case into a repeat of the empty text and still pass.
    ASSERT_FALSE(broken.empty());
    // Besides plain non-XML these cover a wrong root element, an array where a map is asked for, a
    // dict without its plist wrapper, an empty plist, a missing closing tag, the binary form and a
    // long run of opening brackets.
    const std::string cases[] = {
        "",
        "hello, not xml",
        broken,
        "<?xml version=\"1.0\"?><html><dict><key>a</key><string>b</string></dict></html>",
        "<plist version=\"1.0\"><array><string>b</string></array></plist>",
        "<dict><key>a</key><string>b</string></dict>",
        "<plist version=\"1.0\"></plist>",
        "<plist><dict><key>a</key><string>b</string></dict>",
        std::string("bplist00\xd1\x01\x02\x00\x00", 13),
        std::string(300, '<'),
    };
    FileUtils* fu = FileUtils::getInstance();
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        // A new capture for each case, so that a line logged for an earlier text can't satisfy the
        // check for this one.
        LogCapture log;
        EXPECT_TRUE(fu->getValueMapFromData(text.data(), text.size()).empty());
        EXPECT_TRUE(log.contains("plist", "engine"));
    }
    LogCapture log;
    // A null pointer must be caught even though the length claims ten bytes.
    EXPECT_TRUE(fu->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(fu->getValueMapFromFile(kqtest::fixture("plist/broken.plist")).empty());
    // When the input came from a file, the log line has to name it.
    EXPECT_TRUE(log.contains("broken.plist", "engine"));
    EXPECT_TRUE(fu->getValueVectorFromFile(kqtest::fixture("plist/particle.plist")).empty());
}

TEST(Plist, OddStructureInsideIsSkippedWithALogLine) {
    // Text without a key is passed over, and "a" is dropped because another key follows where its
    // value should be. "c" goes with its unknown element. "d" keeps the leading 12, and "e"
    // becomes a real number although it is tagged as an integer.
    const std::string text =
        "<plist><dict>"
        "<string>no key</string>"
        "<key>a</key><key>b</key><integer>2</integer>"
        "<key>c</key><weird/>"
        "<key>d</key><integer>12abc</integer>"
        "<key>e</key><integer>1.5</integer>"
        "<key>f</key><array><integer>1</integer><blob/><real>x</real></array>"
        "<key>last</key>"
        "</dict></plist>";
    LogCapture log;
    ValueMap m = FileUtils::getInstance()->getValueMapFromData(text.data(), text.size());
    // What remains is b, d, e and f.
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m.at("b"), Value(2));
    EXPECT_EQ(m.at("d"), Value(12));
    EXPECT_EQ(m.at("e"), Value(1.5));
    // Inside the array the unknown element disappears without leaving a gap, while the unreadable
    // real stays as 0.0.
    ValueVector f{Value(1), Value(0.0)};
    EXPECT_EQ(m.at("f").asValueVector(), f);
    EXPECT_TRUE(log.contains("weird", "engine"));
    EXPECT_TRUE(log.contains("\"last\" has no value", "engine"));
}

TEST(Plist, WrittenFileReadsBackTheSameTree) {
    TempDir dir;
    ValueMap inner{{"deep", Value(ValueVector{Value("x"), Value(false), Value(ValueMap())})}};
    // Picked for what a writer can lose: characters that XML must escape, a newline and outer
    // spaces, an empty key, the smallest int, and empty containers inside others.
    ValueMap m{
        {"text", Value(" a & b < c > d \"e\" 'f'\nnext line ")},
        {"empty", Value("")},
        {"", Value("empty key")},
        {"int", Value(INT_MIN)},
        {"real", Value(0.1)},
        {"float", Value(0.1f)},
        {"yes", Value(true)},
        {"nested", Value(inner)},
        {"list", Value(ValueVector{Value(1), Value(2.5), Value(ValueVector())})},
        {"nothing", Value()},
    };
    FileUtils* fu = FileUtils::getInstance();
    ASSERT_TRUE(fu->writeValueMapToFile(m, dir.file("out.plist")));
    ValueMap back = fu->getValueMapFromFile(dir.file("out.plist"));
    // Floats come back as doubles of the same decimal; null has no plist form.
    m["float"] = Value(0.1);
    m.erase("nothing");
    // Compares whole trees, so a value that came back with another type or an extra key is meant
    // to show up here.
    EXPECT_EQ(back, m);

    ValueVector v{Value("a"), Value(3)};
    ASSERT_TRUE(fu->writeValueVectorToFile(v, dir.file("list.plist")));
    EXPECT_EQ(fu->getValueVectorFromFile(dir.file("list.plist")), v);
}

// --- JSON helpers ----------------------------------------------------------------

TEST(Json, KeyLookupIgnoresCaseAndTakesTheFirstMatch) {
    const std::string text = R"({"Name":"first","name":"second","NAME":3,"other":{"Inner":true}})";
    JsonDocument doc = JsonDocument::parse(text);
    ASSERT_FALSE(doc.isNull());
    // "name" also matches the second key letter for letter, but "Name" comes first in the document
    // and wins.
    EXPECT_EQ(jsonString(doc.root(), "name"), "first");
    EXPECT_EQ(jsonString(doc.root(), "NAME"), "first");
    EXPECT_TRUE(jsonBool(jsonItem(doc.root(), "OTHER"), "inner"));
    // Repeated keys stay in the tree in document order.
    ASSERT_EQ(jsonArraySize(doc.root()), 4);
    EXPECT_STREQ(jsonArrayAt(doc.root(), 0)->valuestring, "first");
    EXPECT_STREQ(jsonArrayAt(doc.root(), 1)->valuestring, "second");
    EXPECT_EQ(jsonArrayAt(doc.root(), 2)->valueint, 3);
    // Indexes run from 0 to 3; one past the end and a negative one both give null.
    EXPECT_EQ(jsonArrayAt(doc.root(), 4), nullptr);
    EXPECT_EQ(jsonArrayAt(doc.root(), -1), nullptr);
}

TEST(Json, BoolIsTrueOnlyForTheLiteralTrue) {
    JsonDocument doc = JsonDocument::parse(R"({"t":true,"f":false,"one":1,"s":"true","n":null,"o":{},"a":[true]})");
    ASSERT_FALSE(doc.isNull());
    struct Row {
        const char* key;
        bool def;
        bool expected;
    };
    // For keys that are present the default is the opposite of the expected result, so a getter
    // that wrongly fell back to it would fail. A present item that isn't the literal true gives
    // false; the default counts just for an absent key.
    const Row rows[] = {
        {"t", false, true},  {"f", true, false}, {"one", true, false}, {"s", true, false},
        {"n", true, false},  {"o", true, false}, {"a", true, false},   {"absent", true, true},
        {"absent", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(jsonBool(doc.root(), r.key, r.def), r.expected);
    }
}

TEST(Json, TypedGettersFallBackToTheirDefaults) {
    JsonDocument doc = JsonDocument::parse(R"({"i":2.9,"neg":-2.9,"huge":1e20,"s":"5","str":"text","arr":[1,2,3]})");
    const cJSON* r = doc.root();
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and 1e20 is clamped to
    // INT_MAX.
    EXPECT_EQ(jsonInt(r, "i"), 2);
    EXPECT_EQ(jsonInt(r, "neg"), -2);
    EXPECT_EQ(jsonInt(r, "huge"), INT_MAX);
    // The text "5" isn't converted to a number as Value would do; a type mismatch gives the
    // default.
    EXPECT_EQ(jsonInt(r, "s", -1), -1);
    EXPECT_EQ(jsonInt(r, "absent", 9), 9);
    EXPECT_FLOAT_EQ(jsonFloat(r, "i"), 2.9f);
    EXPECT_EQ(jsonFloat(r, "str", 1.5f), 1.5f);
    EXPECT_EQ(jsonDouble(r, "neg"), -2.9);
    EXPECT_EQ(jsonString(r, "str"), "text");
    EXPECT_EQ(jsonString(r, "i", "def"), "def");
    // This getter has no default to give, so callers must be ready for null.
    EXPECT_EQ(jsonCString(r, "absent"), nullptr);
    EXPECT_EQ(jsonArraySize(jsonItem(r, "arr")), 3);
    EXPECT_EQ(jsonArrayAt(jsonItem(r, "arr"), 2)->valueint, 3);
    EXPECT_EQ(jsonArraySize(jsonItem(r, "str")), 0);
    // Null items and non-objects give defaults, never a crash.
    EXPECT_EQ(jsonInt(nullptr, "i", 4), 4);
    // An array isn't searched by key, not even with text that looks like an index.
    EXPECT_EQ(jsonItem(jsonItem(r, "arr"), "0"), nullptr);
    EXPECT_EQ(jsonItem(r, nullptr), nullptr);
}

TEST(Json, ParseStaysInsideItsLength) {
    // No terminating zero byte: the parser must stop at the given length.
    const std::string full = R"({"a":1}trailing)";
    // Seven characters are exactly {"a":1}. The vector holds no byte beyond them, so a parser that
    // looked for a terminator would read outside its memory.
    std::vector<char> exact(full.begin(), full.begin() + 7);
    JsonDocument doc = JsonDocument::parse(exact.data(), exact.size());
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(jsonInt(doc.root(), "a"), 1);
    // Bytes after the first value are ignored.
    EXPECT_FALSE(JsonDocument::parse(full).isNull());

    LogCapture log;
    // Five bytes end right after the colon. The value does follow in the buffer, but the given
    // length must hide it.
    EXPECT_TRUE(JsonDocument::parse(full.data(), 5).isNull());
    EXPECT_TRUE(JsonDocument::parse("", 0).isNull());
    EXPECT_TRUE(JsonDocument::parse(nullptr, 3).isNull());
    EXPECT_TRUE(JsonDocument::parse("{\"a\":").isNull());
    EXPECT_TRUE(log.contains("not JSON", "engine"));

    // Ownership goes from raw to held, then to moved, and release hands it back to the test. The
    // tree must therefore be deleted here exactly once, and held must be null after the move or it
    // would be freed twice.
    cJSON* raw = jsonParse("[1]", 3);
    JsonDocument held(raw);
    JsonDocument moved = std::move(held);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(moved.root(), raw);
    cJSON_Delete(moved.release());
    EXPECT_TRUE(moved.isNull());
}
