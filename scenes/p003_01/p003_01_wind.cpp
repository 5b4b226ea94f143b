// Stick, pin and wind stages, the capture and the hand-over of the windmill workshop.
#include "scenes/p003_01/p003_01.h"

#include "toolkit/sprites/kq_sprite.h"

using engine::Node;

void P003_01::initStickPinWind() {}

void P003_01::initDropVec() {}

void P003_01::startDecorating() {}

void P003_01::startWind() {}

void P003_01::showStickToPaper(KQSprite* /*stick*/, bool /*back*/) {}

void P003_01::showPinToPaper(KQSprite* /*pin*/, bool /*back*/) {}

void P003_01::showNext() {}

void P003_01::playRandomStickOrPinTip(float /*delay*/) {}

void P003_01::stopStickOrPinTip() {}

void P003_01::playsStickArrowTip(float /*delay*/) {}

void P003_01::stopStickArrowTip() {}

void P003_01::playPinArrowTip(float /*delay*/) {}

void P003_01::stopPinArrowTip() {}

void P003_01::startplayCircleAni(float /*delay*/) {}

void P003_01::_startplayCircleAni(MarkDrop* /*drop*/, float /*delay*/) {}

void P003_01::runCircleScaleAction(KQSprite* /*ring*/) {}

void P003_01::stopplayCircleAni(const std::string& /*name*/) {}

int P003_01::getTouchParicleNodeIndex(const engine::Vec2& /*point*/) { return -1; }

int P003_01::randomParticleIndex() { return -1; }

void P003_01::showParticlesInNode(Node* /*item*/, int /*index*/) {}

bool P003_01::onStickTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onStickWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onStickTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

bool P003_01::onPinTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onPinWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onPinTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

bool P003_01::onParticleTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onParticleWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onParticleTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::captureGameScreen() {}

void P003_01::handOverWindmill() {}
