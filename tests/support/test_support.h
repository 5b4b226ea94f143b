#pragma once
// Small helpers shared by the test files.
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace kqtest {

// A fresh temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return _path; }
    // path() joined with name.
    std::string file(const std::string& name) const;

private:
    std::string _path;
};

// Captures every log line while it lives.
class LogCapture {
public:
    struct Line {
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    const std::vector<Line>& lines() const { return _lines; }
    // True when some line's message contains text (and, if given, has the tag).
    bool contains(const std::string& text, const std::string& tag = std::string()) const;
    void clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
};

std::string fixture(const std::string& relative);  // path under tests/fixtures
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace kqtest
