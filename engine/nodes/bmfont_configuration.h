#pragma once
// Bitmap fonts in the text .fnt format (info, common, page, char and kerning lines) with
// one page image. A file without a page or without characters gives null and a log line.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/base/ref.h"
#include "engine/math/geometry.h"

namespace engine {

struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;  // in the page image, pixels, top-left origin
    int xOffset = 0;
    int yOffset = 0;
    int xAdvance = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Cached by full path for the life of the process (purgeCachedData drops the cache).
    static BMFontConfiguration* create(const std::string& fntFile);
    static void purgeCachedData();
    // Parses text; folder is where the page image is looked for.
    static BMFontConfiguration* createWithString(const std::string& text, const std::string& folder);

    bool initWithString(const std::string& text, const std::string& folder);

    const std::unordered_map<uint32_t, BMFontDef>& getFontDefs() const { return _fontDefs; }
    const BMFontDef* getFontDef(uint32_t charID) const;
    int getKerning(uint32_t first, uint32_t second) const;
    int getCommonHeight() const { return _commonHeight; }
    int getBase() const { return _base; }
    int getFontSize() const { return _fontSize; }
    const std::string& getFace() const { return _face; }
    // The page image: a full path when found, else the name as written beside the folder.
    const std::string& getAtlasName() const { return _atlasName; }
    Size getPageSize() const { return _pageSize; }

private:
    std::unordered_map<uint32_t, BMFontDef> _fontDefs;
    std::unordered_map<uint64_t, int> _kerning;
    int _commonHeight = 0;
    int _base = 0;
    int _fontSize = 0;
    std::string _face;
    std::string _atlasName;
    Size _pageSize;
};

}  // namespace engine
