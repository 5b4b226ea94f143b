/*
 * Reads physics body files into named definitions and builds Box2D fixtures from them on request.
 * addShapesWithFile turns each body into an anchor point and a linked chain of fixture
 * definitions, scaled to metres by the file's own ratio, and checks shapes first so that bad data
 * is logged and skipped instead of reaching Box2D's asserts. The addFixtures methods look a body
 * up by name and walk its chain. The loader owns the definitions until a body of the same name
 * replaces them or reset() deletes them.
 */
#include "play/physics/physics_loader.h"

#include <cmath>
#include <vector>

#include "engine/image/sprite_frame_cache.h"
#include "engine/io/file_utils.h"
#include "engine/io/value.h"
#include "toolkit/utils/kq_log.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Far beyond any scene (metres); keeps Box2D's sums of products finite.
constexpr float kMaxCoordinate = 1.0e5f;

// Gives the shared null value for a missing key, so callers test the type or convert without a
// null check. The reference points into the map and lasts as long as it does.
const Value& field(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// A number that Box2D can use: non-finite values read as 0.
float finiteFloat(const ValueMap& map, const char* key) {
    // The finite test comes before any comparison or use, as a NaN would pass the later test for a
    // negative density.
    float v = field(map, key).asFloat();
    return std::isfinite(v) ? v : 0.0f;
}

bool finitePoint(const b2Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCoordinate &&
           std::fabs(p.y) <= kMaxCoordinate;
}

// The hull Box2D's polygon Set builds (welding, then gift wrapping), without its asserts:
// the library asserts, or swaps in a 2 m box, when this has fewer than 3 points.
std::vector<b2Vec2> box2dHull(const std::vector<b2Vec2>& points) {
    // Points closer than half the slop count as one. Both sides are compared squared, which spares
    // a square root.
    constexpr float kWeld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> ps;
    for (const b2Vec2& v : points) {
        bool unique = true;
        for (const b2Vec2& q : ps) unique = unique && b2DistanceSquared(v, q) >= kWeld * kWeld;
        if (unique) ps.push_back(v);
    }
    const int32 n = static_cast<int32>(ps.size());
    if (n < 3) return {};
    // The search starts from the rightmost point, the lowest one on a tie, because that point is
    // certain to be a corner of the hull.
    int32 i0 = 0;
    for (int32 i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    std::vector<b2Vec2> hull;
    for (int32 ih = i0;;) {
        // Rounding could keep the wrap from coming back to its start. A hull cannot have more
        // corners than there are points, so reaching n ends the loop with no hull.
        if (static_cast<int32>(hull.size()) >= n) return {};
        hull.push_back(ps[ih]);
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j) {
            // The candidate may still be the current corner itself, which gives no direction to
            // compare with, so the next point replaces it.
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - hull.back();
            const b2Vec2 v = ps[j] - hull.back();
            const float c = b2Cross(r, v);
            // A negative cross product means that point j lies clockwise of the candidate edge, so
            // j takes over and the hull runs counter-clockwise. In a unit square, from (1, 0) with
            // candidate (0, 0), the point (1, 1) gives -1 * 1 - 0 * 0 = -1 and wins. For points on
            // one line the farther one wins, which drops those in between.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ih = ie;
        if (ie == i0) break;
    }
    return hull.size() < 3 ? std::vector<b2Vec2>() : hull;
}

// Builds the polygon, or says why Box2D cannot take it.
bool buildPolygon(const std::vector<b2Vec2>& points, b2PolygonShape& shape, std::string& why) {
    // The count is checked on the points as given, before welding, because that is the number
    // passed to Set below.
    if (points.size() < 3 || points.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
        why = "a polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) + " points, not " +
              std::to_string(points.size());
        return false;
    }
    for (const b2Vec2& p : points)
        if (!finitePoint(p)) {
            why = "a polygon point is out of range";
            return false;
        }
    const std::vector<b2Vec2> hull = box2dHull(points);
    if (hull.empty()) {
        why = "the polygon's points lie on a line or on one spot";
        return false;
    }
    float area = 0;
    // Sums the cross products of a fan from the first corner, each twice a triangle's area. A unit
    // square gives 0 + 1 + 1 + 0 = 2, halved below to an area of 1.
    for (size_t i = 0; i < hull.size(); ++i) area += b2Cross(hull[i] - hull[0], hull[(i + 1) % hull.size()] - hull[0]);
    // Box2D divides by the area for the mass centre (and asserts it is above epsilon).
    if (!(area * 0.5f > 10 * b2_epsilon)) {
        why = "the polygon has no area";
        return false;
    }
    // Set gets the original points and builds its own hull; the one above serves only for the
    // checks.
    shape.Set(points.data(), static_cast<int32>(points.size()));
    return true;
}

// The new definition takes over the shape, which its destructor deletes, so each shape must go to
// one definition only.
FixtureDef* makeFixture(const FixtureDef& values, b2Shape* shape) {
    auto* def = new FixtureDef();
    def->fixture.shape = shape;
    def->fixture.friction = values.fixture.friction;
    def->fixture.restitution = values.fixture.restitution;
    def->fixture.density = values.fixture.density;
    def->fixture.isSensor = values.fixture.isSensor;
    def->fixture.filter = values.fixture.filter;
    def->callbackData = values.callbackData;
    return def;
}

// Converts file units to metres: at a ratio of 32, the point (64, 32) becomes (2, 1). The ratio
// must not be 0, which addShapesWithFile ensures before reading any fixture.
b2Vec2 pointOf(const Value& v, float ptm) {
    Vec2 p = engine::SpriteFrameCache::pointFromString(v.getType() == Value::Type::STRING ? v.asString() : "");
    return b2Vec2(p.x / ptm, p.y / ptm);
}

// Appends the fixtures of one "fixtures" entry at *tail.
void readFixture(const std::string& body, const ValueMap& f, float ptm, FixtureDef**& tail) {
    // Holds the settings of the entry once; every polygon in it gets its own definition with a
    // copy of them.
    FixtureDef values;
    // Filters are 16-bit in Box2D: the stored integers are cut to their low 16 bits.
    values.fixture.filter.categoryBits = static_cast<uint16>(field(f, "filter_categoryBits").asInt());
    values.fixture.filter.maskBits = static_cast<uint16>(field(f, "filter_maskBits").asInt());
    // The signed cast keeps negative groups: -1 stays -1, and 65535 also becomes -1.
    values.fixture.filter.groupIndex = static_cast<int16>(field(f, "filter_groupIndex").asInt());
    values.fixture.friction = finiteFloat(f, "friction");
    values.fixture.density = finiteFloat(f, "density");
    values.fixture.restitution = finiteFloat(f, "restitution");
    values.fixture.isSensor = field(f, "isSensor").asBool();
    values.callbackData = field(f, "userdataCbValue").asInt();
    // Box2D asserts that a density is not negative.
    if (values.fixture.density < 0) {
        KQUtils::logDebug(__func__, body + ": negative density read as 0");
        values.fixture.density = 0;
    }

    const std::string type = field(f, "fixture_type").asString();
    if (type == "POLYGON") {
        const Value& polygons = field(f, "polygons");
        if (polygons.getType() != Value::Type::VECTOR) {
            KQUtils::logDebug(__func__, body + ": a POLYGON fixture without \"polygons\"");
            return;
        }
        for (const Value& polygon : polygons.asValueVector()) {
            std::vector<b2Vec2> points;
            for (const Value& point : polygon.asValueVector()) points.push_back(pointOf(point, ptm));
            auto* shape = new b2PolygonShape();
            std::string why;
            if (polygon.getType() != Value::Type::VECTOR || !buildPolygon(points, *shape, why)) {
                // An empty reason means that the entry was not a list, since buildPolygon sets one
                // whenever it fails. The shape has no owner yet, so it is deleted here.
                KQUtils::logDebug(__func__,
                                  body + ": polygon skipped: " + (why.empty() ? "not a list of points" : why));
                delete shape;
                continue;
            }
            *tail = makeFixture(values, shape);
            // The tail now points at the new definition's next field, where the following one is
            // linked. This keeps file order without walking the chain, and a skipped shape leaves
            // no gap.
            tail = &(*tail)->next;
        }
    } else if (type == "CIRCLE") {
        const Value& circle = field(f, "circle");
        if (circle.getType() != Value::Type::MAP) {
            KQUtils::logDebug(__func__, body + ": a CIRCLE fixture without \"circle\"");
            return;
        }
        const float radius = field(circle.asValueMap(), "radius").asFloat() / ptm;
        const b2Vec2 centre = pointOf(field(circle.asValueMap(), "position"), ptm);
        // Written as "not greater than 0" so that a NaN radius is refused too; an infinite one
        // fails the upper limit.
        if (!(radius > 0) || radius > kMaxCoordinate || !finitePoint(centre)) {
            KQUtils::logDebug(__func__, body + ": circle skipped: radius or position out of range");
            return;
        }
        auto* shape = new b2CircleShape();
        shape->m_radius = radius;
        shape->m_p = centre;
        *tail = makeFixture(values, shape);
        tail = &(*tail)->next;
    } else {
        KQUtils::logDebug(__func__, body + ": unknown fixture type \"" + type + "\"");
    }
}

void createFixtures(b2Body* body, const BodyDef* def) {
    // CreateFixture clones the shape, so the definition stays with the loader and can serve many
    // bodies.
    for (const FixtureDef* f = def->fixtures; f; f = f->next) body->CreateFixture(&f->fixture);
}

}  // namespace

FixtureDef::~FixtureDef() {
    delete fixture.shape;
    // Unlinked one by one, so a long chain does not recurse.
    FixtureDef* rest = next;
    // Each node's next is saved and then cleared before the delete, so its own destructor finds no
    // chain to follow. For A, B, C, deleting A frees B alone and then C alone.
    while (rest) {
        FixtureDef* after = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = after;
    }
}

PhysicsLoader* PhysicsLoader::getInstance() {
    // Created on the first call and never deleted, so its destructor does not run at exit.
    static PhysicsLoader* instance = new PhysicsLoader();
    return instance;
}

PhysicsLoader::~PhysicsLoader() { reset(); }

void PhysicsLoader::addShapesWithFile(const std::string& file) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    const ValueMap root = path.empty() ? ValueMap() : files->getValueMapFromFile(path);
    if (root.empty()) {
        KQUtils::logDebug(__func__, "cannot read " + file);
        return;
    }
    const Value& metadata = field(root, "metadata");
    if (metadata.getType() != Value::Type::MAP) {
        KQUtils::logDebug(__func__, file + ": no \"metadata\"");
        return;
    }
    (void)field(metadata.asValueMap(), "format").asInt();
    const float ptm = field(metadata.asValueMap(), "ptm_ratio").asFloat();
    // Every coordinate is divided by this ratio. The negated test also refuses NaN, and the second
    // one refuses infinity.
    if (!(ptm > 0) || !std::isfinite(ptm)) {
        KQUtils::logDebug(__func__, file + ": \"ptm_ratio\" must be a positive number");
        return;
    }
    // Holds the ratio of the last file that had a valid one, even if its bodies are then missing.
    // Bodies loaded earlier keep the scale of their own file.
    _ptmRatio = ptm;

    const Value& bodies = field(root, "bodies");
    if (bodies.getType() != Value::Type::MAP) {
        KQUtils::logDebug(__func__, file + ": no \"bodies\"");
        return;
    }
    for (const auto& [name, value] : bodies.asValueMap()) {
        if (value.getType() != Value::Type::MAP) {
            KQUtils::logDebug(__func__, file + ": body " + name + " is not a map");
            continue;
        }
        const ValueMap& body = value.asValueMap();
        auto* def = new BodyDef();
        def->anchorPoint = engine::SpriteFrameCache::pointFromString(field(body, "anchorpoint").asString());
        const Value& fixtures = field(body, "fixtures");
        if (fixtures.getType() == Value::Type::VECTOR) {
            // Starts at the head of the chain, so the first fixture sets def->fixtures itself;
            // readFixture moves it on by reference from entry to entry.
            FixtureDef** tail = &def->fixtures;
            for (const Value& f : fixtures.asValueVector()) {
                if (f.getType() == Value::Type::MAP)
                    readFixture(name, f.asValueMap(), ptm, tail);
                else
                    KQUtils::logDebug(__func__, name + ": a fixture that is not a map");
            }
        } else {
            // The body is still stored, with its anchor point and an empty chain; adding its
            // fixtures to a body then creates none.
            KQUtils::logDebug(__func__, file + ": body " + name + " has no \"fixtures\"");
        }
        auto it = _bodies.find(name);
        if (it != _bodies.end()) {
            // A later body of the same name wins. Pointers that getBodyDef gave out for the old
            // definition are no longer valid after this.
            delete it->second;
            it->second = def;
        } else {
            _bodies.emplace(name, def);
        }
    }
}

void PhysicsLoader::addFixturesToBody(b2Body* body, const std::string& name, uint16_t category, uint16_t mask,
                                      int16_t group) {
    auto it = _bodies.find(name);
    if (!body || it == _bodies.end()) {
        KQUtils::logDebug(__func__, body ? "no body named " + name : "no body");
        return;
    }
    for (FixtureDef* f = it->second->fixtures; f; f = f->next) {
        // The filter is written into the stored definitions and not only into this body's
        // fixtures, so it stays in force for a later addFixturesToBodyWithFilter with the same
        // name.
        f->fixture.filter.categoryBits = category;
        f->fixture.filter.maskBits = mask;
        f->fixture.filter.groupIndex = group;
    }
    createFixtures(body, it->second);
}

// Uses the filter values held in the definitions: those from the file, unless addFixturesToBody
// has replaced them.
void PhysicsLoader::addFixturesToBodyWithFilter(b2Body* body, const std::string& name) {
    auto it = _bodies.find(name);
    if (!body || it == _bodies.end()) {
        KQUtils::logDebug(__func__, body ? "no body named " + name : "no body");
        return;
    }
    createFixtures(body, it->second);
}

Vec2 PhysicsLoader::getAnchorPointForShape(const std::string& name) const {
    const BodyDef* def = getBodyDef(name);
    if (!def) {
        KQUtils::logDebug(__func__, "no body named " + name);
        // Zero can also be a real anchor point; a caller that must tell the two apart can ask
        // getBodyDef.
        return Vec2::ZERO;
    }
    return def->anchorPoint;
}

// The loader keeps ownership. The pointer is good until reset() or until a file brings a body with
// the same name.
const BodyDef* PhysicsLoader::getBodyDef(const std::string& name) const {
    auto it = _bodies.find(name);
    return it == _bodies.end() ? nullptr : it->second;
}

// Fixtures already created are unaffected, as Box2D holds its own shapes. The ratio keeps its last
// value.
void PhysicsLoader::reset() {
    for (auto& entry : _bodies) delete entry.second;
    _bodies.clear();
}
