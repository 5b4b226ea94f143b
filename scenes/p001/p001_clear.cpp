// The tea party's end: tea stains wiped with a tissue, the table cleared into a dish tub
// and the finish.
#include "scenes/p001/p001.h"

void P001::MakeOneCleanPuble(KQSkeletonAnimation*) {}

int P001::IsInTeaCrudArea(const engine::Rect&) const { return -1; }

bool P001::onTrayPaperTouchAble(engine::Node*, KQTouchEvent*) { return false; }

bool P001::onTrayPaperMove(engine::Node*, KQTouchEvent*) { return false; }

void P001::onTrayPaperEnd(engine::Node*, KQTouchEvent*) {}

void P001::StepToCleanTable() {}

void P001::showDishTub() {}

bool P001::onCleanThingTouchAble(engine::Node*, KQTouchEvent*) { return false; }

bool P001::onCleanThingMove(engine::Node*, KQTouchEvent*) { return false; }

void P001::onCleanThingEnd(engine::Node*, KQTouchEvent*) {}

void P001::SetTableCleanThingsShadowVisible(engine::Node*, bool) {}

void P001::PlaceOneThingIntoDishPool(KQBase*) {}

void P001::finishParty() {}
