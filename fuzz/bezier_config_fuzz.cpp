// The game utilities' two Bezier readers on arbitrary files: no crash, a zero configuration
// or points as read, and action lists that never outgrow the curves' index lists.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/value.h"
#include "engine/scene/node.h"
#include "play/utils/game_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return "/tmp/kq_bezier_config_fuzz_" + std::to_string(getpid()) + ".plist";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const engine::ccBezierConfig config = GameUtils::GetOneBezierConfig(path);
    for (const engine::Vec2& p : {config.endPosition, config.controlPoint_1, config.controlPoint_2})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();

    engine::Node* parent = engine::Node::create();
    engine::Node* node = engine::Node::create();
    parent->setContentSize(engine::Size(64, 32));
    parent->addChild(node);
    const engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    auto curves = map.find("curves");
    const size_t curveCount = curves != map.end() && curves->second.getType() == engine::Value::Type::VECTOR
                                  ? curves->second.asValueVector().size()
                                  : 0;
    for (bool close : {false, true}) {
        const auto lists = GameUtils::readBezierAction(node, path, 0.25f, close);
        if (!lists.empty() && lists.size() != curveCount) __builtin_trap();
        for (size_t c = 0; c < lists.size(); ++c) {
            const engine::Value& curve = curves->second.asValueVector()[c];
            const std::string text = curve.getType() == engine::Value::Type::STRING ? curve.asString() : "";
            // One action per index at most: an index list of n numbers has n - 1 commas.
            size_t commas = 0;
            for (char ch : text) commas += ch == ',';
            if (lists[c].size() > (text.empty() ? 0 : commas + 1)) __builtin_trap();
        }
    }
    // Let the nodes and actions go before the next input.
    parent->removeAllChildren();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
