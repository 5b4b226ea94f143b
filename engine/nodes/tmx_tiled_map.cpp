/*
 * Draws a parsed tile map as a node with one child layer per tile layer. TMXTiledMap reads the map
 * data, loads a texture for each tileset and then creates the layers, which take over the gids and
 * textures. A layer collects its tiles into one batch of quads per tileset and rebuilds the
 * batches in draw() when the dirty flag is set. A tile asked for as a sprite leaves the batch and
 * becomes a child node until it is removed. Texture and batch lists run parallel to the tileset
 * list, so one index serves all three.
 */
#include "engine/nodes/tmx_tiled_map.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/image/texture_cache.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"

namespace engine {

// ---- layer

TMXLayer::TMXLayer() = default;

// Releases what the layer retained itself: the textures from initWithInfo, the sprites from
// getTileAt and the program state. Texture entries may be null.
TMXLayer::~TMXLayer() {
    for (Texture2D* t : _textures)
        if (t) t->release();
    for (auto& entry : _tileSprites) entry.second->release();
    if (_glProgramState) _glProgramState->release();
}

// A failed init returns before anything is retained, so plain delete is enough here.
TMXLayer* TMXLayer::create(TMXLayerInfo* layer, TMXMapInfo* map, const std::vector<Texture2D*>& textures) {
    auto* node = new TMXLayer();
    if (node->initWithInfo(layer, map, textures)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Takes its own copy of the gids, so later edits through setTileGID do not reach the map info.
// textures must hold one entry per tileset of the map, in the same order.
bool TMXLayer::initWithInfo(TMXLayerInfo* layer, TMXMapInfo* map, const std::vector<Texture2D*>& textures) {
    if (!layer || !map || !Node::init()) return false;
    _name = layer->_name;
    _layerSize = layer->_layerSize;
    _tileSize = map->getTileSize();
    _properties = layer->_properties;
    _tiles = layer->_tiles;
    _tilesets = map->getTilesets();
    _textures = textures;
    for (Texture2D* t : _textures)
        if (t) t->retain();
    // Sized once, one batch per tileset, because draw() hands the renderer pointers to commands
    // inside these elements.
    _batches.resize(_textures.size());
    setVisible(layer->_visible);
    setOpacity(layer->_opacity);
    // Tiled's offsets point down.
    setPosition(layer->_offset.x, -layer->_offset.y);
    setContentSize(Size(_layerSize.width * _tileSize.width, _layerSize.height * _tileSize.height));
    _glProgramState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (_glProgramState) _glProgramState->retain();
    return true;
}

Value TMXLayer::getProperty(const std::string& name) const {
    auto it = _properties.find(name);
    return it == _properties.end() ? Value() : it->second;
}

// Gives the tileset of the first non-empty cell, or the map's first tileset when the layer has no
// tiles.
TMXTilesetInfo* TMXLayer::getTileSet() const {
    for (uint32_t gid : _tiles) {
        int ts = tilesetIndexFor(gid);
        if (ts >= 0) return _tilesets.at(static_cast<size_t>(ts));
    }
    return _tilesets.front();
}

// Picks the tileset with the highest first gid that is not above gid, so the list need not be
// sorted. With first gids 1 and 101, gid 100 gives index 0 and gid 101 gives index 1. An empty
// cell (gid 0) gives -1, as does a gid below all first gids.
int TMXLayer::tilesetIndexFor(uint32_t gid) const {
    gid &= kTMXFlippedMask;
    if (gid == 0) return -1;
    int best = -1;
    for (size_t i = 0; i < _tilesets.size(); ++i) {
        uint32_t first = _tilesets.at(i)->_firstGid;
        if (first <= gid && (best < 0 || first > _tilesets.at(static_cast<size_t>(best))->_firstGid))
            best = static_cast<int>(i);
    }
    return best;
}

// Turns a tile coordinate, counted from the top left, into an index in _tiles: (3, 2) in a layer
// 10 wide gives 23. Fractions are cut off. The value in index may be used only when the result is
// true.
bool TMXLayer::cellIndex(const Vec2& tileCoord, size_t* index) const {
    // Negative values must be refused before the casts, because converting a negative float to
    // size_t is undefined.
    if (tileCoord.x < 0 || tileCoord.y < 0 || tileCoord.x >= _layerSize.width || tileCoord.y >= _layerSize.height)
        return false;
    *index = static_cast<size_t>(tileCoord.y) * static_cast<size_t>(_layerSize.width) + static_cast<size_t>(tileCoord.x);
    return *index < _tiles.size();
}

// Splits the stored value: the bare gid is returned and the flip bits go to flags. Outside the
// layer both are 0, the same answer as for an empty cell.
uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoord, uint32_t* flags) const {
    size_t i = 0;
    if (!cellIndex(tileCoord, &i)) {
        if (flags) *flags = 0;
        return 0;
    }
    if (flags) *flags = _tiles[i] & kTMXFlipedAllFlags;
    return _tiles[i] & kTMXFlippedMask;
}

// Gives the bottom-left corner of the cell in the layer's space. Rows count from the top but y
// grows upward, so in a layer 10 high with 32-pixel tiles, (3, 2) lies at x = 96, y = (10 - 2 - 1)
// * 32 = 224.
Vec2 TMXLayer::getPositionAt(const Vec2& tileCoord) const {
    return Vec2(std::floor(tileCoord.x) * _tileSize.width, (_layerSize.height - std::floor(tileCoord.y) - 1) * _tileSize.height);
}

// Stores gid as given, flip flags included, and leaves the quads to the next draw(). A coordinate
// outside the layer is ignored.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoord) {
    size_t i = 0;
    if (!cellIndex(tileCoord, &i)) return;
    _tiles[i] = gid;
    _dirty = true;
    auto it = _tileSprites.find(i);
    if (it == _tileSprites.end()) return;
    int ts = tilesetIndexFor(gid);
    if (ts < 0 || !_textures[static_cast<size_t>(ts)]) {
        // The hidden sprite stays registered for its cell, so a later call with a drawable gid
        // shows it again.
        it->second->setVisible(false);
        return;
    }
    it->second->setVisible(true);
    it->second->setTexture(_textures[static_cast<size_t>(ts)]);
    it->second->setTextureRect(_tilesets.at(static_cast<size_t>(ts))->getRectForGID(gid));
}

void TMXLayer::removeTileAt(const Vec2& tileCoord) {
    size_t i = 0;
    if (!cellIndex(tileCoord, &i)) return;
    _tiles[i] = 0;
    _dirty = true;
    auto it = _tileSprites.find(i);
    if (it != _tileSprites.end()) {
        // The layer's own reference keeps the sprite alive through removeChild, so the pointer is
        // still valid for the release after it.
        removeChild(it->second);
        it->second->release();
        _tileSprites.erase(it);
    }
}

// Moves a cell from the batch to a sprite of its own, made on the first call and returned again on
// later ones. Null for an empty cell, one without a texture, or a coordinate outside the layer.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoord) {
    size_t i = 0;
    if (!cellIndex(tileCoord, &i)) return nullptr;
    auto it = _tileSprites.find(i);
    if (it != _tileSprites.end()) return it->second;
    uint32_t gid = _tiles[i];
    int ts = tilesetIndexFor(gid);
    if (ts < 0 || !_textures[static_cast<size_t>(ts)]) return nullptr;
    TMXTilesetInfo* tileset = _tilesets.at(static_cast<size_t>(ts));
    Sprite* sprite = Sprite::createWithTexture(_textures[static_cast<size_t>(ts)], tileset->getRectForGID(gid));
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(Vec2::ZERO);
    // The tile offset points down in the file, so its y is negated here just as in quadFor.
    sprite->setPosition(getPositionAt(tileCoord) + Vec2(tileset->_tileOffset.x, -tileset->_tileOffset.y));
    sprite->setFlippedX((gid & kTMXTileHorizontalFlag) != 0);
    sprite->setFlippedY((gid & kTMXTileVerticalFlag) != 0);
    // This extra reference keeps the pointer in _tileSprites valid even if someone else takes the
    // child off the layer.
    sprite->retain();
    _tileSprites[i] = sprite;
    // The cell index serves as z order, so tiles further right or further down lie over earlier
    // ones.
    addChild(sprite, static_cast<int>(i));
    // The cell's quad has to leave the batch, or the tile would be drawn twice.
    _dirty = true;
    return sprite;
}

// Builds the quad from the cell's bottom-left corner with the tileset's tile size, not the map's,
// so a larger tile sticks out upward and to the right. The tileset must have a texture;
// rebuildQuads checks this first.
V3F_C4B_T2F_Quad TMXLayer::quadFor(size_t cell, uint32_t gid, int tileset) const {
    TMXTilesetInfo* ts = _tilesets.at(static_cast<size_t>(tileset));
    Texture2D* texture = _textures[static_cast<size_t>(tileset)];
    const size_t w = static_cast<size_t>(_layerSize.width);
    const Vec2 origin = getPositionAt(Vec2(static_cast<float>(cell % w), static_cast<float>(cell / w))) +
                        Vec2(ts->_tileOffset.x, -ts->_tileOffset.y);
    const Rect r = ts->getRectForGID(gid);
    const float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    // Texture coordinate of a display corner (x right, y down, 0 or 1), after the flip flags.
    auto uv = [&](float x, float y) {
        // The order matters: going from the display back to the image, the mirror flags are undone
        // before the diagonal swap. With horizontal and diagonal set, the top-right corner (1, 0)
        // becomes (0, 0), the image's top left, which is a quarter turn clockwise.
        if (gid & kTMXTileVerticalFlag) y = 1 - y;
        if (gid & kTMXTileHorizontalFlag) x = 1 - x;
        if (gid & kTMXTileDiagonalFlag) std::swap(x, y);
        return Tex2F((r.origin.x + x * r.size.width) / tw, (r.origin.y + y * r.size.height) / th);
    };
    const float x1 = origin.x, y1 = origin.y, x2 = x1 + ts->_tileSize.width, y2 = y1 + ts->_tileSize.height;
    V3F_C4B_T2F_Quad q;
    q.bl = {Vec3(x1, y1, 0), Color4B::WHITE, uv(0, 1)};
    q.br = {Vec3(x2, y1, 0), Color4B::WHITE, uv(1, 1)};
    q.tl = {Vec3(x1, y2, 0), Color4B::WHITE, uv(0, 0)};
    q.tr = {Vec3(x2, y2, 0), Color4B::WHITE, uv(1, 0)};
    return q;
}

// Sorts every drawable cell into the batch of its tileset, skipping cells that have become
// sprites. New quads start out white, so updateColor() must follow.
void TMXLayer::rebuildQuads() {
    for (Batch& b : _batches) b.quads.clear();
    for (size_t i = 0; i < _tiles.size(); ++i) {
        if (_tileSprites.count(i)) continue;
        int ts = tilesetIndexFor(_tiles[i]);
        if (ts < 0 || !_textures[static_cast<size_t>(ts)]) continue;
        _batches[static_cast<size_t>(ts)].quads.push_back(quadFor(i, _tiles[i], ts));
    }
    _dirty = false;
    updateColor();
}

// Writes the node's colour into the existing quads without rebuilding them. The channels are
// multiplied by the opacity because draw() blends premultiplied colours: red 200 at opacity 128
// becomes 200 * 128 / 255 = 100.
void TMXLayer::updateColor() {
    Color4B c(_displayedColor, _displayedOpacity);
    c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
    c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
    c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    for (Batch& b : _batches)
        for (auto& q : b.quads) q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
}

// Issues one command per tileset in use. Tiles of a later tileset are therefore added after those
// of an earlier one, whatever their cells.
void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_dirty) rebuildQuads();
    for (size_t i = 0; i < _batches.size(); ++i) {
        Batch& b = _batches[i];
        if (b.quads.empty()) continue;
        b.command.init(_globalZOrder, _textures[i]->getName(), _glProgramState, BlendFunc::ALPHA_PREMULTIPLIED,
                       b.quads.data(), b.quads.size(), transform);
        b.command.setOwner(this);
        renderer->addCommand(&b.command);
    }
}

// ---- map

TMXTiledMap::TMXTiledMap() = default;

// Drops the reference taken in build(); a map whose build failed may hold none.
TMXTiledMap::~TMXTiledMap() {
    if (_info) _info->release();
}

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new TMXTiledMap();
    if (map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& xml, const std::string& resourcePath) {
    auto* map = new TMXTiledMap();
    if (map->initWithXML(xml, resourcePath)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    if (!Node::init()) return false;
    TMXMapInfo* info = TMXMapInfo::create(tmxFile);
    if (!info) {
        logf(LogLevel::Warn, "engine", "TMXTiledMap: \"%s\" does not read as a tile map", tmxFile.c_str());
        return false;
    }
    return build(info);
}

bool TMXTiledMap::initWithXML(const std::string& xml, const std::string& resourcePath) {
    if (!Node::init()) return false;
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, resourcePath);
    if (!info) {
        log("TMXTiledMap: the text does not read as a tile map");
        return false;
    }
    return build(info);
}

// Checks the orientation and loads all textures before it changes any member, so a failure leaves
// the node as it was.
bool TMXTiledMap::build(TMXMapInfo* info) {
    if (info->getOrientation() != TMXOrientationOrtho) {
        log("TMXTiledMap: only orthogonal maps are drawn");
        return false;
    }
    std::vector<Texture2D*> textures;
    for (TMXTilesetInfo* ts : info->getTilesets()) {
        Texture2D* t = TextureCache::getInstance()->addImage(ts->_sourceImage);
        if (!t) {
            logf(LogLevel::Warn, "engine", "TMXTiledMap: tileset image \"%s\" does not load", ts->_sourceImage.c_str());
            return false;
        }
        // Tile rectangles are worked out from the image width, and a width of 0 would fall back to
        // a single column. The real texture size therefore has to be filled in before the layers
        // compute any quads.
        if (ts->_imageSize.width <= 0) ts->_imageSize = Size(static_cast<float>(t->getPixelsWide()), static_cast<float>(t->getPixelsHigh()));
        textures.push_back(t);
    }
    // The info comes autoreleased, so it is retained to outlive the pool. Retaining before the
    // release also keeps it alive if it is the one already held.
    info->retain();
    if (_info) _info->release();
    _info = info;
    _mapSize = info->getMapSize();
    _tileSize = info->getTileSize();
    _orientation = info->getOrientation();
    setContentSize(Size(_mapSize.width * _tileSize.width, _mapSize.height * _tileSize.height));
    int z = 0;
    for (TMXLayerInfo* layerInfo : info->getLayers()) {
        if (TMXLayer* layer = TMXLayer::create(layerInfo, info, textures)) addChild(layer, z, layerInfo->_name);
        // Counts up even when a layer was not created, so z stays equal to the layer's place in
        // the file.
        ++z;
    }
    return true;
}

// Goes through the child nodes, which may include others than tile layers, hence the cast. The
// first match wins, and null means no such layer.
TMXLayer* TMXTiledMap::getLayer(const std::string& name) const {
    for (Node* child : _children)
        if (auto* layer = dynamic_cast<TMXLayer*>(child))
            if (layer->getLayerName() == name) return layer;
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& name) const {
    if (!_info) return nullptr;
    for (TMXObjectGroup* g : _info->getObjectGroups())
        if (g->getGroupName() == name) return g;
    return nullptr;
}

const Vector<TMXObjectGroup>& TMXTiledMap::getObjectGroups() const {
    // The result is a reference, so the empty list must outlive the call; getProperties() does the
    // same with an empty map.
    static const Vector<TMXObjectGroup> none;
    return _info ? _info->getObjectGroups() : none;
}

Value TMXTiledMap::getProperty(const std::string& name) const {
    if (!_info) return Value();
    auto it = _info->getProperties().find(name);
    return it == _info->getProperties().end() ? Value() : it->second;
}

const ValueMap& TMXTiledMap::getProperties() const {
    static const ValueMap none;
    return _info ? _info->getProperties() : none;
}

// Properties are stored under bare gids, so the flip flags are cut off first: 0x80000005 looks up
// tile 5. An unknown gid gives an empty map.
ValueMap TMXTiledMap::getPropertiesForGID(uint32_t gid) const {
    if (!_info) return ValueMap();
    auto it = _info->getTileProperties().find(gid & kTMXFlippedMask);
    return it == _info->getTileProperties().end() ? ValueMap() : it->second;
}

}  // namespace engine
