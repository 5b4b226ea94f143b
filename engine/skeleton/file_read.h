#pragma once
// Whole-file reads for the skeleton and atlas readers.
#include <string>

namespace engine {
namespace skel {

// Reads the file's bytes into out; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& out);
// The folder part of a path, without the trailing '/' ("" when there is none).
std::string folderOf(const std::string& path);

}  // namespace skel
}  // namespace engine
