// The stored integer lists and the bar list on arbitrary text: the comma and bar readers,
// and every edit of a list read from the key-value store (an in-memory store). Whatever
// the text, each list written back must read back as the same list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/user_default.h"
#include "play/utils/game_utils.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::UserDefault* store = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        engine::UserDefault::setStorePath(":memory:");
        return engine::UserDefault::getInstance();
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<int> bars = GameUtils::getVectorFromString(text);
    check(GameUtils::getVectorFromString(GameUtils::getStringFromVector(bars)) == bars);
    const std::vector<int> commas = GameUtils::getListByString(text, false);
    const std::vector<int> shuffled = GameUtils::getListByString(text, true);
    check(shuffled.size() == commas.size());

    // The text as stored outside data, edited at positions and by values taken from it.
    store->setStringForKey("fuzz", text);
    const std::vector<int> stored = GameUtils::getListByKey("fuzz");
    check(stored == commas);
    const int index = bars.empty() ? -1 : bars.front();
    const int value = bars.size() < 2 ? 1 : bars[1];
    GameUtils::updateListByKey("fuzz", index, value, true);
    GameUtils::addDataToListByKey("fuzz", value, index);
    GameUtils::removeDataFromListByKey("fuzz", index);
    const std::vector<int> edited = GameUtils::getListByKey("fuzz");
    check(edited.size() == stored.size());
    GameUtils::saveListByKey("fuzz", edited);
    check(GameUtils::getListByKey("fuzz") == edited);
    return 0;
}
