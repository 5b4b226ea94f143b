// Stand-in bodies for the scene base's members that are still being built, so the scenes
// link meanwhile. Each one logs and does nothing; delete a body here as its real one lands.
#include <string>

#include "engine/base/log.h"
#include "play/base/p_base.h"

namespace {
constexpr const char* kTag = "KQUtils";

void pending(const char* what) { engine::logf(engine::LogLevel::Debug, kTag, "%s: not built yet", what); }
}  // namespace

// ---- snapshot and information dialogs ----
// PENDING(snapshot)
void PBase::showSnapshot(const char*) { pending(__func__); }
// PENDING(snapshot)
void PBase::onSnapshotClick(engine::Node*, KQTouchEvent*) { pending(__func__); }
// PENDING(snapshot)
void PBase::onSnapshotBefore() { pending(__func__); }
// PENDING(snapshot)
void PBase::onSnapshotAfter() {}
// PENDING(snapshot)
void PBase::onSnapshotClosed() { pending(__func__); }
// PENDING(snapshot)
void PBase::showInfoDialog() { pending(__func__); }
// PENDING(snapshot)
void PBase::onInfoDialogClick(engine::Node*, KQTouchEvent*) { pending(__func__); }
// PENDING(snapshot)
void PBase::fitTextToSize(engine::Node*, const engine::Size&) { pending(__func__); }
