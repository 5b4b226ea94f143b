/*
 * Defines the back key switch, on until setEnabled(false) is called.
 */
#include "app/common/kq_back_key.h"

bool KQBackKey::s_enabled = true;
