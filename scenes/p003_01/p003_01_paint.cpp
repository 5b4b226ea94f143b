#include "scenes/p003_01/p003_01.h"

using engine::Node;

void P003_01::initPaintNodes() {}

bool P003_01::onFingerTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onFingerWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::onFingerTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::showLayer() {}

void P003_01::startPainting() {}

void P003_01::endPainting() {}

void P003_01::randShowColorPen() {}

void P003_01::runPenAnimation() {}

void P003_01::showLight(int /*index*/) {}

void P003_01::changePen(int /*index*/) {}

void P003_01::drawLayerAble(int /*index*/, Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::drawLayerMoving(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::drawLayerEnd(Node* /*node*/, KQTouchEvent* /*event*/) {}

void P003_01::initPaletteGrater() {}

void P003_01::drawLayerFlower(KQSprite* /*sprite*/) {}

bool P003_01::onPaletteColorTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onPaletteColorWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onPaletteColorTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

bool P003_01::onGraterTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onGraterWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onGraterTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}

bool P003_01::onPrintingTouchAble(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

bool P003_01::onPrintingWillMoveTo(Node* /*node*/, KQTouchEvent* /*event*/) { return false; }

void P003_01::onPrintingTouchEnded(Node* /*node*/, KQTouchEvent* /*event*/) {}
