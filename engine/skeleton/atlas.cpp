/*
 * Builds an atlas in two passes: parse() turns the text into pages and regions, then loadPages()
 * runs the texture loader on the pages and computes texture coordinates for the regions. The order
 * matters because the loader may change a page's size, which the coordinates are divided by. The
 * file helpers above the class work on Span, a pair of pointers into the caller's text, and copy
 * only what must outlive the parse. Regions point at their page, and both are owned by the atlas.
 * The default loader is the only state shared between atlases, and a mutex guards it.
 */
#include "engine/skeleton/atlas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/base/log.h"
#include "engine/skeleton/file_read.h"

namespace engine {
namespace skel {

namespace {

// A function-local static is built on first use, and C++ makes that step thread-safe, so the lock
// also works during static initialisation.
std::mutex& defaultLoaderMutex() {
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared loader, so callers must hold defaultLoaderMutex() for as
// long as they use it.
AtlasTextureLoader& defaultLoader() {
    static AtlasTextureLoader loader;
    return loader;
}

// A half-open range [begin, end) into text owned by someone else. It isn't null-terminated, so
// equals() compares the length as well as the characters: "size" does not match "sizes".
struct Span {
    const char* begin;
    const char* end;
    bool empty() const { return begin == end; }
    std::string str() const { return std::string(begin, end); }
    bool equals(const char* s) const {
        size_t n = std::strlen(s);
        return static_cast<size_t>(end - begin) == n && std::strncmp(begin, s, n) == 0;
    }
};

// A newline is left out because parse() splits on it. Counting '\r' as space lets files with
// Windows line endings parse like the others.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

Span trim(Span s) {
    while (s.begin < s.end && isSpace(*s.begin)) ++s.begin;
    while (s.end > s.begin && isSpace(s.end[-1])) --s.end;
    return s;
}

// Splits "a, b, c" into at most max trimmed values; returns how many were found.
int splitValues(Span value, Span* out, int max) {
    // An empty value still yields one empty part, so out[0] is set whenever max is at least 1.
    // Values beyond max are ignored: "1, 2, 3" with max 2 gives "1" and "2".
    int n = 0;
    const char* p = value.begin;
    while (n < max) {
        const char* comma = p;
        while (comma < value.end && *comma != ',') ++comma;
        out[n++] = trim(Span{p, comma});
        if (comma >= value.end) break;
        p = comma + 1;
    }
    return n;
}

// Accepts the text only if the whole of it is one finite number, so "12px", "nan" and an empty
// value fail and leave out unchanged. The copy is needed because strtod expects a null-terminated
// string.
bool parseFloat(Span s, float& out) {
    std::string text = s.str();
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

// Reads two (or four) numbers; missing or bad values leave the defaults and log.
bool readNumbers(Span value, float* out, int count, const char* key, int line) {
    // Four parts is the largest count this can take. Each good value is stored even when another
    // is bad: "10, x" over defaults 0, 0 gives 10, 0, one log line and false.
    Span parts[4];
    int n = splitValues(value, parts, count);
    bool ok = n == count;
    for (int i = 0; i < n && i < count; ++i) {
        float v;
        if (parseFloat(parts[i], v)) out[i] = v;
        else ok = false;
    }
    if (!ok) logf(LogLevel::Debug, "engine", "atlas line %d: bad value for %s", line, key);
    return ok;
}

// The match is exact and case-sensitive, so "rgba8888" gives Unknown. The page keeps the written
// name next to this value.
AtlasFormat formatFromName(Span s) {
    static const struct { const char* name; AtlasFormat format; } kFormats[] = {
        {"Alpha", AtlasFormat::Alpha},
        {"Intensity", AtlasFormat::Intensity},
        {"LuminanceAlpha", AtlasFormat::LuminanceAlpha},
        {"RGB565", AtlasFormat::RGB565},
        {"RGBA4444", AtlasFormat::RGBA4444},
        {"RGB888", AtlasFormat::RGB888},
        {"RGBA8888", AtlasFormat::RGBA8888},
    };
    for (const auto& f : kFormats)
        if (s.equals(f.name)) return f.format;
    return AtlasFormat::Unknown;
}

AtlasFilter filterFromName(Span s) {
    static const struct { const char* name; AtlasFilter filter; } kFilters[] = {
        {"Nearest", AtlasFilter::Nearest},
        {"Linear", AtlasFilter::Linear},
        {"MipMap", AtlasFilter::MipMap},
        {"MipMapNearestNearest", AtlasFilter::MipMapNearestNearest},
        {"MipMapLinearNearest", AtlasFilter::MipMapLinearNearest},
        {"MipMapNearestLinear", AtlasFilter::MipMapNearestLinear},
        {"MipMapLinearLinear", AtlasFilter::MipMapLinearLinear},
    };
    for (const auto& f : kFilters)
        if (s.equals(f.name)) return f.filter;
    return AtlasFilter::Unknown;
}

// Keys accepted without indentation once a region is open. Any other unindented line then starts a
// new region, even if it contains a colon.
bool isRegionKey(Span key) {
    static const char* const kKeys[] = {"rotate", "xy", "size", "orig", "offset", "index",
                                        "split", "pad", "bounds", "offsets"};
    for (const char* k : kKeys)
        if (key.equals(k)) return true;
    return false;
}

// Keys recognised between a page's name and its first region. "pma" and "scale" are listed
// although parse() stores nothing for them; otherwise such a line would be taken for a region
// name.
bool isPageKey(Span key) {
    static const char* const kKeys[] = {"size", "format", "filter", "repeat", "pma", "scale"};
    for (const char* k : kKeys)
        if (key.equals(k)) return true;
    return false;
}

}  // namespace

// The hook runs while the page still holds its texture, so it can release whatever it attached to
// it.
Atlas::~Atlas() {
    for (auto& page : _pages) {
        if (_loader.unload) _loader.unload(*page);
        page->texture.reset();
    }
}

// Affects atlases created afterwards; existing ones keep the copy they were created with.
void Atlas::setDefaultTextureLoader(const AtlasTextureLoader& loader) {
    std::lock_guard<std::mutex> lock(defaultLoaderMutex());
    defaultLoader() = loader;
}

// Returns a copy made while the lock is held, so the caller can use it after another thread has
// installed a new loader.
AtlasTextureLoader Atlas::getDefaultTextureLoader() {
    std::lock_guard<std::mutex> lock(defaultLoaderMutex());
    return defaultLoader();
}

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path, const AtlasTextureLoader& loader,
                                             std::string* error) {
    std::string text;
    if (!readWholeFile(path, text)) {
        if (error) *error = "cannot read atlas file: " + path;
        return nullptr;
    }
    // The parse error goes to a local string first so that the path can be appended to it. The
    // caller's string stays untouched on success.
    std::string parseError;
    auto atlas = createFromText(text.data(), text.size(), folderOf(path), loader, &parseError);
    if (!atlas && error) *error = parseError + " (" + path + ")";
    return atlas;
}

std::unique_ptr<Atlas> Atlas::createFromText(const char* text, size_t length, const std::string& dir,
                                             const AtlasTextureLoader& loader, std::string* error) {
    std::unique_ptr<Atlas> atlas(new Atlas());
    // The test looks at load alone, so a loader with only an unload hook is replaced by the
    // default. The copy is kept because the destructor needs the matching unload.
    atlas->_loader = loader ? loader : getDefaultTextureLoader();
    if (!atlas->parse(text ? text : "", text ? length : 0, dir, error)) return nullptr;
    atlas->loadPages();
    return atlas;
}

// Reads line by line with two cursors: page is the open page and region the open region, null
// until one is named. A non-empty line is therefore a page name, a property of the innermost open
// item, or a region name. Fails only when no page was found; bad numbers are logged and parsing
// goes on.
bool Atlas::parse(const char* text, size_t length, const std::string& dir, std::string* error) {
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    const char* p = text;
    const char* end = text + length;
    int lineNumber = 0;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        const char* lineStart = p;
        Span line = trim(Span{p, eol});
        // The last line may lack a newline; p then lands on end and stops the loop.
        p = eol < end ? eol + 1 : end;
        ++lineNumber;

        if (line.empty()) {
            // An empty line ends the page; the next non-empty line names a new one.
            page = nullptr;
            region = nullptr;
            continue;
        }
        if (!page) {
            auto newPage = std::make_unique<AtlasPage>();
            newPage->name = line.str();
            newPage->path = dir.empty() ? newPage->name : dir + "/" + newPage->name;
            // The raw pointer stays valid when the vector grows, since only the unique_ptr moves
            // and not the page.
            page = newPage.get();
            _pages.push_back(std::move(newPage));
            continue;
        }
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', static_cast<size_t>(line.end - line.begin)));
        Span key = colon ? trim(Span{line.begin, colon}) : Span{line.end, line.end};
        bool indented = line.begin > lineStart;
        // Inside a region, an indented line with a colon is a property whatever its key, so
        // unknown keys are skipped instead of becoming regions. An unindented "hero:arm" is a
        // region name, because "hero" is not a known key.
        bool property = colon && (region ? (indented || isRegionKey(key)) : isPageKey(key));
        if (!property) {
            auto newRegion = std::make_unique<AtlasRegion>();
            newRegion->name = line.str();
            newRegion->page = page;
            region = newRegion.get();
            _regions.push_back(std::move(newRegion));
            continue;
        }
        Span value = trim(Span{colon + 1, line.end});
        // "size" exists for both pages and regions, and the open region decides which is meant:
        // before the first region it sets the page's size.
        if (!region) {
            if (key.equals("size")) {
                float v[2] = {0, 0};
                readNumbers(value, v, 2, "size", lineNumber);
                page->width = static_cast<int>(std::lround(v[0]));
                page->height = static_cast<int>(std::lround(v[1]));
            } else if (key.equals("format")) {
                page->formatName = value.str();
                page->format = formatFromName(value);
            } else if (key.equals("filter")) {
                Span parts[2];
                int n = splitValues(value, parts, 2);
                page->minFilter = filterFromName(parts[0]);
                // A single filter name serves both directions.
                page->magFilter = n > 1 ? filterFromName(parts[1]) : page->minFilter;
            } else if (key.equals("repeat")) {
                page->uWrap = (value.equals("x") || value.equals("xy")) ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
                page->vWrap = (value.equals("y") || value.equals("xy")) ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
            }
            continue;
        }
        if (key.equals("rotate")) {
            region->rotate = value.equals("true") || value.equals("90");
        } else if (key.equals("xy")) {
            float v[2] = {0, 0};
            readNumbers(value, v, 2, "xy", lineNumber);
            region->x = static_cast<int>(std::lround(v[0]));
            region->y = static_cast<int>(std::lround(v[1]));
        } else if (key.equals("size")) {
            float v[2] = {0, 0};
            readNumbers(value, v, 2, "size", lineNumber);
            region->width = static_cast<int>(std::lround(v[0]));
            region->height = static_cast<int>(std::lround(v[1]));
        } else if (key.equals("bounds")) {
            float v[4] = {0, 0, 0, 0};
            readNumbers(value, v, 4, "bounds", lineNumber);
            region->x = static_cast<int>(std::lround(v[0]));
            region->y = static_cast<int>(std::lround(v[1]));
            region->width = static_cast<int>(std::lround(v[2]));
            region->height = static_cast<int>(std::lround(v[3]));
        } else if (key.equals("orig")) {
            // Starts from the current values, so a bad number keeps what an earlier line set.
            float v[2] = {region->originalWidth, region->originalHeight};
            readNumbers(value, v, 2, "orig", lineNumber);
            region->originalWidth = v[0];
            region->originalHeight = v[1];
        } else if (key.equals("offset")) {
            float v[2] = {0, 0};
            readNumbers(value, v, 2, "offset", lineNumber);
            region->offsetX = v[0];
            region->offsetY = v[1];
        } else if (key.equals("offsets")) {
            float v[4] = {0, 0, region->originalWidth, region->originalHeight};
            readNumbers(value, v, 4, "offsets", lineNumber);
            region->offsetX = v[0];
            region->offsetY = v[1];
            region->originalWidth = v[2];
            region->originalHeight = v[3];
        } else if (key.equals("index")) {
            float v = -1;
            // A bad index leaves the region at its default of -1.
            if (parseFloat(value, v)) region->index = static_cast<int>(v);
            else logf(LogLevel::Debug, "engine", "atlas line %d: bad value for index", lineNumber);
        }
        // split, pad and unknown keys carry nothing this runtime uses.
    }
    if (_pages.empty()) {
        if (error) *error = "atlas has no pages";
        return false;
    }
    // Runs after all lines are read because "orig" may come before or after the size. A 30 by 50
    // region without it gets an original size of 30 by 50.
    for (auto& r : _regions) {
        // An atlas without "orig" means nothing was stripped.
        if (r->originalWidth == 0 && r->originalHeight == 0) {
            r->originalWidth = static_cast<float>(r->width);
            r->originalHeight = static_cast<float>(r->height);
        }
    }
    return true;
}

// A failed load is only logged: the atlas stays usable and its regions still get coordinates if
// the page size is known from the text.
void Atlas::loadPages() {
    for (auto& page : _pages) {
        if (_loader.load && !_loader.load(*page, page->path))
            logf(LogLevel::Debug, "engine", "atlas page image could not be loaded: %s", page->path.c_str());
    }
    for (auto& r : _regions) {
        const AtlasPage& page = *r->page;
        // Avoids dividing by zero; the region's coordinates stay at 0.
        if (page.width <= 0 || page.height <= 0) continue;
        float w = static_cast<float>(page.width), h = static_cast<float>(page.height);
        // The page stores a rotated region with its sides swapped. One of width 30 and height 50
        // at x 0 covers 50 by 30 pixels, so in a page 200 wide u2 is 50 / 200 = 0.25.
        int packedW = r->rotate ? r->height : r->width;
        int packedH = r->rotate ? r->width : r->height;
        r->u = r->x / w;
        r->v = r->y / h;
        r->u2 = (r->x + packedW) / w;
        r->v2 = (r->y + packedH) / h;
    }
}

// A linear search in file order, so keep the result instead of calling this per frame. The pointer
// is valid while the atlas lives.
AtlasRegion* Atlas::findRegion(const std::string& name) const {
    for (const auto& r : _regions)
        if (r->name == name) return r.get();
    return nullptr;
}

}  // namespace skel
}  // namespace engine
