/*
 * Defines the capture state, which starts with no capture running.
 */
#include "toolkit/utils/kq_capture_state.h"

namespace KQUtils {

bool s_isCaptureScreen = false;
bool s_isCaptureScreenFrameSize = false;
engine::Vec2 s_isCaptureScreenOffset;

}  // namespace KQUtils
