// Stand-in bodies for the scene base's members that are still being built, so the scenes
// link meanwhile. Each one logs and does nothing; delete a body here as its real one lands.
#include <string>

#include "engine/base/log.h"
#include "play/base/p_base.h"

namespace {
constexpr const char* kTag = "KQUtils";

void pending(const char* what) { engine::logf(engine::LogLevel::Debug, kTag, "%s: not built yet", what); }
}  // namespace

// ---- prompts: count-down, finger, label tip, particles, side boards, menu slides, photo button ----
// PENDING(prompts)
void PBase::countDownAction(const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
void PBase::onCountDownActionFinish() {}
// PENDING(prompts)
void PBase::onCountDownFinished() { pending(__func__); }
// PENDING(prompts)
void PBase::initFingerTip() { pending(__func__); }
// PENDING(prompts)
void PBase::playFingerTip(const engine::Vec2&, const engine::Vec2&, float, float, bool, int, float) { pending(__func__); }
// PENDING(prompts)
void PBase::playFingerTipRound(const engine::Vec2&, const engine::Vec2&, float, float, bool, int, float) {
    pending(__func__);
}
// PENDING(prompts)
void PBase::stopFingerTip() { pending(__func__); }
// PENDING(prompts)
void PBase::playLabelTip(engine::Node*) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playParticle(engine::Node*, const std::string&, const engine::Vec2&) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playParticle(float, engine::Node*, const std::string&, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playSmallStepParticle1(engine::Node*, const engine::Vec2&, bool) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playSmallStepParticle1(float, engine::Node*, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playSmallStepParticle2(engine::Node*, const engine::Vec2&) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playSmallStepParticle2(float, engine::Node*, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playStepParticle(engine::Node*, const engine::Vec2&) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playStepParticle(float, engine::Node*, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playFinishParticle(engine::Node*, const engine::Vec2&) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playFinishParticle(float, engine::Node*, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
ParticleSystemQuadEx* PBase::playEndParticle(engine::Node*, const engine::Vec2&) {
    pending(__func__);
    return nullptr;
}
// PENDING(prompts)
void PBase::playEndParticle(float, engine::Node*, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
void PBase::onDelayedParticle(engine::Node*, const std::string&, const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
void PBase::initBoardLayer(KQLayer*) { pending(__func__); }
// PENDING(prompts)
void PBase::moveBoardLayerOut(KQLayer*, float, float, const Callback&) { pending(__func__); }
// PENDING(prompts)
void PBase::moveBoardLayerIn(KQLayer*, float, float, const Callback&) { pending(__func__); }
// PENDING(prompts)
void PBase::playBoardOutSound() { pending(__func__); }
// PENDING(prompts)
void PBase::playBoardInSound() { pending(__func__); }
// PENDING(prompts)
void PBase::hidePopupMenu(const Callback&) { pending(__func__); }
// PENDING(prompts)
void PBase::showPopupMenu() { pending(__func__); }
// PENDING(prompts)
void PBase::setPopupMenuEnable(bool) { pending(__func__); }
// PENDING(prompts)
void PBase::setPopupMenuVisible(bool) { pending(__func__); }
// PENDING(prompts)
void PBase::hidePopupMenu2(const Callback&) { pending(__func__); }
// PENDING(prompts)
void PBase::showPopupMenu2() { pending(__func__); }
// PENDING(prompts)
void PBase::setPopupMenu2Enable(bool) { pending(__func__); }
// PENDING(prompts)
void PBase::initPhotoButton(const engine::Vec2&) { pending(__func__); }
// PENDING(prompts)
void PBase::showPhotoButton() { pending(__func__); }
// PENDING(prompts)
void PBase::hidePhotoButton() { pending(__func__); }
// PENDING(prompts)
void PBase::onPhotoButtonShown() { pending(__func__); }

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
