/*
 * Exercises a key-value settings store, backed by SQLite, through its process-wide instance: round
 * trips, conversions between types, and recovery from damaged, unwritable or full files and from a
 * killed writer. A test picks a file or memory with setStorePath and then takes the instance with
 * getInstance. Tests that build or overwrite a store file by hand first call destroyInstance, so
 * that the next getInstance opens what is on disk. Recovery is judged from three sides: the values
 * read back, the bytes left in the file or its moved-aside copy, and the log lines held by a
 * LogCapture created before the step under test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "engine/io/file_utils.h"
#include "engine/io/stored_value.h"
#include "engine/io/user_default.h"
#include "support/test_support.h"

using namespace engine;
using kqtest::LogCapture;
using kqtest::TempDir;

namespace {

// The path is chosen before the instance is taken, so that a first getInstance opens memory and
// not a file left selected by an earlier test. The caller does not own the returned pointer.
UserDefault* memoryStore() {
    UserDefault::setStorePath(":memory:");
    return UserDefault::getInstance();
}

// Writes one row the way another writer (or a damaged file) might have left it.
void writeRaw(const std::string& file, const char* key, int type, const char* value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", -1, &st, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds here because key
    // and value outlive the step and the finalize.
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, type);
    sqlite3_bind_text(st, 3, value, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    // The statement has to be finalized before the close, since sqlite3_close refuses a connection
    // that still has statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

// The values sit at the edges of each type, and the comparisons are exact, so a store that rounded
// 0.1f or 0.1 on the way through its stored form would fail.
TEST(UserDefault, EveryTypeReadsBackWhatWasSet) {
    UserDefault* ud = memoryStore();
    ASSERT_TRUE(ud->isInMemory());
    ud->setBoolForKey("b", true);
    ud->setIntegerForKey("imin", INT_MIN);
    ud->setIntegerForKey("imax", INT_MAX);
    ud->setFloatForKey("f", 0.1f);
    ud->setFloatForKey("fmax", FLT_MAX);
    ud->setFloatForKey("fnan", NAN);
    ud->setDoubleForKey("d", 0.1);
    ud->setDoubleForKey("dmin", DBL_MIN);
    ud->setDoubleForKey("dinf", -INFINITY);
    // The explicit length carries the string past its embedded zero byte; building it from the
    // literal alone would stop after "zero".
    const std::string bytes("zero\0byte \xe4\xb8\xad \xff", 14);
    ud->setStringForKey("s", bytes);
    ud->setStringForKey("empty", "");

    EXPECT_TRUE(ud->getBoolForKey("b"));
    EXPECT_EQ(ud->getIntegerForKey("imin"), INT_MIN);
    EXPECT_EQ(ud->getIntegerForKey("imax"), INT_MAX);
    EXPECT_EQ(ud->getFloatForKey("f"), 0.1f);
    EXPECT_EQ(ud->getFloatForKey("fmax"), FLT_MAX);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm it.
    EXPECT_TRUE(std::isnan(ud->getFloatForKey("fnan")));
    EXPECT_EQ(ud->getDoubleForKey("d"), 0.1);
    EXPECT_EQ(ud->getDoubleForKey("dmin"), DBL_MIN);
    EXPECT_EQ(ud->getDoubleForKey("dinf"), -INFINITY);
    EXPECT_EQ(ud->getStringForKey("s"), bytes);
    // The default "def" tells a stored empty string apart from an absent key, which would give
    // "def" back.
    EXPECT_EQ(ud->getStringForKey("empty", "def"), "");

    // A set replaces the value and its type.
    ud->setIntegerForKey("b", 5);
    EXPECT_EQ(ud->getIntegerForKey("b"), 5);
    ud->setStringForKey("b", "text");
    EXPECT_EQ(ud->getStringForKey("b"), "text");
}

// Each default differs from the value a plain zero-initialised result would have, so a getter that
// ignored its default argument would be caught. Deleting a key brings its default back, and
// deleting one that was never set is accepted.
TEST(UserDefault, AbsentKeysGiveTheirDefaults) {
    UserDefault* ud = memoryStore();
    EXPECT_TRUE(ud->getBoolForKey("isFirstRunAfterInstall2", true));
    EXPECT_EQ(ud->getIntegerForKey("LanguageType", -1), -1);
    EXPECT_EQ(ud->getFloatForKey("x", 2.5f), 2.5f);
    EXPECT_EQ(ud->getDoubleForKey("x", 3.5), 3.5);
    EXPECT_EQ(ud->getStringForKey("girlEquip", "0:0:0:0"), "0:0:0:0");

    ud->setIntegerForKey("npcLevel", 3);
    ud->deleteValueForKey("npcLevel");
    EXPECT_EQ(ud->getIntegerForKey("npcLevel", 1), 1);
    ud->deleteValueForKey("never-set");

    // A null key is reported and otherwise ignored: the set stores nothing that the following get
    // could find, so the get returns its default 7. The log check covers the three calls together,
    // not each one.
    LogCapture log;
    ud->setIntegerForKey(nullptr, 1);
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 7), 7);
    ud->deleteValueForKey(nullptr);
    EXPECT_TRUE(log.contains("null key", "engine"));
    // The second flush has nothing new to write and must be accepted as well.
    ud->flush();
    ud->flush();
}

// Each row stores a value through one setter and reads it through another type's getter. Text must
// be a number in full, without spaces around it and within int range. Fractions are cut toward
// zero, so -2.75 becomes -2, and a value with no int form, such as NaN or 1e300, gives the
// default.
TEST(UserDefault, GettersConvertAcrossStoredTypes) {
    UserDefault* ud = memoryStore();
    enum Getter { Bool, Int, Float, Double, String };
    struct Row {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They all write the key "k", so each row replaces the value and type left by the row
        // before it.
        void (*set)(UserDefault*);
        Getter getter;
        const char* expected;  // the result as text; null: the default, with a log line
    };
    const Row rows[] = {
        {[](UserDefault* u) { u->setStringForKey("k", "42"); }, Int, "42"},
        {[](UserDefault* u) { u->setStringForKey("k", "42"); }, Double, "42"},
        {[](UserDefault* u) { u->setStringForKey("k", "42"); }, Bool, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", "-0.5"); }, Float, "-0.5"},
        {[](UserDefault* u) { u->setStringForKey("k", "-0.5"); }, Int, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", "abc"); }, Int, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", " 7"); }, Int, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", "7 "); }, Int, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", "99999999999"); }, Int, nullptr},
        {[](UserDefault* u) { u->setStringForKey("k", "TRUE"); }, Bool, "1"},
        {[](UserDefault* u) { u->setStringForKey("k", "0"); }, Bool, "0"},
        {[](UserDefault* u) { u->setStringForKey("k", ""); }, Bool, nullptr},
        {[](UserDefault* u) { u->setIntegerForKey("k", 7); }, String, "7"},
        {[](UserDefault* u) { u->setIntegerForKey("k", 7); }, Bool, "1"},
        {[](UserDefault* u) { u->setIntegerForKey("k", 0); }, Bool, "0"},
        {[](UserDefault* u) { u->setIntegerForKey("k", -7); }, Double, "-7"},
        {[](UserDefault* u) { u->setFloatForKey("k", 2.75f); }, Int, "2"},
        {[](UserDefault* u) { u->setFloatForKey("k", -2.75f); }, Int, "-2"},
        {[](UserDefault* u) { u->setFloatForKey("k", 2.75f); }, String, "2.75"},
        {[](UserDefault* u) { u->setFloatForKey("k", NAN); }, Int, nullptr},
        {[](UserDefault* u) { u->setFloatForKey("k", NAN); }, Bool, nullptr},
        {[](UserDefault* u) { u->setDoubleForKey("k", 1e300); }, Int, nullptr},
        {[](UserDefault* u) { u->setDoubleForKey("k", 1e300); }, Float, "inf"},
        {[](UserDefault* u) { u->setDoubleForKey("k", 2147483647.9); }, Int, "2147483647"},
        {[](UserDefault* u) { u->setBoolForKey("k", true); }, Int, "1"},
        {[](UserDefault* u) { u->setBoolForKey("k", true); }, String, "true"},
        {[](UserDefault* u) { u->setBoolForKey("k", false); }, Double, "0"},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(i);
        r.set(ud);
        // Created after the set, so that only lines logged by the getter count.
        LogCapture log;
        std::string got;
        switch (r.getter) {
            // The default is true, so a "0" can come only from a real conversion. For an expected
            // "1" the result alone proves nothing, and the empty log is what shows that the
            // default was not used.
            case Bool: got = ud->getBoolForKey("k", true) ? "1" : "0"; break;
            case Int: got = std::to_string(ud->getIntegerForKey("k", -99)); break;
            case Float: got = stored::textOf(ud->getFloatForKey("k", -99.0f)); break;
            case Double: got = stored::textOf(ud->getDoubleForKey("k", -99.0)); break;
            case String: got = ud->getStringForKey("k", "-99"); break;
        }
        if (r.expected) {
            EXPECT_EQ(got, r.expected);
            EXPECT_TRUE(log.lines().empty());
        } else {
            // The rows without an expected text use only the Bool and Int getters, whose defaults
            // print as "1" and "-99".
            EXPECT_EQ(got, r.getter == Bool ? "1" : "-99");
            EXPECT_TRUE(log.contains("default used", "engine"));
        }
    }
}

// A bad row must spoil only its own key. Text that does not fit its recorded type is still
// readable as a string, whereas a row of the unknown type 99 gives the default even to the string
// getter.
TEST(UserDefault, WrongStoredValuesGiveTheDefault) {
    TempDir dir;
    const std::string file = dir.file("store.sqlite");
    UserDefault::setStorePath(file);
    UserDefault::getInstance()->setIntegerForKey("good", 1);  // creates the table
    // Closes the store before another connection writes to the file; the path stays selected, so
    // the getInstance below reopens the same file.
    UserDefault::destroyInstance();
    writeRaw(file, "npcExp", static_cast<int>(stored::Type::Integer), "abc");
    writeRaw(file, "unknown", 99, "5");
    writeRaw(file, "flag", static_cast<int>(stored::Type::Bool), "maybe");

    UserDefault* ud = UserDefault::getInstance();
    LogCapture log;
    EXPECT_EQ(ud->getIntegerForKey("npcExp", 0), 0);
    EXPECT_TRUE(log.contains("\"npcExp\"", "engine"));
    EXPECT_EQ(ud->getStringForKey("npcExp"), "abc");
    EXPECT_EQ(ud->getIntegerForKey("unknown", 3), 3);
    EXPECT_EQ(ud->getStringForKey("unknown", "def"), "def");
    EXPECT_FALSE(ud->getBoolForKey("flag", false));
    EXPECT_EQ(ud->getIntegerForKey("good"), 1);
}

// Checks the default location, which lies under the writable path set in FileUtils, and then that
// values outlive the instance. The pointer must be fetched again after destroyInstance, but it
// stays usable when setStorePath switches the open store.
TEST(UserDefault, ValuesSurviveAReopenOfTheSameFile) {
    TempDir dir;
    FileUtils::getInstance()->setWritablePath(dir.path());
    UserDefault::setStorePath("");
    EXPECT_EQ(UserDefault::getStorePath(), dir.path() + "/UserDefault.sqlite");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->isInMemory());
    ud->setStringForKey("boyEquip", "1:2:0:3");
    ud->setIntegerForKey("giftLevel", 4);
    ud->setBoolForKey("isEffectMute", true);
    ud->setDoubleForKey("d", -1.25);
    UserDefault::destroyInstance();
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(dir.path() + "/UserDefault.sqlite"));

    ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getStringForKey("boyEquip"), "1:2:0:3");
    EXPECT_EQ(ud->getIntegerForKey("giftLevel"), 4);
    EXPECT_TRUE(ud->getBoolForKey("isEffectMute"));
    EXPECT_EQ(ud->getDoubleForKey("d"), -1.25);

    // Switching the open store to memory and back.
    UserDefault::setStorePath(":memory:");
    EXPECT_TRUE(ud->isInMemory());
    EXPECT_EQ(ud->getIntegerForKey("giftLevel", -1), -1);
    ud->setIntegerForKey("giftLevel", 9);
    UserDefault::setStorePath(dir.path() + "/UserDefault.sqlite");
    // The 9 set in memory is not carried over to the file, which still holds the 4 written before
    // the switch.
    EXPECT_EQ(ud->getIntegerForKey("giftLevel"), 4);
}

// The two paths fail for different reasons: the first has no parent folder, the second is itself a
// folder. In both cases the store must remain usable and say in the log that it is in memory.
TEST(UserDefault, AStoreThatCannotOpenFallsBackToMemory) {
    TempDir dir;
    const std::string paths[] = {dir.file("no/such/folder/store.sqlite"), dir.path()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LogCapture log;
        UserDefault::setStorePath(path);
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_TRUE(ud->isInMemory());
        EXPECT_TRUE(log.contains("in-memory store", "engine"));
        ud->setIntegerForKey("k", 11);
        EXPECT_EQ(ud->getIntegerForKey("k"), 11);
        // Drops the fallback store, so the next path starts from a new instance.
        UserDefault::destroyInstance();
    }
}

namespace {

// Two log checks below spell this count out as "the 300 values", so changing it means changing
// those texts too.
constexpr int kStoredKeys = 300;
constexpr size_t kPage = 4096;  // SQLite's default page size

// The number makes each value unique, so a value returned for the wrong key is noticed, and the
// padding spreads the rows over enough pages to damage one alone. Value 7 is "value 7" followed by
// 60 letters v, 67 characters in all.
std::string storedValue(int i) { return "value " + std::to_string(i) + std::string(60, 'v'); }

// A store file with kStoredKeys values over several pages, closed: made by the store, and
// filled in one transaction (a set each would sync each).
void makeStore(const std::string& file) {
    UserDefault::setStorePath(file);
    ASSERT_FALSE(UserDefault::getInstance()->isInMemory());
    // The store has created the table by now and must let go of the file before the direct
    // inserts.
    UserDefault::destroyInstance();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < kStoredKeys; ++i) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO kv(key, type, value) VALUES(?1, 5, ?2)", -1, &st, nullptr),
                  SQLITE_OK);
        const std::string key = "k" + std::to_string(i), value = storedValue(i);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection to a WAL database moves its log into the main file, so tests
    // that read or overwrite the main file afterwards see every row there.
    sqlite3_close(db);
}

// Every stored value the open store gives is the one stored, or the default.
int valuesKept(UserDefault* ud) {
    int kept = 0;
    for (int i = 0; i < kStoredKeys; ++i) {
        const std::string got = ud->getStringForKey(("k" + std::to_string(i)).c_str(), "gone");
        if (got == "gone") continue;
        EXPECT_EQ(got, storedValue(i));
        ++kept;
    }
    return kept;
}

// These keys do not collide with "k0" to "k299", so the count from valuesKept is the same before
// and after this call.
void expectSetsReadBack(UserDefault* ud) {
    ud->setIntegerForKey("after", 42);
    ud->setStringForKey("note", "written after");
    EXPECT_EQ(ud->getIntegerForKey("after", -1), 42);
    EXPECT_EQ(ud->getStringForKey("note"), "written after");
}

// Runs body as an unprivileged user when the test runs as root, where file modes do not
// bind; the child's failures count. False when no such user can be taken on (or it cannot
// reach the folder).
bool runUnprivileged(const std::string& dir, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return true;
    }
    const uid_t nobody = 65534;
    if (chown(dir.c_str(), nobody, nobody) != 0) return false;
    // An SQLite connection must not be carried across a fork, so the instance is closed first and
    // the child opens its own.
    UserDefault::destroyInstance();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it. Exit code 77 is kept for "could not become that user", apart from 0 for a
        // pass and 1 for test failures.
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || access(dir.c_str(), W_OK) != 0) _exit(77);
        body();
        // The child's failures exist only in its own memory, so the exit code is how they reach
        // the parent. _exit skips destructors and exit handlers, which leaves the temporary folder
        // to the parent.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged run failed";
    return true;
}

}  // namespace

// A damaged file is moved aside with its bytes, and the store goes on in a fresh file
// with what could be read; no stored value comes back wrong.
TEST(UserDefault, ADamagedStoreIsMovedAsideForAFreshOne) {
    struct Case {
        const char* name;
        int page;  // the page overwritten with garbage, counted from 0; -1: the last one
        bool wholeFile;
    };
    const Case cases[] = {{"not a database", 0, true}, {"a page in the middle", 3, false}, {"the last page", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("UserDefault.sqlite");
        makeStore(file);
        std::string bytes = kqtest::readFile(file);
        // Guarantees that page 3 exists and that the last page is a different one.
        ASSERT_GE(bytes.size(), 6 * kPage);
        if (c.wholeFile) {
            bytes.assign(4096, 'x');
        } else {
            // With a file of 10 pages, -1 selects page 9, bytes 36864 to 40959; page 3 covers
            // bytes 12288 to 16383. The page number also seeds the generator, so the garbage is
            // the same on each run.
            const size_t page = c.page < 0 ? bytes.size() / kPage - 1 : static_cast<size_t>(c.page);
            std::mt19937 rng(static_cast<unsigned>(page));
            for (size_t i = page * kPage; i < (page + 1) * kPage; ++i) bytes[i] = static_cast<char>(rng());
        }
        kqtest::writeFile(file, bytes);

        LogCapture log;
        UserDefault::setStorePath(file);
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_FALSE(ud->isInMemory());
        EXPECT_TRUE(log.contains("is damaged; moved aside to " + file + ".damaged", "engine"));
        EXPECT_TRUE(kqtest::readFile(file + ".damaged") == bytes);
        const int kept = valuesKept(ud);
        // One page of garbage costs about the values on that page, not the whole store.
        if (c.wholeFile) {
            EXPECT_EQ(kept, 0);
        } else {
            // With 300 keys this asks for more than 200 survivors.
            EXPECT_GT(kept, kStoredKeys * 2 / 3);
        }
        expectSetsReadBack(ud);
        UserDefault::destroyInstance();

        // The fresh file is a sound store: it opens again with the sets made in it.
        log.clear();
        ud = UserDefault::getInstance();
        EXPECT_FALSE(ud->isInMemory());
        EXPECT_EQ(ud->getIntegerForKey("after", -1), 42);
        EXPECT_EQ(valuesKept(ud), kept);
        EXPECT_FALSE(log.contains("damaged"));
        UserDefault::destroyInstance();

        // A second damage finds the first aside file taken and keeps both.
        kqtest::writeFile(file, std::string(4096, 'y'));
        ud = UserDefault::getInstance();
        EXPECT_FALSE(ud->isInMemory());
        EXPECT_TRUE(kqtest::readFile(file + ".damaged") == bytes);
        EXPECT_TRUE(kqtest::readFile(file + ".damaged.2") == std::string(4096, 'y'));
        UserDefault::destroyInstance();
    }
}

// A file whose index disagrees with its table (found by the fuzzer) passes SQLite's quick
// check, and a set there does not read back: the store takes it as damaged.
TEST(UserDefault, AStoreWhoseIndexDisagreesWithItsTableIsDamaged) {
    TempDir dir;
    const std::string file = dir.file("UserDefault.sqlite");
    const std::string bytes = kqtest::readFile(kqtest::fixture("userdefault/index_mismatch.sqlite"));
    kqtest::writeFile(file, bytes);
    LogCapture log;
    UserDefault::setStorePath(file);
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->isInMemory());
    EXPECT_TRUE(log.contains("missing from index", "engine"));
    EXPECT_TRUE(kqtest::readFile(file + ".damaged") == bytes);
    ud->setStringForKey("text", "abc");
    EXPECT_EQ(ud->getStringForKey("text", "-"), "abc");
    UserDefault::destroyInstance();
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("text", "-"), "abc");
}

// A read-only store (left in WAL mode, as the store makes it) is read, then moved aside
// for a fresh file with all its values; in a folder that cannot be written the store goes
// on in memory with them, leaving the file as it was.
TEST(UserDefault, AReadOnlyStoreKeepsItsValuesAndTakesSets) {
    TempDir dir;
    // An ASSERT inside the body leaves only the lambda; in the forked case the failure is then
    // passed on through the child's exit code.
    const bool ran = runUnprivileged(dir.path(), [&] {
        const std::string file = dir.file("UserDefault.sqlite");
        makeStore(file);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        const std::string bytes = kqtest::readFile(file);
        // Byte 18 of an SQLite header is the write version, and 2 stands for WAL. This matters
        // because opening a WAL database normally needs companion files beside it, which a locked
        // folder does not allow.
        ASSERT_EQ(bytes[18], 2) << "WAL mode";
        {
            LogCapture log;
            UserDefault::setStorePath(file);
            UserDefault* ud = UserDefault::getInstance();
            EXPECT_FALSE(ud->isInMemory());
            EXPECT_TRUE(log.contains("cannot be written; moved aside to " + file + ".unwritable", "engine"));
            EXPECT_TRUE(kqtest::readFile(file + ".unwritable") == bytes);
            EXPECT_EQ(valuesKept(ud), kStoredKeys);
            expectSetsReadBack(ud);
            UserDefault::destroyInstance();
        }

        // Moving a file aside needs write permission on its folder, not on the file. The first
        // case had it; here the folder is locked too, so memory is the only place left for new
        // sets.
        const std::string folder = dir.file("locked");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string locked = folder + "/UserDefault.sqlite";
        // The store has to be built before the modes are taken away, and the file before its
        // folder.
        makeStore(locked);
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        const std::string lockedBytes = kqtest::readFile(locked);
        {
            LogCapture log;
            UserDefault::setStorePath(locked);
            UserDefault* ud = UserDefault::getInstance();
            EXPECT_TRUE(ud->isInMemory());
            EXPECT_TRUE(log.contains("using an in-memory store with the 300 values", "engine"));
            EXPECT_EQ(valuesKept(ud), kStoredKeys);
            expectSetsReadBack(ud);
            UserDefault::destroyInstance();
        }
        EXPECT_TRUE(kqtest::readFile(locked) == lockedBytes);
        // Gives write permission back so that the folder's contents can be removed.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    });
    if (!ran) GTEST_SKIP() << "running as root and no unprivileged user to run as: file modes do not bind";
}

// A set that fails on a store that opened well (here: the file may grow no further, as on
// a full disk) moves the store to memory with every value and is tried there again.
TEST(UserDefault, ASetThatFailsLaterIsTakenInMemory) {
    TempDir dir;
    const std::string file = dir.file("UserDefault.sqlite");
    makeStore(file);
    UserDefault::setStorePath(file);
    UserDefault* ud = UserDefault::getInstance();
    ASSERT_FALSE(ud->isInMemory());
    const std::string bytes = kqtest::readFile(file);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again, and the restore below would fail.
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    // At 256 KiB the value alone is four times the 64 KiB limit, so the set cannot succeed in the
    // file whatever its current size.
    const std::string big(256 * 1024, 'b');
    ud->setStringForKey("big", big);
    EXPECT_TRUE(ud->getStringForKey("big") == big);
    // The limit applies to the whole process, so it is lifted before other files are written. The
    // value has been read back by then, while the file was still unable to grow.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_TRUE(ud->isInMemory());
    EXPECT_TRUE(log.contains("failed a write; using an in-memory store with the 300 values", "engine"));
    // Counts the values present before the failed set; "big" is not among the keys looked up.
    EXPECT_EQ(valuesKept(ud), kStoredKeys);
    expectSetsReadBack(ud);
    UserDefault::destroyInstance();
    EXPECT_TRUE(kqtest::readFile(file) == bytes) << "left in place, as it was";
}

// A writer killed with SIGKILL at a seeded random moment loses none of the sets it
// had completed. The child reports each finished set through a pipe; the parent
// kills it once it has seen the chosen number of reports, while it is writing on.
TEST(UserDefault, KilledWriterLosesNoCompletedSet) {
    std::mt19937 rng(20161109);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string file = dir.file("durable.sqlite");
        const int target = std::uniform_int_distribution<int>(1, 120)(rng);
        // No connection may be open at the fork; parent and child each open their own.
        UserDefault::destroyInstance();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            UserDefault::setStorePath(file);
            UserDefault* ud = UserDefault::getInstance();
            // Runs until the kill. A number is sent only after its set has returned, so the
            // reports never run ahead of the store.
            for (int i = 0;; ++i) {
                ud->setIntegerForKey(("k" + std::to_string(i)).c_str(), i);
                if (write(fds[1], &i, sizeof(i)) != static_cast<ssize_t>(sizeof(i))) _exit(1);
            }
        }
        // The parent must drop its copy of the write end, or the read below would wait forever if
        // the child died early, instead of seeing the end of the pipe.
        close(fds[1]);
        int reported = 0;
        while (reported < target) {
            int i = -1;
            // Writes this small to a pipe are not split, so a short read means that the child has
            // gone.
            ssize_t n = read(fds[0], &i, sizeof(i));
            if (n != static_cast<ssize_t>(sizeof(i))) break;
            ASSERT_EQ(i, reported);
            ++reported;
        }
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really dead, so that its file locks are released before the
        // parent opens the store.
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(reported, target);

        UserDefault::setStorePath(file);
        UserDefault* ud = UserDefault::getInstance();
        ASSERT_FALSE(ud->isInMemory());
        // With a target of 40, the reports 0 to 39 have been read, so k0 to k39 must all be there,
        // while k40 to k89 may be absent or hold their own number.
        for (int i = 0; i < reported; ++i)
            ASSERT_EQ(ud->getIntegerForKey(("k" + std::to_string(i)).c_str(), -1), i) << "set " << i << " lost";
        // Sets the child began after its last report are either complete or absent.
        for (int i = reported; i < reported + 50; ++i) {
            int v = ud->getIntegerForKey(("k" + std::to_string(i)).c_str(), -1);
            EXPECT_TRUE(v == -1 || v == i);
        }
        UserDefault::destroyInstance();
    }
}
