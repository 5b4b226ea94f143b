#pragma once
// FormatString: one run of colour mark-up, its colour and its text (UTF-8).
#include <string>

#include "engine/math/color.h"

struct FormatString {
    engine::Color3B color = engine::Color3B(255, 255, 255);
    std::string text;
};
