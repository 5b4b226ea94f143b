#pragma once
// The key-value store for settings and progress, one SQLite file (default
// "UserDefault.sqlite" under the writable path). A table maps each key to a type
// code and a text (stored_value.h has the conversion rules between types).
//
// Durability: every set is its own transaction, committed before the call returns,
// with the journal in WAL mode and synchronous=FULL, so a crash or a kill right after
// a set loses nothing. flush() has nothing left to do and is harmless.
//
// At open the file is checked (SQLite's integrity check and a test write). A file that is
// damaged or cannot be written is moved aside, never deleted ("<file>.damaged" or
// "<file>.unwritable"), and the store goes on in a fresh file holding every value that
// could still be read; where no fresh file can be made (or the store cannot be opened at
// all) it goes on in memory with those values. A set or get that fails later does the
// same and is tried once more, so a get reads back every set that returned. Each of these gets a
// warning under "engine". A stored value that the getter cannot read as its type gives
// the default, with a log line. Thread-safe.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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

    // True when the store runs in memory (asked for, or no file store could be had).
    bool isInMemory() const;

    // One stored value as the table holds it.
    struct Row {
        std::string key;
        int type;
        std::string value;
    };

private:
    UserDefault();
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    // What a check of the store file found.
    enum class Check { Sound, Damaged, Unwritable, Unusable };

    static Check checkOf(int sqliteCode);
    void openLocked(const std::string& path);
    Check tryOpenLocked(const std::string& path);
    // Leaves the file that failed its check (the one open now) for a fresh file or memory.
    void replaceLocked(Check check, const char* why);
    bool prepareLocked();
    std::vector<Row> readableRowsLocked();
    bool storeRowsLocked(const std::vector<Row>& rows);
    void closeLocked();
    bool readLocked(const char* key, int* type, std::string* text);
    // Runs a bound write statement; on failure moves to a store that takes it and runs it
    // there once more.
    bool runWriteLocked(sqlite3_stmt** statement, const char* key, const std::function<void(sqlite3_stmt*)>& bind,
                        const char* what);
    void writeLocked(const char* key, int type, const std::string& text);
    template <typename T>
    T get(const char* key, T def, const char* typeName, bool (*convert)(int, const std::string&, T*));

    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    std::string _path;  // the store's file, ":memory:" in memory
    bool _inMemory = false;
};

}  // namespace engine
