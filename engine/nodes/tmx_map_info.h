#pragma once
// TMX tile map files (the Tiled editor's XML): map, tilesets (inline or .tsx), tile layers
// (base64 raw, zlib or gzip, CSV or <tile> elements), object groups and properties. A file
// that cannot be read as a whole (bad XML, a layer whose data is broken or of the wrong
// size, no tile size) gives null and a log line.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"
#include "engine/io/value.h"
#include "engine/math/geometry.h"

namespace engine {

enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// Flags in the high bits of a tile's gid.
constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXFlipedAllFlags = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag;
constexpr uint32_t kTMXFlippedMask = ~kTMXFlipedAllFlags;

class TMXTilesetInfo : public Ref {
public:
    std::string _name;
    uint32_t _firstGid = 1;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    Vec2 _tileOffset;
    std::string _sourceImage;  // full path when found, else as written
    Size _imageSize;

    // The texture rectangle (pixels, top-left origin) of a gid of this tileset.
    Rect getRectForGID(uint32_t gid) const;
};

class TMXLayerInfo : public Ref {
public:
    std::string _name;
    Size _layerSize;
    std::vector<uint32_t> _tiles;  // row after row, the top row first
    bool _visible = true;
    uint8_t _opacity = 255;
    Vec2 _offset;
    ValueMap _properties;
};

class TMXObjectGroup : public Ref {
public:
    const std::string& getGroupName() const { return _groupName; }
    const ValueMap& getProperties() const { return _properties; }
    Value getProperty(const std::string& name) const;
    // The first object of that name, or an empty map.
    ValueMap getObject(const std::string& name) const;
    const ValueVector& getObjects() const { return _objects; }

    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;  // maps: name, type, x, y (from the bottom), width, height, properties, points
};

class TMXMapInfo : public Ref {
public:
    static TMXMapInfo* create(const std::string& tmxFile);
    // resourcePath: folder that relative image and tileset names are taken from.
    static TMXMapInfo* createWithXML(const std::string& xml, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& xml, const std::string& resourcePath);

    int getOrientation() const { return _orientation; }
    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    const Vector<TMXLayerInfo>& getLayers() const { return _layers; }
    const Vector<TMXTilesetInfo>& getTilesets() const { return _tilesets; }
    const Vector<TMXObjectGroup>& getObjectGroups() const { return _objectGroups; }
    const ValueMap& getProperties() const { return _properties; }
    // Properties of tiles by gid.
    const std::unordered_map<uint32_t, ValueMap>& getTileProperties() const { return _tileProperties; }
    const std::string& getTMXFileName() const { return _tmxFileName; }

    // Largest map or layer side accepted (a guard against hostile files).
    static constexpr int kMaxTiles = 4096;

private:
    bool parse(const char* xml, size_t len, const std::string& resourcePath);

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo> _layers;
    Vector<TMXTilesetInfo> _tilesets;
    Vector<TMXObjectGroup> _objectGroups;
    ValueMap _properties;
    std::unordered_map<uint32_t, ValueMap> _tileProperties;
    std::string _tmxFileName;
    std::string _resourcePath;
};

}  // namespace engine
