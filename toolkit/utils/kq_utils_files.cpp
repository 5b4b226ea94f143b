// KQUtils: files, folders and file names.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace KQUtils {
namespace {

// The width is a minimum: 7 with three digits gives 007, while 1234 stays 1234. A negative count
// is raised to 0, since printf takes a negative width as a request to left-align.
std::string zeroPadded(int value, int digits) {
    char buf[kFileListNameSize];
    std::snprintf(buf, sizeof(buf), "%0*d", digits < 0 ? 0 : digits, value);
    return buf;
}

// Reads a whole file as it lies on disk (an empty file is a valid, empty read).
bool readAll(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // End of file and a read error both stop the loop; the error flag tells them apart and must be
    // read before the stream is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

bool fileExists(const std::string& path) { return engine::FileUtils::getInstance()->isFileExist(path); }

// Creates missing levels from the outside in, since a folder needs its parent first: a/b makes a/
// and then a/b/ under the writable path. A non-empty sub always yields a trailing slash, so a file
// name can be appended directly.
std::string getWritableFolderPath(const std::string& sub) {
    engine::FileUtils* fu = engine::FileUtils::getInstance();
    std::string result = fu->getWritablePath();
    if (sub.empty()) return result;
    std::string rest = sub.back() == '/' ? sub : sub + "/";
    size_t begin = 0;
    for (size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/', begin)) {
        result.append(rest, begin, slash + 1 - begin);
        begin = slash + 1;
        if (!fu->isDirectoryExist(result)) fu->createDirectory(result);
    }
    return result;
}

std::string getCachesFolderPath(const std::string& sub) { return getWritableFolderPath(sub); }

int deleteFile(const std::string& path) {
    int rc = std::remove(path.c_str());
    // The engine caches found paths; a removed file must not be reported as present.
    if (rc == 0) engine::FileUtils::getInstance()->purgeCachedEntries();
    return rc;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes;
    if (!readAll(from, bytes)) {
        KQUtils::logDebug(__func__, "cannot read " + from);
        return false;
    }
    // Written through a temporary file, so a failed write leaves the old target whole.
    return engine::FileUtils::getInstance()->writeDataToFile(engine::Data(std::move(bytes)), to);
}

std::string getFilePath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string getFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Parses the number that starts the file name: img/012.png gives 12, but img/a12.png gives 0
// because parsing stops at the letter. A path lacking a slash or a dot gives -1, and values
// outside the int range are clamped to its ends.
int getFileNameNo(const std::string& path) {
    if (path.find('/') == std::string::npos || path.find('.') == std::string::npos) return -1;
    std::string name = getFileName(path);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    long long v = std::strtoll(name.c_str(), nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

std::string removeFileSuffix(const std::string& path, const std::string& suffix) {
    size_t hit = path.rfind(suffix);
    size_t dot = path.rfind('.');
    if (hit == std::string::npos || dot == std::string::npos) return path;
    size_t slash = path.rfind('/');
    // A match that starts in the folder part does not belong to the file name, so the path stays
    // as it is.
    if (slash != std::string::npos && slash >= hit) return path;
    std::string result = path;
    // Everything from the match up to the last dot goes, so a/b-hd2.png with -hd becomes a/b.png.
    // If no dot follows the start of the match, as with .png itself, the rest of the path is cut.
    result.erase(hit, dot > hit ? dot - hit : std::string::npos);
    return result;
}

// Stripping first makes repeated calls replace the tag: a/b-hd2.png with -hd and 3 becomes
// a/b-hd3.png. A path without a dot comes back unchanged.
std::string addFileSuffix(const std::string& path, const std::string& suffix, const std::string& extra) {
    std::string result = removeFileSuffix(path, suffix);
    size_t dot = result.rfind('.');
    if (dot != std::string::npos) result.insert(dot, suffix + extra);
    return result;
}

std::string addFileSuffix(const std::string& path, const std::string& suffix, int n) {
    return addFileSuffix(path, suffix, std::to_string(n));
}

// The caller owns the result and releases it through deleteFileList. Count 2, first 9 and two
// digits give prefix09.png and prefix10.png.
char** createFileList(const std::string& prefix, int count, int first, int digits) {
    if (count <= 0) return nullptr;
    char** list = new char*[static_cast<size_t>(count)];
    for (int i = 0; i < count; ++i) {
        list[i] = new char[kFileListNameSize];
        std::string name = prefix + zeroPadded(first + i, digits) + ".png";
        std::snprintf(list[i], kFileListNameSize, "%s", name.c_str());
    }
    return list;
}

// The list stores no length, so count must be the one given to createFileList; its null result for
// an empty list is accepted here.
void deleteFileList(char** list, int count) {
    if (!list) return;
    for (int i = 0; i < count; ++i) delete[] list[i];
    delete[] list;
}

std::string createFileName(const std::string& prefix, int number, int digits, const char* extension) {
    return prefix + zeroPadded(number, digits) + (extension ? extension : ".png");
}

std::string createFileNameSuffix(const std::string& prefix, int a, int b, int digits) {
    return prefix + zeroPadded(a, digits) + "-" + zeroPadded(b, digits) + ".png";
}

// The clock is read once, so all fields belong to the same moment even when a second or a day is
// just ending.
std::string getSystemYMDHMS() {
    engine::Date d = engine::DateSource::now();
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return buf;
}

std::string getSystemYMD() {
    engine::Date d = engine::DateSource::now();
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace KQUtils
