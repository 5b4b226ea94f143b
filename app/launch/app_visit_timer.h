#pragma once
// The application's visit timer object: carries the two one-shot timers that open a visit of
// the app, 2.0 s after launch (start) and 2.0 s after a return that counts as a new visit
// (resume). Both ask the host for the more-games data and the rating prompt check.
#include "engine/base/ref.h"

class AppVisitTimer : public engine::Ref {
public:
    static constexpr float kDelaySeconds = 2.0f;

    static AppVisitTimer* create();
    ~AppVisitTimer() override;

    // Schedules onStartTimer / onResumeTimer once, kDelaySeconds from now.
    void startStartTimer();
    void startResumeTimer();

    void onStartTimer(float dt);
    void onResumeTimer(float dt);

private:
    AppVisitTimer() = default;
    void scheduleOnce(void (AppVisitTimer::*step)(float), const char* key);
    // Action 21 with the app id, then action 22 with the store url.
    static void askHostOnVisit();
};
