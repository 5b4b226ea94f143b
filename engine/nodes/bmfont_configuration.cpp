/*
 * Reads text bitmap fonts line by line: the first word selects the kind of record and the rest is
 * split into key=value fields that fill the glyph and kerning tables. Loading by file name
 * resolves the full path, looks in a process-wide cache and parses only on a miss. A font that
 * fails to parse is not cached, so the next request reads the file again. Only page 0 is used, so
 * glyphs on other pages are dropped.
 */
#include "engine/nodes/bmfont_configuration.h"

#include <cstdlib>
#include <sstream>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"

namespace engine {

namespace {

// Never destroyed: fonts live for the process.
std::unordered_map<std::string, BMFontConfiguration*>& cache() {
    static auto* c = new std::unordered_map<std::string, BMFontConfiguration*>();
    return *c;
}

// key=value pairs of one line; values may be quoted.
std::unordered_map<std::string, std::string> fields(const std::string& line, size_t start) {
    // The text face="My Font" size=32 bold gives face as My Font, size as 32 and bold as an empty
    // string. A repeated key keeps its last value.
    std::unordered_map<std::string, std::string> out;
    size_t i = start;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t keyStart = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        if (i >= n || line[i] != '=') {
            if (!key.empty()) out[key] = "";
            continue;
        }
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line; i then passes n, which ends the loop.
            if (close == std::string::npos) close = n;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t valueStart = i;
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        out[key] = value;
    }
    return out;
}

// The default covers only missing or empty values. Text without leading digits gives 0, and "12px"
// gives 12.
long number(const std::unordered_map<std::string, std::string>& f, const char* key, long def = 0) {
    auto it = f.find(key);
    if (it == f.end() || it->second.empty()) return def;
    long v = std::strtol(it->second.c_str(), nullptr, 10);
    // Font metrics far beyond any page are broken input; keep arithmetic on them defined.
    if (v > 1000000) v = 1000000;
    if (v < -1000000) v = -1000000;
    return v;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // The slash is kept so that a file name can be appended directly.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(fntFile);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "BMFont: \"%s\" not found", fntFile.c_str());
        return nullptr;
    }
    // Keyed by resolved path, so different names that lead to the same file share one font.
    auto it = cache().find(full);
    if (it != cache().end()) return it->second;
    std::string text = files->getStringFromFile(full);
    BMFontConfiguration* config = createWithString(text, folderOf(full));
    if (!config) {
        logf(LogLevel::Warn, "engine", "BMFont: \"%s\" is not a bitmap font", fntFile.c_str());
        return nullptr;
    }
    // createWithString returns an autoreleased object; this reference belongs to the cache and
    // keeps the font alive until purgeCachedData.
    config->retain();
    cache()[full] = config;
    return config;
}

void BMFontConfiguration::purgeCachedData() {
    auto& c = cache();
    std::unordered_map<std::string, BMFontConfiguration*> old;
    // The cache is emptied before anything is released, so no entry in it can point to a destroyed
    // font. Fonts retained elsewhere live on, but a later create loads a new object.
    old.swap(c);
    for (auto& entry : old) entry.second->release();
}

BMFontConfiguration* BMFontConfiguration::createWithString(const std::string& text, const std::string& folder) {
    auto* config = new BMFontConfiguration();
    if (config->initWithString(text, folder)) {
        config->autorelease();
        return config;
    }
    // Initialisation failed before autorelease, so this drops the only reference.
    config->release();
    return nullptr;
}

const BMFontDef* BMFontConfiguration::getFontDef(uint32_t charID) const {
    auto it = _fontDefs.find(charID);
    return it == _fontDefs.end() ? nullptr : &it->second;
}

int BMFontConfiguration::getKerning(uint32_t first, uint32_t second) const {
    // The first character fills the upper 32 bits and the second the lower, so the pair (65, 86)
    // is a different key from (86, 65). Pairs not listed have no kerning.
    auto it = _kerning.find((static_cast<uint64_t>(first) << 32) | second);
    return it == _kerning.end() ? 0 : it->second;
}

bool BMFontConfiguration::initWithString(const std::string& text, const std::string& folder) {
    _fontDefs.clear();
    _kerning.clear();
    _atlasName.clear();
    std::istringstream in(text);
    std::string line;
    bool sawCommon = false;
    while (std::getline(in, line)) {
        size_t space = line.find_first_of(" \t");
        std::string tag = line.substr(0, space);
        // A line holding only a tag starts its fields at the end of the line and so yields none.
        size_t rest = space == std::string::npos ? line.size() : space;
        if (tag == "info") {
            auto f = fields(line, rest);
            _face = f["face"];
            _fontSize = static_cast<int>(number(f, "size"));
            // Some files give the size as a negative number; -32 is stored as 32.
            if (_fontSize < 0) _fontSize = -_fontSize;
        } else if (tag == "common") {
            auto f = fields(line, rest);
            _commonHeight = static_cast<int>(number(f, "lineHeight"));
            _base = static_cast<int>(number(f, "base"));
            _pageSize = Size(static_cast<float>(number(f, "scaleW")), static_cast<float>(number(f, "scaleH")));
            if (number(f, "pages", 1) > 1)
                log("BMFont: only the first page of a font is used");
            sawCommon = true;
        } else if (tag == "page") {
            auto f = fields(line, rest);
            // The first page line with id 0 and a file name wins. A missing id reads as 0.
            if (number(f, "id") != 0 || !_atlasName.empty()) continue;
            std::string file = f["file"];
            if (file.empty()) continue;
            std::string path = (!file.empty() && file[0] == '/') ? file : folder + file;
            std::string full = FileUtils::getInstance()->fullPathForFilename(path);
            // An image that cannot be found does not fail the parse; the unresolved path is kept
            // as the atlas name.
            _atlasName = full.empty() ? path : full;
        } else if (tag == "char") {
            auto f = fields(line, rest);
            if (number(f, "page") != 0) continue;
            // The default of -1 tells a missing id from character 0, which is valid.
            long id = number(f, "id", -1);
            if (id < 0) continue;
            BMFontDef def;
            def.charID = static_cast<uint32_t>(id);
            def.rect = Rect(static_cast<float>(number(f, "x")), static_cast<float>(number(f, "y")),
                            static_cast<float>(number(f, "width")), static_cast<float>(number(f, "height")));
            // Zero sizes pass, since a space may have no pixels but still needs its advance. A
            // later line with the same id replaces the earlier glyph.
            if (def.rect.size.width < 0 || def.rect.size.height < 0) continue;
            def.xOffset = static_cast<int>(number(f, "xoffset"));
            def.yOffset = static_cast<int>(number(f, "yoffset"));
            def.xAdvance = static_cast<int>(number(f, "xadvance"));
            _fontDefs[def.charID] = def;
        } else if (tag == "kerning") {
            auto f = fields(line, rest);
            long first = number(f, "first", -1), second = number(f, "second", -1);
            if (first < 0 || second < 0) continue;
            _kerning[(static_cast<uint64_t>(first) << 32) | static_cast<uint64_t>(second)] =
                static_cast<int>(number(f, "amount"));
        }
    }
    // Checked only after the whole text is read, so the lines may come in any order. Kerning and
    // info lines are optional.
    if (!sawCommon || _atlasName.empty() || _fontDefs.empty()) {
        log("BMFont: font text lacks a common line, a page or characters");
        return false;
    }
    return true;
}

}  // namespace engine
