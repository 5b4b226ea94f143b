#pragma once
// KQLayerTile: a framework layer covered with one image repeated over columns x rows
// cells, drawn through one sprite batch.
#include <string>

#include "toolkit/layers/kq_layer.h"

class KQLayerTile : public KQLayer {
public:
    // Null when the image does not load or a count is not positive.
    static KQLayerTile* create(const std::string& fileName, float scale, int columns, int rows);
    bool initWithTiles(const std::string& fileName, float scale, int columns, int rows);

    // The scaled size of one tile.
    float getOneTileWidth() const { return _tileWidth; }
    float getOneTileHeight() const { return _tileHeight; }
    // The whole tiled area.
    float getTileWidth() const { return _columns * _tileWidth; }
    float getTileHeight() const { return _rows * _tileHeight; }
    const std::string& getTileSpriteFileName() const { return _fileName; }

    // Seeds the content rectangle with the whole tiled area in world space.
    void initContentRectInWorldEdge(float& minX, float& minY, float& maxX, float& maxY) override;

private:
    std::string _fileName;
    int _columns = 0;
    int _rows = 0;
    float _tileWidth = 0;
    float _tileHeight = 0;
};
