#pragma once
// Common: the app shell's shared static functions. One class spread over several folders;
// each subsystem declares its part here and defines it in its own files.
#include <map>
#include <string>

#include "app/loading/p_loader.h"

class Common {
public:
    // ---- Scene names (app/loading) ----
    // The scene's name; a number without one gives "P" and the number in three digits.
    static std::string getGameName(GameNumber number);
    // The number named exactly name; otherwise the integer after its first character (a
    // leading-digit parse, 0 without digits).
    static GameNumber getGameNumber(const std::string& name);
    // Filled on the first getGameName.
    static std::map<GameNumber, std::string> s_gameNamesMap;
};
