/*
 * Defines the two global scale factors, neutral until they are set.
 */
#include "app/launch/screen_scale.h"

float TO_SCALE_WIDTH = 1.0f;
float TO_SCALE_HEIGHT = 1.0f;
