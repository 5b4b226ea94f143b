/*
 * Finds files through an ordered list of search paths, reads them whole, and writes them through a
 * temporary file. The current instance sits in a process-wide registry, and a switch hands the
 * paths of the old instance to the new one before it is published. Reads by name go through
 * lookup, which caches hits, then readWholeFile; strings and property lists are built on
 * getDataFromFile, so a subclass override reaches them too. The mutex of each instance guards its
 * paths and caches and is not held during file system calls.
 */
#include "engine/io/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/base/log.h"
#include "engine/io/plist.h"

namespace engine {
namespace {

// The mutex serializes creation and switching of instances; current is atomic so that getInstance
// can read it without the lock.
struct Registry {
    std::mutex mutex;
    FileUtils* defaultInstance = nullptr;
    std::atomic<FileUtils*> current{nullptr};
    // Every instance ever installed lives until the process ends: another thread may
    // still be reading through a pointer it got before a switch.
    std::vector<FileUtils*> owned;
};

Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: static destructors may still read files
    return *r;
}

// The caller holds r.mutex. The default instance is stored in current only after init has run, so
// a thread reading without the lock cannot meet a half-built object.
FileUtils* currentLocked(Registry& r) {
    if (!r.defaultInstance) {
        r.defaultInstance = new FileUtils();
        r.defaultInstance->init();
        r.current.store(r.defaultInstance, std::memory_order_release);
    }
    return r.current.load(std::memory_order_acquire);
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string currentDirectory() {
    char buf[4096];
    if (getcwd(buf, sizeof(buf))) return withSlash(buf);
    return "/";
}

// Only prefixes the working directory; "." and ".." parts stay in the path.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return currentDirectory() + path;
}

// A relative value in either variable is passed over, so the result is absolute whatever the
// environment holds.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "kqplay/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlash(home) + ".local/share/kqplay/";
    return "/tmp/kqplay/";
}

// A name with a zero byte inside cannot be a file name.
bool usableName(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// stat follows symbolic links, so a link counts as whatever it points to. Devices, sockets and
// pipes are neither kind.
bool statType(const std::string& path, bool directory) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    Registry& r = registry();
    FileUtils* current = r.current.load(std::memory_order_acquire);
    if (current) return current;
    // Reached only while no instance has been published. Two threads may both get here; the second
    // finds the instance made by the first.
    std::lock_guard<std::mutex> lock(r.mutex);
    return currentLocked(r);
}

void FileUtils::setDelegate(FileUtils* delegate) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    FileUtils* current = currentLocked(r);
    FileUtils* target = delegate ? delegate : r.defaultInstance;
    // Besides saving work, this keeps adoptStateOf from being called with one object on both
    // sides, which would lock the same mutex twice.
    if (target == current) return;
    // The state is copied before the pointer is published, so no caller sees the new instance with
    // its old search paths. Returning to the default instance also carries over what was set on
    // the delegate.
    target->adoptStateOf(*current);
    if (target != r.defaultInstance && std::find(r.owned.begin(), r.owned.end(), target) == r.owned.end())
        r.owned.push_back(target);
    r.current.store(target, std::memory_order_release);
}

// The single empty raw path resolves to the root itself. No lock is needed here, since no other
// thread can know the object yet.
FileUtils::FileUtils() : _root(currentDirectory()), _rawSearchPaths{""}, _writablePath(defaultWritablePath()) {
    resolveSearchPathsLocked();
}

FileUtils::~FileUtils() = default;

void FileUtils::adoptStateOf(const FileUtils& other) {
    // Both mutexes are taken together by scoped_lock, which avoids deadlock whatever order another
    // thread takes them in.
    std::scoped_lock lock(_mutex, other._mutex);
    _root = other._root;
    _rawSearchPaths = other._rawSearchPaths;
    _searchPaths = other._searchPaths;
    _writablePath = other._writablePath;
    _writableReady = other._writableReady;
    // The caches are emptied rather than copied, and the new generation stops a lookup already
    // running on this instance from storing a result found under the old paths.
    ++_generation;
    _fileCache.clear();
    _dirCache.clear();
}

// The caller holds _mutex, except in the constructor. Raw paths are kept apart from resolved ones
// so that a new root moves the relative entries: "res" under "/game/" gives "/game/res/", and
// after a change to "/mod/" it gives "/mod/res/".
void FileUtils::resolveSearchPathsLocked() {
    _searchPaths.clear();
    for (const std::string& raw : _rawSearchPaths)
        _searchPaths.push_back(isAbsolutePath(raw) ? withSlash(raw) : withSlash(_root + raw));
    ++_generation;
    _fileCache.clear();
    _dirCache.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _rawSearchPaths = paths;
    resolveSearchPathsLocked();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (front)
        _rawSearchPaths.insert(_rawSearchPaths.begin(), path);
    else
        _rawSearchPaths.push_back(path);
    resolveSearchPathsLocked();
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _root = withSlash(absolute(path.empty() ? std::string(".") : path));
    resolveSearchPathsLocked();
}

std::string FileUtils::getDefaultResourceRootPath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _root;
}

// Absolute names are checked on disk at each call and bypass the caches. For relative names only
// hits are cached, so a file created after a miss is found by the next call, while a cached hit is
// returned without asking the disk again.
std::string FileUtils::lookup(const std::string& name, bool directory) const {
    if (!usableName(name)) return std::string();
    if (isAbsolutePath(name)) {
        if (!statType(name, directory)) return std::string();
        return directory ? withSlash(name) : name;
    }
    std::vector<std::string> paths;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto& cache = directory ? _dirCache : _fileCache;
        auto it = cache.find(name);
        if (it != cache.end()) return it->second;
        paths = _searchPaths;
        generation = _generation;
    }
    // The file system is asked without the lock held, so workers do not queue behind it.
    for (const std::string& path : paths) {
        std::string candidate = path + name;
        if (!statType(candidate, directory)) continue;
        if (directory) candidate = withSlash(candidate);
        std::lock_guard<std::mutex> lock(_mutex);
        // If the paths changed during the search, the result is still returned to this caller but
        // not cached, because it may be wrong under the new list.
        if (generation == _generation) (directory ? _dirCache : _fileCache)[name] = candidate;
        return candidate;
    }
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& file) const { return lookup(file, false); }
std::string FileUtils::fullPathForDirectory(const std::string& dir) const { return lookup(dir, true); }
bool FileUtils::isFileExist(const std::string& file) const { return !lookup(file, false).empty(); }
bool FileUtils::isDirectoryExist(const std::string& dir) const { return !lookup(dir, true).empty(); }

Data FileUtils::readWholeFile(const std::string& fullPath) const {
    if (!usableName(fullPath)) return Data();
    int fd = open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logf(LogLevel::Debug, "engine", "%s: cannot open %s: %s", __func__, fullPath.c_str(), std::strerror(errno));
        return Data();
    }
    std::vector<uint8_t> bytes;
    struct stat st;
    // The open descriptor is tested, not the path, so the check applies to the very file being
    // read. A folder can be opened read-only and has to be turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        logf(LogLevel::Debug, "engine", "%s: not a regular file: %s", __func__, fullPath.c_str());
        return Data();
    }
    // The size is only a hint for the allocation. The loop reads until end of file, so a file that
    // grows meanwhile, or reports size zero yet has content, is read too.
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Logged before close, which could overwrite errno.
            logf(LogLevel::Debug, "engine", "%s: read error in %s: %s", __func__, fullPath.c_str(), std::strerror(errno));
            close(fd);
            return Data();
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    close(fd);
    return Data(std::move(bytes));
}

Data FileUtils::getDataFromFile(const std::string& file) const {
    std::string full = fullPathForFilename(file);
    if (full.empty()) {
        logf(LogLevel::Debug, "engine", "%s: file not found: %s", __func__, file.c_str());
        return Data();
    }
    return readWholeFile(full);
}

std::string FileUtils::getStringFromFile(const std::string& file) const { return getDataFromFile(file).toString(); }

// An empty string becomes null Data, which writeDataToFile accepts and writes as an empty file.
bool FileUtils::writeStringToFile(const std::string& s, const std::string& fullPath) const {
    return writeDataToFile(Data(reinterpret_cast<const uint8_t*>(s.data()), s.size()), fullPath);
}

bool FileUtils::writeDataToFile(const Data& d, const std::string& fullPath) const {
    if (!usableName(fullPath) || fullPath.back() == '/') {
        logf(LogLevel::Debug, "engine", "%s: not a file path: %s", __func__, fullPath.c_str());
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The process id and counter keep concurrent writers from sharing a temporary file. It lies in
    // the target's folder because rename cannot cross file systems.
    std::string temp = fullPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logf(LogLevel::Debug, "engine", "%s: cannot write %s: %s", __func__, fullPath.c_str(), std::strerror(errno));
        return false;
    }
    const uint8_t* p = d.getBytes();
    size_t left = d.getSize();
    bool ok = true;
    while (left > 0) {
        // write may take fewer bytes than asked, so the pointer and the remainder advance by what
        // it reports. A signal that interrupts it before any byte is written just repeats the
        // call.
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data reaches the disk before the name points at it, so a crash leaves the old
    // file or the new one, never an empty one.
    if (ok && fsync(fd) != 0) ok = false;
    // The descriptor is closed even after an error, but the rename happens only when every earlier
    // step succeeded; otherwise the target keeps its old content and the temporary file is
    // removed.
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), fullPath.c_str()) != 0) ok = false;
    if (!ok) {
        logf(LogLevel::Debug, "engine", "%s: cannot write %s: %s", __func__, fullPath.c_str(), std::strerror(errno));
        unlink(temp.c_str());
    }
    return ok;
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    if (!usableName(fullPath) || unlink(fullPath.c_str()) != 0) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _fileCache.clear();  // the removed file may sit in the cache under any name
    return true;
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (!usableName(path)) return false;
    if (statType(path, true)) return true;
    std::string dir = withSlash(path);
    // The search starts at 1 to skip a leading slash. For "/a/b" the added final slash makes the
    // loop create "/a" and then "/a/b".
    for (size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1)) {
        std::string level = dir.substr(0, pos);
        // An existing level is fine, also when another thread or process has just made it. If the
        // existing name is a plain file, a deeper mkdir or the final test reports the failure.
        if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
            logf(LogLevel::Debug, "engine", "%s: cannot create %s: %s", __func__, level.c_str(), std::strerror(errno));
            return false;
        }
    }
    return statType(path, true);
}

std::vector<std::string> FileUtils::listFiles(const std::string& dir) const {
    std::vector<std::string> entries;
    std::string full = fullPathForDirectory(dir);
    if (full.empty()) return entries;
    DIR* d = opendir(full.c_str());
    if (!d) return entries;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string path = full + e->d_name;
        // The type in the entry spares a stat for most files. Links and file systems that report
        // no type need one, so a link to a folder is listed as a folder.
        bool isDir = e->d_type == DT_DIR || ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) && statType(path, true));
        entries.push_back(isDir ? path + "/" : path);
    }
    closedir(d);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string FileUtils::getWritablePath() const {
    std::string path;
    bool ready;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        path = _writablePath;
        ready = _writableReady;
    }
    // The folder is created without the lock held. The ready flag is set only if the path is still
    // the same, since setWritablePath may have run meanwhile. When creation fails the path is
    // returned anyway and the next call tries again.
    if (!ready && createDirectory(path)) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_writablePath == path) _writableReady = true;
    }
    return path;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = withSlash(absolute(path.empty() ? std::string(".") : path));
    // Nothing is created here; the next getWritablePath makes the new folder.
    _writableReady = false;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_mutex);
    _fileCache.clear();
    _dirCache.clear();
}

ValueMap FileUtils::getValueMapFromFile(const std::string& file) const {
    Data d = getDataFromFile(file);
    // A missing or empty file gives an empty map without reaching the parser.
    if (d.isNull()) return ValueMap();
    return plist::parseMap(reinterpret_cast<const char*>(d.getBytes()), d.getSize(), file);
}

ValueMap FileUtils::getValueMapFromData(const char* bytes, size_t size) const { return plist::parseMap(bytes, size); }

ValueVector FileUtils::getValueVectorFromFile(const std::string& file) const {
    Data d = getDataFromFile(file);
    if (d.isNull()) return ValueVector();
    return plist::parseVector(reinterpret_cast<const char*>(d.getBytes()), d.getSize(), file);
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& fullPath) const {
    return writeStringToFile(plist::writeMap(map), fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& fullPath) const {
    return writeStringToFile(plist::writeVector(vector), fullPath);
}

}  // namespace engine
