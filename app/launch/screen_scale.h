#pragma once
// The visible-to-design scale factors: 1.0 until launch sets them to the visible width over
// the design width and the visible height over the design height; constant afterwards.
extern float TO_SCALE_WIDTH;
extern float TO_SCALE_HEIGHT;
