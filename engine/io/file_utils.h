#pragma once
// The engine's file utilities: search paths, full-path lookup, whole-file reads,
// existence tests, the writable folder and property lists. One process-wide instance,
// replaceable by a delegate subclass (a decrypting reader overrides getDataFromFile).
//
// Lookup: an absolute name is used as it stands. A relative name is tried under each
// search path in order; the first regular file found wins and is cached until the
// search paths or the resource root change or purgeCachedEntries runs. A relative
// search path is taken under the resource root (default: the working directory at
// start). The list is exactly what was set; at start it holds the root alone.
//
// Thread-safe: lookups, reads and writes may run on any thread. getSearchPaths()
// returns a reference that stays valid until the next change of the search paths.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/io/data.h"
#include "engine/io/value.h"

namespace engine {

class FileUtils {
public:
    // The delegate when one is set, otherwise the default instance.
    static FileUtils* getInstance();
    // Installs delegate as the instance; it takes over the search paths, resource root
    // and writable path of the instance it replaces. Null restores the default instance.
    // A replaced instance is kept alive until the process ends, so a pointer another
    // thread still holds stays valid (the registry owns every delegate it was given).
    static void setDelegate(FileUtils* delegate);

    FileUtils();
    virtual ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;
    // The set-up hook of subclasses; the constructor has already set the defaults.
    virtual bool init() { return true; }

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    // Every entry absolute and ending with '/'.
    const std::vector<std::string>& getSearchPaths() const;
    // The folder relative search paths are taken under (made absolute, ends with '/').
    void setDefaultResourceRootPath(const std::string& path);
    std::string getDefaultResourceRootPath() const;

    // "" when not found.
    std::string fullPathForFilename(const std::string& file) const;
    // The same for a folder: the first existing one, ending with '/'; "" when not found.
    std::string fullPathForDirectory(const std::string& dir) const;
    bool isFileExist(const std::string& file) const;
    bool isDirectoryExist(const std::string& dir) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // The whole file (search paths apply); null when missing, unreadable or empty.
    virtual Data getDataFromFile(const std::string& file) const;
    // getDataFromFile as text.
    std::string getStringFromFile(const std::string& file) const;

    // Writes go to the path as given, through a temporary file renamed into place, so a
    // reader never sees half a file.
    bool writeStringToFile(const std::string& s, const std::string& fullPath) const;
    bool writeDataToFile(const Data& d, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;
    // Creates every missing level with mode 0755; true when the folder exists afterwards.
    bool createDirectory(const std::string& path) const;
    // Full paths of the entries of a folder (search paths apply), sorted, folders ending
    // with '/', without "." and ".."; empty when the folder is missing.
    std::vector<std::string> listFiles(const std::string& dir) const;

    // Absolute, ends with '/', created when missing. Default: $XDG_DATA_HOME/kqplay/ or
    // ~/.local/share/kqplay/.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    void purgeCachedEntries();

    // Property lists (see plist.h); read through getDataFromFile.
    ValueMap getValueMapFromFile(const std::string& file) const;
    ValueMap getValueMapFromData(const char* bytes, size_t size) const;
    ValueVector getValueVectorFromFile(const std::string& file) const;
    bool writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const;
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const;

protected:
    // Reads a file by its full path, without lookup.
    Data readWholeFile(const std::string& fullPath) const;

private:
    void adoptStateOf(const FileUtils& other);
    void resolveSearchPathsLocked();
    std::string lookup(const std::string& name, bool directory) const;

    mutable std::mutex _mutex;
    std::string _root;
    std::vector<std::string> _rawSearchPaths;  // as given; relative ones follow the root
    std::vector<std::string> _searchPaths;     // resolved
    uint64_t _generation = 0;  // bumped by every change of the search paths or the root
    mutable std::unordered_map<std::string, std::string> _fileCache;
    mutable std::unordered_map<std::string, std::string> _dirCache;
    std::string _writablePath;
    mutable bool _writableReady = false;
};

}  // namespace engine
