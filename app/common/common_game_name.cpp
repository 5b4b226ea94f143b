// Common: the names of the scene numbers.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/common/common.h"

namespace {

struct GameNameRow {
    GameNumber number;
    const char* name;
};

const GameNameRow kGameNames[] = {
    {1, "P001"},
    {2, "P002"},
    {3, "P003_01"},
    {4, "P003_02"},
    {5, "P004_01"},
    {6, "P004_02"},
    {7, "P005"},
    {8, "P006"},
    {9, "P007"},
    {10, "P008"},
    {11, "P009"},
    {12, "P021"},
    {13, "P022"},
    {14, "P023"},
    {15, "P024"},
    {16, "P031"},
    {17, "P041"},
    {18, "P042"},
    {19, "P050"},
    {20, "P051"},
    {21, "P061Loading1"},
    {22, "P062Loading2"},
    {23, "P063Loading3"},
};

// Both lookups call this first, so either may be the first to run. Once filled, the map is no
// longer empty and later calls return at once.
void fillGameNames() {
    if (!Common::s_gameNamesMap.empty()) return;
    for (const GameNameRow& row : kGameNames) Common::s_gameNamesMap.emplace(row.number, row.name);
}

}  // namespace

std::map<GameNumber, std::string> Common::s_gameNamesMap;

std::string Common::getGameName(GameNumber number) {
    fillGameNames();
    auto it = s_gameNamesMap.find(number);
    if (it != s_gameNamesMap.end()) return it->second;
    char name[16];
    // Three digits are a minimum: 24 gives "P024" and 1000 gives "P1000".
    std::snprintf(name, sizeof name, "P%03d", number);
    return name;
}

GameNumber Common::getGameNumber(const std::string& name) {
    fillGameNames();
    // Table names win over the digits in them: "P021" gives 12, not 21. "P100" has no row, so it
    // goes on to the parse and gives 100.
    for (const auto& entry : s_gameNamesMap)
        if (entry.second == name) return entry.first;
    // Without a first character there is nothing to skip, so the parse below must not be reached.
    if (name.empty()) return 0;
    long number = std::strtol(name.c_str() + 1, nullptr, 10);
    // A long can be wider than an int; clamping first keeps a huge number from wrapping in the
    // cast.
    return static_cast<GameNumber>(std::clamp<long>(number, INT_MIN, INT_MAX));
}
