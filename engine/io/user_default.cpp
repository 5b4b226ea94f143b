/*
 * Keeps typed values under string keys in one SQLite table and carries on when the database fails.
 * Setters turn a value into type code and text and run the upsert; getters select the row and let
 * the stored converters produce the wanted type. Opening checks the file first, and a failed open,
 * read or write goes to replaceLocked, which saves the readable rows and moves on to a fresh file
 * or to memory. One mutex guards the instance pointer and the path, and _mutex guards the
 * connection and its statements; where both are needed, the instance mutex is taken first. Methods
 * ending in Locked expect _mutex to be held.
 */
#include "engine/io/user_default.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/stored_value.h"

namespace engine {
namespace {

// SQLite's own name for a private in-memory database. Its content is gone once the connection
// closes.
const char* const kMemory = ":memory:";

// Guards both instance() and storePath(). As a local static it is built on first use, so it also
// works during the start-up of other static objects.
std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
UserDefault*& instance() {
    static UserDefault* p = nullptr;
    return p;
}
// Kept outside the instance, so a path can be set before the first getInstance and outlasts
// destroyInstance.
std::string& storePath() {
    static std::string path;
    return path;
}

// Reads storePath(), so instanceMutex must be held. getInstance already holds it when it runs the
// constructor.
std::string resolvedPath() {
    const std::string& path = storePath();
    if (!path.empty()) return path;
    return FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite";
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    logf(LogLevel::Warn, "engine", "UserDefault: %s failed: %s", sql, error ? error : sqlite3_errmsg(db));
    // The message is allocated by SQLite and has to go back through sqlite3_free, which accepts
    // null.
    sqlite3_free(error);
    return false;
}

// The journal mode the database ended up in ("wal", "memory", "delete"...), "" on error.
std::string journalMode(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        if (text) mode = reinterpret_cast<const char*>(text);
    } else {
        logf(LogLevel::Warn, "engine", "UserDefault: %s failed: %s", sql, sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return mode;
}

// "ok", or the first problem SQLite's integrity check finds; "" when it cannot run at all.
// The full check, not the quick one: an index that disagrees with its table passes the
// quick check, and a set there would not read back.
std::string integrityCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string verdict;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "no answer";
    }
    sqlite3_finalize(st);
    return verdict;
}

// Adds every row of the store's table that can be read to rows, in rowid order; past a
// part that cannot be read it probes ever farther ahead for rows that can. False when
// not a single row could be read, and no end of the table reached either.
bool readRows(sqlite3* db, std::vector<UserDefault::Row>* rows) {
    sqlite3_stmt* st = nullptr;
    // The lower bound on rowid lets the same statement start again beyond a place that failed.
    if (!db || sqlite3_prepare_v2(db, "SELECT rowid, key, type, value FROM kv WHERE rowid > ?1 ORDER BY rowid", -1,
                                  &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool done = false;
    sqlite3_int64 after = 0;  // the store's own rows count from 1
    sqlite3_int64 skip = 0;
    // A pass ends at the end of the table or at an error. After an error the start moves ahead by
    // 1, then by 2, 4, 8 while nothing is found, and by 1 again after a success. With row 10 read
    // last, the next passes ask for rowids above 11, 13, 17 and 25. The limit of 256 passes bounds
    // the work on a badly damaged file.
    for (int failures = 0; failures < 256 && !done; ++failures) {
        sqlite3_bind_int64(st, 1, after);
        bool progressed = false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // A damaged page may give rows out of order: only rows past the last one count.
            const sqlite3_int64 rowid = sqlite3_column_int64(st, 0);
            if (rowid <= after) continue;
            // Moves on before the content is examined, so a row rejected below still counts as
            // progress and is not visited again.
            after = rowid;
            progressed = true;
            // This also leaves out the blob key of the test write in tryOpenLocked, should one
            // have stayed behind.
            if (sqlite3_column_type(st, 1) != SQLITE_TEXT) continue;
            const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const size_t keySize = static_cast<size_t>(sqlite3_column_bytes(st, 1));
            if (!key || std::strlen(key) != keySize) continue;  // keys are C strings
            // The text is fetched before its size, because fetching may convert the value and the
            // size must be that of the converted bytes.
            const char* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            const size_t valueSize = static_cast<size_t>(sqlite3_column_bytes(st, 3));
            rows->push_back({key, sqlite3_column_int(st, 2), value ? std::string(value, valueSize) : std::string()});
        }
        sqlite3_reset(st);
        done = rc == SQLITE_DONE;
        skip = progressed || skip == 0 ? 1 : skip * 2;
        // Stops before the addition below could overflow the signed rowid.
        if (after > std::numeric_limits<sqlite3_int64>::max() - skip) break;
        after += skip;
    }
    sqlite3_finalize(st);
    return done || !rows->empty();
}

// A path as the path part of a file: URI (percent-escaping what the URI would read otherwise).
std::string uriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        // The slash stays as it is, so "My Saves/a?.db" becomes "My%20Saves/a%3F.db". The unsigned
        // char keeps UTF-8 bytes to two hex digits: 0xC3 gives "%C3".
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as a taken name and is not
    // overwritten by a rename.
    return lstat(path.c_str(), &st) == 0;
}

// Renames a store file that failed its check to a free name "<path><suffix>[.n]", with
// its journal files, so that its values can still be recovered. The new name, or "" when
// it stays where it is.
std::string moveAside(const std::string& path, const char* suffix) {
    struct stat st {};
    // Directories, links and missing files stay where they are; only a regular file is moved.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    const char* const journals[] = {"-wal", "-shm", "-journal"};
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = path + suffix + (n > 1 ? "." + std::to_string(n) : std::string());
        // The journal names must be free as well. A leftover "-wal" under the new name would
        // otherwise be paired with the moved file, or be replaced by the rename.
        if (exists(aside) || exists(aside + "-wal") || exists(aside + "-shm") || exists(aside + "-journal")) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            logf(LogLevel::Warn, "engine", "UserDefault: cannot move %s aside: %s", path.c_str(), std::strerror(errno));
            return "";
        }
        // A fresh store must never take up the old one's journal.
        std::vector<std::string> moved{""};
        // moved records what has been renamed so far, beginning with the main file, so a failure
        // part way can be undone.
        for (const char* journal : journals) {
            if (!exists(path + journal)) continue;
            if (std::rename((path + journal).c_str(), (aside + journal).c_str()) != 0) {
                logf(LogLevel::Warn, "engine", "UserDefault: cannot move %s%s aside: %s", path.c_str(), journal,
                     std::strerror(errno));
                // Undone in reverse order, which brings the main file back last.
                for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                    std::rename((aside + *it).c_str(), (path + *it).c_str());
                return "";
            }
            moved.emplace_back(journal);
        }
        return aside;
    }
    logf(LogLevel::Warn, "engine", "UserDefault: no free name to move %s aside", path.c_str());
    return "";
}

}  // namespace

// The mutex is held while the constructor opens the store, so other threads wait and get a fully
// opened instance.
UserDefault* UserDefault::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (!instance()) instance() = new UserDefault();
    return instance();
}

// Pointers from earlier getInstance calls dangle after this. The next getInstance opens the
// configured path again.
void UserDefault::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    delete instance();
    instance() = nullptr;
}

// Without an instance this only records the path. With one it switches at once, and values of the
// old store are not carried over.
void UserDefault::setStorePath(const std::string& file) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    storePath() = file;
    if (UserDefault* ud = instance()) {
        std::lock_guard<std::mutex> own(ud->_mutex);
        // Must come before the open, which overwrites _db and the statement pointers and would
        // leak the old ones.
        ud->closeLocked();
        ud->openLocked(resolvedPath());
    }
}

// Gives the configured path even while the values live in memory; isInMemory tells the difference.
std::string UserDefault::getStorePath() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return resolvedPath();
}

UserDefault::UserDefault() {
    std::lock_guard<std::mutex> own(_mutex);
    openLocked(resolvedPath());
}

UserDefault::~UserDefault() {
    std::lock_guard<std::mutex> own(_mutex);
    closeLocked();
}

UserDefault::Check UserDefault::checkOf(int sqliteCode) {
    // The low byte of an extended code is its primary code: 779 (a corrupt index) gives 11,
    // SQLITE_CORRUPT. A busy database, a full disk and I/O errors fall to Unusable, for which
    // replaceLocked leaves the file in place.
    switch (sqliteCode & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Check::Damaged;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: return Check::Unwritable;
        default: return Check::Unusable;
    }
}

void UserDefault::openLocked(const std::string& path) {
    // _path keeps naming the file even if an in-memory store takes over, because replaceLocked
    // calls tryOpenLocked directly.
    _path = path;
    const Check check = tryOpenLocked(path);
    if (check == Check::Sound) return;
    replaceLocked(check, check == Check::Damaged      ? "is damaged"
                         : check == Check::Unwritable ? "cannot be written"
                                                      : "cannot be opened");
}

// Expects nothing to be open. On failure it leaves the connection open on purpose, so that
// replaceLocked can still read rows through it; the caller then has to call closeLocked.
UserDefault::Check UserDefault::tryOpenLocked(const std::string& path) {
    _inMemory = path == kMemory;
    // NOMUTEX turns off SQLite's locking within the connection, so _mutex alone keeps threads
    // apart.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        logf(LogLevel::Warn, "engine", "UserDefault: open %s: %s", path.c_str(),
             _db ? sqlite3_errmsg(_db) : "out of memory");
        return checkOf(rc);
    }
    // Waits up to two seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(_db, 2000);
    auto failed = [this, &path](const char* step) {
        // The code has to be read right after the failing step, before another SQLite call
        // replaces it.
        const int code = sqlite3_extended_errcode(_db);
        logf(LogLevel::Warn, "engine", "UserDefault: %s: %s: %s", path.c_str(), step, sqlite3_errmsg(_db));
        return checkOf(code);
    };
    if (!_inMemory) {
        // Until the file has passed, nothing is written to it, not even at close.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const std::string verdict = integrityCheck(_db);
        if (verdict.empty()) return failed("integrity check");
        if (verdict != "ok") {
            logf(LogLevel::Warn, "engine", "UserDefault: %s: integrity check: %s", path.c_str(), verdict.c_str());
            return Check::Damaged;
        }
        // SQLite falls back to read-only access when the file is write-protected, without failing
        // the open.
        if (sqlite3_db_readonly(_db, "main") == 1) {
            logf(LogLevel::Warn, "engine", "UserDefault: %s opens read-only", path.c_str());
            return Check::Unwritable;
        }
        // WAL: one sync per commit instead of several, and readers never block the writer.
        std::string mode = journalMode(_db, "PRAGMA journal_mode=WAL");
        if (mode.empty()) return failed("journal mode");
        if (mode != "wal")
            logf(LogLevel::Info, "engine", "UserDefault: %s keeps journal mode %s", path.c_str(), mode.c_str());
        // With FULL the log is synced at each commit, which is why flush has nothing left to do.
        if (!exec(_db, "PRAGMA synchronous=FULL")) return failed("synchronous");
    }
    // An existing table is kept whatever its columns. If they do not match, the test write or the
    // prepare step fails.
    if (!exec(_db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                   "value TEXT NOT NULL)"))
        return failed("create table");
    if (!_inMemory) {
        // A test write that commits, under a blob key that no caller's text key can equal.
        if (sqlite3_exec(_db,
                         "BEGIN IMMEDIATE; INSERT OR REPLACE INTO kv(key, type, value) VALUES(x'00', 0, ''); "
                         "DELETE FROM kv WHERE key = x'00'; COMMIT",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Classified before the ROLLBACK, which would overwrite the connection's error code.
            const Check check = failed("test write");
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return check;
        }
    }
    // Comes after the table exists, since preparing a statement looks up its table and columns.
    if (!prepareLocked()) return failed("prepare");
    // The file has passed, so closing may again merge the write-ahead log into it.
    if (!_inMemory) sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Check::Sound;
}

bool UserDefault::prepareLocked() {
    const char* sql[] = {"SELECT type, value FROM kv WHERE key = ?1",
                         "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", "DELETE FROM kv WHERE key = ?1"};
    sqlite3_stmt** statements[] = {&_select, &_upsert, &_delete};
    // On a failure the statements prepared so far stay set, and closeLocked finalizes them.
    for (int i = 0; i < 3; ++i)
        if (sqlite3_prepare_v2(_db, sql[i], -1, statements[i], nullptr) != SQLITE_OK) return false;
    return true;
}

// Tries a fresh file first, then memory, then goes on with no store. The rows are read before
// anything is closed, since the connection that failed may be the only way to reach them.
void UserDefault::replaceLocked(Check check, const char* why) {
    const std::vector<Row> rows = readableRowsLocked();
    // Nothing more is written to the file that failed, not even at close.
    if (_db) sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    closeLocked();
    // An Unusable result may come from a passing state such as a lock or a full disk, so the file
    // is not moved for it. An in-memory store has no file to move.
    if (!_inMemory && check != Check::Unusable) {
        const std::string aside = moveAside(_path, check == Check::Damaged ? ".damaged" : ".unwritable");
        if (!aside.empty()) {
            if (tryOpenLocked(_path) == Check::Sound && storeRowsLocked(rows)) {
                logf(LogLevel::Warn, "engine",
                     "UserDefault: the store %s %s; moved aside to %s, going on in a fresh store with the %zu values "
                     "that could be read",
                     _path.c_str(), why, aside.c_str(), rows.size());
                return;
            }
            // Releases the fresh store that did not work out before _db is overwritten by the
            // in-memory open.
            closeLocked();
        }
    }
    logf(LogLevel::Warn, "engine",
         "UserDefault: the store %s %s; using an in-memory store with the %zu values that could be read",
         _path.c_str(), why, rows.size());
    if (tryOpenLocked(kMemory) != Check::Sound || !storeRowsLocked(rows)) {
        // Leaves the statement pointers null. Reads and writes test for that and give up at once,
        // without trying to replace the store again.
        closeLocked();
        logf(LogLevel::Error, "engine", "UserDefault: no store at all; every get gives its default");
    }
}

std::vector<UserDefault::Row> UserDefault::readableRowsLocked() {
    std::vector<Row> rows;
    // False from readRows means rows is still empty, so the second read below cannot add
    // duplicates.
    if (readRows(_db, &rows) || _inMemory) return rows;
    // A store in WAL mode cannot be read where its folder takes no index file: read the
    // file as it stands.
    sqlite3* db = nullptr;
    // immutable=1 makes SQLite skip locking and the write-ahead log, so changes that exist only in
    // the "-wal" file are not seen here.
    const std::string uri = "file:" + uriPath(_path) + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
        readRows(db, &rows);
    sqlite3_close_v2(db);
    return rows;
}

// One transaction keeps the copy all or nothing, and costs one sync instead of one for each row.
bool UserDefault::storeRowsLocked(const std::vector<Row>& rows) {
    if (rows.empty()) return true;
    if (!exec(_db, "BEGIN")) return false;
    for (const Row& row : rows) {
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so the row must stay
        // unchanged until the bindings are cleared.
        sqlite3_bind_text64(_upsert, 1, row.key.data(), row.key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(_upsert, 2, row.type);
        sqlite3_bind_text64(_upsert, 3, row.value.data(), row.value.size(), SQLITE_STATIC, SQLITE_UTF8);
        const int rc = sqlite3_step(_upsert);
        sqlite3_reset(_upsert);
        sqlite3_clear_bindings(_upsert);
        if (rc != SQLITE_DONE) {
            logf(LogLevel::Warn, "engine", "UserDefault: keeping \"%s\": %s", row.key.c_str(), sqlite3_errstr(rc));
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return exec(_db, "COMMIT");
}

// Statements are finalized first, because sqlite3_close_v2 keeps the connection alive while any
// remain. Null pointers are accepted, so this also works after a failed open or when called twice.
void UserDefault::closeLocked() {
    sqlite3_finalize(_select);
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    _select = _upsert = _delete = nullptr;
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// The answer can change between calls, since a failed read or write may move the values into
// memory.
bool UserDefault::isInMemory() const {
    std::lock_guard<std::mutex> own(_mutex);
    return _inMemory;
}

// Returns false both for a missing key and for a store that cannot be read. A first error replaces
// the store and repeats the lookup there; a second one gives up.
bool UserDefault::readLocked(const char* key, int* type, std::string* text) {
    for (int attempt = 0;; ++attempt) {
        // Tested on each round, because replaceLocked may have left no statement at all.
        if (!key || !_select) return false;
        sqlite3_bind_text(_select, 1, key, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(_select);
        if (rc == SQLITE_ROW) {
            *type = sqlite3_column_int(_select, 0);
            const unsigned char* bytes = sqlite3_column_text(_select, 1);
            // The size is taken from SQLite, so a string with zero bytes inside comes back whole.
            int size = sqlite3_column_bytes(_select, 1);
            text->assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(size) : 0);
        } else if (rc != SQLITE_DONE) {
            logf(LogLevel::Warn, "engine", "UserDefault: reading \"%s\": %s", key, sqlite3_errmsg(_db));
        }
        // Ends the read, so no lock is held between calls, and allows the next bind. The bindings
        // are cleared because they point at the caller's key.
        sqlite3_reset(_select);
        sqlite3_clear_bindings(_select);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc == SQLITE_ROW;
        // A store that cannot give back what it took is left like one that cannot take it.
        if (attempt > 0) return false;
        replaceLocked(checkOf(rc), "failed a read");
    }
}

// Takes the address of the statement member, because replaceLocked finalizes the old statement and
// prepares a new one; the second round must use that one and bind it afresh.
bool UserDefault::runWriteLocked(sqlite3_stmt** statement, const char* key,
                                 const std::function<void(sqlite3_stmt*)>& bind, const char* what) {
    for (int attempt = 0;; ++attempt) {
        sqlite3_stmt* st = *statement;
        if (!st) return false;
        bind(st);
        // Outside an explicit transaction this step also commits, so SQLITE_DONE means the change
        // is in the store.
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE)
            logf(LogLevel::Warn, "engine", "UserDefault: %s \"%s\": %s", what, key, sqlite3_errmsg(_db));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc == SQLITE_DONE) return true;
        if (attempt > 0) return false;
        replaceLocked(checkOf(rc), "failed a write");
    }
}

void UserDefault::writeLocked(const char* key, int type, const std::string& text) {
    if (!key) {
        logf(LogLevel::Warn, "engine", "UserDefault: set with a null key ignored");
        return;
    }
    runWriteLocked(
        &_upsert, key,
        [&](sqlite3_stmt* st) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 2, type);
            sqlite3_bind_text64(st, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        },
        "writing");
}

// A missing key gives the default quietly, a value that does not convert gives it with a log line,
// and the stored row is left as it was.
template <typename T>
T UserDefault::get(const char* key, T def, const char* typeName, bool (*convert)(int, const std::string&, T*)) {
    std::lock_guard<std::mutex> own(_mutex);
    int type = 0;
    std::string text;
    if (!readLocked(key, &type, &text)) return def;
    // Left unset, since the converters fill it whenever they return true and it is read only then.
    T value;
    if (convert(type, text, &value)) return value;
    logf(LogLevel::Warn, "engine", "UserDefault: \"%s\" holds a value of type %d that is no %s; default used", key, type,
         typeName);
    return def;
}

// The getter's type need not match the setter's: after setIntegerForKey with 5 the row holds type
// 2 and "5", which reads here as true and through getStringForKey as "5".
bool UserDefault::getBoolForKey(const char* key, bool def) { return get<bool>(key, def, "bool", stored::toBool); }
int UserDefault::getIntegerForKey(const char* key, int def) { return get<int>(key, def, "integer", stored::toInt); }
float UserDefault::getFloatForKey(const char* key, float def) { return get<float>(key, def, "float", stored::toFloat); }
double UserDefault::getDoubleForKey(const char* key, double def) {
    return get<double>(key, def, "double", stored::toDouble);
}
std::string UserDefault::getStringForKey(const char* key, const std::string& def) {
    return get<std::string>(key, def, "string", stored::toString);
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Bool), stored::textOf(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Integer), stored::textOf(value));
}

// The Float code lets toFloat parse the text straight to float, without a detour through double.
void UserDefault::setFloatForKey(const char* key, float value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Float), stored::textOf(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Double), stored::textOf(value));
}

// An upsert replaces the type along with the text, so a key that held an int becomes a string.
void UserDefault::setStringForKey(const char* key, const std::string& value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::String), value);
}

// Deleting a key that is not there also ends in SQLITE_DONE and counts as success.
void UserDefault::deleteValueForKey(const char* key) {
    std::lock_guard<std::mutex> own(_mutex);
    if (!key) return;
    runWriteLocked(
        &_delete, key, [&](sqlite3_stmt* st) { sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC); }, "deleting");
}

// Empty because writes are not buffered here: each one is committed before its setter returns.
void UserDefault::flush() {}

}  // namespace engine
