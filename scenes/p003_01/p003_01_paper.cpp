#include "scenes/p003_01/p003_01.h"

using engine::Node;

void P003_01::initPaperNodes() {}

void P003_01::initScissors() {}

void P003_01::showPaper(int /*type*/, int /*colour*/) {}

void P003_01::showColorIcon(int /*index*/) {}

void P003_01::initClippingNode() {}

void P003_01::setPaperSkin() {}

void P003_01::startRandomIcon() {}

void P003_01::stopRandomIcon() {}

void P003_01::stopAllIconTip() {}

void P003_01::playIconTip(float /*delay*/) {}

bool P003_01::onColorIconTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onColorIconWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onColorIconTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

bool P003_01::onButtonTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onButtonWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onButtonTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::onArrowLeftClick(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::onArrowRightClick(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::randomShowScissors(bool /*shuffle*/) {}

bool P003_01::isRightMoveScissors(int /*index*/, const engine::Vec2& /*point*/, const engine::Vec2& /*start*/) { return false; }

engine::Vec2 P003_01::getMoveOffset(int /*index*/, const engine::Vec2& /*position*/, float /*step*/) const { return {}; }

bool P003_01::isEndCut(int /*index*/, Node* /*scissors*/) { return false; }

void P003_01::stopScissorsAni(KQSkeletonAnimation* /*skeleton*/) {}

void P003_01::playButtonArrowTip(float /*delay*/) {}

void P003_01::stopButtonArrowTip() {}

bool P003_01::onScissorsTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onScissorsWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onScissorsTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

int P003_01::getFingerClickPointIndex(const engine::Vec2& /*point*/) const { return -1; }

int P003_01::getOtherDegreeIndex(int /*index*/) { return -1; }

engine::Vec2 P003_01::getChangedPos(int /*index*/, const engine::Vec2& /*point*/, float /*amount*/) { return {}; }

bool P003_01::isEndFold(int /*index*/, const engine::Vec2& /*point*/, KQSkeletonAnimation* /*sail*/, KQSkeletonAnimation* /*corner*/) { return false; }

void P003_01::playAniBack(KQSkeletonAnimation* /*sail*/, KQSkeletonAnimation* /*corner*/) {}

bool P003_01::playFingerMoveTip() { return false; }

bool P003_01::onFoldTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onFoldWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::onFoldTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}
