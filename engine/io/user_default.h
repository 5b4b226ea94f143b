#pragma once
// The key-value store for settings and progress, one SQLite file (default
// "UserDefault.sqlite" under the writable path). A table maps each key to a type
// code and a text (stored_value.h has the conversion rules between types).
//
// Durability: every set is its own transaction, committed before the call returns,
// with the journal in WAL mode and synchronous=FULL, so a crash or a kill right after
// a set loses nothing. flush() has nothing left to do and is harmless.
//
// A store that cannot be opened (or is not a database) is replaced by an in-memory
// one, with a log line under "engine". A stored value that the getter cannot read as
// its type gives the default, with a log line. Thread-safe.
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();
    // The file of the store, ":memory:" for an in-memory one, "" for the default file.
    // An open store switches to it at once.
    static void setStorePath(const std::string& file);
    // The file in use (or to be used by the next getInstance).
    static std::string getStorePath();

    bool getBoolForKey(const char* key, bool def = false);
    int getIntegerForKey(const char* key, int def = 0);
    float getFloatForKey(const char* key, float def = 0);
    double getDoubleForKey(const char* key, double def = 0);
    std::string getStringForKey(const char* key, const std::string& def = "");

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void deleteValueForKey(const char* key);
    // Each set is already durable; kept for callers that ask for it.
    void flush();

    // True when the store runs in memory (asked for, or the file could not be opened).
    bool isInMemory() const;

private:
    UserDefault();
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    void openLocked(const std::string& path);
    bool tryOpenLocked(const std::string& path);
    void closeLocked();
    bool readLocked(const char* key, int* type, std::string* text);
    void writeLocked(const char* key, int type, const std::string& text);
    template <typename T>
    T get(const char* key, T def, const char* typeName, bool (*convert)(int, const std::string&, T*));

    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    bool _inMemory = false;
};

}  // namespace engine
