#pragma once
// PhysicsLoader: the process-wide store of body definitions read from physics-editor body
// files (a property list: "metadata" with "ptm_ratio", "bodies" keyed by name, each with an
// "anchorpoint" and its "fixtures"). Each named body becomes a chain of fixture definitions
// that can be put on any Box2D body. Main thread only.
//
// Bad input never gets to Box2D: a file that cannot be read, or whose "ptm_ratio" is not a
// positive number, adds nothing; a polygon that Box2D cannot take as it stands (fewer than 3
// or more than 8 points, all on a line or welded together, numbers out of range) and circles
// of no size are skipped with a log line, and the body keeps its other fixtures.
#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/math/vec.h"

// One fixture of a body file, owning its shape and the rest of the chain.
struct FixtureDef {
    FixtureDef() = default;
    FixtureDef(const FixtureDef&) = delete;
    FixtureDef& operator=(const FixtureDef&) = delete;
    ~FixtureDef();

    FixtureDef* next = nullptr;
    b2FixtureDef fixture;   // its shape is owned here; user data stays null
    int callbackData = 0;   // "userdataCbValue", 0 when absent
};

// One named body of a body file.
struct BodyDef {
    BodyDef() = default;
    BodyDef(const BodyDef&) = delete;
    BodyDef& operator=(const BodyDef&) = delete;
    ~BodyDef() { delete fixtures; }

    FixtureDef* fixtures = nullptr;  // first of the chain, in file order
    engine::Vec2 anchorPoint;        // 0..1 on each axis, as stored
};

class PhysicsLoader {
public:
    static PhysicsLoader* getInstance();
    PhysicsLoader(const PhysicsLoader&) = delete;
    PhysicsLoader& operator=(const PhysicsLoader&) = delete;

    // Reads the body file and adds its bodies, replacing those of the same name.
    void addShapesWithFile(const std::string& file);
    // Puts the named body's fixtures on body with this filter, which the stored definitions
    // keep from now on. An unknown name adds nothing (log line).
    void addFixturesToBody(b2Body* body, const std::string& name, uint16_t category, uint16_t mask, int16_t group);
    // The same with the filters as stored.
    void addFixturesToBodyWithFilter(b2Body* body, const std::string& name);
    // (0, 0) for an unknown name.
    engine::Vec2 getAnchorPointForShape(const std::string& name) const;
    float getPtmRatio() const { return _ptmRatio; }
    void reset();

    // The stored definition of a name, or null.
    const BodyDef* getBodyDef(const std::string& name) const;
    const std::map<std::string, BodyDef*>& getBodyDefs() const { return _bodies; }

private:
    PhysicsLoader() = default;
    ~PhysicsLoader();

    float _ptmRatio = 0;
    std::map<std::string, BodyDef*> _bodies;
};
