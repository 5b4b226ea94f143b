#pragma once
// Helpers for the framework node tests: search paths for the toolkit fixtures and the
// shipped assets, and a scene made current for touch and frame steps.
#include <string>

#include "engine/image/texture2d.h"
#include "engine/scene/scene.h"

namespace kqtest {

// Searches tests/fixtures/toolkit first, then the assets folder ("base/none.png").
void useToolkitFixtures();
// The texture the cache holds for file, or null.
engine::Texture2D* cachedTexture(const std::string& file);
// A new scene run by the director and entered (one frame stepped).
engine::Scene* runScene();

}  // namespace kqtest
