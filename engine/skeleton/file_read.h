#pragma once
// Whole-file reads for the skeleton and atlas readers.
#include <string>

namespace engine {
namespace skel {

// Reads the file through the file utilities (search paths apply); false when it is
// missing, unreadable or empty.
bool readWholeFile(const std::string& path, std::string& out);
// The folder part of a path, without the trailing '/' ("" when there is none).
std::string folderOf(const std::string& path);

}  // namespace skel
}  // namespace engine
