#pragma once
// Music and effect playback: the sound part of KQUtils (the class is shared by several
// subsystems and declared in toolkit/utils/kq_utils.h; these functions live in kq_audio.cpp).
#include "toolkit/utils/kq_utils.h"
