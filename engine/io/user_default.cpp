#include "engine/io/user_default.h"

#include <sqlite3.h>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/stored_value.h"

namespace engine {
namespace {

const char* const kMemory = ":memory:";

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
UserDefault*& instance() {
    static UserDefault* p = nullptr;
    return p;
}
std::string& storePath() {
    static std::string path;
    return path;
}

std::string resolvedPath() {
    const std::string& path = storePath();
    if (!path.empty()) return path;
    return FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite";
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    logf(LogLevel::Warn, "engine", "UserDefault: %s failed: %s", sql, error ? error : sqlite3_errmsg(db));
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

}  // namespace

UserDefault* UserDefault::getInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (!instance()) instance() = new UserDefault();
    return instance();
}

void UserDefault::destroyInstance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    delete instance();
    instance() = nullptr;
}

void UserDefault::setStorePath(const std::string& file) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    storePath() = file;
    if (UserDefault* ud = instance()) {
        std::lock_guard<std::mutex> own(ud->_mutex);
        ud->closeLocked();
        ud->openLocked(resolvedPath());
    }
}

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

void UserDefault::openLocked(const std::string& path) {
    if (tryOpenLocked(path)) return;
    closeLocked();
    logf(LogLevel::Warn, "engine", "UserDefault: cannot open the store %s; using an in-memory store", path.c_str());
    if (!tryOpenLocked(kMemory)) {
        closeLocked();
        logf(LogLevel::Error, "engine", "UserDefault: no store at all; every get gives its default");
    }
}

bool UserDefault::tryOpenLocked(const std::string& path) {
    _inMemory = path == kMemory;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        logf(LogLevel::Warn, "engine", "UserDefault: open %s: %s", path.c_str(),
             _db ? sqlite3_errmsg(_db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(_db, 2000);
    if (!_inMemory) {
        // WAL: one sync per commit instead of several, and readers never block the writer.
        std::string mode = journalMode(_db, "PRAGMA journal_mode=WAL");
        if (mode.empty()) return false;  // not a database, or unreadable
        if (mode != "wal")
            logf(LogLevel::Info, "engine", "UserDefault: %s keeps journal mode %s", path.c_str(), mode.c_str());
        if (!exec(_db, "PRAGMA synchronous=FULL")) return false;
    }
    if (!exec(_db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                   "value TEXT NOT NULL)"))
        return false;
    const char* sql[] = {"SELECT type, value FROM kv WHERE key = ?1",
                         "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", "DELETE FROM kv WHERE key = ?1"};
    sqlite3_stmt** statements[] = {&_select, &_upsert, &_delete};
    for (int i = 0; i < 3; ++i) {
        if (sqlite3_prepare_v2(_db, sql[i], -1, statements[i], nullptr) != SQLITE_OK) {
            logf(LogLevel::Warn, "engine", "UserDefault: %s: %s", sql[i], sqlite3_errmsg(_db));
            return false;
        }
    }
    return true;
}

void UserDefault::closeLocked() {
    sqlite3_finalize(_select);
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    _select = _upsert = _delete = nullptr;
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

bool UserDefault::isInMemory() const {
    std::lock_guard<std::mutex> own(_mutex);
    return _inMemory;
}

bool UserDefault::readLocked(const char* key, int* type, std::string* text) {
    if (!key || !_select) return false;
    sqlite3_bind_text(_select, 1, key, -1, SQLITE_STATIC);
    bool found = false;
    int rc = sqlite3_step(_select);
    if (rc == SQLITE_ROW) {
        *type = sqlite3_column_int(_select, 0);
        const unsigned char* bytes = sqlite3_column_text(_select, 1);
        int size = sqlite3_column_bytes(_select, 1);
        text->assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(size) : 0);
        found = true;
    } else if (rc != SQLITE_DONE) {
        logf(LogLevel::Warn, "engine", "UserDefault: reading \"%s\": %s", key, sqlite3_errmsg(_db));
    }
    sqlite3_reset(_select);
    sqlite3_clear_bindings(_select);
    return found;
}

void UserDefault::writeLocked(const char* key, int type, const std::string& text) {
    if (!key) {
        logf(LogLevel::Warn, "engine", "UserDefault: set with a null key ignored");
        return;
    }
    if (!_upsert) return;
    sqlite3_bind_text(_upsert, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int(_upsert, 2, type);
    sqlite3_bind_text64(_upsert, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (sqlite3_step(_upsert) != SQLITE_DONE)
        logf(LogLevel::Warn, "engine", "UserDefault: writing \"%s\": %s", key, sqlite3_errmsg(_db));
    sqlite3_reset(_upsert);
    sqlite3_clear_bindings(_upsert);
}

template <typename T>
T UserDefault::get(const char* key, T def, const char* typeName, bool (*convert)(int, const std::string&, T*)) {
    std::lock_guard<std::mutex> own(_mutex);
    int type = 0;
    std::string text;
    if (!readLocked(key, &type, &text)) return def;
    T value;
    if (convert(type, text, &value)) return value;
    logf(LogLevel::Warn, "engine", "UserDefault: \"%s\" holds a value of type %d that is no %s; default used", key, type,
         typeName);
    return def;
}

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

void UserDefault::setFloatForKey(const char* key, float value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Float), stored::textOf(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::Double), stored::textOf(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    std::lock_guard<std::mutex> own(_mutex);
    writeLocked(key, static_cast<int>(stored::Type::String), value);
}

void UserDefault::deleteValueForKey(const char* key) {
    std::lock_guard<std::mutex> own(_mutex);
    if (!key || !_delete) return;
    sqlite3_bind_text(_delete, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(_delete) != SQLITE_DONE)
        logf(LogLevel::Warn, "engine", "UserDefault: deleting \"%s\": %s", key, sqlite3_errmsg(_db));
    sqlite3_reset(_delete);
    sqlite3_clear_bindings(_delete);
}

void UserDefault::flush() {}

}  // namespace engine
