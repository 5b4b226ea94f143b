/*
 * Runs the bridge's one-shot work on the director's scheduler, with a single object, made on first
 * need, as the target. Delivery of host answers uses one fixed key, so answers queued before the
 * tick share a run of onTimer, which passes them to KQUtils::deliverPendingAnswer. Delayed
 * functions get separate keys and wait independently.
 */
#include "app/host/kq_utils_timer.h"

#include <string>

#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "app/host/kq_utils_host.h"

namespace {

KQUtilsTimer* s_timer = nullptr;  // never released: the scheduler may still name it at exit
int s_timerKeyCounter = 0;

const char* const kOnTimerKey = "onTimer";
bool s_inOnTimer = false;

}  // namespace

KQUtilsTimer* KQUtilsTimer::getInstance() {
    if (!s_timer) s_timer = new KQUtilsTimer();
    return s_timer;
}

bool KQUtilsTimer::hasInstance() { return s_timer != nullptr; }

void KQUtilsTimer::start() {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // From inside onTimer the schedule is the one running out: a new one is needed.
    if (s_inOnTimer) scheduler->unschedule(kOnTimerKey, this);
    scheduler->schedule([this](float dt) { onTimer(dt); }, this, 0.0f, 0, 0.0f, false, kOnTimerKey);
}

void KQUtilsTimer::onTimer(float /*dt*/) {
    s_inOnTimer = true;
    KQUtils::deliverPendingAnswer();
    s_inOnTimer = false;
}

void KQUtilsTimer::execute(float delay, const std::function<void(float)>& fn) {
    ++s_timerKeyCounter;
    // A repeated key would name a schedule that may still be waiting; the counter makes the first
    // key "_utilsTimer1", the next "_utilsTimer2".
    std::string key = "_utilsTimer" + std::to_string(s_timerKeyCounter);
    engine::Director::getInstance()->getScheduler()->schedule(fn, this, 0.0f, 0, delay, false, key);
}

void KQUtilsTimer::delayExecute(float delay, const std::function<void(float)>& fn) {
    getInstance()->execute(delay, fn);
}

int KQUtilsTimer::getTimerKeyCounter() { return s_timerKeyCounter; }
