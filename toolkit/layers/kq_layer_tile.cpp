/*
 * Builds a grid of sprites that share one texture and hang under a single batch node. create makes
 * the layer and hands it out only if initWithTiles succeeds. initWithTiles measures one scaled
 * cell from the first sprite and places the others by multiples of it. The counts and cell size it
 * stores are what initContentRectInWorldEdge later multiplies into a world-space area.
 */
#include "toolkit/layers/kq_layer_tile.h"

#include <algorithm>

#include "engine/nodes/sprite.h"
#include "engine/nodes/sprite_batch_node.h"
#include "toolkit/utils/kq_log.h"

KQLayerTile* KQLayerTile::create(const std::string& fileName, float scale, int columns, int rows) {
    auto* layer = new KQLayerTile();
    if (!layer->initWithTiles(fileName, scale, columns, rows)) {
        // The layer has not been autoreleased at this point, so a failed one is deleted directly.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KQLayerTile::initWithTiles(const std::string& fileName, float scale, int columns, int rows) {
    if (!KQLayer::init()) return false;
    if (columns <= 0 || rows <= 0) {
        KQUtils::logDebug(__func__, "no tiles");
        return false;
    }
    auto* batch = engine::SpriteBatchNode::create(fileName, engine::SpriteBatchNode::DEFAULT_CAPACITY);
    if (!batch) {
        KQUtils::logDebug(__func__, fileName);
        return false;
    }
    addChild(batch);
    _fileName = fileName;
    _columns = columns;
    _rows = rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* tile = engine::Sprite::createWithTexture(batch->getTexture());
            tile->setAnchorPoint(engine::Vec2::ZERO);
            tile->setScale(scale);
            // The bounding box includes the scale set above, so the cell size is measured once,
            // before it is needed for placing. A 64 x 32 image at scale 0.5 gives cells of 32 x
            // 16, and the tile at column 3, row 2 goes to (96, 32).
            if (row == 0 && column == 0) {
                tile->setPosition(0, 0);
                engine::Rect box = tile->getBoundingBox();
                _tileWidth = box.size.width;
                _tileHeight = box.size.height;
            }
            tile->setPosition(column * _tileWidth, row * _tileHeight);
            batch->addChild(tile);
        }
    }
    return true;
}

void KQLayerTile::initContentRectInWorldEdge(float& minX, float& minY, float& maxX, float& maxY) {
    engine::Rect area = engine::RectApplyAffineTransform(engine::Rect(0, 0, getTileWidth(), getTileHeight()),
                                                         getNodeToWorldAffineTransform());
    // Merging by min and max can only grow the caller's rectangle, so bounds it already covers are
    // kept.
    minX = std::min(minX, area.getMinX());
    minY = std::min(minY, area.getMinY());
    maxX = std::max(maxX, area.getMaxX());
    maxY = std::max(maxY, area.getMaxY());
}
