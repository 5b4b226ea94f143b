/*
 * Puts two one-shot callbacks on the engine scheduler, both ending in the same pair of host calls.
 * The destructor takes back whatever is still waiting.
 */
#include "app/launch/app_visit_timer.h"

#include <string>

#include "app/config/config_records.h"
#include "app/host/kq_utils_host.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

AppVisitTimer* AppVisitTimer::create() {
    auto* timer = new AppVisitTimer();
    timer->autorelease();
    return timer;
}

// The scheduled lambdas hold a bare this, so pending ones must go before the object does.
AppVisitTimer::~AppVisitTimer() { engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this); }

void AppVisitTimer::startStartTimer() { scheduleOnce(&AppVisitTimer::onStartTimer, "onStartTimer"); }

void AppVisitTimer::startResumeTimer() { scheduleOnce(&AppVisitTimer::onResumeTimer, "onResumeTimer"); }

void AppVisitTimer::scheduleOnce(void (AppVisitTimer::*step)(float), const char* key) {
    // Interval 0 with repeat 0 gives a single call after the delay; the key tells the two timers
    // of this target apart.
    engine::Director::getInstance()->getScheduler()->schedule([this, step](float dt) { (this->*step)(dt); }, this, 0,
                                                              0, kDelaySeconds, false, key);
}

void AppVisitTimer::onStartTimer(float) { askHostOnVisit(); }

void AppVisitTimer::onResumeTimer(float) { askHostOnVisit(); }

void AppVisitTimer::askHostOnVisit() {
    std::string appId = CommonTemplate::valueOf("Google:THIS_APP_ID");
    std::string url = CommonTemplate::valueOf("Google:THIS_APP_STORE_URL");
    KQUtils::updateMoreGameData("", true, appId.c_str());
    KQUtils::checkRatingOnStartup(nullptr, "", url.c_str(), false);
}
