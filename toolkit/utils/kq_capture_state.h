#pragma once
// The screen-capture state that clipped framework layers read while a capture renders.
// The screen capture sets it; nothing here resets the frame-size flag or the offset after
// a capture, so they describe the latest one.
#include "engine/math/vec.h"

namespace KQUtils {

// True only while a capture renders.
extern bool s_isCaptureScreen;
// The frame-size flag of the latest capture.
extern bool s_isCaptureScreenFrameSize;
// The position given to the captured node for the latest capture.
extern engine::Vec2 s_isCaptureScreenOffset;

}  // namespace KQUtils
