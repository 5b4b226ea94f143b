/*
 * Gives tests throwaway folders, captured log lines and whole-file access. Folder and capture are
 * tied to an object's lifetime, so a test that returns early still gives them up.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kqtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kqtest-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so it needs the writable string,
    // which then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, ec);
}

std::string TempDir::file(const std::string& name) const { return _path + "/" + name; }

LogCapture::LogCapture() {
    engine::Log::setSink([this](engine::LogLevel level, const std::string& tag, const std::string& message) {
        _lines.push_back({level, tag, message});
    });
}

// Clears the sink and does not restore an earlier one, so captures should not overlap.
LogCapture::~LogCapture() { engine::Log::setSink(nullptr); }

bool LogCapture::contains(const std::string& text, const std::string& tag) const {
    for (const Line& l : _lines)
        if (l.message.find(text) != std::string::npos && (tag.empty() || l.tag == tag)) return true;
    return false;
}

std::string fixture(const std::string& relative) { return std::string(KQ_FIXTURES) + "/" + relative; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, just like an empty file.
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace kqtest
