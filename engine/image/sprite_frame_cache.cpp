/*
 * Turns sprite-sheet lists into named, reference-counted sprite frames. The file loaders resolve
 * the list's full path, skip a list that is already recorded, obtain a texture, and pass the
 * parsed map to addFrames, which builds the frames for the sheet's format. Three maps carry the
 * state: frames by name, aliases to frame names, and the frame names each list brought in. The map
 * of frames owns one reference per entry, so every removal path must release as well as erase. The
 * list record decides whether a later load does any work.
 */
#include "engine/image/sprite_frame_cache.h"

#include <cstdlib>
#include <vector>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/io/file_utils.h"

namespace engine {

namespace {

SpriteFrameCache* s_instance = nullptr;

// The numbers of a brace string in order ("{{1,2},{3,4}}" gives 1 2 3 4).
std::vector<float> numbers(const std::string& s) {
    // Whatever is not part of a number is a separator, so braces, commas and spaces need no
    // checking here. The callers judge the shape by the count alone.
    std::vector<float> out;
    const char* p = s.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // A sign or dot with no digits after it is not consumed by strtof. Without this step p
            // would stay in place and the loop would never end.
            if (end == p) { ++p; continue; }
            out.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// Gives a reference into the map, or the shared Value::Null for a missing key, so lookups can be
// chained without testing each level. The map must outlive the result.
const Value& field(const ValueMap& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? Value::Null : it->second;
}

// Keeps the trailing slash so that a file name can be appended directly: "ui/menu.plist" gives
// "ui/", and "menu.plist" gives an empty folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// Exactly two numbers are required; "{5}" and "{1,2,3}" both give zero rather than a partly filled
// point.
Vec2 SpriteFrameCache::pointFromString(const std::string& s) {
    std::vector<float> n = numbers(s);
    return n.size() == 2 ? Vec2(n[0], n[1]) : Vec2::ZERO;
}

Size SpriteFrameCache::sizeFromString(const std::string& s) {
    std::vector<float> n = numbers(s);
    return n.size() == 2 ? Size(n[0], n[1]) : Size::ZERO;
}

// The order is x, y, width, height: "{{10,20},{64,32}}" gives origin (10,20) and size 64 x 32.
Rect SpriteFrameCache::rectFromString(const std::string& s) {
    std::vector<float> n = numbers(s);
    return n.size() == 4 ? Rect(n[0], n[1], n[2], n[3]) : Rect::ZERO;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_instance) s_instance = new SpriteFrameCache();
    return s_instance;
}

// Clearing the pointer lets a later getInstance build a new, empty cache. Frames retained
// elsewhere survive, since the destructor gives up just the cache's own references.
void SpriteFrameCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retain comes before the release of the old entry. If the same frame is added again under its
    // own name, the opposite order could destroy it before it is stored.
    frame->retain();
    auto it = _frames.find(name);
    if (it != _frames.end()) it->second->release();
    _frames[name] = frame;
}

// A real frame name wins over an alias of the same spelling, and an alias is followed one step
// only. The pointer comes back without an added reference, so a caller that keeps it past a
// removal must retain it.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    if (it != _frames.end()) return it->second;
    auto alias = _aliases.find(name);
    if (alias != _aliases.end()) {
        it = _frames.find(alias->second);
        if (it != _frames.end()) return it->second;
    }
    return nullptr;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    // Falls back to the name as given when no path resolves, the same key rule as
    // removeSpriteFramesFromFile.
    return _framesOfFile.count(full.empty() ? plist : full) != 0;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(plist);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "SpriteFrameCache: \"%s\" not found", plist.c_str());
        return;
    }
    // Checked before parsing and before the texture is loaded, so a repeated call costs one path
    // lookup.
    if (_framesOfFile.count(full)) return;
    ValueMap dict = files->getValueMapFromFile(full);
    std::string texturePath;
    const ValueMap& metadata = field(dict, "metadata").asValueMap();
    std::string named = field(metadata, "textureFileName").asString();
    if (named.empty()) named = field(metadata, "realTextureFileName").asString();
    if (!named.empty()) {
        // The named texture is taken relative to the list's folder: "ui/menu.plist" naming
        // "atlas.png" gives "ui/atlas.png". Without a name, the extension is swapped and the
        // result is "ui/menu.png".
        texturePath = folderOf(full) + named;
    } else {
        size_t dot = full.find_last_of('.');
        texturePath = (dot == std::string::npos ? full : full.substr(0, dot)) + ".png";
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
        logf(LogLevel::Warn, "engine", "SpriteFrameCache: texture \"%s\" of \"%s\" does not load", texturePath.c_str(),
             plist.c_str());
        return;
    }
    addFrames(dict, texture, full);
}

// The texture is fetched first, so it enters the texture cache even if the list then turns out to
// be missing or already loaded.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        logf(LogLevel::Warn, "engine", "SpriteFrameCache: texture \"%s\" does not load", textureFile.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(plist);
    if (full.empty() || !texture) {
        logf(LogLevel::Warn, "engine", "SpriteFrameCache: \"%s\" not found", plist.c_str());
        return;
    }
    // For a list already recorded the given texture is ignored, and the existing frames keep the
    // texture they were built with.
    if (_framesOfFile.count(full)) return;
    addFrames(files->getValueMapFromFile(full), texture, full);
}

// There is no loaded check here: each call parses again, and frames with names already present are
// replaced.
void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& content, Texture2D* texture) {
    if (!texture) return;
    addFrames(FileUtils::getInstance()->getValueMapFromData(content.data(), content.size()), texture, "");
}

// The list is recorded under the key in plist, which for files must be the resolved path that the
// loaded checks use.
bool SpriteFrameCache::addFrames(const ValueMap& dict, Texture2D* texture, const std::string& plist) {
    const Value& framesValue = field(dict, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        logf(LogLevel::Warn, "engine", "SpriteFrameCache: \"%s\" holds no frames", plist.empty() ? "data" : plist.c_str());
        return false;
    }
    int format = field(field(dict, "metadata").asValueMap(), "format").asInt();
    // Created after the frames map is known to exist, so a list without one is not marked as
    // loaded and can be tried again. The reference stays valid through the loop because
    // addSpriteFrame does not touch _framesOfFile.
    auto& names = _framesOfFile[plist];
    for (const auto& entry : framesValue.asValueMap()) {
        const ValueMap& f = entry.second.asValueMap();
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        if (format == 0) {
            rect = Rect(field(f, "x").asFloat(), field(f, "y").asFloat(), field(f, "width").asFloat(),
                        field(f, "height").asFloat());
            offset = Vec2(field(f, "offsetX").asFloat(), field(f, "offsetY").asFloat());
            original = Size(std::abs(field(f, "originalWidth").asFloat()), std::abs(field(f, "originalHeight").asFloat()));
        } else if (format == 1 || format == 2) {
            rect = rectFromString(field(f, "frame").asString());
            // Formats 1 and 2 share their keys, but a rotated flag counts in format 2 only.
            rotated = format == 2 && field(f, "rotated").asBool();
            offset = pointFromString(field(f, "offset").asString());
            original = sizeFromString(field(f, "sourceSize").asString());
        } else if (format == 3) {
            Size spriteSize = sizeFromString(field(f, "spriteSize").asString());
            Rect textureRect = rectFromString(field(f, "textureRect").asString());
            // The origin comes from textureRect, and the size from spriteSize when it has a
            // positive width. With "{{10,20},{64,32}}" and "{30,60}" the rectangle is 10, 20, 30,
            // 60.
            rect = Rect(textureRect.origin, spriteSize.width > 0 ? spriteSize : textureRect.size);
            rotated = field(f, "textureRotated").asBool();
            offset = pointFromString(field(f, "spriteOffset").asString());
            original = sizeFromString(field(f, "spriteSourceSize").asString());
            // Aliases point to the frame's name, not to the frame, so they follow a frame that is
            // later replaced under that name.
            for (const Value& alias : field(f, "aliases").asValueVector()) _aliases[alias.asString()] = entry.first;
        } else {
            logf(LogLevel::Warn, "engine", "SpriteFrameCache: unknown sheet format %d", format);
            return false;
        }
        // A source size that does not parse comes back as zero, and the frame is then treated as
        // untrimmed, with its own rectangle as the original size.
        if (original.width <= 0 || original.height <= 0) original = rect.size;
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
        if (!frame) continue;
        addSpriteFrame(frame, entry.first);
        names.insert(entry.first);
    }
    return true;
}

// Accepts an alias too, and then removes both the alias and the frame behind it. The list record
// is left alone, which lets removeSpriteFramesFromFile walk its name set while calling this.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    if (it == _frames.end()) {
        auto alias = _aliases.find(name);
        if (alias == _aliases.end()) return;
        it = _frames.find(alias->second);
        _aliases.erase(alias);
        if (it == _frames.end()) return;
    }
    it->second->release();
    _frames.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    auto it = _framesOfFile.find(full.empty() ? plist : full);
    if (it == _framesOfFile.end()) return;
    for (const std::string& name : it->second) removeSpriteFrameByName(name);
    // Erased after the loop because the loop reads names from this entry. From here the list can
    // be loaded again.
    _framesOfFile.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getTexture() == texture) {
            // The release needs the iterator, so it precedes the erase, which invalidates it and
            // returns the next one.
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // A count of 1 means that the cache's own reference is the last one.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
    // Lists whose frames are all gone may be loaded again.
    for (auto it = _framesOfFile.begin(); it != _framesOfFile.end();) {
        bool any = false;
        // A single surviving frame keeps the whole list marked as loaded; a list with no names is
        // dropped.
        for (const std::string& name : it->second) any = any || _frames.count(name);
        it = any ? std::next(it) : _framesOfFile.erase(it);
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    std::unordered_map<std::string, SpriteFrame*> old;
    // The map is emptied before the first release, so code run by a frame's destruction sees an
    // empty cache and cannot disturb the loop.
    old.swap(_frames);
    for (auto& entry : old) entry.second->release();
    _aliases.clear();
    _framesOfFile.clear();
}

}  // namespace engine
