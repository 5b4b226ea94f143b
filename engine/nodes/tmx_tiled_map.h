#pragma once
// Orthogonal TMX tile maps: one layer node per tile layer, drawing its tiles as quads (one
// command per tileset it uses), object groups and properties from the file. A file that
// does not read, is not orthogonal or names a tileset image that does not load gives null
// and a log line.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/texture2d.h"
#include "engine/nodes/tmx_map_info.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class Sprite;

class TMXLayer : public Node {
public:
    TMXLayer();
    ~TMXLayer() override;
    // tilesets: textures by tileset, in the map's order.
    static TMXLayer* create(TMXLayerInfo* layer, TMXMapInfo* map, const std::vector<Texture2D*>& textures);
    bool initWithInfo(TMXLayerInfo* layer, TMXMapInfo* map, const std::vector<Texture2D*>& textures);

    const std::string& getLayerName() const { return _name; }
    const Size& getLayerSize() const { return _layerSize; }
    const Size& getMapTileSize() const { return _tileSize; }
    const ValueMap& getProperties() const { return _properties; }
    Value getProperty(const std::string& name) const;
    // tileCoord: column, row from the top. 0 outside the layer or for an empty cell.
    uint32_t getTileGIDAt(const Vec2& tileCoord, uint32_t* flags = nullptr) const;
    void setTileGID(uint32_t gid, const Vec2& tileCoord);
    void removeTileAt(const Vec2& tileCoord);
    // Bottom-left corner of a cell in the layer's space.
    Vec2 getPositionAt(const Vec2& tileCoord) const;
    // The cell as a sprite child (created on first request; the layer no longer draws it).
    Sprite* getTileAt(const Vec2& tileCoord);
    TMXTilesetInfo* getTileSet() const;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    int tilesetIndexFor(uint32_t gid) const;
    bool cellIndex(const Vec2& tileCoord, size_t* index) const;
    void rebuildQuads();
    V3F_C4B_T2F_Quad quadFor(size_t cell, uint32_t gid, int tileset) const;
    void updateColor() override;

    std::string _name;
    Size _layerSize;
    Size _tileSize;
    ValueMap _properties;
    std::vector<uint32_t> _tiles;
    Vector<TMXTilesetInfo> _tilesets;
    std::vector<Texture2D*> _textures;  // held
    std::unordered_map<size_t, Sprite*> _tileSprites;
    struct Batch {
        std::vector<V3F_C4B_T2F_Quad> quads;
        QuadCommand command;
    };
    std::vector<Batch> _batches;  // one per tileset
    bool _dirty = true;
    GLProgramState* _glProgramState = nullptr;
};

class TMXTiledMap : public Node {
public:
    TMXTiledMap();
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& xml, const std::string& resourcePath);
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& xml, const std::string& resourcePath);
    ~TMXTiledMap() override;

    TMXLayer* getLayer(const std::string& name) const;
    TMXObjectGroup* getObjectGroup(const std::string& name) const;
    const Vector<TMXObjectGroup>& getObjectGroups() const;
    Value getProperty(const std::string& name) const;
    const ValueMap& getProperties() const;
    // Properties of a tile gid (empty when none).
    ValueMap getPropertiesForGID(uint32_t gid) const;
    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _orientation; }

protected:
    bool build(TMXMapInfo* info);

    TMXMapInfo* _info = nullptr;
    Size _mapSize;
    Size _tileSize;
    int _orientation = TMXOrientationOrtho;
};

}  // namespace engine
