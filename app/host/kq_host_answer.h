#pragma once
// Reading the host's string answers. Every reader takes any text (empty, short, malformed)
// and gives its documented default.
#include <cstdint>
#include <string>

#include "engine/math/geometry.h"

class KQHostAnswer {
public:
    // Exactly "Y" (the visibility and network tests).
    static bool isYes(const std::string& answer) { return answer == "Y"; }
    // Exactly "1" (the offer wall).
    static bool isOne(const std::string& answer) { return answer == "1"; }
    // Begins with "1" (the back key).
    static bool beginsWithOne(const std::string& answer) { return !answer.empty() && answer[0] == '1'; }
    // Anything but exactly "0" (more games enabled).
    static bool isNotZero(const std::string& answer) { return answer != "0"; }
    // The leading decimal integer, 0 when there is none; saturates instead of overflowing.
    static int64_t readInteger(const std::string& answer);
    // "{w,h}": the first and last characters are skipped, the rest is split at its first
    // comma. False (and a zero size) when no comma stands inside; unreadable or non-finite
    // numbers read as 0.
    static bool readBracedPair(const std::string& answer, engine::Size& size);
};
