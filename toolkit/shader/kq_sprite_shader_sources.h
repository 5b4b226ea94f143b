#pragma once
// Fragment sources of the shader sprites' programs. Each reads the sprite's texel from
// CC_Texture0 (declared by the engine's header), the mask texel from u_mask and the
// vertex colour from v_fragmentColor.
#include <string>

namespace KQShaderSources {

std::string hue();
std::string saturation();
std::string luminosity();
std::string color();
std::string screen();
std::string multiply();
std::string overlay();
std::string colorHSL();
std::string blur();
std::string blurQuick();

}  // namespace KQShaderSources
