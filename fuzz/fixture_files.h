#pragma once
// File access for the layout fuzz targets: the fuzz input is written to one file of a fresh
// temporary folder, and a fuzzed layout may read only that file, the labels' default font and
// what lies below one fixture folder (no devices, no huge files of the machine).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/font_freetype.h"

namespace kqfuzz {

class FixtureFiles : public engine::FileUtils {
public:
    FixtureFiles(std::string fixtures, std::string input)
        : _fixtures(std::move(fixtures)), _input(std::move(input)), _font(engine::FontFreeType::defaultFontPath()) {}
    engine::Data getDataFromFile(const std::string& file) const override {
        // Some readers pass a name for the search paths to resolve.
        const std::string path = file.empty() || file[0] == '/' ? file : fullPathForFilename(file);
        if (path != _input && path != _font && path.compare(0, _fixtures.size(), _fixtures) != 0) return engine::Data();
        return engine::FileUtils::getDataFromFile(path);
    }

private:
    std::string _fixtures;
    std::string _input;
    std::string _font;
};

// The name of the input file, found through the search paths.
constexpr const char* kInputName = "input.json";

// Installs the file access for tests/fixtures/<folder> (the first search path, the input's
// folder the second) and gives the full path that writeInput fills.
inline std::string useFixtureFiles(const std::string& folder) {
    const std::string fixtures =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / folder).string() + "/";
    std::string pattern = (std::filesystem::temp_directory_path() / "kq-layout-fuzz-XXXXXX").string();
    const std::string inputFolder = std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "/tmp") + "/";
    const std::string input = inputFolder + kInputName;
    engine::FileUtils::setDelegate(new FixtureFiles(fixtures, input));
    engine::FileUtils::getInstance()->addSearchPath(fixtures, true);
    engine::FileUtils::getInstance()->addSearchPath(inputFolder, false);
    return input;
}

inline void writeInput(const std::string& input, const uint8_t* data, size_t size) {
    if (FILE* out = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

}  // namespace kqfuzz
