// The body-file readers on arbitrary bytes: no crash, no Box2D assertion, and every stored
// fixture can be put on a body of a world that then steps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "play/physics/physics_loader.h"
#include "play/utils/game_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return "/tmp/kq_physics_fuzz_" + std::to_string(getpid()) + ".plist";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    PhysicsLoader* loader = PhysicsLoader::getInstance();
    loader->reset();
    loader->addShapesWithFile(path);
    b2World world(b2Vec2(0, -10));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    for (const auto& entry : loader->getBodyDefs()) {
        b2Body* body = world.CreateBody(&def);
        loader->addFixturesToBodyWithFilter(body, entry.first);
        loader->addFixturesToBody(body, entry.first, 1, 0xFFFF, 0);
    }
    world.Step(1.0f / 60, 8, 1);

    std::vector<std::vector<engine::Vec2>> polygons;
    GameUtils::getPhysicalVec2WithFile(path, polygons);
    return 0;
}
