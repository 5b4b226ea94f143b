/*
 * Copies a file's bytes into a caller's string and cuts paths at their last slash.
 */
#include "engine/skeleton/file_read.h"

#include "engine/io/file_utils.h"

namespace engine {
namespace skel {

bool readWholeFile(const std::string& path, std::string& out) {
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) return false;
    // The explicit size keeps any zero bytes inside the file.
    out.assign(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
    return true;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace skel
}  // namespace engine
