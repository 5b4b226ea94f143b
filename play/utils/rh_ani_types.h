#pragma once
// The kind numbers of the animation presets and of the hint arrow. Plain integers: every
// preset takes an int and does nothing for a number outside its list.

enum RHAniTypeChange {
    RHAniTypeChangeSqueeze = 0,  // shrink to 0.9 of the saved scale with a wobble
    RHAniTypeChangeRebound = 1,  // back to the saved scale with a wobble
};

enum RHAniTypeIdle {
    RHAniTypeIdleBreathe = 0,
    RHAniTypeIdlePulse = 1,
    RHAniTypeIdleWobble = 2,
};

enum RHAniTypeShow {
    RHAniTypeShowPop = 0,
    RHAniTypeShowFadeIn = 1,
    RHAniTypeShowDropIn = 2,
    RHAniTypeShowBounce = 3,
    RHAniTypeShowPopToScale = 4,  // the factor is the scale reached
};

enum RHAniTypeHide {
    RHAniTypeHideShrink = 0,
    RHAniTypeHideFadeOut = 1,
    RHAniTypeHideGrowFade = 2,
    RHAniTypeHidePulse = 3,
};

enum RHAniTypeTip {
    RHAniTypeTipScalePulse = 0,
    RHAniTypeTipFadeBlink = 1,
    RHAniTypeTipHighlightImage = 2,  // framework sprites only
    RHAniTypeTipFadeDip = 3,
    RHAniTypeTipShake = 4,
    RHAniTypeTipSwing = 5,
    RHAniTypeTipBlink = 6,
};

enum RHAniTypeMove {
    RHAniTypeMoveEased = 0,  // 0.2 s by default
    RHAniTypeMoveSlow = 1,   // 0.5 s by default
    RHAniTypeMoveLinear = 2, // 0.1 s by default, not eased
    RHAniTypeMoveQuick = 3,  // 0.3 s by default
    RHAniTypeMoveDropIn = 4, // falls in from above the window
};

enum RHAniTypeScore {
    RHAniTypeScorePop = 0,
    RHAniTypeScoreFloat = 1,
};

enum RHAniTypeArrow {
    RHAniTypeArrowNudge = 0,
    RHAniTypeArrowPulse = 1,
    RHAniTypeArrowSlide = 2,
    RHAniTypeArrowRotate = 3,
    RHAniTypeArrowJump = 4,
};
