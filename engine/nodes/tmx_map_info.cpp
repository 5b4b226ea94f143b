/*
 * Reads a TMX document into a tree of plain data objects that the drawing code can query
 * afterwards. The static creators make an object and run one of the init methods, and both of
 * these end in parse(), which walks the children of <map> in file order. Small attribute helpers
 * supply defaults, while readTileset, readLayerData and readObject each turn one kind of element
 * into stored values. A broken tileset or layer makes parse() return false, and the creator then
 * drops the half-filled object and returns null. The map size and tile size must be read before
 * any object group, because object positions are flipped with them.
 */
#include "engine/nodes/tmx_map_info.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/bytes.h"
#include "engine/base/log.h"
#include "engine/image/zip_utils.h"
#include "engine/io/file_utils.h"

namespace engine {

namespace {

using tinyxml2::XMLElement;

// The query call leaves v untouched when the attribute is missing or not a number, so def survives
// in both cases. attrInt works the same way.
float attrFloat(const XMLElement* e, const char* name, float def = 0) {
    float v = def;
    e->QueryFloatAttribute(name, &v);
    return v;
}

int attrInt(const XMLElement* e, const char* name, int def = 0) {
    int v = def;
    e->QueryIntAttribute(name, &v);
    return v;
}

std::string attrString(const XMLElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? v : "";
}

// Returns an empty map when there is no <properties> child. Values are all stored as strings,
// whatever type the file declares, and a repeated name keeps the last value.
ValueMap readProperties(const XMLElement* parent) {
    ValueMap out;
    const XMLElement* props = parent->FirstChildElement("properties");
    if (!props) return out;
    for (const XMLElement* p = props->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
        // A value may stand in the "value" attribute or, for multi-line text, as the body of the
        // element; the attribute wins, and with neither the value is an empty string.
        std::string value = p->Attribute("value") ? attrString(p, "value") : (p->GetText() ? p->GetText() : "");
        out[attrString(p, "name")] = Value(value);
    }
    return out;
}

// Absolute names and names without a folder pass through unchanged. Otherwise just one slash is
// put between the parts: "maps" and "maps/" both give "maps/a.png" for "a.png".
std::string joinPath(const std::string& folder, const std::string& file) {
    if (file.empty() || file[0] == '/' || folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Keeps the trailing slash, so "maps/a.tmx" gives "maps/". A bare file name gives an empty folder,
// which joinPath then leaves out.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Fills info from a <tileset> element, which may sit in the map or be the root of a .tsx file.
// resourcePath must be the folder of whichever file holds the element, since the image name is
// relative to it. The caller sets _firstGid itself.
bool readTileset(const XMLElement* e, TMXTilesetInfo* info, const std::string& resourcePath) {
    info->_name = attrString(e, "name");
    info->_tileSize = Size(attrFloat(e, "tilewidth"), attrFloat(e, "tileheight"));
    info->_spacing = attrInt(e, "spacing");
    info->_margin = attrInt(e, "margin");
    if (const XMLElement* offset = e->FirstChildElement("tileoffset"))
        info->_tileOffset = Vec2(attrFloat(offset, "x"), attrFloat(offset, "y"));
    if (const XMLElement* image = e->FirstChildElement("image")) {
        std::string source = joinPath(resourcePath, attrString(image, "source"));
        std::string full = FileUtils::getInstance()->fullPathForFilename(source);
        info->_sourceImage = full.empty() ? source : full;
        info->_imageSize = Size(attrFloat(image, "width"), attrFloat(image, "height"));
    }
    // The tile size is later a divisor when columns are counted, so a tileset without one is
    // refused here.
    if (info->_tileSize.width <= 0 || info->_tileSize.height <= 0) {
        logf(LogLevel::Warn, "engine", "TMX: tileset \"%s\" has no tile size", info->_name.c_str());
        return false;
    }
    return true;
}

// Fills tiles with exactly w * h gids; false (logged) when the data is broken.
bool readLayerData(const XMLElement* data, size_t count, std::vector<uint32_t>& tiles, const std::string& layer) {
    std::string encoding = attrString(data, "encoding");
    std::string compression = attrString(data, "compression");
    tiles.clear();
    // Infinite maps split their tiles into <chunk> children, so the fixed w * h count that this
    // function promises cannot be met from them.
    if (data->FirstChildElement("chunk")) {
        logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" is an infinite map (chunks are not supported)", layer.c_str());
        return false;
    }
    if (encoding == "base64") {
        std::vector<uint8_t> bytes, inflated;
        if (!ZipUtils::base64Decode(data->GetText() ? data->GetText() : "", bytes)) {
            logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" has broken base64 data", layer.c_str());
            return false;
        }
        // Both stream kinds go through the same inflate call, which is told the expected size of
        // four bytes per gid. Data without a compression attribute skips this step and is used as
        // decoded.
        if (compression == "zlib" || compression == "gzip") {
            if (!ZipUtils::inflateMemory(bytes.data(), bytes.size(), inflated, count * 4)) {
                logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" has a broken %s stream", layer.c_str(),
                     compression.c_str());
                return false;
            }
            bytes.swap(inflated);
        } else if (!compression.empty()) {
            logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" uses unsupported compression \"%s\"", layer.c_str(),
                 compression.c_str());
            return false;
        }
        // The loop below reads four bytes for every cell, so a shorter buffer would be read past
        // its end. A 10 x 10 layer needs exactly 400 bytes.
        if (bytes.size() != count * 4) {
            logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" holds %zu bytes, expected %zu", layer.c_str(),
                 bytes.size(), count * 4);
            return false;
        }
        tiles.resize(count);
        // Gids are stored as little-endian 32-bit values with the flip flags still in the top
        // bits: bytes 05 00 00 80 become 0x80000005, tile 5 mirrored horizontally. The flags are
        // kept here and masked off by the users of the gid.
        for (size_t i = 0; i < count; ++i) tiles[i] = readLE32(bytes.data() + i * 4);
        return true;
    }
    if (encoding == "csv") {
        const char* p = data->GetText() ? data->GetText() : "";
        while (*p) {
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == ',') ++p;
            if (!*p) break;
            char* end = nullptr;
            unsigned long v = std::strtoul(p, &end, 10);
            // Stops on text that is not a number, on a value beyond 32 bits, or on one gid too
            // many. Large values are legal because of the flip flags: 2147483653 is 0x80000005.
            if (end == p || v > 0xffffffffUL || tiles.size() >= count) {
                logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" has broken CSV data", layer.c_str());
                return false;
            }
            tiles.push_back(static_cast<uint32_t>(v));
            p = end;
        }
    } else if (encoding.empty()) {
        for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
            // Surplus <tile> elements are ignored, unlike surplus CSV values, which fail the
            // layer. A tile without a gid counts as 0, an empty cell.
            if (tiles.size() >= count) break;
            unsigned gid = 0;
            t->QueryUnsignedAttribute("gid", &gid);
            tiles.push_back(gid);
        }
    } else {
        logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" uses unknown encoding \"%s\"", layer.c_str(), encoding.c_str());
        return false;
    }
    // Catches the CSV and <tile> forms that ended too early; the base64 branch has already
    // returned after its own size test.
    if (tiles.size() != count) {
        logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" holds %zu tiles, expected %zu", layer.c_str(), tiles.size(),
             count);
        return false;
    }
    return true;
}

// Turns one <object> into a map of values. mapPixelHeight is the height of the whole map in pixels
// and serves to flip y, so that y names the bottom edge: in a map 320 high, an object at y 64 with
// height 32 gets 320 - 64 - 32 = 224.
ValueMap readObject(const XMLElement* o, float mapPixelHeight) {
    ValueMap obj;
    obj["name"] = Value(attrString(o, "name"));
    obj["type"] = Value(attrString(o, "type"));
    obj["id"] = Value(attrInt(o, "id"));
    float x = attrFloat(o, "x"), y = attrFloat(o, "y");
    float w = attrFloat(o, "width"), h = attrFloat(o, "height");
    obj["x"] = Value(x);
    // Tiled counts y from the top; the scene counts from the bottom.
    obj["y"] = Value(mapPixelHeight - y - h);
    obj["width"] = Value(w);
    obj["height"] = Value(h);
    // gid and rotation are entered only when the file has them, so a caller can tell their absence
    // from a zero.
    if (o->Attribute("gid")) obj["gid"] = Value(attrInt(o, "gid"));
    if (o->Attribute("rotation")) obj["rotation"] = Value(attrFloat(o, "rotation"));
    // The points land under "polygonPoints" or "polylinePoints". They stay as the file writes
    // them, relative to the object and without the y flip.
    for (const char* kind : {"polygon", "polyline"}) {
        const XMLElement* poly = o->FirstChildElement(kind);
        if (!poly) continue;
        ValueVector points;
        std::string text = attrString(poly, "points");
        const char* p = text.c_str();
        while (*p) {
            char* end = nullptr;
            float px = std::strtof(p, &end);
            // Each point is "x,y" and points are parted by spaces, so "0,0 32,0 32,16" gives
            // three. The first malformed pair ends the loop, and the points read before it are
            // kept.
            if (end == p || *end != ',') break;
            p = end + 1;
            float py = std::strtof(p, &end);
            if (end == p) break;
            p = end;
            while (*p == ' ') ++p;
            ValueMap point;
            point["x"] = Value(px);
            point["y"] = Value(py);
            points.emplace_back(std::move(point));
        }
        obj[std::string(kind) + "Points"] = Value(std::move(points));
    }
    // Custom properties go in last and share the map with the built-in keys, so a custom property
    // called "type" replaces the object's own type.
    ValueMap props = readProperties(o);
    for (auto& entry : props) obj[entry.first] = entry.second;
    return obj;
}

}  // namespace

// Flip flags are masked off first, so a mirrored tile finds the same rectangle. A gid below
// _firstGid, including 0, gets the rectangle at the image's corner.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    gid &= kTMXFlippedMask;
    Rect rect(0, 0, _tileSize.width, _tileSize.height);
    if (gid < _firstGid) return rect;
    uint32_t index = gid - _firstGid;
    // The last column has no spacing after it, so one spacing is added back before dividing. With
    // width 102, margin 1, spacing 2 and tiles 32 wide, usable is 102 and 102 / 34 gives 3
    // columns. With _firstGid 1, gid 5 has index 4, which is column 1, row 1, at x = 1 * 34 + 1 =
    // 35.
    float usable = _imageSize.width - _margin * 2 + _spacing;
    int columns = static_cast<int>(usable / (_tileSize.width + _spacing));
    // Keeps the modulo and division below from dividing by zero when the image width is unknown or
    // smaller than a tile.
    if (columns <= 0) columns = 1;
    rect.origin.x = static_cast<float>(index % static_cast<uint32_t>(columns)) * (_tileSize.width + _spacing) + _margin;
    rect.origin.y = static_cast<float>(index / static_cast<uint32_t>(columns)) * (_tileSize.height + _spacing) + _margin;
    return rect;
}

Value TMXObjectGroup::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? Value() : it->second;
}

// Returns a copy, so changing the result does not change the group.
ValueMap TMXObjectGroup::getObject(const std::string& name) const {
    for (const Value& v : _objects) {
        const ValueMap& m = v.asValueMap();
        auto it = m.find("name");
        if (it != m.end() && it->second.asString() == name) return m;
    }
    return ValueMap();
}

// The reference from new is handed to the autorelease pool on success, so a caller who wants to
// keep the object must retain it. On failure release() drops that reference at once.
TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new TMXMapInfo();
    if (info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& xml, const std::string& resourcePath) {
    auto* info = new TMXMapInfo();
    if (info->initWithXML(xml, resourcePath)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

// The folder of the resolved path becomes the base for image and tileset names. _tmxFileName is
// set only on this route; createWithXML leaves it empty.
bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(tmxFile);
    Data data = full.empty() ? Data() : FileUtils::getInstance()->getDataFromFile(full);
    if (data.isNull()) {
        logf(LogLevel::Warn, "engine", "TMX: cannot read \"%s\"", tmxFile.c_str());
        return false;
    }
    _tmxFileName = full;
    return parse(reinterpret_cast<const char*>(data.getBytes()), data.getSize(), folderOf(full));
}

bool TMXMapInfo::initWithXML(const std::string& xml, const std::string& resourcePath) {
    return parse(xml.data(), xml.size(), resourcePath);
}

// Expects a freshly made object, since tilesets, layers and groups are appended to the lists. It
// returns false at the first tileset or layer that fails, with the earlier ones still in place.
bool TMXMapInfo::parse(const char* xml, size_t len, const std::string& resourcePath) {
    _resourcePath = resourcePath;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml, len) != tinyxml2::XML_SUCCESS) {
        logf(LogLevel::Warn, "engine", "TMX: bad XML (%s)", doc.ErrorName());
        return false;
    }
    const XMLElement* map = doc.FirstChildElement("map");
    if (!map) {
        log("TMX: no <map> element");
        return false;
    }
    std::string orientation = attrString(map, "orientation");
    if (orientation == "orthogonal" || orientation.empty()) _orientation = TMXOrientationOrtho;
    else if (orientation == "isometric") _orientation = TMXOrientationIso;
    else if (orientation == "hexagonal") _orientation = TMXOrientationHex;
    else if (orientation == "staggered") _orientation = TMXOrientationStaggered;
    _mapSize = Size(attrFloat(map, "width"), attrFloat(map, "height"));
    _tileSize = Size(attrFloat(map, "tilewidth"), attrFloat(map, "tileheight"));
    // The tests are written as "not within range" so that a NaN, for which every comparison is
    // false, is refused too.
    if (!(_mapSize.width >= 0 && _mapSize.height >= 0 && _mapSize.width <= kMaxTiles && _mapSize.height <= kMaxTiles) ||
        !(_tileSize.width > 0 && _tileSize.height > 0 && _tileSize.width < 65536 && _tileSize.height < 65536)) {
        log("TMX: bad map or tile size");
        return false;
    }
    _properties = readProperties(map);

    for (const XMLElement* e = map->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* name = e->Name();
        if (std::strcmp(name, "tileset") == 0) {
            auto* tileset = new TMXTilesetInfo();
            // The first gid belongs to the map and not to the tileset, so it is taken from the
            // map's own element even when the rest comes from a .tsx file.
            tileset->_firstGid = static_cast<uint32_t>(attrInt(e, "firstgid", 1));
            bool ok;
            std::string source = attrString(e, "source");
            const XMLElement* tilesetElement = e;
            // tilesetElement may point into this document, so it has to live until the <tile> loop
            // below is done.
            tinyxml2::XMLDocument tsx;
            std::string imageFolder = resourcePath;
            if (!source.empty()) {
                std::string path = FileUtils::getInstance()->fullPathForFilename(joinPath(resourcePath, source));
                Data data = path.empty() ? Data() : FileUtils::getInstance()->getDataFromFile(path);
                tilesetElement = nullptr;
                if (!data.isNull() &&
                    tsx.Parse(reinterpret_cast<const char*>(data.getBytes()), data.getSize()) == tinyxml2::XML_SUCCESS)
                    tilesetElement = tsx.FirstChildElement("tileset");
                // Image names inside a .tsx are relative to the .tsx, not to the map: "sets/a.tsx"
                // naming "a.png" means "sets/a.png".
                imageFolder = folderOf(path);
                if (!tilesetElement) logf(LogLevel::Warn, "engine", "TMX: cannot read tileset \"%s\"", source.c_str());
            }
            ok = tilesetElement && readTileset(tilesetElement, tileset, imageFolder);
            if (ok) {
                for (const XMLElement* t = tilesetElement->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
                    ValueMap props = readProperties(t);
                    // Tile ids in the file count from 0 within the tileset, so they are shifted to
                    // map-wide gids: first gid 101 and id 4 give key 105. Tiles without properties
                    // get no entry.
                    if (!props.empty())
                        _tileProperties[tileset->_firstGid + static_cast<uint32_t>(attrInt(t, "id"))] = std::move(props);
                }
                _tilesets.pushBack(tileset);
            }
            // Gives up the reference from new. A tileset that was pushed lives on through the
            // list, and a failed one is destroyed; layers and groups below follow the same
            // pattern.
            tileset->release();
            if (!ok) return false;
        } else if (std::strcmp(name, "layer") == 0) {
            auto* layer = new TMXLayerInfo();
            layer->_name = attrString(e, "name");
            layer->_layerSize = Size(attrFloat(e, "width"), attrFloat(e, "height"));
            layer->_visible = attrInt(e, "visible", 1) != 0;
            // Clamps first so the cast stays within 0 to 255, then adds a half to round: opacity
            // 0.5 gives 127.5 + 0.5 = 128.
            layer->_opacity = static_cast<uint8_t>(clampf(attrFloat(e, "opacity", 1), 0, 1) * 255 + 0.5f);
            layer->_offset = Vec2(attrFloat(e, "offsetx"), attrFloat(e, "offsety"));
            layer->_properties = readProperties(e);
            const Size& ls = layer->_layerSize;
            bool ok = ls.width >= 0 && ls.height >= 0 && ls.width <= kMaxTiles && ls.height <= kMaxTiles;
            if (!ok) logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" has a bad size", layer->_name.c_str());
            const XMLElement* data = e->FirstChildElement("data");
            if (ok && !data) {
                logf(LogLevel::Warn, "engine", "TMX: layer \"%s\" has no data", layer->_name.c_str());
                ok = false;
            }
            if (ok) {
                // With both sides limited to kMaxTiles, count is at most 16,777,216 and the byte
                // size count * 4 at most 67,108,864.
                size_t count = static_cast<size_t>(ls.width) * static_cast<size_t>(ls.height);
                ok = readLayerData(data, count, layer->_tiles, layer->_name);
            }
            if (ok) _layers.pushBack(layer);
            layer->release();
            if (!ok) return false;
        } else if (std::strcmp(name, "objectgroup") == 0) {
            auto* group = new TMXObjectGroup();
            group->_groupName = attrString(e, "name");
            group->_positionOffset = Vec2(attrFloat(e, "offsetx"), attrFloat(e, "offsety"));
            group->_properties = readProperties(e);
            const float mapPixelHeight = _mapSize.height * _tileSize.height;
            for (const XMLElement* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object"))
                group->_objects.emplace_back(readObject(o, mapPixelHeight));
            _objectGroups.pushBack(group);
            group->release();
        }
    }
    return true;
}

}  // namespace engine
