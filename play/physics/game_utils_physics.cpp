// GameUtils' reader of physics body files: the polygons as the file stores them.
#include <string>
#include <vector>

#include "engine/image/sprite_frame_cache.h"
#include "engine/io/file_utils.h"
#include "engine/io/value.h"
#include "play/utils/game_utils.h"
#include "toolkit/utils/kq_log.h"

using engine::Value;
using engine::ValueMap;

namespace {

// A missing key gives the shared null value, so lookups can be chained without a test at each
// level. The result is a reference into the map, which must outlive it.
const Value& field(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

}  // namespace

// Appends to out without clearing it. Body names are dropped, so the polygons of all bodies end up
// in one flat list, with the coordinates unscaled.
void GameUtils::getPhysicalVec2WithFile(const std::string& file, std::vector<std::vector<engine::Vec2>>& out) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    // Held by value for the whole walk, since bodies and the values under it are references into
    // this map.
    const ValueMap root = path.empty() ? ValueMap() : files->getValueMapFromFile(path);
    const Value& bodies = field(root, "bodies");
    if (bodies.getType() != Value::Type::MAP) {
        KQUtils::logDebug(__func__, "no bodies in " + file);
        return;
    }
    // Parts of the wrong type (and circles, which have no "polygons") add nothing.
    for (const auto& body : bodies.asValueMap()) {
        if (body.second.getType() != Value::Type::MAP) continue;
        for (const Value& fixture : field(body.second.asValueMap(), "fixtures").asValueVector()) {
            if (fixture.getType() != Value::Type::MAP) continue;
            for (const Value& polygon : field(fixture.asValueMap(), "polygons").asValueVector()) {
                if (polygon.getType() != Value::Type::VECTOR) continue;
                std::vector<engine::Vec2> points;
                for (const Value& point : polygon.asValueVector())
                    points.push_back(engine::SpriteFrameCache::pointFromString(point.asString()));
                // A polygon whose list is empty still adds an empty entry, so a caller must not
                // assume a first point.
                out.push_back(std::move(points));
            }
        }
    }
}
